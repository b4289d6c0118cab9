#include "TThreadLeitura.h"

#include "ConsoleLinha.h"
#include "ConsultasLinha.h"
#include "ErrosProducao.h"
#include "EtapasCaixa.h"
#include "FonteAsuan.h"
#include "TagsAsuan.h"
#include "base/NomeConexao.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcTrabalho, "producao.worker")

} // namespace

TThreadLeitura::TThreadLeitura(ConsoleLinha &console, EtapasCaixa &etapas,
                               CarregaBibliotecaTags carregaTags)
    : Q_LinhaProducao(kDataBase), Q_InsereProducao_Automatica(kDataBase), Q_Aux(kDataBase),
      m_console(console), m_etapas(etapas)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    caixa.FRetorno.clear();
    configuracao.vEsteira =
        m_console.linhaAtual(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).toString();
    configuracao.esteira = EsteiraDoFornecedor(configuracao.vEsteira);
    const core::Variant imprime = m_console.linhaAtual(QStringLiteral("imprime_etiqueta_erro"));
    configuracao.vImprimiEtiquetaErro = imprime.isNull() ? 0 : static_cast<int>(imprime.toDouble());
    CriaConsultas();
    if (configuracao.esteira != Esteira::Asuan) {
        m_etapas.conectar(*this);
        return;
    }
    // Until a box names its own line, the line's row is the console's: an
    // error row of a tag that cannot be read prints its pre-label with that
    // line's layout.
    Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
        .setValue(m_console.linhaAtual(QStringLiteral("id_linha_producao")));
    Q_LinhaProducao.open();
    m_tags = std::make_shared<FonteAsuan>(*this);
    fonteCaixa = m_tags;
    m_tags->ConfiguraTags(carregaTags);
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
    caixa = CaixaEmAndamento{};
    gravacaoLotePendente = {};
}

void TThreadLeitura::DesconectarThread()
{
    // A running worker still reads its sources: it lets go of them itself
    // as it ends, so the stop never closes a device under a read.
    if (isRunning()) {
        Terminate();
        return;
    }
    if (configuracao.esteira != Esteira::Asuan) {
        m_etapas.desconectar(*this);
        return;
    }
    if (m_tags)
        m_tags->FechaTags();
}

bool TThreadLeitura::EscreveTag(int item, const QString &texto)
{
    if (configuracao.esteira != Esteira::Asuan || !m_tags)
        return true;
    return m_tags->EscreveTag(item, texto);
}

void TThreadLeitura::FimDoTrabalho()
{
    if (configuracao.esteira == Esteira::Asuan) {
        // Only this thread uses the tag connection, so it takes it down
        // itself, telling the controller first that the line no longer
        // waits for boxes.
        try {
            EscreveTag(kItemTagEscrita, QStringLiteral("0"));
            if (m_tags)
                m_tags->FechaTags();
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
