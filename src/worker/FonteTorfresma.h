#pragma once

#include "FilaMensagens.h"
#include "FonteCaixa.h"
#include "SeparadorMensagens.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>

#include <map>
#include <mutex>
#include <set>

class ConsoleLinha;
class QTcpSocket;
namespace net {
class TcpServer;
} // namespace net

// The boxes of a "Torfresma" line: the controller connects to our server
// and sends box strings; each box gets its replies on the connection it came
// on. A controller that reconnects and sends again the box whose reply it
// missed gets that reply again; the box is not recorded twice.
//
// Set-up, closing, the receive handlers and the writing of replies run on
// the user-interface thread; LeCaixa and EnviaControlador on the worker's.
class FonteTorfresma : public QObject, public FonteCaixa {
    Q_OBJECT
public:
    explicit FonteTorfresma(ConsoleLinha &console);
    ~FonteTorfresma() override;

    // Listens on the line's port_automatizacao as the settings ask. A server
    // that cannot be opened is a warning.
    void conectar(TThreadLeitura &w);
    void fechar() override;
    QString LeCaixa(TThreadLeitura &w) override;
    // A reply as 8-bit text without a terminator. Throws when the box's
    // connection is gone (the reply is kept: a controller that comes back
    // and sends the box again gets it).
    void EnviaControlador(TThreadLeitura &w, const QString &texto) override;

    net::TcpServer *ssServerAutomatizacao() const;
    // The characters the connections sent without ending their box string
    // yet (user-interface thread), and the messages waiting for the worker.
    qsizetype textoSemFimTorfresma() const;
    std::size_t mensagensEmEspera() const { return m_fila.tamanho(); }

    // Controller connections at once when the settings give no
    // controllers/max_connections.
    static constexpr int kMaximoConexoesPadrao = 4;

private:
    // The controllers' server as the settings ask: the address it listens
    // on, the peers it accepts and how many connections at once.
    static void ConfiguraServidor(net::TcpServer &servidor);
    void ssServerAutomatizacaoClientRead(QTcpSocket *socket);
    void contaClientes();
    void responde(const QString &caixa, const QByteArray &dados, quint64 conexao);
    void respondeDeNovo(const QString &caixa, quint64 conexao);

    ConsoleLinha &m_console;
    QPointer<net::TcpServer> m_ssServerAutomatizacao;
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

    FilaMensagens m_fila;
    // The connections open now, for the worker to see whether the box's own
    // is still there.
    mutable std::mutex m_mutexConexoes;
    std::set<quint64> m_conexoesVivas;
};
