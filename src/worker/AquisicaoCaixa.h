#pragma once

#include "SeparadorMensagens.h"
#include "peripherals/ListaDeBalanca.h"
#include "platform/core/DateTime.h"
#include "platform/db/Query.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

class ConsoleLinha;
class TThreadLeitura;
class TextoRecebido;
class Dispositivo;
class DispositivoTcp;
class QTcpSocket;
namespace serial {
class PacketSplitter;
} // namespace serial
namespace net {
class TcpClient;
class TcpServer;
} // namespace net

// Box acquisition of a line: opens the devices the line's conveyor needs
// (bar-code reader and scale on serial ports or TCP, the "Aplipack"
// controller's TCP connection, the "Torfresma" controller's TCP server),
// receives what they send, and hands the line worker one box string per box,
// whatever the source; "Asuan" boxes are read from the controller's tags.
//
// The devices and their receive handlers live on the user-interface thread,
// where the object is built and conectar/desconectar run. The handlers put
// what arrives into the console's received-text fields; the worker sleeps on
// those fields in LeCaixa, so a wait costs nothing and a stop request
// (TThreadLeitura::Terminate wakes them) ends it at once.
//
// Controller messages arrive on a TCP stream and are cut into messages
// (SeparadorMensagens) before they reach the worker, in order: a message
// split across two reads is one message, two in one read are two. Messages
// wait in a bounded queue; one equal to the last message consumed
// (vControleValor) is dropped, so a repeat is handled once.
//
// One object may serve the successive workers of a console: conectar hands
// the devices to the new worker, and the calls of an earlier worker that is
// still ending leave them alone.
//
// A device that goes away while the line runs (the "Aplipack" controller or
// a scale over TCP drops the link, a serial reader or scale is unplugged) is
// tried again every kIntervaloReconexao until it is back; the line goes on
// meanwhile. A scale that went away leaves no reading behind: boxes weighed
// while it is away get no weight, and a box whose weighing it left is not
// weighed with what it sent before. A "Torfresma" controller that reconnects
// and sends again the box whose reply it missed gets that reply again; the
// box is not recorded twice.
class AquisicaoCaixa : public QObject {
    Q_OBJECT
public:
    explicit AquisicaoCaixa(ConsoleLinha &console, QObject *parent = nullptr);
    ~AquisicaoCaixa() override;

    // VerificarPerifericos, on the user-interface thread: opens what the
    // line's conveyor needs. Device problems are warnings and the line starts
    // without that device; throws SilentAbort after its warning when the
    // station has no scale or no serial port, and passes database errors on.
    void conectar(TThreadLeitura &w);
    // Closes the worker's devices; never throws. Ends any weighing.
    void desconectar(TThreadLeitura &w);

    // On the worker's thread: waits for the next box and returns its box
    // string; empty when the worker is asked to stop (a box being weighed
    // is then dropped), or when an "Asuan" controller has no new box (after
    // a short pause). May set w.vERRO.
    QString LeCaixa(TThreadLeitura &w);
    // A reply to the "Torfresma" controller, as 8-bit text without a
    // terminator, on the connection the box in progress came on. Throws
    // when that connection is gone (the reply is kept: a controller that
    // comes back and sends the box again gets it).
    void EnviaControlador(TThreadLeitura &w, const QString &texto);

    // The station's scale device at a position of its list; throws
    // std::out_of_range for a position the list does not have.
    Dispositivo *BalancaDaLista(int indice) const;

    // Milliseconds since the moment's midnight.
    static int MilissegundosDoDia(const core::DateTime &momento);
    // The text left-padded with "0" to `tamanho` characters.
    static QString CompletaComZeros(const QString &texto, int tamanho);

    // The wall clock that stamps the scale's TCP readings; set it before the
    // line starts.
    void setRelogio(std::function<core::DateTime()> relogio);

    // The devices of the current worker; null when its line has none.
    Dispositivo *ComPortLeitor() const;
    Dispositivo *ComPortBalanca() const;
    net::TcpClient *ssClientBalanca() const;
    net::TcpClient *ssClientAutomatizacao() const;
    net::TcpServer *ssServerAutomatizacao() const;

    // What the controller links hold for the line, so that its bounds can be
    // watched: the "Aplipack" stream's cutter and the characters the
    // "Torfresma" connections sent without ending their box string yet
    // (user-interface thread), and the messages waiting for the worker (any
    // thread).
    const SeparadorMensagens &separadorAplipack() const { return m_separadorAplipack; }
    qsizetype textoSemFimTorfresma() const;
    std::size_t mensagensEmEspera() const;

    // How long the "Aplipack" link must be quiet for text without a line end
    // to count as a message.
    static constexpr std::chrono::milliseconds kSilencioAplipack{200};
    // Messages received and not yet taken by the worker; beyond this the
    // oldest are dropped.
    static constexpr std::size_t kMaximoFila = 256;
    // The most of one read of a TCP scale kept for the weighing: a scale may
    // send much more than one frame between two looks, and the frame parser
    // keeps only the end of it anyway.
    static constexpr qsizetype kMaximoBlocoBalanca = 4096;
    // Pause between two looks at an "Asuan" controller that has no new box.
    static constexpr std::chrono::milliseconds kIntervaloTags{50};
    // Controller connections at once when the settings give no
    // controllers/max_connections.
    static constexpr int kMaximoConexoesPadrao = 4;
    // Pause between two attempts to open again a device that went away.
    static constexpr std::chrono::milliseconds kIntervaloReconexao{1000};

private:
    void VerificarPerifericos(TThreadLeitura &w);
    void ConectaAplipack(TThreadLeitura &w, db::Query *todasAsLinhas);
    void ConectaTorfresma(TThreadLeitura &w);
    // The controllers' server as the settings ask: the address it listens
    // on, the peers it accepts and how many connections at once.
    static void ConfiguraServidor(net::TcpServer &servidor);
    void ConectaLeitorEBalanca(TThreadLeitura &w);
    void SetarConfiguracaoLeitor(TThreadLeitura &w);
    void SetarConfiguracaoBalanca(TThreadLeitura &w);
    void fechaDispositivos();
    void descartaDispositivos();

    // Receive handlers (user-interface thread).
    void DataPacketLeitorPacket(const QString &pacote);
    void DataPacketBalancaPacket(const QString &pacote);
    void ssClientBalancaRead(const QByteArray &dados);
    void ssClientAutomatizacaoRead();
    void silencioAplipack();
    void ssServerAutomatizacaoClientRead(QTcpSocket *socket);
    void contaClientes();
    void entrega(const QStringList &mensagens, TextoRecebido &campo, quint64 conexao = 0);
    void limpaBuffersSeriais();

    // Devices that went away (user-interface thread).
    void vigiaCliente(net::TcpClient *cliente);
    void vigiaSerial(Dispositivo *porta, bool balanca);
    void balancaCaiu();
    void reconecta();
    // Replies to the "Torfresma" controller (user-interface thread).
    void responde(const QString &caixa, const QByteArray &dados, quint64 conexao);
    void respondeDeNovo(const QString &caixa, quint64 conexao);

    // The branches of LeCaixa (worker's thread).
    QString LeCaixaLeitor(TThreadLeitura &w);
    QString LeCaixaAplipack(TThreadLeitura &w);
    QString LeCaixaTorfresma(TThreadLeitura &w);
    QString LeCaixaAsuan(TThreadLeitura &w);
    // The weighing window: the weight in grams followed by "g", empty with
    // vERRO set when nothing was read, nothing when the worker stops.
    std::optional<QString> Pesagem(TThreadLeitura &w);
    QString aguardaTexto(TThreadLeitura &w, TextoRecebido &campo);
    struct Mensagem {
        QString texto;
        // The "Torfresma" connection it came on; 0 for other links.
        quint64 conexao = 0;
    };
    std::optional<Mensagem> aguardaMensagem(TThreadLeitura &w, TextoRecebido &campo);
    std::optional<Mensagem> retiraMensagem();
    bool atual(const TThreadLeitura &w) const { return m_trabalhoAtual.load() == &w; }

    ConsoleLinha &m_console;
    db::Query Q_Balanca;
    std::function<core::DateTime()> m_relogio;
    std::atomic<TThreadLeitura *> m_trabalhoAtual{nullptr};

    // Parent of the current worker's devices: replaced, with them, by the
    // next conectar.
    QPointer<QObject> m_donoDispositivos;
    ListaDeBalanca m_FListaDeBalanca;
    QPointer<Dispositivo> m_ComPortLeitor;
    QPointer<serial::PacketSplitter> m_DataPacketLeitor;
    QPointer<Dispositivo> m_ComPortBalanca;
    QPointer<serial::PacketSplitter> m_DataPacketBalanca;
    QPointer<DispositivoTcp> m_ssClientBalanca;
    QPointer<net::TcpClient> m_ssClientAutomatizacao;
    QPointer<net::TcpServer> m_ssServerAutomatizacao;

    SeparadorMensagens m_separadorAplipack{SeparadorMensagens::Regra::FimDeLinha};
    QTimer m_silencio;
    struct ConexaoTorfresma {
        explicit ConexaoTorfresma(quint64 n) : id(n) {}
        SeparadorMensagens separador{SeparadorMensagens::Regra::CaixaTorfresma};
        quint64 id;
    };
    std::map<QTcpSocket *, ConexaoTorfresma> m_separadoresTorfresma;
    quint64 m_ultimaConexao = 0;
    // The replies of the last box answered and the connection they went to
    // (0: none, they were lost).
    QString m_caixaRespondida;
    QList<QByteArray> m_respostas;
    quint64 m_conexaoRespondida = 0;

    QTimer m_reconexao;
    bool m_balancaTcp = false;
    QPointer<Dispositivo> m_leitorCaido;
    QPointer<Dispositivo> m_balancaCaida;
    // Times the scale went away; a weighing that sees it change reads nothing
    // from before.
    std::atomic<quint64> m_quedasBalanca{0};
    quint64 m_quedasVistas = 0; // worker's thread

    mutable std::mutex m_mutexFila;
    std::deque<Mensagem> m_fila;
    // The "Torfresma" connections open now, for the worker to see whether
    // the box's own is still there.
    std::set<quint64> m_conexoesVivas;
};
