#pragma once

#include "Dispositivo.h"

namespace net {
class TcpClient;
} // namespace net

// A scale reached over TCP. It reads what arrives as it arrives; a reader
// cannot be one.
class DispositivoTcp : public Dispositivo {
    Q_OBJECT
public:
    explicit DispositivoTcp(QObject *parent = nullptr);

    net::TcpClient &cliente() const { return *m_cliente; }

    QString nome() const override;
    bool open() override;
    void close() override;
    bool isOpen() const override;
    qint64 write(const QByteArray &data) override;
    // A stream keeps nothing to discard: what arrives is read at once.
    void clear() override {}
    QString errorString() const override;

    bool ConectaComoBalanca(const TParametrizacaoPeriferico &registro) override;
    bool ConectaComoLeitor(const TParametrizacaoPeriferico &registro,
                           serial::PacketSplitter *divisor) override;
    // Nothing to look for: the scale's address is in its parameters.
    void DetectaPortaBalanca(const TParametrizacaoPeriferico &) override {}
    void Desconecta() override;

private:
    net::TcpClient *m_cliente;
};
