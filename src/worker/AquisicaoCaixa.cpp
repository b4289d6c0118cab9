#include "AquisicaoCaixa.h"

#include "ConsoleLinha.h"
#include "ConsultasAquisicao.h"
#include "ErrosProducao.h"
#include "LeituraPeso.h"
#include "MensagemAplipack.h"
#include "TagsAsuan.h"
#include "TThreadLeitura.h"
#include "base/ExceptionGuard.h"
#include "peripherals/DispositivoSerial.h"
#include "peripherals/DispositivoTcp.h"
#include "peripherals/ParametrosPeriferico.h"
#include "peripherals/RotinasDispositivo.h"
#include "peripherals/TBalanca.h"
#include "platform/config/Settings.h"
#include "platform/core/FormatSettings.h"
#include "platform/net/TcpClient.h"
#include "platform/net/TcpServer.h"
#include "platform/serial/PacketSplitter.h"
#include "platform/tags/Client.h"
#include "platform/ui/OperatorDialogs.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcAquisicao, "producao.worker.acquisition")

// Logs the errors of a link that is retried every second while its peer is
// away: each error once, and again once the link was back in between, so an
// absent device does not write a line a second for hours.
void registraErrosDoEnlace(net::TcpClient *cliente, QObject *contexto, const char *enlace)
{
    auto ultimo = std::make_shared<QString>();
    QObject::connect(cliente, &net::TcpClient::connected, contexto, [ultimo] { ultimo->clear(); });
    QObject::connect(cliente, &net::TcpClient::errorOccurred, contexto,
                     [ultimo, enlace](QAbstractSocket::SocketError, const QString &texto) {
                         if (texto == *ultimo)
                             return;
                         *ultimo = texto;
                         qCInfo(lcAquisicao) << enlace << texto;
                     });
}


// The box string of a bar code of the wrong length: 29 zeros and "g".
const QString kCaixaInvalida = QString(29, QLatin1Char('0')) + QLatin1Char('g');

constexpr int kTamanhoCodigoBarras = 25;

// The set-up has always paused between closing a socket and opening it.
constexpr unsigned long kPausaReabertura = 250;
// A waiter wakes this often even when nothing happens; it only looks again.
constexpr std::chrono::minutes kEsperaMaxima(1);

using Relogio = std::chrono::steady_clock;

double comoNumero(const core::Variant &v)
{
    if (v.isNull())
        return 0;
    try {
        return v.toDouble();
    } catch (const std::exception &) {
        return 0;
    }
}

// A TCP port from a parameter row; 0 (refused when opening) when the value
// is no port number.
quint16 portaTcp(const core::Variant &v)
{
    const double n = comoNumero(v);
    return n >= 1 && n <= 65535 ? static_cast<quint16>(n) : 0;
}

// Without blanks and control characters at either end.
QString semControles(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString aviso(const QString &erro)
{
    return QStringLiteral("Não foi possível abrir a porta de comunicação \"") + erro;
}

// The handle registered for a tag item; kFailed when there is none.
int handleDoItem(const TThreadLeitura &w, int item)
{
    for (const TThreadLeitura::ItemRegistrado &r : w.itensRegistrados)
        if (r.item == item)
            return r.handle;
    return tags::Client::kFailed;
}

core::Variant leTag(TThreadLeitura &w, int item)
{
    if (!w.bibliotecaTags)
        throw std::runtime_error("no tag library");
    const int handle = handleDoItem(w, item);
    if (handle == tags::Client::kFailed)
        throw std::runtime_error("tag item not registered");
    const tags::Client::Reading leitura =
        w.bibliotecaTags->readItem(w.myconnectionhandle, w.mygrouphandle, handle);
    if (!leitura.ok)
        throw std::runtime_error("tag item not read");
    return leitura.value;
}

} // namespace

AquisicaoCaixa::AquisicaoCaixa(ConsoleLinha &console, QObject *parent)
    : QObject(parent), m_console(console), m_relogio([] { return core::DateTime::now(); })
{
    Q_Balanca.setSql(SqlBalanca());
    m_silencio.setSingleShot(true);
    m_silencio.setInterval(kSilencioAplipack);
    connect(&m_silencio, &QTimer::timeout, this, &AquisicaoCaixa::silencioAplipack);
    m_reconexao.setInterval(kIntervaloReconexao);
    connect(&m_reconexao, &QTimer::timeout, this, &AquisicaoCaixa::reconecta);
}

AquisicaoCaixa::~AquisicaoCaixa()
{
    fechaDispositivos();
}

void AquisicaoCaixa::setRelogio(std::function<core::DateTime()> relogio)
{
    m_relogio = std::move(relogio);
}

Dispositivo *AquisicaoCaixa::ComPortLeitor() const
{
    return m_ComPortLeitor;
}

Dispositivo *AquisicaoCaixa::ComPortBalanca() const
{
    return m_ComPortBalanca;
}

net::TcpClient *AquisicaoCaixa::ssClientBalanca() const
{
    return m_ssClientBalanca ? &m_ssClientBalanca->cliente() : nullptr;
}

net::TcpClient *AquisicaoCaixa::ssClientAutomatizacao() const
{
    return m_ssClientAutomatizacao;
}

net::TcpServer *AquisicaoCaixa::ssServerAutomatizacao() const
{
    return m_ssServerAutomatizacao;
}

qsizetype AquisicaoCaixa::textoSemFimTorfresma() const
{
    qsizetype total = 0;
    for (const auto &conexao : m_separadoresTorfresma)
        total += conexao.second.separador.tamanhoPendente();
    return total;
}

std::size_t AquisicaoCaixa::mensagensEmEspera() const
{
    const std::lock_guard trava(m_mutexFila);
    return m_fila.size();
}

int AquisicaoCaixa::MilissegundosDoDia(const core::DateTime &momento)
{
    return momento.toQDateTime().time().msecsSinceStartOfDay();
}

QString AquisicaoCaixa::CompletaComZeros(const QString &texto, int tamanho)
{
    return texto.rightJustified(tamanho, QLatin1Char('0'));
}

Dispositivo *AquisicaoCaixa::BalancaDaLista(int indice) const
{
    return m_FListaDeBalanca.BalancaDaLista(indice);
}

// ---------------------------------------------------------------------------
// Set-up and teardown (user-interface thread)

void AquisicaoCaixa::conectar(TThreadLeitura &w)
{
    try {
        VerificarPerifericos(w);
    } catch (...) {
        // The worker is not built: nothing it opened stays open.
        fechaDispositivos();
        m_trabalhoAtual = nullptr;
        throw;
    }
}

void AquisicaoCaixa::desconectar(TThreadLeitura &w)
{
    w.pesagemAtiva = false;
    // An earlier worker that ends late leaves the current one's devices be.
    if (!atual(w))
        return;
    fechaDispositivos();
}

void AquisicaoCaixa::fechaDispositivos()
{
    m_silencio.stop();
    DesconectaDispositivo(m_ComPortLeitor.data());
    DesconectaDispositivo(m_ComPortBalanca.data());
    DesconectaDispositivo(m_ssClientBalanca.data());
    DesconectaDispositivo(m_ssClientAutomatizacao.data());
    DesconectaDispositivo(m_ssServerAutomatizacao.data());
    m_separadoresTorfresma.clear();
    contaClientes();
    // Closing the links above is no reason to open them again.
    m_reconexao.stop();
    m_leitorCaido = nullptr;
    m_balancaCaida = nullptr;
}

void AquisicaoCaixa::descartaDispositivos()
{
    fechaDispositivos();
    delete m_donoDispositivos;
    m_donoDispositivos = new QObject(this);
    m_FListaDeBalanca = ListaDeBalanca();
    m_separadorAplipack.limpar();
    m_balancaTcp = false;
    m_caixaRespondida.clear();
    m_respostas.clear();
    m_conexaoRespondida = 0;
    const std::lock_guard trava(m_mutexFila);
    m_fila.clear();
}

void AquisicaoCaixa::VerificarPerifericos(TThreadLeitura &w)
{
    descartaDispositivos();
    m_trabalhoAtual = &w;

    w.Q_LinhaProducao.close();
    w.Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
        .setAsFloat(comoNumero(m_console.linhaAtual(QStringLiteral("id_linha_producao"))));
    w.Q_LinhaProducao.open();

    db::Query &parametros = m_console.consulta(QStringLiteral("Q_Parametros"));
    w.vHabilitado_UE =
        parametros.active() && !parametros.isEmpty() &&
        comoNumero(parametros.fieldByName(QStringLiteral("Habilitado_UE")).value()) == 1;

    db::Query *todasAsLinhas = nullptr;
    if (m_console.linhaAtual(QStringLiteral("descricao")).toString() == QLatin1String("TODAS")) {
        db::Query &aplipack = m_console.consulta(QStringLiteral("Q_ValidaTodasLinhasAplipack"));
        if (!aplipack.active())
            aplipack.open();
        if (!aplipack.isEmpty()) {
            w.vEsteira = kFornecedorAplipack;
            w.esteira = Esteira::Aplipack;
            todasAsLinhas = &aplipack;
        }
    }

    if (w.esteira == Esteira::Aplipack)
        ConectaAplipack(w, todasAsLinhas);
    else if (w.esteira == Esteira::Torfresma)
        ConectaTorfresma(w);
    else
        ConectaLeitorEBalanca(w);
}

void AquisicaoCaixa::ConectaAplipack(TThreadLeitura &w, db::Query *todasAsLinhas)
{
    auto *cliente = new net::TcpClient(m_donoDispositivos);
    m_ssClientAutomatizacao = cliente;
    connect(cliente, &net::TcpClient::readyRead, this, &AquisicaoCaixa::ssClientAutomatizacaoRead);
    // Socket errors are not the operator's business: the line just receives
    // nothing.
    registraErrosDoEnlace(cliente, this, "Aplipack link:");
    try {
        cliente->close();
        QThread::msleep(kPausaReabertura);
        const db::Query &origem = todasAsLinhas ? *todasAsLinhas : w.Q_LinhaProducao;
        cliente->setHost(origem.fieldByName(QStringLiteral("host_automatizacao")).asString());
        cliente->setPort(
            portaTcp(origem.fieldByName(QStringLiteral("port_automatizacao")).value()));
        if (!cliente->open())
            throw std::runtime_error(cliente->errorString().toStdString());
    } catch (const std::exception &e) {
        ui::deviceWarning(aviso(QString::fromUtf8(e.what())));
    }
    VerificaConexaoSocket(*cliente);
    // A controller that is not there yet, or leaves later, is looked for
    // again while the line runs.
    vigiaCliente(cliente);
    if (!cliente->isActive())
        m_reconexao.start();
}

void AquisicaoCaixa::ConectaTorfresma(TThreadLeitura &w)
{
    auto *servidor = new net::TcpServer(m_donoDispositivos);
    m_ssServerAutomatizacao = servidor;
    connect(servidor, &net::TcpServer::clientRead, this,
            &AquisicaoCaixa::ssServerAutomatizacaoClientRead);
    connect(servidor, &net::TcpServer::clientError, this, [](QTcpSocket *, const QString &texto) {
        qCInfo(lcAquisicao) << "Torfresma link:" << texto;
    });
    connect(servidor, &net::TcpServer::clientConnected, this, [this](QTcpSocket *socket) {
        m_separadoresTorfresma.try_emplace(socket, ++m_ultimaConexao);
        contaClientes();
    });
    connect(servidor, &net::TcpServer::clientDisconnected, this, [this](QTcpSocket *socket) {
        m_separadoresTorfresma.erase(socket);
        contaClientes();
    });
    try {
        servidor->close();
        QThread::msleep(kPausaReabertura);
        ConfiguraServidor(*servidor);
        servidor->setPort(
            portaTcp(w.Q_LinhaProducao.fieldByName(QStringLiteral("port_automatizacao")).value()));
        if (!servidor->open())
            throw std::runtime_error(servidor->errorString().toStdString());
    } catch (const std::exception &e) {
        ui::deviceWarning(aviso(QString::fromUtf8(e.what())));
    }
}

void AquisicaoCaixa::ConfiguraServidor(net::TcpServer &servidor)
{
    const config::Settings &ajustes = config::settings();
    const QString endereco = ajustes.value(QStringLiteral("controllers/listen_address")).trimmed();
    if (!endereco.isEmpty()) {
        const QHostAddress escuta(endereco);
        if (escuta.isNull())
            throw std::runtime_error(
                QStringLiteral("endereço de escuta inválido nas configurações: %1")
                    .arg(endereco)
                    .toStdString());
        servidor.setAddress(escuta);
    }
    const QStringList invalidos = servidor.setAllowedPeers(
        ajustes.value(QStringLiteral("controllers/allowed_peers"))
            .split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts));
    for (const QString &invalido : invalidos)
        qCWarning(lcAquisicao) << "controllers/allowed_peers: not an address or subnet, ignored:"
                               << invalido;
    bool ok = false;
    const int maximo =
        ajustes.value(QStringLiteral("controllers/max_connections")).trimmed().toInt(&ok);
    servidor.setMaxConnections(ok && maximo > 0 ? maximo : kMaximoConexoesPadrao);
}

void AquisicaoCaixa::ConectaLeitorEBalanca(TThreadLeitura &w)
{
    m_ComPortLeitor = new DispositivoSerial(m_donoDispositivos);
    vigiaSerial(m_ComPortLeitor, false);
    m_DataPacketLeitor = new serial::PacketSplitter(m_donoDispositivos);
    connect(m_DataPacketLeitor, &serial::PacketSplitter::packet, this,
            &AquisicaoCaixa::DataPacketLeitorPacket);

    const int empresa =
        static_cast<int>(comoNumero(m_console.linhaAtual(QStringLiteral("codigo_empresa"))));
    const QString estacao = m_console.estacao();
    Q_Balanca.close();
    Q_Balanca.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(estacao);
    Q_Balanca.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
    Q_Balanca.open();
    if (Q_Balanca.isEmpty()) {
        ui::deviceWarning(
            QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw SilentAbort();
    }

    m_ComPortBalanca = new DispositivoSerial(m_donoDispositivos);
    m_DataPacketBalanca = new serial::PacketSplitter(m_donoDispositivos);
    connect(m_DataPacketBalanca, &serial::PacketSplitter::packet, this,
            &AquisicaoCaixa::DataPacketBalancaPacket);
    m_ssClientBalanca = new DispositivoTcp(m_donoDispositivos);
    connect(m_ssClientBalanca, &Dispositivo::dataReceived, this,
            &AquisicaoCaixa::ssClientBalancaRead);
    registraErrosDoEnlace(&m_ssClientBalanca->cliente(), this, "scale link:");
    connect(&m_ssClientBalanca->cliente(), &net::TcpClient::disconnected, this, [this] {
        if (m_balancaTcp)
            balancaCaiu();
    });
    w.objBalanca = TBalanca();

    w.parametrizado = true;
    w.parametroPeriferico = CarregaParametrosPeriferico(
        empresa, estacao,
        Q_Balanca.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger());
    if (w.parametroPeriferico.TerminalSemPortaSerial != 0) {
        ui::deviceWarning(
            QStringLiteral("ATENÇÃO! Terminal sem porta serial configurada. Por favor verifique."));
        throw SilentAbort();
    }

    m_FListaDeBalanca.CriaListaBalanca(empresa, estacao, m_donoDispositivos);
    SetarConfiguracaoLeitor(w);
    if (w.parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        SetarConfiguracaoBalancaGenerica(w.objBalanca, w.parametroPeriferico);
    w.pesagemAtiva = false;
    SetarConfiguracaoBalanca(w);
}

void AquisicaoCaixa::SetarConfiguracaoLeitor(TThreadLeitura &w)
{
    ConectaLeitor(*m_ComPortLeitor, m_DataPacketLeitor, w.parametroPeriferico);
}

void AquisicaoCaixa::SetarConfiguracaoBalanca(TThreadLeitura &w)
{
    TParametrizacaoPeriferico &p = w.parametroPeriferico;
    if (p.balancaComunicacao == QLatin1String("S")) {
        DesconectaDispositivo(m_ssClientBalanca.data());
        Dispositivo *dispositivo =
            BalancaDaLista(Q_Balanca.fieldByName(QStringLiteral("INDICE")).asInteger());
        m_ComPortBalanca = dispositivo;
        m_DataPacketBalanca->attach(nullptr);
        connect(dispositivo, &Dispositivo::dataReceived, m_DataPacketBalanca,
                &serial::PacketSplitter::feedBytes);
        m_DataPacketBalanca->setStartString(p.CaracterInicio != 0 ? QString(QChar(p.CaracterInicio))
                                                                  : QString());
        m_DataPacketBalanca->setStopString(p.CaracterFim != 0 ? QString(QChar(p.CaracterFim))
                                                              : QString());
        if (dispositivo->isOpen())
            dispositivo->close();
        ConectaBalanca(*dispositivo, p);
        p.id_parametro_balanca_item = core::Variant::fromDouble(
            Q_Balanca.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asFloat());
        dispositivo->DetectaPortaBalanca(p);
        vigiaSerial(dispositivo, true);
    } else if (p.balancaComunicacao == QLatin1String("I")) {
        net::TcpClient &cliente = m_ssClientBalanca->cliente();
        if (!cliente.isActive()) {
            DesconectaDispositivo(m_ComPortBalanca.data());
            ConectaBalanca(*m_ssClientBalanca, p);
            VerificaConexaoSocket(cliente);
        }
        m_balancaTcp = true;
        vigiaCliente(&cliente);
        if (!cliente.isActive())
            m_reconexao.start();
    }
}

// ---------------------------------------------------------------------------
// Devices that go away (user-interface thread)

void AquisicaoCaixa::vigiaCliente(net::TcpClient *cliente)
{
    auto caiu = [this] {
        if (!m_reconexao.isActive())
            m_reconexao.start();
    };
    connect(cliente, &net::TcpClient::disconnected, this, caiu);
    connect(cliente, &net::TcpClient::errorOccurred, this, caiu);
}

void AquisicaoCaixa::vigiaSerial(Dispositivo *porta, bool balanca)
{
    connect(porta, &Dispositivo::failed, this, [this, porta, balanca](const QString &erro) {
        qCWarning(lcAquisicao) << (balanca ? "the scale" : "the reader") << porta->nome()
                               << "went away:" << erro;
        porta->close();
        if (balanca) {
            m_balancaCaida = porta;
            balancaCaiu();
        } else {
            m_leitorCaido = porta;
        }
        if (!m_reconexao.isActive())
            m_reconexao.start();
    });
}

void AquisicaoCaixa::balancaCaiu()
{
    // What the scale sent before is no weight of the boxes to come.
    ++m_quedasBalanca;
    m_console.vRetornoComPortBalanca.definir(QString());
    m_console.vRetornossClientBalanca.definir(QString());
    if (m_DataPacketBalanca)
        m_DataPacketBalanca->reset();
}

void AquisicaoCaixa::reconecta()
{
    bool falta = false;
    for (net::TcpClient *cliente :
         {m_ssClientAutomatizacao.data(), m_balancaTcp ? ssClientBalanca() : nullptr}) {
        if (!cliente || cliente->isActive())
            continue;
        falta = true;
        cliente->open();
    }
    if (m_leitorCaido) {
        if (m_leitorCaido->open()) {
            qCInfo(lcAquisicao) << "the reader" << m_leitorCaido->nome() << "is back";
            m_leitorCaido->clear();
            if (m_DataPacketLeitor)
                m_DataPacketLeitor->reset();
            m_leitorCaido = nullptr;
        } else {
            falta = true;
        }
    }
    if (m_balancaCaida) {
        if (m_balancaCaida->open()) {
            qCInfo(lcAquisicao) << "the scale" << m_balancaCaida->nome() << "is back";
            m_balancaCaida->clear();
            if (m_DataPacketBalanca)
                m_DataPacketBalanca->reset();
            m_balancaCaida = nullptr;
        } else {
            falta = true;
        }
    }
    if (!falta)
        m_reconexao.stop();
}

// ---------------------------------------------------------------------------
// Receive handlers (user-interface thread)

void AquisicaoCaixa::DataPacketLeitorPacket(const QString &pacote)
{
    m_console.vRetornoComPortLeitor.definir(pacote.trimmed());
}

void AquisicaoCaixa::DataPacketBalancaPacket(const QString &pacote)
{
    m_console.vRetornoComPortBalanca.definir(semControles(pacote));
}

void AquisicaoCaixa::ssClientBalancaRead(const QByteArray &dados)
{
    QString bloco = QString::fromLatin1(dados);
    if (bloco.size() > kMaximoBlocoBalanca)
        bloco = bloco.right(kMaximoBlocoBalanca);
    m_console.vRetornossClientBalanca.definir(bloco);
}

void AquisicaoCaixa::ssClientAutomatizacaoRead()
{
    if (!m_ssClientAutomatizacao)
        return;
    const int descartes = m_separadorAplipack.descartes();
    entrega(m_separadorAplipack.receber(m_ssClientAutomatizacao->receiveText()),
            m_console.vRetornossClientAutomatizacao);
    if (m_separadorAplipack.descartes() != descartes)
        qCWarning(lcAquisicao) << "Aplipack sent more than" << m_separadorAplipack.maximo()
                               << "characters without a line end; they were dropped";
    if (m_separadorAplipack.pendente())
        m_silencio.start();
    else
        m_silencio.stop();
}

void AquisicaoCaixa::silencioAplipack()
{
    entrega(m_separadorAplipack.encerrar(), m_console.vRetornossClientAutomatizacao);
}

void AquisicaoCaixa::ssServerAutomatizacaoClientRead(QTcpSocket *socket)
{
    auto it = m_separadoresTorfresma.find(socket);
    if (it == m_separadoresTorfresma.end()) {
        it = m_separadoresTorfresma.try_emplace(socket, ++m_ultimaConexao).first;
        contaClientes();
    }
    SeparadorMensagens &separador = it->second.separador;
    const int descartes = separador.descartes();
    entrega(separador.receber(QString::fromLatin1(socket->readAll())),
            m_console.vRetornossServerAutomatizacao, it->second.id);
    if (separador.descartes() != descartes) {
        // A peer that sends no box strings is dropped; a controller connects
        // again and starts afresh.
        qCWarning(lcAquisicao) << "Torfresma peer" << socket->peerAddress().toString()
                               << "sent more than" << separador.maximo()
                               << "characters without a box string; dropped";
        m_separadoresTorfresma.erase(it);
        contaClientes();
        socket->abort();
    }
}

void AquisicaoCaixa::contaClientes()
{
    std::set<quint64> vivas;
    for (const auto &[socket, conexao] : m_separadoresTorfresma)
        vivas.insert(conexao.id);
    const std::lock_guard trava(m_mutexFila);
    m_conexoesVivas = std::move(vivas);
}

void AquisicaoCaixa::entrega(const QStringList &mensagens, TextoRecebido &campo, quint64 conexao)
{
    for (const QString &mensagem : mensagens) {
        {
            const std::lock_guard trava(m_mutexFila);
            m_fila.push_back({mensagem, conexao});
            // Each connection has its own share of the queue: a peer that
            // floods it pushes out its own messages, never another's box.
            const auto daConexao = [conexao](const Mensagem &m) { return m.conexao == conexao; };
            if (std::size_t(std::count_if(m_fila.begin(), m_fila.end(), daConexao)) >
                kMaximoFila) {
                const auto maisAntiga = std::find_if(m_fila.begin(), m_fila.end(), daConexao);
                qCWarning(lcAquisicao)
                    << "controller message dropped unread:" << maisAntiga->texto;
                m_fila.erase(maisAntiga);
            }
        }
        campo.definir(mensagem);
    }
}

void AquisicaoCaixa::limpaBuffersSeriais()
{
    if (m_ComPortLeitor && m_ComPortLeitor->isOpen())
        m_ComPortLeitor->clear();
    if (m_DataPacketLeitor)
        m_DataPacketLeitor->reset();
    if (m_ComPortBalanca && m_ComPortBalanca->isOpen())
        m_ComPortBalanca->clear();
    if (m_DataPacketBalanca)
        m_DataPacketBalanca->reset();
}

// ---------------------------------------------------------------------------
// The box (worker's thread)

QString AquisicaoCaixa::LeCaixa(TThreadLeitura &w)
{
    w.vERRO.clear();
    if (w.esteira == Esteira::Asuan)
        return LeCaixaAsuan(w);
    if (!atual(w)) {
        // A worker whose devices went to a newer one gets nothing; it is
        // being stopped.
        w.pausa(kEsperaMaxima);
        return {};
    }
    if (w.esteira == Esteira::Aplipack)
        return LeCaixaAplipack(w);
    if (w.esteira == Esteira::Torfresma)
        return LeCaixaTorfresma(w);
    return LeCaixaLeitor(w);
}

QString AquisicaoCaixa::aguardaTexto(TThreadLeitura &w, TextoRecebido &campo)
{
    for (;;) {
        const quint64 vista = campo.geracao();
        if (w.Terminated())
            return {};
        const QString texto = campo.texto().trimmed();
        if (!texto.isEmpty())
            return texto;
        campo.aguardar(vista, Relogio::now() + kEsperaMaxima);
    }
}

std::optional<AquisicaoCaixa::Mensagem> AquisicaoCaixa::retiraMensagem()
{
    const std::lock_guard trava(m_mutexFila);
    if (m_fila.empty())
        return std::nullopt;
    Mensagem mensagem = m_fila.front();
    m_fila.pop_front();
    return mensagem;
}

std::optional<AquisicaoCaixa::Mensagem> AquisicaoCaixa::aguardaMensagem(TThreadLeitura &w,
                                                                        TextoRecebido &campo)
{
    for (;;) {
        const quint64 vista = campo.geracao();
        if (w.Terminated())
            return std::nullopt;
        while (std::optional<Mensagem> mensagem = retiraMensagem()) {
            if (mensagem->texto == m_console.vControleValor.texto()) {
                qCDebug(lcAquisicao) << "repeated controller message ignored:" << mensagem->texto;
                // A controller that lost the reply sends the box again on its
                // new connection: it gets the reply, the box stays recorded
                // once. The replies are written on the user-interface
                // thread, in order, so this looks after the last of them.
                if (w.esteira == Esteira::Torfresma)
                    QMetaObject::invokeMethod(
                        this,
                        [this, texto = mensagem->texto, conexao = mensagem->conexao] {
                            respondeDeNovo(texto, conexao);
                        },
                        Qt::QueuedConnection);
                continue;
            }
            return mensagem;
        }
        campo.aguardar(vista, Relogio::now() + kEsperaMaxima);
    }
}

QString AquisicaoCaixa::LeCaixaLeitor(TThreadLeitura &w)
{
    QString caixa;
    const QString lido = aguardaTexto(w, m_console.vRetornoComPortLeitor);
    if (lido.size() == kTamanhoCodigoBarras) {
        caixa = lido;
        const QString preEtiqueta = lido.mid(9, 10);
        // The row of a box rejected here carries the pre-label it names.
        w.FNumeroCaixa = preEtiqueta;
        if (preEtiqueta.isEmpty() || preEtiqueta == QLatin1String("0000000000"))
            w.vERRO = ErrosProducao::texto(1);

        if (w.vERRO.isEmpty()) {
            w.Q_Aux.close();
            w.Q_Aux.setSql(ConsultasAquisicao::PreEtiquetaPorId());
            w.Q_Aux.paramByName(QStringLiteral("id_pre_etiqueta"))
                .setAsFloat(LeituraPeso::TextoParaReal(preEtiqueta, 0));
            w.Q_Aux.open();
            if (w.Q_Aux.isEmpty())
                w.vERRO = ErrosProducao::texto(4);
            else
                w.vLinhaProducao = static_cast<int>(
                    comoNumero(w.Q_Aux.fieldByName(QStringLiteral("id_linha_producao")).value()));
        }

        if (w.vERRO.isEmpty()) {
            w.Q_LinhaProducao.close();
            w.Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
                .setAsFloat(w.vLinhaProducao);
            w.Q_LinhaProducao.open();
            if (w.Q_LinhaProducao.isEmpty()) {
                w.vERRO = ErrosProducao::texto(14);
            } else {
                w.vLimite = static_cast<int>(comoNumero(
                    w.Q_LinhaProducao.fieldByName(QStringLiteral("timeout_pesagem")).value()));
                w.vImprimiEtiquetaErro = static_cast<int>(comoNumero(
                    w.Q_LinhaProducao.fieldByName(QStringLiteral("imprime_etiqueta_erro"))
                        .value()));
            }
        }

        if (w.vERRO.isEmpty()) {
            const std::optional<QString> peso = Pesagem(w);
            if (!peso)
                caixa.clear();
            else
                caixa += *peso;
        }
    } else if (!lido.isEmpty()) {
        caixa = kCaixaInvalida;
        w.vERRO = ErrosProducao::texto(19) + QStringLiteral(": ") + lido;
    }

    QMetaObject::invokeMethod(this, &AquisicaoCaixa::limpaBuffersSeriais, Qt::QueuedConnection);
    return caixa;
}

std::optional<QString> AquisicaoCaixa::Pesagem(TThreadLeitura &w)
{
    w.pesagemAtiva = true;
    w.Sincronizar();

    // Text the scale sent before it went away is no weight of this box.
    const quint64 quedas = m_quedasBalanca.load();
    if (quedas != m_quedasVistas) {
        w.objBalanca.descartaStringSerial();
        m_quedasVistas = quedas;
    }

    const bool tcp = w.parametroPeriferico.balancaComunicacao == QLatin1String("I");
    TextoRecebido &campo =
        tcp ? m_console.vRetornossClientBalanca : m_console.vRetornoComPortBalanca;
    const qsizetype tamanhoQuadro =
        w.objBalanca.TamanhoBuffer() > 0 ? w.objBalanca.TamanhoBuffer() : 25;
    const auto limite = Relogio::now() + std::chrono::milliseconds(qMax(0, w.vLimite));

    // The text there when the window opens counts, then each new one. The
    // parser's weight only changes with a new frame, so a text is read once.
    quint64 vista = campo.geracao();
    QString texto = campo.texto();
    bool novo = true;
    QString quadro;
    QString leitura;
    for (;;) {
        bool maisQuadros = false;
        QString entrada;
        if (tcp) {
            w.objBalanca.setUltimaLeituraBalanca(m_relogio());
            if (novo || w.objBalanca.StringSerial().size() >= tamanhoQuadro) {
                const qsizetype antes =
                    w.objBalanca.StringSerial().size() + (novo ? texto.size() : 0);
                w.objBalanca.geraStringLeitura(novo ? texto : QString(), quadro);
                const qsizetype depois = w.objBalanca.StringSerial().size();
                // Another whole frame may wait behind this one.
                maisQuadros = depois < antes && depois >= tamanhoQuadro;
                entrada = quadro;
            }
        } else if (novo) {
            entrada = texto.trimmed();
        }
        if (!entrada.isEmpty())
            leitura = LeituraPeso::LeituraGenerica(w, entrada);
        novo = false;

        if (w.Terminated() || Relogio::now() >= limite)
            break;
        if (!maisQuadros)
            campo.aguardar(vista, limite);
        if (w.Terminated())
            break;
        const quint64 geracao = campo.geracao();
        if (geracao != vista) {
            vista = geracao;
            texto = campo.texto();
            novo = true;
        } else if (!maisQuadros && Relogio::now() >= limite) {
            break;
        }
    }
    const bool parado = w.Terminated();
    w.pesagemAtiva = false;
    if (parado)
        return std::nullopt;
    if (m_quedasBalanca.load() != quedas) {
        // The scale went away during the window: what it read is not trusted.
        qCWarning(lcAquisicao) << "the scale went away while a box was weighed";
        leitura.clear();
    }
    if (leitura.isEmpty()) {
        w.vERRO = ErrosProducao::texto(2);
        return QString();
    }
    return core::moduleFormat().formatFloat(LeituraPeso::TextoParaReal(leitura, 0) * 1000) +
           QLatin1Char('g');
}

QString AquisicaoCaixa::LeCaixaAplipack(TThreadLeitura &w)
{
    const std::optional<Mensagem> recebida =
        aguardaMensagem(w, m_console.vRetornossClientAutomatizacao);
    if (!recebida)
        return {};
    const QString mensagem = recebida->texto;
    const MensagemAplipack lida = MensagemAplipack::ler(mensagem);
    if (lida.naoLido)
        w.vERRO = ErrosProducao::texto(23);
    m_console.vControleValor.definir(mensagem);
    if (!w.vERRO.isEmpty())
        return mensagem;
    if (w.Terminated())
        return {};

    if (const int codigo = lida.erroDaMensagem())
        w.vERRO = ErrosProducao::texto(codigo);

    QString preEtiqueta;
    if (w.vERRO.isEmpty()) {
        w.Q_Aux.close();
        w.Q_Aux.setSql(ConsultasAquisicao::PreEtiquetaPorIdAlfa());
        w.Q_Aux.paramByName(QStringLiteral("vIdAlfanumerico")).setAsString(lida.idAlfanumerico);
        w.Q_Aux.open();
        if (w.Q_Aux.isEmpty()) {
            w.vERRO = ErrosProducao::texto(4);
        } else {
            preEtiqueta = QString::number(static_cast<qint64>(
                comoNumero(w.Q_Aux.fieldByName(QStringLiteral("id_pre_etiqueta")).value())));
            w.FNumeroCaixa = preEtiqueta;
            w.vLinhaProducao = static_cast<int>(
                comoNumero(w.Q_Aux.fieldByName(QStringLiteral("id_linha_producao")).value()));
        }
    }
    if (w.vERRO.isEmpty()) {
        w.Q_LinhaProducao.close();
        w.Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
            .setAsFloat(w.vLinhaProducao);
        w.Q_LinhaProducao.open();
        if (w.Q_LinhaProducao.isEmpty())
            w.vERRO = ErrosProducao::texto(14);
        else
            w.vImprimiEtiquetaErro = static_cast<int>(comoNumero(
                w.Q_LinhaProducao.fieldByName(QStringLiteral("imprime_etiqueta_erro")).value()));
    }
    if (!w.vERRO.isEmpty())
        return mensagem;

    // A product field that is no number names no product.
    const std::optional<QString> caixa = lida.caixa(preEtiqueta);
    if (!caixa) {
        w.vERRO = ErrosProducao::texto(1);
        return mensagem;
    }
    return *caixa;
}

QString AquisicaoCaixa::LeCaixaTorfresma(TThreadLeitura &w)
{
    const std::optional<Mensagem> mensagem =
        aguardaMensagem(w, m_console.vRetornossServerAutomatizacao);
    if (!mensagem)
        return {};
    m_console.vControleValor.definir(mensagem->texto);
    w.conexaoControlador = mensagem->conexao;
    return mensagem->texto;
}

QString AquisicaoCaixa::LeCaixaAsuan(TThreadLeitura &w)
{
    QString flag;
    try {
        flag = leTag(w, kItemTagIdentificador).toString();
    } catch (const std::exception &e) {
        qCDebug(lcAquisicao) << "identifier tag:" << e.what();
        w.vERRO = ErrosProducao::texto(9996);
        return {};
    }
    m_console.Monitoragem(QStringLiteral("GetValue Posições 0 - 31"));
    if (flag != QLatin1String("1")) {
        // The controller has no box yet: look again shortly.
        w.pausa(kIntervaloTags);
        return {};
    }

    // Items past the end of the box string hold 0.
    QString caixa;
    bool fim = false;
    try {
        for (int i = 0; i < kItensTagDados; ++i) {
            const double codigo = leTag(w, i).toDouble();
            if (codigo == 0) {
                fim = true;
            } else if (!fim) {
                if (codigo < 1 || codigo > 0xFFFF || codigo != std::floor(codigo))
                    throw std::runtime_error("tag value is no character code");
                caixa += QChar(static_cast<char16_t>(codigo));
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcAquisicao) << "data tags:" << e.what();
        // The stop closed the tags under this read: the box stays with the
        // controller, whose flag still says it is there.
        if (w.Terminated())
            return {};
        w.vERRO = ErrosProducao::texto(9997);
        return caixa;
    }
    if (caixa == w.FStringAnterior) {
        w.pausa(kIntervaloTags);
        return {};
    }
    return caixa;
}

void AquisicaoCaixa::EnviaControlador(TThreadLeitura &w, const QString &texto)
{
    const QByteArray dados = texto.toLatin1();
    const quint64 conexao = w.conexaoControlador;
    // Looked at before the reply is handed over: once it is, the controller
    // may take it and leave before this thread looks again.
    bool conectado = false;
    {
        const std::lock_guard trava(m_mutexFila);
        conectado = m_conexoesVivas.count(conexao) > 0;
    }
    // The sockets belong to the user-interface thread. The reply is kept
    // even when nobody can take it now: the controller may come back for it.
    QMetaObject::invokeMethod(
        this, [this, caixa = w.FRetorno, dados, conexao] { responde(caixa, dados, conexao); },
        Qt::QueuedConnection);
    if (!conectado)
        throw std::runtime_error(
            "A conexão do controlador Torfresma que enviou a caixa foi fechada");
}

void AquisicaoCaixa::responde(const QString &caixa, const QByteArray &dados, quint64 conexao)
{
    if (caixa != m_caixaRespondida) {
        m_caixaRespondida = caixa;
        m_respostas.clear();
    }
    m_respostas.append(dados);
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

void AquisicaoCaixa::respondeDeNovo(const QString &caixa, quint64 conexao)
{
    if (caixa != m_caixaRespondida || m_respostas.isEmpty() || conexao == 0 ||
        conexao == m_conexaoRespondida)
        return;
    for (const auto &[socket, leitor] : m_separadoresTorfresma) {
        if (leitor.id != conexao)
            continue;
        qCInfo(lcAquisicao) << "box sent again on a new connection, its reply repeated:" << caixa;
        for (const QByteArray &dados : std::as_const(m_respostas))
            socket->write(dados);
        socket->flush();
        m_conexaoRespondida = conexao;
        return;
    }
}
