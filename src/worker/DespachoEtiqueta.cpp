#include "DespachoEtiqueta.h"

#include "ConsoleLinha.h"
#include "ErrosProducao.h"
#include "TThreadLeitura.h"
#include "labels/ConclusaoEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "base/NomeConexao.h"
#include "base/Utilitarios.h"
#include "platform/core/FormatSettings.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcDespacho, "producao.worker.labels")

// Language of an error pre-label when the line gives none.
constexpr double kIdiomaPadraoErro = 14;

QStringList sqlLayoutOrdem()
{
    return {
        QStringLiteral("SELECT /*PRG# 4902*/ l.id_layout_exp, i.id_idioma,"),
        QStringLiteral("       i.id_layout_exp_reprocesso, l.ativo"),
        QStringLiteral("  FROM ZAVRA_PCP.item_tabela_pcp i"),
        QStringLiteral("  JOIN ZAVRA_VEN.produto p ON p.sequencial_produto = i.sequencial_produto"),
        QStringLiteral("  JOIN ZAVRA_VEN.layout_exp l"),
        QStringLiteral("    ON l.id_layout_exp ="),
        QStringLiteral("       DECODE(:layout_reprocesso, 'S', i.id_layout_exp_reprocesso,"),
        QStringLiteral("              i.id_layout_exp)"),
        QStringLiteral(" WHERE p.codigo_produto = :codigo_produto"),
        QStringLiteral("   AND i.id_tabela_pcp = :id_tabela_pcp"),
        QStringLiteral(" ORDER BY i.id_item_tabela_pcp"),
    };
}

QStringList sqlLayout()
{
    return {
        QStringLiteral("SELECT /*PRG# 4902*/ l.ID_LAYOUT_EXP, l.ID_IDIOMA, l.ATIVO"),
        QStringLiteral("  FROM ZAVRA_VEN.PRODUTO p"),
        QStringLiteral("  JOIN ZAVRA_MAT.MATERIAL m ON m.CODIGO_MATERIAL = p.CODIGO_MATERIAL"),
        QStringLiteral("  JOIN ZAVRA_VEN.LAYOUT_EXP l ON l.ID_LAYOUT_EXP = m.ID_LAYOUT_EXP"),
        QStringLiteral(" WHERE p.CODIGO_PRODUTO = :CODIGO_PRODUTO"),
    };
}

// A column of the box's product details; null when they have no such column.
core::Variant detalhe(const TThreadLeitura &w, const char *coluna)
{
    return w.caixa.detalhesProduto.value(QLatin1String(coluna));
}

double detalheNumero(const TThreadLeitura &w, const char *coluna)
{
    return detalhe(w, coluna).toDouble();
}

bool temDetalhe(const TThreadLeitura &w, const char *coluna)
{
    return w.caixa.detalhesProduto.contains(QLatin1String(coluna));
}

// Three decimals, halves away from zero; a half that the binary fraction
// puts a hair below or above still counts as a half.
double arredonda3(double valor)
{
    const double escalado = valor * 1000.0;
    const double inteiro = std::trunc(escalado);
    if (std::fabs(std::fabs(escalado - inteiro) - 0.5) < 1e-6)
        return (inteiro + std::copysign(1.0, valor)) / 1000.0;
    return std::round(escalado) / 1000.0;
}

bool ehUm(const core::Variant &v)
{
    try {
        return !v.isNull() && v.toDouble() == 1;
    } catch (const std::exception &) {
        return false;
    }
}

} // namespace

DespachoEtiqueta::DespachoEtiqueta(CriaTrabalho criaTrabalho)
    : Q_Layout_Ordem(kDataBase), Q_Layout(kDataBase), m_criaTrabalho(std::move(criaTrabalho))
{
    if (!m_criaTrabalho)
        m_criaTrabalho = &TGeraEtiquetaTesteira::CriarEtq;
    Q_Layout_Ordem.setSql(sqlLayoutOrdem());
    Q_Layout.setSql(sqlLayout());
}

DespachoEtiqueta::~DespachoEtiqueta() = default;

void DespachoEtiqueta::ImprimeEtiquetaCaixa(TThreadLeitura &w, int quantidade,
                                            const QString &numeroCaixa)
{
    if (w.caixa.FCodigoProduto.trimmed().isEmpty())
        return;
    std::shared_ptr<ConclusaoEtiqueta> conclusao;
    try {
        conclusao = iniciar(EtiquetaCaixa(w, quantidade, numeroCaixa));
    } catch (const std::exception &e) {
        qCWarning(lcDespacho) << "the label of box" << numeroCaixa
                              << "could not be handed over:" << e.what();
        w.caixa.vERRO = ErrosProducao::texto(9992);
        w.GravaErroProducao(TThreadLeitura::VarianteErro::FalhaNaEtiqueta);
        return;
    }
    // Boxes are labelled strictly one after another. The job may be showing
    // a message to the operator, which holds the line until it is closed;
    // the worker sleeps meanwhile.
    conclusao->aguardar();
}

bool DespachoEtiqueta::ImpressaoErro(TThreadLeitura &w, int quantidade, const QString &numero,
                                     double idioma)
{
    try {
        iniciar(EtiquetaErro(w, quantidade, numero, idioma));
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcDespacho) << "the error label of row" << numero
                              << "could not be started:" << e.what();
        return false;
    }
}

TEtiqueta DespachoEtiqueta::EtiquetaCaixa(TThreadLeitura &w, int quantidade,
                                          const QString &numeroCaixa)
{
    ConsoleLinha &console = w.console();
    db::Query &parametros = console.consulta(ConsoleLinha::Consulta::Q_Parametros);
    db::Query &producao = console.consulta(ConsoleLinha::Consulta::Q_ParametrosProducao);
    db::Query &processo = console.consulta(ConsoleLinha::Consulta::Q_Processo);

    TEtiqueta e;
    // The box is recorded and its checks passed: the label only prints.
    e.geraLoteEntrada = false;
    e.validaTesteira = false;
    e.usaSpoolImpressora = false;
    e.atualizaPrateleira = false;
    e.validaPeso = false;
    e.validaPesoMinimoMaximo = false;
    e.validaQtdMinima = false;
    e.validaQtdMaxima = false;
    e.validaTara = false;
    w.produto.validaPesoMinimoMaximo = false;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = quantidade;
    e.numeroCaixa = numeroCaixa;
    e.sqlFixaImpressao.clear();
    e.dataBaseName.clear();
    e.imprimeCodigoFabricaCodBar =
        ehUm(parametros.fieldByName(QStringLiteral("imprime_empresa")).value());
    e.codigoFabricaCodBar =
        w.Q_LinhaProducao.fieldByName(QStringLiteral("codigo_fabrica")).asString();
    e.codigoCliente = core::Variant();
    e.codigoProdutoSimilar = core::Variant();
    e.sequencialProdutoSimilar = core::Variant();
    e.idLocalProducao = core::Variant();
    e.dataProducao = w.caixa.data_producao.toDateTime();
    e.dataImpressa = w.produto.p_data;
    e.OrdemProducaoGenerica = w.produto.generica == 0;
    e.utilizaRendimento = ehUm(w.produto.utiliza_rendimento);
    e.origemProcessoLinha = w.produto.v_origem;
    e.operacaoProcessoTela = w.produto.Operacao;
    double lote = 0;
    e.numeroLote = core::moduleFormat().parseFloat(w.produto.numero_lote, lote) ? lote : 0;
    e.pesoLiquido = w.caixa.Peso_Gravar;
    e.pesoPadraoReal = w.caixa.vPesoPadraoReal;
    e.pesoBruto = w.caixa.Peso_Gravar + w.produto.taraAgregada;
    e.qtdPcMinima = static_cast<qint32>(detalheNumero(w, "QTD_MINIMA_PECAS"));
    e.qtdPcMaxima = static_cast<qint32>(detalheNumero(w, "QTD_MAXIMA_PECAS"));
    e.unidadeMedidaProduto = detalhe(w, "TIPO_UNIDADE_MEDIDA").toString();
    e.idIdioma = core::Variant::fromDouble(w.produto.idioma != 0 ? w.produto.idioma
                                                                 : w.produto.idioma_padrao);
    e.idLayoutImpressao = BuscaLayoutEtiqueta(w);
    e.portaImpressora = producao.fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString();
    e.pesoMinimo = w.produto.peso_minimo;
    e.pesoMaximo = w.produto.peso_maximo;
    e.codigoSif = parametros.fieldByName(QStringLiteral("sif")).asString();
    e.idParametroLote = w.produto.parametro_lote;
    e.tipoEmbalagem = core::Variant::fromInt(1);

    // Movement of the box: production, unless the box or its lot is a
    // reprocessing or a reclassification.
    e.tipoMovimento = w.produto.tipo_movimento;
    e.especieMovimento = w.produto.v_especieMovimento;
    if (w.produto.v_especieReprocessamento.isEmpty())
        w.produto.v_especieReprocessamento = QStringLiteral("REP");
    if (w.produto.v_especieReclassificacao.isEmpty())
        w.produto.v_especieReclassificacao = QStringLiteral("RCL");
    if (w.produto.reprocessa || w.produto.operacao_lote == QLatin1String("RP")) {
        e.especieMovimento = w.produto.v_especieReprocessamento;
        const core::Variant tipo = parametros.fieldByName(QStringLiteral("REPROCESSAMENTO")).value();
        if (!tipo.isNull())
            e.tipoMovimento = tipo.toDouble();
    } else if (w.produto.reclassifica || w.produto.operacao_lote == QLatin1String("RC")) {
        e.especieMovimento = w.produto.v_especieReclassificacao;
        const core::Variant tipo = parametros.fieldByName(QStringLiteral("RECLASSIFICACAO")).value();
        if (!tipo.isNull())
            e.tipoMovimento = tipo.toDouble();
    }

    // The tare printed is the packaging's: the reel and the hook, which the
    // box's tare includes, come off again.
    const double tara = arredonda3(w.produto.p_tara);
    const double carretilha = arredonda3(w.produto.p_pesoCarretilha);
    const double gancheira = arredonda3(w.produto.p_pesoGancheira);
    const double embalagemAgregada = arredonda3(w.produto.peso_embalagem_agregado);
    const double agregada = arredonda3(w.produto.taraAgregada);
    e.tara = arredonda3(arredonda3(arredonda3(tara - carretilha) - gancheira) - embalagemAgregada) +
             agregada;
    e.taraEmbalagem = w.produto.tara_embalagem;
    e.taraCaixa = w.produto.peso_embalagem_externa;

    e.idLinhaProducao = w.produto.vLinhaProducao;
    e.producao = w.produto.producao ? 1 : 0;
    e.reimpressao = w.produto.reimpressao ? 1 : 0;
    e.reprocessamento = w.produto.reprocessa ? 1 : 0;
    e.reclassificacao = w.produto.reclassifica ? 1 : 0;
    e.idLoteAnteriorRep = w.produto.reprocessa
                              ? core::Variant::fromDouble(w.produto.id_lote_anterior)
                              : core::Variant();

    const double diasValidade = detalheNumero(w, "DIAS_VALIDADE");
    if (w.produto.Operacao != QLatin1String("RE") && w.produto.Origem != QLatin1String("T")) {
        const core::Variant validade = detalhe(w, "DATA_VALIDADE");
        if (!validade.isNull()) {
            e.dataValidade = validade.toDateTime();
        } else if (diasValidade > 0) {
            e.dataValidade = core::DateTime(w.produto.p_data.days() + diasValidade);
        } else {
            const core::Variant dias = BuscaCampo(
                QStringLiteral("ZAVRA_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                QStringLiteral("CODIGO_PRODUTO"), QString(), detalhe(w, "CODIGO_PRODUTO"));
            e.dataValidade = core::DateTime(w.produto.p_data.days() + dias.toDouble());
        }
        e.dataAbate = detalhe(w, "DATA_ABATE");
        const double diasCongelamento = detalheNumero(w, "DIAS_CONGELAMENTO");
        e.dataCongelamento = diasCongelamento > 0 ? core::Variant::fromDateTime(core::DateTime(
                                                        w.produto.p_data.days() + diasCongelamento))
                                                  : core::Variant();
        e.sexo = detalhe(w, "SEXO");
    } else {
        e.dataValidade = core::DateTime(w.produto.p_data.days() + diasValidade);
        e.dataAbate = core::Variant();
        e.dataCongelamento = core::Variant();
        e.sexo = core::Variant();
    }

    if (temDetalhe(w, "ID_ORDEM_VENDA"))
        e.idOrdemVenda = detalhe(w, "ID_ORDEM_VENDA");
    if (temDetalhe(w, "ID_TABELA_PCP"))
        e.idTabelaPcp = detalhe(w, "ID_TABELA_PCP");
    if (temDetalhe(w, "ID_ITEM_TABELA_PCP"))
        e.idItemTabelaPcp = detalhe(w, "ID_ITEM_TABELA_PCP");
    e.sequencialProduto = detalheNumero(w, "SEQUENCIAL_PRODUTO");
    e.codigoProduto = detalhe(w, "CODIGO_PRODUTO").toString();
    e.qtdPC = static_cast<qint32>(std::trunc(w.produto.p_quantidade));
    e.validaPcPrdRastreabilidade = w.produto.utilizaControlePC;
    e.nomeTerminal = console.estacao();
    e.idProcesso = processo.fieldByName(QStringLiteral("ID_PROCESSO")).asFloat();
    e.agruparProcesso = processo.fieldByName(QStringLiteral("AGRUPAR")).asString();
    e.utilizaProcessoProducao =
        processo.fieldByName(QStringLiteral("POSSUI_PROCESSO_IRMAO")).asFloat() > 1;
    return e;
}

TEtiqueta DespachoEtiqueta::EtiquetaErro(TThreadLeitura &w, int quantidade, const QString &numero,
                                         double idioma)
{
    ConsoleLinha &console = w.console();
    TEtiqueta e;
    e.imprimeTesteira = true;
    // Error labels are not awaited; they stay out of the box labels' lock.
    e.usaSpoolImpressora = true;
    e.geraLoteEntrada = false;
    e.validaTesteira = false;
    e.atualizaPrateleira = false;
    e.validaPeso = false;
    e.validaPcPrdRastreabilidade = false;
    e.atualizaLoteAbate = 0;
    e.portaImpressora = console.consulta(ConsoleLinha::Consulta::Q_ParametrosProducao)
                            .fieldByName(QStringLiteral("PORTA_IMPRESSORA_1"))
                            .asString()
                            .trimmed();
    e.idLayoutImpressao =
        w.Q_LinhaProducao.fieldByName(QStringLiteral("ID_LAYOUT_PRE_ETQ_ERRO")).asFloat();
    e.idLayoutImpressaoSecundaria = 0;
    e.codigoEmpresa = BuscaEmpresaAtual();
    e.idIdioma = core::Variant::fromDouble(idioma != 0 ? idioma : kIdiomaPadraoErro);
    e.qtdEtiquetas = quantidade;
    e.numeroCaixa = numero;
    e.dataBaseName = QStringLiteral("data_base");
    e.nomeTerminal = console.estacao();
    return e;
}

double DespachoEtiqueta::BuscaLayoutEtiqueta(TThreadLeitura &w)
{
    if (!w.caixa.layout_padrao)
        return w.produto.layout_impressao;
    const std::lock_guard trava(m_mutexLayout);
    Q_Layout_Ordem.close();
    Q_Layout.close();
    const bool detalhesAbertos = !w.caixa.detalhesProduto.isEmpty();
    const core::Variant codigoProduto = detalhe(w, "CODIGO_PRODUTO");
    if (w.produto.Operacao != QLatin1String("RE")) {
        const bool reprocesso = ehUm(w.console()
                                         .consulta(ConsoleLinha::Consulta::Q_Parametros)
                                         .fieldByName(QStringLiteral("informar_layout_reprocesso"))
                                         .value()) &&
                                w.produto.Operacao == QLatin1String("RP");
        Q_Layout_Ordem.paramByName(QStringLiteral("layout_reprocesso"))
            .setAsString(reprocesso ? QStringLiteral("S") : QStringLiteral("N"));
        db::Param &produto = Q_Layout_Ordem.paramByName(QStringLiteral("codigo_produto"));
        db::Param &ordem = Q_Layout_Ordem.paramByName(QStringLiteral("id_tabela_pcp"));
        produto.clear();
        ordem.clear();
        if (detalhesAbertos) {
            produto.setValue(codigoProduto);
            ordem.setValue(detalhe(w, "ID_TABELA_PCP"));
        }
        Q_Layout_Ordem.open();
    }
    if (Q_Layout_Ordem.active() && !Q_Layout_Ordem.isEmpty())
        return Q_Layout_Ordem.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat();
    Q_Layout.paramByName(QStringLiteral("CODIGO_PRODUTO")).setValue(codigoProduto);
    Q_Layout.open();
    if (Q_Layout.fieldByName(QStringLiteral("ATIVO")).asInteger() == 0)
        return 0;
    return Q_Layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat();
}

std::shared_ptr<ConclusaoEtiqueta> DespachoEtiqueta::iniciar(const TEtiqueta &etq)
{
    std::shared_ptr<ConclusaoEtiqueta> conclusao = m_criaTrabalho(etq, false);
    if (!conclusao)
        throw std::runtime_error("the label engine started no job");
    const std::lock_guard trava(m_mutexTrabalhos);
    std::erase_if(m_trabalhos, [](const std::shared_ptr<ConclusaoEtiqueta> &c) {
        return c->processoTerminado();
    });
    m_trabalhos.push_back(conclusao);
    return conclusao;
}

std::shared_ptr<ConclusaoEtiqueta> DespachoEtiqueta::proximoPendente()
{
    const std::lock_guard trava(m_mutexTrabalhos);
    std::erase_if(m_trabalhos, [](const std::shared_ptr<ConclusaoEtiqueta> &c) {
        return c->processoTerminado();
    });
    return m_trabalhos.empty() ? nullptr : m_trabalhos.front();
}

int DespachoEtiqueta::trabalhosPendentes() const
{
    const std::lock_guard trava(m_mutexTrabalhos);
    return static_cast<int>(std::count_if(
        m_trabalhos.cbegin(), m_trabalhos.cend(),
        [](const std::shared_ptr<ConclusaoEtiqueta> &c) { return !c->processoTerminado(); }));
}

bool DespachoEtiqueta::encerrar(std::chrono::milliseconds prazo)
{
    using Relogio = std::chrono::steady_clock;
    const Relogio::time_point limite = Relogio::now() + prazo;
    QCoreApplication *app = QCoreApplication::instance();
    const bool naInterface = app && QThread::currentThread() == app->thread();
    while (std::shared_ptr<ConclusaoEtiqueta> pendente = proximoPendente()) {
        const auto resta =
            std::chrono::ceil<std::chrono::milliseconds>(limite - Relogio::now()).count();
        if (resta <= 0) {
            qCWarning(lcDespacho) << trabalhosPendentes()
                                  << "label jobs still running are left to end on their own";
            return false;
        }
        if (!naInterface) {
            pendente->aguardar(static_cast<int>(resta));
            continue;
        }
        // A job may need this thread to show its message or to update the
        // screen: keep serving it, but not the operator's input.
        QEventLoop espera;
        QObject::connect(pendente.get(), &ConclusaoEtiqueta::terminado, &espera, &QEventLoop::quit);
        QTimer::singleShot(std::chrono::milliseconds(resta), &espera, &QEventLoop::quit);
        if (!pendente->processoTerminado())
            espera.exec(QEventLoop::ExcludeUserInputEvents);
    }
    return true;
}
