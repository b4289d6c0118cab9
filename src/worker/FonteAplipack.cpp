#include "FonteAplipack.h"

#include "ConsoleLinha.h"
#include "ConsultasAquisicao.h"
#include "EnlacesAquisicao.h"
#include "ErrosProducao.h"
#include "MensagemAplipack.h"
#include "TThreadLeitura.h"
#include "base/ComoNumero.h"
#include "peripherals/RotinasDispositivo.h"
#include "platform/db/Query.h"
#include "platform/net/TcpClient.h"
#include "platform/ui/OperatorDialogs.h"

#include <QThread>

#include <stdexcept>

using namespace aquisicao;

FonteAplipack::FonteAplipack(ConsoleLinha &console)
    : m_console(console), m_ssClientAutomatizacao(new net::TcpClient(this))
{
    m_silencio.setSingleShot(true);
    m_silencio.setInterval(kSilencioAplipack);
    connect(&m_silencio, &QTimer::timeout, this, &FonteAplipack::silencioAplipack);
    m_reconexao.setInterval(kIntervaloReconexao);
    connect(&m_reconexao, &QTimer::timeout, this, &FonteAplipack::reconecta);

    net::TcpClient *cliente = m_ssClientAutomatizacao;
    connect(cliente, &net::TcpClient::readyRead, this, &FonteAplipack::ssClientAutomatizacaoRead);
    // Socket errors are not the operator's business: the line just receives
    // nothing.
    registraErrosDoEnlace(cliente, this, "Aplipack link:");
    // A controller that leaves is looked for again.
    auto caiu = [this] {
        if (!m_reconexao.isActive())
            m_reconexao.start();
    };
    connect(cliente, &net::TcpClient::disconnected, this, caiu);
    connect(cliente, &net::TcpClient::errorOccurred, this, caiu);
}

FonteAplipack::~FonteAplipack()
{
    fechar();
}

net::TcpClient *FonteAplipack::ssClientAutomatizacao() const
{
    return m_ssClientAutomatizacao;
}

void FonteAplipack::conectar(const db::Query &linha)
{
    net::TcpClient *cliente = m_ssClientAutomatizacao;
    try {
        cliente->close();
        QThread::msleep(kPausaReabertura);
        cliente->setHost(linha.fieldByName(QStringLiteral("host_automatizacao")).asString());
        cliente->setPort(portaTcp(linha.fieldByName(QStringLiteral("port_automatizacao")).value()));
        if (!cliente->open())
            throw std::runtime_error(cliente->errorString().toStdString());
    } catch (const std::exception &e) {
        ui::deviceWarning(avisoAbertura(QString::fromUtf8(e.what())));
    }
    VerificaConexaoSocket(*cliente);
    // A controller that is not there yet is looked for while the line runs.
    if (!cliente->isActive())
        m_reconexao.start();
}

void FonteAplipack::fechar()
{
    m_silencio.stop();
    DesconectaDispositivo(m_ssClientAutomatizacao.data());
    // Closing the link is no reason to open it again.
    m_reconexao.stop();
}

void FonteAplipack::reconecta()
{
    if (m_ssClientAutomatizacao && !m_ssClientAutomatizacao->isActive())
        m_ssClientAutomatizacao->open();
    else
        m_reconexao.stop();
}

void FonteAplipack::ssClientAutomatizacaoRead()
{
    if (!m_ssClientAutomatizacao)
        return;
    const int descartes = m_separador.descartes();
    m_fila.entrega(m_separador.receber(m_ssClientAutomatizacao->receiveText()),
                   m_console.vRetornossClientAutomatizacao);
    if (m_separador.descartes() != descartes)
        qCWarning(lcAquisicao) << "Aplipack sent more than" << m_separador.maximo()
                               << "characters without a line end; they were dropped";
    if (m_separador.pendente())
        m_silencio.start();
    else
        m_silencio.stop();
}

void FonteAplipack::silencioAplipack()
{
    m_fila.entrega(m_separador.encerrar(), m_console.vRetornossClientAutomatizacao);
}

QString FonteAplipack::LeCaixa(TThreadLeitura &w)
{
    const std::optional<FilaMensagens::Mensagem> recebida =
        m_fila.aguarda(w, m_console.vRetornossClientAutomatizacao, m_console.vControleValor, {});
    if (!recebida)
        return {};
    const QString mensagem = recebida->texto;
    const MensagemAplipack lida = MensagemAplipack::ler(mensagem);
    if (lida.naoLido)
        w.caixa.vERRO = ErrosProducao::texto(23);
    m_console.vControleValor.definir(mensagem);
    if (!w.caixa.vERRO.isEmpty())
        return mensagem;
    if (w.Terminated())
        return {};

    if (const int codigo = lida.erroDaMensagem())
        w.caixa.vERRO = ErrosProducao::texto(codigo);

    QString preEtiqueta;
    if (w.caixa.vERRO.isEmpty()) {
        w.Q_Aux.close();
        w.Q_Aux.setSql(ConsultasAquisicao::PreEtiquetaPorIdAlfa());
        w.Q_Aux.paramByName(QStringLiteral("vIdAlfanumerico")).setAsString(lida.idAlfanumerico);
        w.Q_Aux.open();
        if (w.Q_Aux.isEmpty()) {
            w.caixa.vERRO = ErrosProducao::texto(4);
        } else {
            preEtiqueta = QString::number(static_cast<qint64>(
                comoNumero(w.Q_Aux.fieldByName(QStringLiteral("id_pre_etiqueta")).value())));
            w.caixa.FNumeroCaixa = preEtiqueta;
            w.produto.vLinhaProducao = static_cast<int>(
                comoNumero(w.Q_Aux.fieldByName(QStringLiteral("id_linha_producao")).value()));
        }
    }
    if (w.caixa.vERRO.isEmpty()) {
        w.Q_LinhaProducao.close();
        w.Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
            .setAsFloat(w.produto.vLinhaProducao);
        w.Q_LinhaProducao.open();
        if (w.Q_LinhaProducao.isEmpty())
            w.caixa.vERRO = ErrosProducao::texto(14);
        else
            w.configuracao.vImprimiEtiquetaErro = static_cast<int>(comoNumero(
                w.Q_LinhaProducao.fieldByName(QStringLiteral("imprime_etiqueta_erro")).value()));
    }
    if (!w.caixa.vERRO.isEmpty())
        return mensagem;

    // A product field that is no number names no product.
    const std::optional<QString> caixa = lida.caixa(preEtiqueta);
    if (!caixa) {
        w.caixa.vERRO = ErrosProducao::texto(1);
        return mensagem;
    }
    return *caixa;
}
