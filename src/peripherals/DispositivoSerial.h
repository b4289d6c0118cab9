#pragma once

#include "Dispositivo.h"

namespace serial {
class Device;
} // namespace serial

// A reader or scale on a serial port. Closing it as the line lets go of it
// remembers the port's settings in PORT.INI, for a workstation without
// parameters to read back.
class DispositivoSerial : public Dispositivo {
    Q_OBJECT
public:
    // On a serial::Port of its own.
    explicit DispositivoSerial(QObject *parent = nullptr);
    // On the given port, which it takes over.
    explicit DispositivoSerial(serial::Device *porta, QObject *parent = nullptr);

    serial::Device &porta() const { return *m_porta; }

    QString nome() const override;
    bool open() override;
    void close() override;
    bool isOpen() const override;
    qint64 write(const QByteArray &data) override;
    void clear() override;
    QString errorString() const override;

    bool ConectaComoBalanca(const TParametrizacaoPeriferico &registro) override;
    bool ConectaComoLeitor(const TParametrizacaoPeriferico &registro,
                           serial::PacketSplitter *divisor) override;
    void DetectaPortaBalanca(const TParametrizacaoPeriferico &registro) override;
    void Desconecta() override;

private:
    serial::Device *m_porta;
};
