#include "EtapasPlanta.h"

#include "AquisicaoCaixa.h"
#include "ConsoleLinha.h"
#include "DespachoEtiqueta.h"
#include "GravacaoCaixa.h"
#include "ResolucaoOrdem.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcEtapas, "producao.worker")

} // namespace

EtapasPlanta::EtapasPlanta(ConsoleLinha &console)
    : m_console(console), m_aquisicao(std::make_unique<AquisicaoCaixa>(console)),
      m_ordens(std::make_unique<ResolucaoOrdem>()), m_gravacao(std::make_unique<GravacaoCaixa>()),
      m_etiquetas(std::make_unique<DespachoEtiqueta>())
{
}

EtapasPlanta::~EtapasPlanta() = default;

void EtapasPlanta::conectar(TThreadLeitura &w)
{
    m_aquisicao->conectar(w);
}

void EtapasPlanta::desconectar(TThreadLeitura &w)
{
    m_aquisicao->desconectar(w);
}

QString EtapasPlanta::LeCaixa(TThreadLeitura &w)
{
    return m_aquisicao->LeCaixa(w);
}

void EtapasPlanta::CarregaProduto(TThreadLeitura &w, const QString &codigoProduto)
{
    m_ordens->CarregaProduto(w, codigoProduto);
}

double EtapasPlanta::pecasRestantes(TThreadLeitura &w)
{
    return m_ordens->pecasRestantes(w);
}

void EtapasPlanta::LoteSeparacao(TThreadLeitura &w)
{
    m_gravacao->LoteSeparacao(w);
}

void EtapasPlanta::GravaCaixa(TThreadLeitura &w)
{
    m_gravacao->GravaCaixa(w);
}

void EtapasPlanta::ImprimeEtiquetaCaixa(TThreadLeitura &w, int quantidade,
                                        const QString &numeroCaixa)
{
    m_etiquetas->ImprimeEtiquetaCaixa(w, quantidade, numeroCaixa);
}

void EtapasPlanta::ImpressaoErro(TThreadLeitura &w, int quantidade, const QString &idProducao,
                                 double idioma)
{
    m_etiquetas->ImpressaoErro(w, quantidade, idProducao, idioma);
}

void EtapasPlanta::EnviaControlador(TThreadLeitura &w, const QString &texto)
{
    try {
        m_aquisicao->EnviaControlador(w, texto);
    } catch (const std::exception &e) {
        qCWarning(lcEtapas) << "reply" << texto << "not sent:" << e.what();
        m_console.status(QStringLiteral("Controlador desconectado - resposta não enviada: ") +
                         texto);
    }
}

void EtapasPlanta::encerrar()
{
    if (!m_etiquetas->encerrar())
        qCWarning(lcEtapas) << "label jobs still running as the console closes";
}
