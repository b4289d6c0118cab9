/*
 * Serves controllers over TCP and answers each box on its own connection. The user-interface
 * thread gives each socket a number and a separator, cuts incoming text into messages and puts
 * them in m_fila; LeCaixa takes them out on the worker's thread and stores the connection's number
 * in the box. EnviaControlador queues the reply back to the user-interface thread, where responde
 * writes and remembers it. Sockets, their map and the remembered replies stay on that thread; the
 * worker sees just the set of live numbers, under a mutex.
 */
#include "FonteTorfresma.h"

#include "ConsoleLinha.h"
#include "EnlacesAquisicao.h"
#include "TThreadLeitura.h"
#include "peripherals/RotinasDispositivo.h"
#include "platform/config/Settings.h"
#include "platform/net/TcpServer.h"
#include "platform/ui/OperatorDialogs.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

using namespace aquisicao;

FonteTorfresma::FonteTorfresma(ConsoleLinha &console)
    : m_console(console), m_ssServerAutomatizacao(new net::TcpServer(this))
{
    net::TcpServer *servidor = m_ssServerAutomatizacao;
    connect(servidor, &net::TcpServer::clientRead, this,
            &FonteTorfresma::ssServerAutomatizacaoClientRead);
    connect(servidor, &net::TcpServer::clientError, this, [](QTcpSocket *, const QString &texto) {
        qCInfo(lcAquisicao) << "Torfresma link:" << texto;
    });
    connect(servidor, &net::TcpServer::clientConnected, this, [this](QTcpSocket *socket) {
        // Numbers start at 1, leaving 0 for no connection. They are not used again, while a new
        // socket may get the address of a deleted one, so the worker holds numbers and not
        // pointers.
        m_separadoresTorfresma.try_emplace(socket, ++m_ultimaConexao);
        contaClientes();
    });
    connect(servidor, &net::TcpServer::clientDisconnected, this, [this](QTcpSocket *socket) {
        // The number leaves the live set right after, so a reply for this connection makes
        // EnviaControlador throw.
        m_separadoresTorfresma.erase(socket);
        contaClientes();
    });
}

FonteTorfresma::~FonteTorfresma()
{
    fechar();
}

net::TcpServer *FonteTorfresma::ssServerAutomatizacao() const
{
    return m_ssServerAutomatizacao;
}

void FonteTorfresma::conectar(TThreadLeitura &w)
{
    net::TcpServer *servidor = m_ssServerAutomatizacao;
    // The server is closed first and the pause gives the port time to be released. The settings go
    // in before open; an invalid listening address or a failed open ends in the same warning, and
    // the set-up continues without a server.
    try {
        servidor->close();
        QThread::msleep(kPausaReabertura);
        ConfiguraServidor(*servidor);
        servidor->setPort(
            portaTcp(w.Q_LinhaProducao.fieldByName(QStringLiteral("port_automatizacao")).value()));
        if (!servidor->open())
            throw std::runtime_error(servidor->errorString().toStdString());
    } catch (const std::exception &e) {
        ui::deviceWarning(avisoAbertura(QString::fromUtf8(e.what())));
    }
}

void FonteTorfresma::ConfiguraServidor(net::TcpServer &servidor)
{
    const config::Settings &ajustes = config::settings();
    const QString endereco = ajustes.value(QStringLiteral("controllers/listen_address")).trimmed();
    // With no address in the settings the server keeps the one it has.
    if (!endereco.isEmpty()) {
        const QHostAddress escuta(endereco);
        if (escuta.isNull())
            throw std::runtime_error(
                QStringLiteral("endereço de escuta inválido nas configurações: %1")
                    .arg(endereco)
                    .toStdString());
        servidor.setAddress(escuta);
    }
    // Commas, semicolons and blanks separate the entries, also several in a row. An entry that
    // cannot be read is logged and the others still apply.
    const QStringList invalidos = servidor.setAllowedPeers(
        ajustes.value(QStringLiteral("controllers/allowed_peers"))
            .split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts));
    for (const QString &invalido : invalidos)
        qCWarning(lcAquisicao) << "controllers/allowed_peers: not an address or subnet, ignored:"
                               << invalido;
    bool ok = false;
    const int maximo =
        ajustes.value(QStringLiteral("controllers/max_connections")).trimmed().toInt(&ok);
    // 8 gives 8 connections; an empty text, a word, 0 or a negative number gives
    // kMaximoConexoesPadrao.
    servidor.setMaxConnections(ok && maximo > 0 ? maximo : kMaximoConexoesPadrao);
}

void FonteTorfresma::fechar()
{
    DesconectaDispositivo(m_ssServerAutomatizacao.data());
    // Emptied here whether or not each socket reported its disconnection, so no pointer to a
    // closed socket stays in the map. The live set is then empty too.
    m_separadoresTorfresma.clear();
    contaClientes();
}

qsizetype FonteTorfresma::textoSemFimTorfresma() const
{
    qsizetype total = 0;
    for (const auto &conexao : m_separadoresTorfresma)
        total += conexao.second.separador.tamanhoPendente();
    return total;
}

void FonteTorfresma::ssServerAutomatizacaoClientRead(QTcpSocket *socket)
{
    auto it = m_separadoresTorfresma.find(socket);
    // Data from a socket without an entry gets a number of its own here, so its boxes can still be
    // answered.
    if (it == m_separadoresTorfresma.end()) {
        it = m_separadoresTorfresma.try_emplace(socket, ++m_ultimaConexao).first;
        contaClientes();
    }
    SeparadorMensagens &separador = it->second.separador;
    // The separator counts the times it threw text away; a change across receber shows that this
    // read went over its limit. Messages completed in the same read are still delivered.
    const int descartes = separador.descartes();
    m_fila.entrega(separador.receber(QString::fromLatin1(socket->readAll())),
                   m_console.vRetornossServerAutomatizacao, it->second.id);
    if (separador.descartes() != descartes) {
        // A peer that sends no box strings is dropped; a controller connects
        // again and starts afresh.
        qCWarning(lcAquisicao) << "Torfresma peer" << socket->peerAddress().toString()
                               << "sent more than" << separador.maximo()
                               << "characters without a box string; dropped";
        // The entry goes after the log line, which uses its separator, and before abort: the
        // clientDisconnected that may follow then looks for a key already gone and does nothing
        // harmful.
        m_separadoresTorfresma.erase(it);
        contaClientes();
        socket->abort();
    }
}

void FonteTorfresma::contaClientes()
{
    // Built before the lock is taken, since the map is used on this thread alone; the worker is
    // held up just for the move.
    std::set<quint64> vivas;
    for (const auto &[socket, conexao] : m_separadoresTorfresma)
        vivas.insert(conexao.id);
    const std::lock_guard trava(m_mutexConexoes);
    m_conexoesVivas = std::move(vivas);
}

QString FonteTorfresma::LeCaixa(TThreadLeitura &w)
{
    // A controller that lost the reply sends the box again on its new
    // connection: it gets the reply, the box stays recorded once. The
    // replies are written on the user-interface thread, in order, so this
    // looks after the last of them.
    const auto repetida = [this](const FilaMensagens::Mensagem &mensagem) {
        QMetaObject::invokeMethod(
            this,
            [this, texto = mensagem.texto, conexao = mensagem.conexao] {
                respondeDeNovo(texto, conexao);
            },
            Qt::QueuedConnection);
    };
    const std::optional<FilaMensagens::Mensagem> mensagem = m_fila.aguarda(
        w, m_console.vRetornossServerAutomatizacao, m_console.vControleValor, repetida);
    if (!mensagem)
        return {};
    // Remembered so that the same text arriving next is taken as a repeat and goes to repetida
    // instead of being returned as a new box.
    m_console.vControleValor.definir(mensagem->texto);
    // EnviaControlador later finds the connection by this number.
    w.caixa.conexaoControlador = mensagem->conexao;
    return mensagem->texto;
}

void FonteTorfresma::EnviaControlador(TThreadLeitura &w, const QString &texto)
{
    const QByteArray dados = texto.toLatin1();
    // The number noted by LeCaixa; the controller may have left, or come back under another
    // number, since then.
    const quint64 conexao = w.caixa.conexaoControlador;
    // Looked at before the reply is handed over: once it is, the controller
    // may take it and leave before this thread looks again.
    bool conectado = false;
    {
        const std::lock_guard trava(m_mutexConexoes);
        conectado = m_conexoesVivas.count(conexao) > 0;
    }
    // The sockets belong to the user-interface thread. The reply is kept
    // even when nobody can take it now: the controller may come back for it.
    QMetaObject::invokeMethod(
        this, [this, caixa = w.caixa.FRetorno, dados, conexao] { responde(caixa, dados, conexao); },
        Qt::QueuedConnection);
    // Thrown after the reply was queued, so responde has it to repeat even though the caller sees
    // a failure.
    if (!conectado)
        throw std::runtime_error(
            "A conexão do controlador Torfresma que enviou a caixa foi fechada");
}

void FonteTorfresma::responde(const QString &caixa, const QByteArray &dados, quint64 conexao)
{
    // A box may get several replies; they are collected until a reply for another box arrives. The
    // key is FRetorno, and respondeDeNovo compares it with the message text, so a repeat is
    // recognised only when both are the same.
    if (caixa != m_caixaRespondida) {
        m_caixaRespondida = caixa;
        m_respostas.clear();
    }
    m_respostas.append(dados);
    // Stays 0 if no connection takes the reply below, which lets respondeDeNovo send it on
    // whichever connection brings the box again.
    m_conexaoRespondida = 0;
    // The reply goes back on the connection the box came on, and only there.
    for (const auto &[socket, leitor] : m_separadoresTorfresma) {
        if (leitor.id != conexao || socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (socket->write(dados) == dados.size())
            // Out now: the line may be stopped right after this box.
            socket->flush();
        m_conexaoRespondida = conexao;
        return;
    }
    qCWarning(lcAquisicao) << "reply lost, the connection the box came on is gone:" << dados;
}

void FonteTorfresma::respondeDeNovo(const QString &caixa, quint64 conexao)
{
    // A box answered on connection 3 and sent again on 4 gets its replies there, and 4 is noted;
    // sent once more on 4 it gets nothing. A box still without a reply, or older than the last one
    // answered, is left alone.
    if (caixa != m_caixaRespondida || m_respostas.isEmpty() || conexao == 0 ||
        conexao == m_conexaoRespondida)
        return;
    for (const auto &[socket, leitor] : m_separadoresTorfresma) {
        if (leitor.id != conexao)
            continue;
        qCInfo(lcAquisicao) << "box sent again on a new connection, its reply repeated:" << caixa;
        // All the replies of the box go out in their first order, since it is not known which of
        // them the controller missed.
        for (const QByteArray &dados : std::as_const(m_respostas))
            socket->write(dados);
        socket->flush();
        // Noted only when the connection was found. If it has gone meanwhile, the old number stays
        // and the next connection can still get the replies.
        m_conexaoRespondida = conexao;
        return;
    }
}
