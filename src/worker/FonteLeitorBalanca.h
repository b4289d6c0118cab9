#pragma once

#include "FonteCaixa.h"
#include "peripherals/ListaDeBalanca.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>

class ConsoleLinha;
class Dispositivo;
class DispositivoTcp;
class TextoRecebido;
namespace net {
class TcpClient;
} // namespace net
namespace serial {
class PacketSplitter;
} // namespace serial

// The boxes of a line without a conveyor controller: a bar-code reader on
// a serial port reads the box's pre-label, and the station's scale (on a
// serial port or over TCP) weighs it within the line's weighing window.
//
// A reader or scale that goes away while the line runs (unplugged, its TCP
// peer gone) is tried again every kIntervaloReconexao until it is back; the
// line goes on meanwhile. A scale that went away leaves no reading behind:
// boxes weighed while it is away get no weight, and a box whose weighing it
// left is not weighed with what it sent before.
//
// Set-up, closing and the receive handlers run on the user-interface
// thread; LeCaixa on the worker's.
class FonteLeitorBalanca : public QObject, public FonteCaixa {
    Q_OBJECT
public:
    // `relogio` stamps the TCP scale's readings.
    FonteLeitorBalanca(ConsoleLinha &console, std::function<core::DateTime()> relogio);
    ~FonteLeitorBalanca() override;

    // Opens the reader and the station's default scale with the station's
    // parameters. Device problems are warnings; throws SilentAbort after its
    // warning when the station has no scale or no serial port.
    void conectar(TThreadLeitura &w);
    void fechar() override;
    QString LeCaixa(TThreadLeitura &w) override;

    Dispositivo *ComPortLeitor() const;
    Dispositivo *ComPortBalanca() const;
    net::TcpClient *ssClientBalanca() const;
    // The station's scale device at a position of its list; throws
    // std::out_of_range for a position the list does not have.
    Dispositivo *BalancaDaLista(int indice) const;

    // The most of one read of a TCP scale kept for the weighing: a scale may
    // send much more than one frame between two looks, and the frame parser
    // keeps only the end of it anyway.
    static constexpr qsizetype kMaximoBlocoBalanca = 4096;
    // Pause between two attempts to open again a device that went away.
    static constexpr std::chrono::milliseconds kIntervaloReconexao{1000};

private:
    void SetarConfiguracaoLeitor(TThreadLeitura &w);
    void SetarConfiguracaoBalanca(TThreadLeitura &w);

    // Receive handlers.
    void DataPacketLeitorPacket(const QString &pacote);
    void DataPacketBalancaPacket(const QString &pacote);
    void ssClientBalancaRead(const QByteArray &dados);
    void limpaBuffersSeriais();

    // Devices that went away.
    void vigiaCliente(net::TcpClient *cliente);
    void vigiaSerial(Dispositivo *porta, bool balanca);
    void balancaCaiu();
    void reconecta();

    // The weighing window: the weight in grams followed by "g", empty with
    // vERRO set when nothing was read, nothing when the worker stops.
    std::optional<QString> Pesagem(TThreadLeitura &w);
    static QString aguardaTexto(TThreadLeitura &w, TextoRecebido &campo);

    ConsoleLinha &m_console;
    db::Query Q_Balanca;
    std::function<core::DateTime()> m_relogio;

    ListaDeBalanca m_FListaDeBalanca;
    QPointer<Dispositivo> m_ComPortLeitor;
    QPointer<serial::PacketSplitter> m_DataPacketLeitor;
    QPointer<Dispositivo> m_ComPortBalanca;
    QPointer<serial::PacketSplitter> m_DataPacketBalanca;
    QPointer<DispositivoTcp> m_ssClientBalanca;

    QTimer m_reconexao;
    bool m_balancaTcp = false;
    QPointer<Dispositivo> m_leitorCaido;
    QPointer<Dispositivo> m_balancaCaida;
    // Times the scale went away; a weighing that sees it change reads nothing
    // from before.
    std::atomic<quint64> m_quedasBalanca{0};
    quint64 m_quedasVistas = 0; // worker's thread
};
