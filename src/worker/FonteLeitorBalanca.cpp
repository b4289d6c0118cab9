/*
 * Turns a bar code and a scale reading into one box string. On the user-interface thread conectar
 * loads the station's scale and its parameters, opens the devices and wires their signals; the
 * receive handlers then do no more than place text in the console's holders. On the worker's
 * thread LeCaixa waits on the reader's holder, checks the pre-label and line in the database and
 * calls Pesagem, which follows the scale's holder until the window closes. A lost device is noted,
 * retried by a timer, and counted in m_quedasBalanca so the worker can discard what the scale had
 * sent.
 */
#include "FonteLeitorBalanca.h"

#include "ConsoleLinha.h"
#include "ConsultasAquisicao.h"
#include "EnlacesAquisicao.h"
#include "ErrosProducao.h"
#include "LeituraPeso.h"
#include "TThreadLeitura.h"
#include "base/ComoNumero.h"
#include "base/ExceptionGuard.h"
#include "peripherals/DispositivoSerial.h"
#include "peripherals/DispositivoTcp.h"
#include "peripherals/ParametrosPeriferico.h"
#include "peripherals/RotinasDispositivo.h"
#include "platform/core/FormatSettings.h"
#include "platform/net/TcpClient.h"
#include "platform/serial/PacketSplitter.h"
#include "platform/ui/OperatorDialogs.h"

using namespace aquisicao;

namespace {

using Relogio = std::chrono::steady_clock;

// The box string of a bar code of the wrong length: 29 zeros and "g".
const QString kCaixaInvalida = QString(29, QLatin1Char('0')) + QLatin1Char('g');

// A reading of any other length never reaches the database or the scale: LeCaixa answers it with
// kCaixaInvalida.
constexpr int kTamanhoCodigoBarras = 25;

// Without blanks and control characters at either end.
QString semControles(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    // Everything up to U+0020 goes, so an STX, a blank, 12.5 and a CR leave 12.5. Text made of
    // nothing else moves inicio up to fim and gives an empty string.
    while (inicio < fim && texto.at(inicio).unicode() <= 0x20)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 0x20)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

} // namespace

FonteLeitorBalanca::FonteLeitorBalanca(ConsoleLinha &console,
                                       std::function<core::DateTime()> relogio)
    : m_console(console), m_relogio(std::move(relogio))
{
    // The statement is set once here; conectar binds its parameters and opens it. The timer gets
    // its interval but stays stopped until a device is missing.
    Q_Balanca.setSql(SqlBalanca());
    m_reconexao.setInterval(kIntervaloReconexao);
    connect(&m_reconexao, &QTimer::timeout, this, &FonteLeitorBalanca::reconecta);
}

FonteLeitorBalanca::~FonteLeitorBalanca()
{
    // Closes while the timer and the guarded pointers still exist; the QObject base deletes the
    // child devices after them.
    fechar();
}

Dispositivo *FonteLeitorBalanca::ComPortLeitor() const
{
    return m_ComPortLeitor;
}

Dispositivo *FonteLeitorBalanca::ComPortBalanca() const
{
    return m_ComPortBalanca;
}

net::TcpClient *FonteLeitorBalanca::ssClientBalanca() const
{
    // Null until conectar has created the client, which reconecta allows for.
    return m_ssClientBalanca ? &m_ssClientBalanca->cliente() : nullptr;
}

Dispositivo *FonteLeitorBalanca::BalancaDaLista(int indice) const
{
    return m_FListaDeBalanca.BalancaDaLista(indice);
}

// ---------------------------------------------------------------------------
// Set-up and teardown (user-interface thread)

void FonteLeitorBalanca::conectar(TThreadLeitura &w)
{
    m_ComPortLeitor = new DispositivoSerial(this);
    // Watched before SetarConfiguracaoLeitor connects it, so a failure from the first opening on
    // is also retried.
    vigiaSerial(m_ComPortLeitor, false);
    m_DataPacketLeitor = new serial::PacketSplitter(this);
    connect(m_DataPacketLeitor, &serial::PacketSplitter::packet, this,
            &FonteLeitorBalanca::DataPacketLeitorPacket);

    const int empresa =
        static_cast<int>(comoNumero(m_console.linhaAtual(QStringLiteral("codigo_empresa"))));
    const QString estacao = m_console.estacao();
    Q_Balanca.close();
    Q_Balanca.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(estacao);
    Q_Balanca.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(empresa);
    Q_Balanca.open();
    // Without a row there is no INDICE or parameter id to go on with, so the set-up ends here. The
    // reader and splitter created above have this object as parent and go with it.
    if (Q_Balanca.isEmpty()) {
        ui::deviceWarning(
            QStringLiteral("ATENÇÃO! Não existem balanças parametrizadas. Por favor verifique."));
        throw SilentAbort();
    }

    m_ComPortBalanca = new DispositivoSerial(this);
    m_DataPacketBalanca = new serial::PacketSplitter(this);
    connect(m_DataPacketBalanca, &serial::PacketSplitter::packet, this,
            &FonteLeitorBalanca::DataPacketBalancaPacket);
    m_ssClientBalanca = new DispositivoTcp(this);
    connect(m_ssClientBalanca, &Dispositivo::dataReceived, this,
            &FonteLeitorBalanca::ssClientBalancaRead);
    registraErrosDoEnlace(&m_ssClientBalanca->cliente(), this, "scale link:");
    // The client exists for serial scales too, so its disconnection counts as a lost scale only
    // once SetarConfiguracaoBalanca has chosen TCP.
    connect(&m_ssClientBalanca->cliente(), &net::TcpClient::disconnected, this, [this] {
        if (m_balancaTcp)
            balancaCaiu();
    });
    // A new parser, so no bytes of an earlier set-up are joined to the first frame of this one.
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

    // The list has to be filled before SetarConfiguracaoBalanca looks up the device by the INDICE
    // of the scale's row.
    m_FListaDeBalanca.CriaListaBalanca(empresa, estacao, this);
    SetarConfiguracaoLeitor(w);
    if (w.parametroPeriferico.TipoRotinaBalanca == QLatin1String("G"))
        SetarConfiguracaoBalancaGenerica(w.objBalanca, w.parametroPeriferico);
    w.pesagemAtiva = false;
    SetarConfiguracaoBalanca(w);
}

void FonteLeitorBalanca::SetarConfiguracaoLeitor(TThreadLeitura &w)
{
    ConectaLeitor(*m_ComPortLeitor, m_DataPacketLeitor, w.parametroPeriferico);
}

void FonteLeitorBalanca::SetarConfiguracaoBalanca(TThreadLeitura &w)
{
    TParametrizacaoPeriferico &p = w.parametroPeriferico;
    if (p.balancaComunicacao == QLatin1String("S")) {
        DesconectaDispositivo(m_ssClientBalanca.data());
        Dispositivo *dispositivo =
            BalancaDaLista(Q_Balanca.fieldByName(QStringLiteral("INDICE")).asInteger());
        // From here on fechar and limpaBuffersSeriais act on the list's device instead of the one
        // conectar created.
        m_ComPortBalanca = dispositivo;
        // The splitter gets its bytes through the device's dataReceived signal, so it is attached
        // to no device of its own.
        m_DataPacketBalanca->attach(nullptr);
        connect(dispositivo, &Dispositivo::dataReceived, m_DataPacketBalanca,
                &serial::PacketSplitter::feedBytes);
        // A character code of 0 means the frame has no such mark, which becomes an empty string;
        // code 2 becomes a string of that single control character.
        m_DataPacketBalanca->setStartString(p.CaracterInicio != 0 ? QString(QChar(p.CaracterInicio))
                                                                  : QString());
        m_DataPacketBalanca->setStopString(p.CaracterFim != 0 ? QString(QChar(p.CaracterFim))
                                                              : QString());
        if (dispositivo->isOpen())
            dispositivo->close();
        ConectaBalanca(*dispositivo, p);
        // Filled in before DetectaPortaBalanca, which is given the same parameters.
        p.id_parametro_balanca_item = core::Variant::fromDouble(
            Q_Balanca.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asFloat());
        dispositivo->DetectaPortaBalanca(p);
        // Failures are watched only after the port detection, so one reported while ports are
        // being tried does not start the reconnection timer.
        vigiaSerial(dispositivo, true);
    } else if (p.balancaComunicacao == QLatin1String("I")) {
        net::TcpClient &cliente = m_ssClientBalanca->cliente();
        // A client already active is left alone; connecting it again would disturb a working link.
        if (!cliente.isActive()) {
            DesconectaDispositivo(m_ComPortBalanca.data());
            ConectaBalanca(*m_ssClientBalanca, p);
            VerificaConexaoSocket(cliente);
        }
        m_balancaTcp = true;
        vigiaCliente(&cliente);
        // The watch was connected after the first attempt and may have missed its error, so the
        // timer is started by hand when the client is still inactive.
        if (!cliente.isActive())
            m_reconexao.start();
    }
}

void FonteLeitorBalanca::fechar()
{
    DesconectaDispositivo(m_ComPortLeitor.data());
    DesconectaDispositivo(m_ComPortBalanca.data());
    DesconectaDispositivo(m_ssClientBalanca.data());
    // Closing the devices above is no reason to open them again.
    m_reconexao.stop();
    // Forgotten as well, so a later tick of the timer finds no serial device to open again.
    m_leitorCaido = nullptr;
    m_balancaCaida = nullptr;
}

// ---------------------------------------------------------------------------
// Devices that go away (user-interface thread)

void FonteLeitorBalanca::vigiaCliente(net::TcpClient *cliente)
{
    auto caiu = [this] {
        // Starting a running QTimer would restart its interval, so repeated errors during the
        // retries leave it as it is.
        if (!m_reconexao.isActive())
            m_reconexao.start();
    };
    connect(cliente, &net::TcpClient::disconnected, this, caiu);
    // An attempt that never got connected reports an error and no disconnection, so both signals
    // are needed.
    connect(cliente, &net::TcpClient::errorOccurred, this, caiu);
}

void FonteLeitorBalanca::vigiaSerial(Dispositivo *porta, bool balanca)
{
    connect(porta, &Dispositivo::failed, this, [this, porta, balanca](const QString &erro) {
        qCWarning(lcAquisicao) << (balanca ? "the scale" : "the reader") << porta->nome()
                               << "went away:" << erro;
        // Closed at once, so that the open in reconecta starts from a closed port.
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

void FonteLeitorBalanca::balancaCaiu()
{
    // What the scale sent before is no weight of the boxes to come.
    ++m_quedasBalanca;
    m_console.vRetornoComPortBalanca.definir(QString());
    m_console.vRetornossClientBalanca.definir(QString());
    // Half a packet in the splitter would otherwise be joined to the first bytes after the return.
    // The frame parser in w.objBalanca is used on the worker's thread, so it is not touched here;
    // Pesagem empties it when it sees the new count.
    if (m_DataPacketBalanca)
        m_DataPacketBalanca->reset();
}

void FonteLeitorBalanca::reconecta()
{
    // The timer stops only after a pass that finds nothing missing. A TCP client counts as missing
    // even in the pass that calls open, because the connection may complete later: one pass opens
    // it, and a following one finds it active and stops the timer.
    bool falta = false;
    if (net::TcpClient *cliente = m_balancaTcp ? ssClientBalanca() : nullptr;
        cliente && !cliente->isActive()) {
        falta = true;
        cliente->open();
    }
    if (m_leitorCaido) {
        if (m_leitorCaido->open()) {
            qCInfo(lcAquisicao) << "the reader" << m_leitorCaido->nome() << "is back";
            // Bytes waiting in the port and half a packet in the splitter are dropped, so the
            // first bar code after the return is read whole.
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

void FonteLeitorBalanca::DataPacketLeitorPacket(const QString &pacote)
{
    m_console.vRetornoComPortLeitor.definir(pacote.trimmed());
}

void FonteLeitorBalanca::DataPacketBalancaPacket(const QString &pacote)
{
    // QString::trimmed removes white space but leaves control characters such as STX, so scale
    // packets need semControles.
    m_console.vRetornoComPortBalanca.definir(semControles(pacote));
}

void FonteLeitorBalanca::ssClientBalancaRead(const QByteArray &dados)
{
    // Latin-1 gives one character per byte, so sizes and control characters survive. The block is
    // passed on uncut, as Pesagem separates the frames; of 5000 bytes the last 4096 are kept.
    QString bloco = QString::fromLatin1(dados);
    if (bloco.size() > kMaximoBlocoBalanca)
        bloco = bloco.right(kMaximoBlocoBalanca);
    m_console.vRetornossClientBalanca.definir(bloco);
}

void FonteLeitorBalanca::limpaBuffersSeriais()
{
    // Runs here because the ports belong to this thread; LeCaixa queues it after each box so that
    // leftovers do not start the next one. A closed port is skipped, but the splitters are reset
    // in either case.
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

QString FonteLeitorBalanca::aguardaTexto(TThreadLeitura &w, TextoRecebido &campo)
{
    for (;;) {
        // The generation is taken before the text: a text that arrives between the look and the
        // wait changes it, and the wait ends at once. The wait is bounded by kEsperaMaxima so that
        // a request to stop is noticed without new text.
        const quint64 vista = campo.geracao();
        if (w.Terminated())
            return {};
        const QString texto = campo.texto().trimmed();
        if (!texto.isEmpty())
            return texto;
        campo.aguardar(vista, Relogio::now() + kEsperaMaxima);
    }
}

QString FonteLeitorBalanca::LeCaixa(TThreadLeitura &w)
{
    QString caixa;
    // Empty only when the worker is asked to stop; neither branch below then runs and an empty box
    // string is returned.
    const QString lido = aguardaTexto(w, m_console.vRetornoComPortLeitor);
    if (lido.size() == kTamanhoCodigoBarras) {
        caixa = lido;
        // The pre-label is the 10th to the 19th character: 1234567890123456789012345 gives
        // 0123456789.
        const QString preEtiqueta = lido.mid(9, 10);
        // The row of a box rejected here carries the pre-label it names.
        w.caixa.FNumeroCaixa = preEtiqueta;
        if (preEtiqueta.isEmpty() || preEtiqueta == QLatin1String("0000000000"))
            w.caixa.vERRO = ErrosProducao::texto(1);

        // Each step runs only while vERRO is empty, so it must be empty on entry and the first
        // error skips the rest. A rejected box keeps its 25 characters with no weight behind them.
        if (w.caixa.vERRO.isEmpty()) {
            w.Q_Aux.close();
            w.Q_Aux.setSql(ConsultasAquisicao::PreEtiquetaPorId());
            // Ten digits can exceed a 32-bit integer, as 9999999999 does, so the id is bound as a
            // floating-point number.
            w.Q_Aux.paramByName(QStringLiteral("id_pre_etiqueta"))
                .setAsFloat(LeituraPeso::TextoParaReal(preEtiqueta, 0));
            w.Q_Aux.open();
            if (w.Q_Aux.isEmpty())
                w.caixa.vERRO = ErrosProducao::texto(4);
            else
                w.produto.vLinhaProducao = static_cast<int>(
                    comoNumero(w.Q_Aux.fieldByName(QStringLiteral("id_linha_producao")).value()));
        }

        if (w.caixa.vERRO.isEmpty()) {
            w.Q_LinhaProducao.close();
            w.Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
                .setAsFloat(w.produto.vLinhaProducao);
            w.Q_LinhaProducao.open();
            if (w.Q_LinhaProducao.isEmpty()) {
                w.caixa.vERRO = ErrosProducao::texto(14);
            } else {
                // The window length has to be loaded before Pesagem, which takes vLimite as
                // milliseconds.
                w.configuracao.vLimite = static_cast<int>(comoNumero(
                    w.Q_LinhaProducao.fieldByName(QStringLiteral("timeout_pesagem")).value()));
                w.configuracao.vImprimiEtiquetaErro = static_cast<int>(comoNumero(
                    w.Q_LinhaProducao.fieldByName(QStringLiteral("imprime_etiqueta_erro"))
                        .value()));
            }
        }

        if (w.caixa.vERRO.isEmpty()) {
            // Nothing means the worker is stopping, so the box is dropped. An empty text means no
            // weight: the bar code stays and vERRO is already set.
            const std::optional<QString> peso = Pesagem(w);
            if (!peso)
                caixa.clear();
            else
                caixa += *peso;
        }
    } else if (!lido.isEmpty()) {
        caixa = kCaixaInvalida;
        // The text read is kept in the message: a reading of 12345 gives error text 19 followed by
        // a colon and 12345.
        w.caixa.vERRO = ErrosProducao::texto(19) + QStringLiteral(": ") + lido;
    }

    // Queued because the ports live on the user-interface thread; the worker does not wait for it.
    QMetaObject::invokeMethod(this, &FonteLeitorBalanca::limpaBuffersSeriais, Qt::QueuedConnection);
    return caixa;
}

std::optional<QString> FonteLeitorBalanca::Pesagem(TThreadLeitura &w)
{
    w.pesagemAtiva = true;
    w.Sincronizar();

    // Text the scale sent before it went away is no weight of this box.
    const quint64 quedas = m_quedasBalanca.load();
    if (quedas != m_quedasVistas) {
        // The parser may still hold part of a frame from before the loss. m_quedasVistas remembers
        // the count already dealt with, so the parser is emptied once per change and not for each
        // box.
        w.objBalanca.descartaStringSerial();
        m_quedasVistas = quedas;
    }

    const bool tcp = w.parametroPeriferico.balancaComunicacao == QLatin1String("I");
    TextoRecebido &campo =
        tcp ? m_console.vRetornossClientBalanca : m_console.vRetornoComPortBalanca;
    // A parser without a buffer size is treated as having frames of 25 characters.
    const qsizetype tamanhoQuadro =
        w.objBalanca.TamanhoBuffer() > 0 ? w.objBalanca.TamanhoBuffer() : 25;
    // A timeout of zero or less gives a window that is already over: the text present is read once
    // and the loop ends.
    const auto limite = Relogio::now() + std::chrono::milliseconds(qMax(0, w.configuracao.vLimite));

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
                // With frames of 25, 10 characters held and 60 arriving make 70. If the parser
                // leaves 45, another frame may be there and the loop goes on without sleeping; if
                // it then leaves 20, it waits for new text. Requiring the rest to shrink keeps a
                // parser that takes nothing from spinning the loop.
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
        // The latest reading replaces the one before, and a reading does not end the loop. The
        // weight is therefore the last one of the window, and each box takes the whole of vLimite
        // unless the worker stops.
        if (!entrada.isEmpty())
            leitura = LeituraPeso::LeituraGenerica(w, entrada);
        novo = false;

        if (w.Terminated() || Relogio::now() >= limite)
            break;
        if (!maisQuadros)
            campo.aguardar(vista, limite);
        if (w.Terminated())
            break;
        // Checked before the time limit, so a text that arrived just as the window closed still
        // gets one pass; the check in the middle of the loop then ends it.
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
    // Cleared before the early return, so a stopping worker does not leave the weighing marked as
    // active.
    w.pesagemAtiva = false;
    if (parado)
        return std::nullopt;
    // The same count as at the start proves that the scale was not lost during the window.
    if (m_quedasBalanca.load() != quedas) {
        // The scale went away during the window: what it read is not trusted.
        qCWarning(lcAquisicao) << "the scale went away while a box was weighed";
        leitura.clear();
    }
    if (leitura.isEmpty()) {
        w.caixa.vERRO = ErrosProducao::texto(2);
        // An empty string and not nothing, so LeCaixa keeps the bar code and reports the error
        // instead of dropping the box.
        return QString();
    }
    // The reading is multiplied by 1000 to get grams: 12.5 becomes 12500 before the g is added.
    return core::moduleFormat().formatFloat(LeituraPeso::TextoParaReal(leitura, 0) * 1000) +
           QLatin1Char('g');
}
