#pragma once

#include "TParametrizacaoPeriferico.h"

#include <QByteArray>
#include <QObject>
#include <QString>

namespace serial {
class PacketSplitter;
} // namespace serial

// A reader or scale of the workstation, whatever carries it (a serial port,
// a TCP connection): open, close and write, and what it receives comes out
// of dataReceived. The line's set-up routines (RotinasDispositivo) drive it
// through this face alone; each kind applies the station's parameters in
// its own way.
//
// Thread-safety: belongs to the thread that created it (the user-interface
// thread); its signals are emitted there.
class Dispositivo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Dispositivo() override = default;

    // The name the operator knows it by: the port, or address:port.
    virtual QString nome() const = 0;
    // Opens with the settings it has; false, with errorString(), when it
    // cannot. A TCP device is then connecting: the connection completes while
    // the event loop runs.
    virtual bool open() = 0;
    virtual void close() = 0;
    // Open; for a TCP device, connecting or connected.
    virtual bool isOpen() const = 0;
    virtual qint64 write(const QByteArray &data) = 0;
    // Discards what waits in the device's buffers.
    virtual void clear() = 0;
    virtual QString errorString() const = 0;

    // The set-up as the scale or the reader of the station's parameters,
    // opening the device; problems are told to the operator as warnings.
    // True only when the device is open afterwards (a TCP device, still
    // connecting, gives false: VerificaConexaoSocket looks at it later).
    virtual bool ConectaComoBalanca(const TParametrizacaoPeriferico &registro) = 0;
    // The packets of a reader come out of the splitter, cut by the reader's
    // start and stop strings.
    virtual bool ConectaComoLeitor(const TParametrizacaoPeriferico &registro,
                                   serial::PacketSplitter *divisor) = 0;
    // A scale item that asks for it has the port it answers on looked for.
    virtual void DetectaPortaBalanca(const TParametrizacaoPeriferico &registro) = 0;
    // Closes the device as the line lets go of it; a closed one is left
    // alone.
    virtual void Desconecta() = 0;

signals:
    void dataReceived(const QByteArray &data);
    // The device went away while open (unplugged, its peer gone) and is
    // closed: nothing more arrives until it is opened again.
    void failed(const QString &error);
};
