#include "TThreadLeitura.h"

#include "ConsoleLinha.h"
#include "ConsultasLinha.h"
#include "ErrosProducao.h"
#include "EtapasCaixa.h"
#include "TagsAsuan.h"
#include "base/NomeConexao.h"
#include "platform/tags/Client.h"
#include "platform/tags/Library.h"
#include "platform/ui/OperatorDialogs.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcTrabalho, "producao.worker")

// The library is loaded once and stays loaded, shared by every worker.
std::shared_ptr<tags::Client> bibliotecaPadrao()
{
    static std::mutex mutex;
    static std::shared_ptr<tags::Client> biblioteca;
    const std::lock_guard trava(mutex);
    if (!biblioteca)
        biblioteca = std::make_shared<tags::Library>(tags::Library::defaultPath());
    return biblioteca;
}

} // namespace

TThreadLeitura::TThreadLeitura(ConsoleLinha &console, EtapasCaixa &etapas,
                               CarregaBibliotecaTags carregaTags)
    : Q_LinhaProducao(kDataBase), Q_InsereProducao_Automatica(kDataBase), Q_Aux(kDataBase),
      m_console(console), m_etapas(etapas)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    FRetorno.clear();
    vEsteira = m_console.linhaAtual(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).toString();
    esteira = EsteiraDoFornecedor(vEsteira);
    const core::Variant imprime = m_console.linhaAtual(QStringLiteral("imprime_etiqueta_erro"));
    vImprimiEtiquetaErro = imprime.isNull() ? 0 : static_cast<int>(imprime.toDouble());
    CriaConsultas();
    if (esteira != Esteira::Asuan) {
        m_etapas.conectar(*this);
        return;
    }
    // Until a box names its own line, the line's row is the console's: an
    // error row of a tag that cannot be read prints its pre-label with that
    // line's layout.
    Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
        .setValue(m_console.linhaAtual(QStringLiteral("id_linha_producao")));
    Q_LinhaProducao.open();
    ConfiguraTags(carregaTags ? carregaTags : CarregaBibliotecaTags(bibliotecaPadrao));
}

TThreadLeitura::~TThreadLeitura()
{
    // A worker is only destroyed once its thread has ended (deleteLater
    // after finished), or before it was ever started.
    wait();
}

void TThreadLeitura::CriaConsultas()
{
    Q_LinhaProducao.setSql(ConsultasLinha::Q_LinhaProducao());
    Q_InsereProducao_Automatica.setSql(ConsultasLinha::Q_InsereProducao_Automatica());
}

void TThreadLeitura::Terminate()
{
    requestInterruption();
    {
        const std::lock_guard trava(m_mutexPausa);
    }
    m_fimDaPausa.notify_all();
    m_console.acordarEsperas();
}

void TThreadLeitura::pausa(std::chrono::milliseconds duracao)
{
    std::unique_lock trava(m_mutexPausa);
    m_fimDaPausa.wait_for(trava, duracao, [this] { return Terminated(); });
}

void TThreadLeitura::LimpaDadosCaixa()
{
    m_console.vRetornoComPortLeitor.limpar();
    m_console.vRetornoComPortBalanca.limpar();
    vERRO.clear();
    FCodigoProduto.clear();
    FNumeroCaixa.clear();
    FTemperatura.clear();
    FTipoLinha.clear();
    FPecas.clear();
    FPeso.clear();
    FSequencialProduto.clear();
    FRetorno.clear();
    conexaoControlador = 0;
    numero_op.clear();
    numeroCaixaGerado.clear();
    detalhesProduto.clear();
    layout_padrao = true;
    data_producao = core::Variant();
    data_Validade = core::Variant();
    data_abate = core::Variant();
    vIdLoteEntrada = 0;
    vPesoPadraoReal = 0;
    vIdProcesso = 0;
}

void TThreadLeitura::DesconectarThread()
{
    // A running worker still reads its sources: it lets go of them itself
    // as it ends, so the stop never closes a device under a read.
    if (isRunning()) {
        Terminate();
        return;
    }
    if (esteira != Esteira::Asuan) {
        m_etapas.desconectar(*this);
        return;
    }
    FechaTags();
}

void TThreadLeitura::FechaTags()
{
    const int conexao = myconnectionhandle;
    if (conexao == tags::Client::kFailed || !bibliotecaTags)
        return;
    for (const ItemRegistrado &r : std::as_const(itensRegistrados))
        bibliotecaTags->removeItem(conexao, mygrouphandle, r.handle);
    bibliotecaTags->removeGroup(conexao, mygrouphandle);
    bibliotecaTags->disconnect(conexao);
    itensRegistrados.clear();
    mynumselecteditems = 0;
    myconnectionhandle = tags::Client::kFailed;
}

bool TThreadLeitura::EscreveTag(int item, const QString &texto)
{
    if (esteira != Esteira::Asuan || !bibliotecaTags)
        return true;
    const int conexao = myconnectionhandle;
    bool escrito = true;
    for (const ItemRegistrado &r : std::as_const(itensRegistrados)) {
        if (r.item == item &&
            !bibliotecaTags->writeItem(conexao, mygrouphandle, r.handle,
                                       core::Variant::fromString(texto))) {
            qCWarning(lcTrabalho) << "tag item" << item << "not written:" << texto;
            escrito = false;
        }
    }
    return escrito;
}

void TThreadLeitura::FalhaDeConfiguracao(const QString &erro, const core::Variant &linha)
{
    vERRO = erro;
    m_console.vErroThread = true;
    m_console.vReiniciaThread = false;
    GravaErroProducao(VarianteErro::Construcao, linha);
}

void TThreadLeitura::ConfiguraTags(const CarregaBibliotecaTags &carregaTags)
{
    QtdeTagLeitura = 31;
    const core::Variant linhaDoConsole = m_console.linhaAtual(QStringLiteral("id_linha_producao"));
    try {
        bibliotecaTags = carregaTags();
        db::Query &plc = m_console.consulta(QStringLiteral("Q_ParametrosPLC"));
        plc.close();
        plc.paramByName(QStringLiteral("codigo_empresa"))
            .setAsFloat(m_console.linhaAtual(QStringLiteral("codigo_empresa")).toDouble());
        plc.paramByName(QStringLiteral("estacao")).setAsString(m_console.estacao());
        plc.open();
        TagServer = plc.fieldByName(QStringLiteral("PLC_TAG_SERVER")).asString();
        TagIdent = plc.fieldByName(QStringLiteral("PLC_TAG_IDENTIFICADOR")).asString();
        TagRead = plc.fieldByName(QStringLiteral("PLC_TAG_READ_ITEM1")).asString();
        TagWrite = plc.fieldByName(QStringLiteral("PLC_TAG_WRITE_ITEM1")).asString();
    } catch (const std::exception &e) {
        qCWarning(lcTrabalho) << "tag set-up:" << e.what();
        FalhaDeConfiguracao(ErrosProducao::texto(9994), linhaDoConsole);
    }
    // Without the library there is nothing to connect or register; the one
    // failure above says so.
    if (!bibliotecaTags)
        return;
    ConectaServidorTags(TagServer);
    if (myconnectionhandle == tags::Client::kFailed)
        return;
    AdicionaTag(TagWrite, kItemTagEscrita);
    AdicionaTag(TagIdent, kItemTagIdentificador);
    // Every read tag must be one the controller offers: a map with another
    // number of read tags cannot carry the box string.
    for (int i = 0; i <= QtdeTagLeitura; ++i) {
        const QString nome = TagRead + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        if (!myitemlist.contains(nome)) {
            qCWarning(lcTrabalho) << "the controller does not offer" << nome;
            FalhaDeConfiguracao(ErrosProducao::texto(9993), linhaDoConsole);
            break;
        }
        AdicionaTag(nome, i);
    }
}

void TThreadLeitura::ConectaServidorTags(const QString &servidor)
{
    try {
        myconnectionhandle = bibliotecaTags->connect(QString(), servidor.left(100), true);
        mygrouphandle = bibliotecaTags->addGroup(myconnectionhandle, QString(), 0, 0);
        myitemlist.clear();
        const int n = qMin(bibliotecaTags->itemCount(myconnectionhandle), 100);
        for (int i = 0; i < n; ++i)
            myitemlist.append(bibliotecaTags->itemName(myconnectionhandle, i).value_or(QString()));
        if (myconnectionhandle == tags::Client::kFailed) {
            ui::warning(ui::kWarningCaption, ErrosProducao::texto(9995));
            m_console.pararLinha();
            throw std::runtime_error("tag server refused the connection");
        }
    } catch (const std::exception &e) {
        qCWarning(lcTrabalho) << "tag server" << servidor << e.what();
        myconnectionhandle = tags::Client::kFailed;
        vERRO = ErrosProducao::texto(9995);
        m_console.vErroThread = true;
        m_console.vReiniciaThread = false;
    }
}

void TThreadLeitura::AdicionaTag(const QString &nome, int item)
{
    if ((item < 0 || item >= kItensTagDados) && item != kItemTagEscrita && item != kItemTagIdentificador)
        return;
    ++mynumselecteditems;
    const int handle = bibliotecaTags->addItem(myconnectionhandle, mygrouphandle, nome.left(100));
    if (handle == tags::Client::kFailed) {
        qCWarning(lcTrabalho) << "tag" << nome << "could not be registered";
        FalhaDeConfiguracao(ErrosProducao::texto(9996), core::Variant::fromInt(vLinhaProducao));
        return;
    }
    itensRegistrados.append({item, handle});
}

void TThreadLeitura::FimDoTrabalho()
{
    if (esteira == Esteira::Asuan) {
        // Only this thread uses the tag connection, so it takes it down
        // itself, telling the controller first that the line no longer
        // waits for boxes.
        try {
            EscreveTag(kItemTagEscrita, QStringLiteral("0"));
            FechaTags();
        } catch (const std::exception &e) {
            qCWarning(lcTrabalho) << "tag connection not closed cleanly:" << e.what();
        }
    } else {
        // The devices belong to the user-interface thread; they are closed
        // there, before this worker is deleted (the deletion is queued after
        // this).
        QMetaObject::invokeMethod(
            this, [this] { m_etapas.desconectar(*this); }, Qt::QueuedConnection);
    }
    requestInterruption();
}
