#include "ResolucaoOrdem.h"

#include "ApoioConsultas.h"
#include "ConsoleLinha.h"
#include "ConsultasOrdem.h"
#include "ErrosProducao.h"
#include "TThreadLeitura.h"
#include "base/Utilitarios.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Transaction.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcOrdem, "producao.worker.order")

using namespace ApoioConsultas;

// Key list of the candidate orders in ZAVRA.CLAUSULA_IN.
constexpr int kChaveOrdens = 9;

// A date column, also when it was computed (date plus days reads back as a
// plain number of days).
core::Variant data(const core::Variant &v)
{
    return v.isNull() ? core::Variant() : core::Variant::fromDateTime(core::DateTime(v.toDouble()));
}

// The process step the console shows for the line (0 without one).
double processoAtual(ConsoleLinha &console)
{
    const db::Query &processo = console.consulta(ConsoleLinha::Consulta::Q_Processo);
    if (!processo.active() || processo.isEmpty())
        return 0;
    return numero(processo, QStringLiteral("id_processo"));
}

} // namespace

core::DateTime ResolucaoOrdem::DiaProducao(ConsoleLinha &console)
{
    const db::Query &parametros = console.consulta(ConsoleLinha::Consulta::Q_Parametros);
    const QString inicioDia = parametros.fieldByName(QStringLiteral("hora_inicio_dia")).asString();
    const QString agora = parametros.fieldByName(QStringLiteral("hora_transacao")).asString();
    const core::DateTime hoje = DataHoraServidor().wholeDay();
    // Both are "HH24:MI" texts, which sort as times do.
    if (!inicioDia.isEmpty() && agora < inicioDia)
        return core::DateTime(hoje.days() - 1);
    return hoje;
}

void ResolucaoOrdem::CarregaProduto(TThreadLeitura &w, const QString &codigo)
{
    if (codigo.isEmpty() || codigo == QLatin1String("0"))
        return;
    prepara(w.Q_OrdemProducaoDefault, ConsultasOrdem::Q_OrdemProducaoDefault());
    prepara(w.Q_Prioridade_OP, ConsultasOrdem::Q_Prioridade_OP());
    prepara(w.Q_OrdemProducao, ConsultasOrdem::Q_OrdemProducao());
    prepara(w.Q_DetalhesProduto, ConsultasOrdem::Q_DetalhesProduto());
    prepara(w.Q_Tara, ConsultasOrdem::Q_Tara());

    BuscaOrdemProducao(w, codigo);

    w.caixa.detalhesProduto.clear();
    db::Query &detalhes = w.Q_DetalhesProduto;
    detalhes.close();
    // On lines that reprocess ("RE") the order list is not looked up again:
    // the box takes the order of the previous one, and the first box of such
    // a line has none.
    const db::Query &ordem = w.Q_OrdemProducao;
    const double idOrdem = ordem.active() ? numero(ordem, QStringLiteral("ID_TABELA_PCP")) : 0;
    if (idOrdem == 0) {
        detalhes.paramByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(0);
        w.produto.idTabelaPcp = core::Variant::fromDouble(0);
        w.caixa.vERRO = ErrosProducao::texto(6);
        return;
    }
    const core::Variant item = campo(ordem, QStringLiteral("ID_ITEM_TABELA_PCP"));
    detalhes.paramByName(QStringLiteral("ORDEM_PRODUCAO")).setAsFloat(idOrdem);
    w.caixa.numero_op = core::moduleFormat().formatFloat(idOrdem);
    w.caixa.vERRO.clear();
    detalhes.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")).setValue(item);
    detalhes.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(codigo);
    detalhes.paramByName(QStringLiteral("ORIGEM")).setAsString(w.produto.Origem);
    detalhes.open();
    // The label of the box reads the details by name.
    if (!detalhes.isEmpty()) {
        const QStringList colunas = detalhes.fieldNames();
        for (int i = 0; i < colunas.size(); ++i)
            w.caixa.detalhesProduto.insert(colunas.at(i).toUpper(), detalhes.field(i).value());
    }
    w.produto.idTabelaPcp = core::Variant::fromDouble(idOrdem);
    w.produto.idItemTabelaPcp = item;
    w.produto.codigoAlmoxarifadoOrdem = campo(ordem, QStringLiteral("codigo_almoxarifado"));

    // A concluded item takes no more boxes.
    const core::Variant itemDetalhes = campo(detalhes, QStringLiteral("id_item_tabela_pcp"));
    w.Q_Aux.close();
    w.Q_Aux.setSql(ConsultasOrdem::SituacaoItem());
    w.Q_Aux.paramByName(QStringLiteral("id_item_tabela_pcp"))
        .setAsInteger(itemDetalhes.isNull() ? 0 : itemDetalhes.toInt64());
    w.Q_Aux.open();
    if (w.Q_Aux.fieldByName(QStringLiteral("situacao")).asString() == QLatin1String("C")) {
        w.caixa.vERRO = ErrosProducao::texto(16);
        return;
    }
    w.caixa.vIdProcesso = numero(w.Q_Aux, QStringLiteral("id_processo"));

    w.produto.idioma_padrao = numero(detalhes, QStringLiteral("id_idioma"));
    w.caixa.FSequencialProduto =
        detalhes.fieldByName(QStringLiteral("sequencial_produto")).asString();
    w.produto.permitePesoPadrao = numero(detalhes, QStringLiteral("permite_peso_padrao"));
    w.produto.tipoPesoPadrao = detalhes.fieldByName(QStringLiteral("tipo_peso_padrao")).asString();
    w.produto.pesoLiquidoPadrao = numero(detalhes, QStringLiteral("peso_liquido"));
    w.produto.variacaoPesoPadraoMinimo =
        numero(detalhes, QStringLiteral("variacao_peso_padrao_minimo"));
    w.produto.variacaoPesoPadraoMaximo =
        numero(detalhes, QStringLiteral("variacao_peso_padrao_maximo"));

    if (!detalhes.isEmpty()) {
        const core::Variant parametroLote = campo(detalhes, QStringLiteral("id_parametro_lote"));
        if (w.produto.Operacao != QLatin1String("RE") && w.produto.v_origem != QLatin1String("T") &&
            !parametroLote.isNull()) {
            w.produto.parametro_lote = numero(parametroLote);
            w.produto.operacao_lote =
                detalhes.fieldByName(QStringLiteral("operacao_lote")).asString();
            w.produto.numero_lote = detalhes.fieldByName(QStringLiteral("numero_lote")).asString();
        }

        const double pesoBruto = numero(detalhes, QStringLiteral("peso_bruto"));
        const double limiteMaximo = numero(detalhes, QStringLiteral("limite_maximo_peso"));
        const double limiteMinimo = numero(detalhes, QStringLiteral("limite_minimo_peso"));
        w.produto.peso_maximo = limiteMaximo > 0 ? limiteMaximo : pesoBruto * 1.7;
        w.produto.peso_minimo = limiteMinimo > 0 ? limiteMinimo : pesoBruto * 0.7;
        w.produto.peca_minima = numero(detalhes, QStringLiteral("qtd_minima_pecas"));
        w.produto.peca_maxima = numero(detalhes, QStringLiteral("qtd_maxima_pecas"));

        CalculaDatasProducao(w);

        const double diasValidade = numero(detalhes, QStringLiteral("dias_validade"));
        const core::Variant validadeDetalhes = campo(detalhes, QStringLiteral("data_validade"));
        const double base = w.produto.p_data.days();
        if (w.produto.Operacao == QLatin1String("RE") || w.produto.Origem == QLatin1String("T")) {
            w.caixa.data_Validade =
                core::Variant::fromDateTime(core::DateTime(base + diasValidade));
        } else if (!validadeDetalhes.isNull()) {
            w.caixa.data_Validade = data(validadeDetalhes);
        } else if (diasValidade > 0) {
            w.caixa.data_Validade =
                core::Variant::fromDateTime(core::DateTime(base + diasValidade));
        } else {
            const core::Variant doProduto = BuscaCampo(
                QStringLiteral("ZAVRA_VEN.PRODUTO"), QStringLiteral("DIAS_VALIDADE"),
                QStringLiteral("CODIGO_PRODUTO"), QString(), core::Variant::fromString(codigo));
            w.caixa.data_Validade =
                doProduto.isNull()
                    ? core::Variant()
                    : core::Variant::fromDateTime(core::DateTime(base + numero(doProduto)));
        }
        w.produto.sexo = detalhes.fieldByName(QStringLiteral("sexo")).asString();
    }

    CalculaTara(w);
    ControlePecas(w);
}

void ResolucaoOrdem::BuscaOrdemProducao(TThreadLeitura &w, const QString &codigo)
{
    if (w.produto.Operacao == QLatin1String("RE"))
        return;
    ConsoleLinha &console = w.console();
    const double empresa = numero(console.linhaAtual(QStringLiteral("codigo_empresa")));
    const double processo = processoAtual(console);

    db::Query &parametros = console.consulta(ConsoleLinha::Consulta::Q_Parametros);
    parametros.close();
    parametros.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    parametros.open();

    db::Query &padrao = w.Q_OrdemProducaoDefault;
    padrao.close();
    padrao.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    padrao.paramByName(QStringLiteral("codigo_produto"))
        .setAsString(w.caixa.FCodigoProduto.isEmpty() || codigo.isEmpty() ? QStringLiteral("0")
                                                                          : codigo);
    padrao.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(w.produto.vLinhaProducao);
    padrao.paramByName(QStringLiteral("id_processo")).setAsFloat(processo);
    padrao.paramByName(QStringLiteral("data")).setAsDateTime(DiaProducao(console));
    padrao.open();

    db::Query *candidatas = &padrao;
    if (!padrao.isEmpty() && !campo(padrao, QStringLiteral("id_tabela_pcp")).isNull() &&
        w.produto.Operacao != QLatin1String("I")) {
        w.produto.generica = numero(padrao, QStringLiteral("generica"));
    } else {
        db::Query &prioridade = w.Q_Prioridade_OP;
        prioridade.close();
        prioridade.paramByName(QStringLiteral("id_linha_producao"))
            .setAsFloat(w.produto.vLinhaProducao);
        prioridade.paramByName(QStringLiteral("codigo_produto"))
            .setAsString(w.caixa.FCodigoProduto);
        prioridade.paramByName(QStringLiteral("id_processo")).setAsFloat(processo);
        prioridade.open();
        if (!prioridade.isEmpty() && !campo(prioridade, QStringLiteral("id_tabela_pcp")).isNull())
            w.produto.generica = numero(prioridade, QStringLiteral("generica"));
        else
            BuscaOrdemPorPrioridade(w);
        candidatas = &prioridade;
    }

    // The list and the look-up that reads it are one unit: another line's
    // worker sharing the connection cannot swap the list in between. The
    // list is the session's own scratch table, so this writes nothing to
    // the database and needs no commit to disk.
    db::Transaction transacao(motor(), db::Transaction::Kind::Scratch);
    LimpaClausulaIn(kChaveOrdens);
    for (candidatas->first(); !candidatas->eof(); candidatas->next()) {
        const core::Variant id = campo(*candidatas, QStringLiteral("id_tabela_pcp"));
        if (!id.isNull())
            InsereClausulaIn(kChaveOrdens, core::Variant::fromDouble(textoComoNumero(id.toString())));
    }
    db::Query &ordem = w.Q_OrdemProducao;
    ordem.close();
    ordem.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(w.caixa.FCodigoProduto);
    ordem.open();
    transacao.commit();
    if (numero(ordem, QStringLiteral("ID_TABELA_PCP")) == 0)
        w.caixa.vERRO = ErrosProducao::texto(6);
}

void ResolucaoOrdem::BuscaOrdemPorPrioridade(TThreadLeitura &w)
{
    db::Query &prioridade = w.Q_Prioridade_OP;
    prioridade.close();
    prioridade.paramByName(QStringLiteral("codigo_produto"))
        .setAsString(w.caixa.FCodigoProduto.trimmed());
    prioridade.open();
    // The product details are loaded afresh for the chosen order right after
    // the order look-up, so only the flag is kept from here.
    if (!prioridade.isEmpty() && !campo(prioridade, QStringLiteral("id_tabela_pcp")).isNull())
        w.produto.generica = numero(prioridade, QStringLiteral("generica"));
}

void ResolucaoOrdem::CalculaDatasProducao(TThreadLeitura &w)
{
    ConsoleLinha &console = w.console();
    const db::Query &parametros = console.consulta(ConsoleLinha::Consulta::Q_Parametros);
    w.produto.tipo_movimento = numero(parametros, QStringLiteral("producao"));

    const db::Query &detalhes = w.Q_DetalhesProduto;
    auto doDetalhe = [&detalhes](const QString &nome) {
        return detalhes.active() ? data(campo(detalhes, nome)) : core::Variant();
    };
    w.caixa.data_producao = core::Variant::fromDateTime(DiaProducao(console));
    if (const core::Variant producao = doDetalhe(QStringLiteral("data_producao")); !producao.isNull())
        w.caixa.data_producao = producao;
    const core::Variant abate = doDetalhe(QStringLiteral("DATA_ABATE"));
    w.caixa.data_abate = abate.isNull() ? core::Variant::fromDateTime(DataHoraServidor()) : abate;
    const core::Variant etiqueta = doDetalhe(QStringLiteral("data_etiqueta"));
    w.caixa.data_impressa = etiqueta.isNull() ? w.caixa.data_producao : etiqueta;
    w.produto.p_data = w.caixa.data_producao.toDateTime();
}

void ResolucaoOrdem::CalculaTara(TThreadLeitura &w)
{
    w.produto.p_pesoCarretilha = 0;
    w.produto.p_pesoGancheira = 0;
    w.produto.peso_embalagem_externa = 0;
    w.produto.tara_embalagem = 0;
    w.produto.taraAgregada = 0;
    w.produto.peso_embalagem_agregado = 0;
    w.produto.p_tara = 0;
    const db::Query &detalhes = w.Q_DetalhesProduto;
    if (!detalhes.active())
        return;

    db::Query &tara = w.Q_Tara;
    tara.close();
    // Without pieces the previous box's count stays bound.
    if (!w.caixa.FPecas.isEmpty() && w.caixa.FPecas != QLatin1String("0"))
        tara.paramByName(QStringLiteral("p_qtd_pc")).setAsFloat(textoComoNumero(w.caixa.FPecas));
    tara.paramByName(QStringLiteral("codigo_produto"))
        .setValue(campo(detalhes, QStringLiteral("CODIGO_PRODUTO")));
    tara.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP")).setValue(w.produto.idItemTabelaPcp);
    tara.open();

    w.produto.vUtilizaEmbalagemPlastica =
        numero(tara, QStringLiteral("utiliza_embalagem_plastica"));
    w.produto.peso_embalagem_externa = numero(tara, QStringLiteral("PESO_EMBALAGEM"));
    w.produto.tara_embalagem = numero(tara, QStringLiteral("tara_embalagem"));
    double desconto = 0;
    if (w.produto.vUtilizaEmbalagemPlastica == 1) {
        // The outer box is weighed with the product; only the plastic wrap
        // it replaces counts as tare.
        w.produto.peso_embalagem_agregado = numero(tara, QStringLiteral("peso_embalagem_plastica"));
        w.produto.taraAgregada = w.produto.peso_embalagem_externa;
        desconto = w.produto.peso_embalagem_externa - w.produto.peso_embalagem_agregado;
    }
    const double taraPrograma = numero(tara, QStringLiteral("tara_embalagem_prg"));
    w.produto.p_tara =
        (taraPrograma > 0 ? taraPrograma : numero(tara, QStringLiteral("TARA_TOTAL"))) - desconto;

    if (detalhes.fieldByName(QStringLiteral("tipo_classificacao")).asString() ==
        QLatin1String("CCO")) {
        const db::Query &parametros = w.console().consulta(ConsoleLinha::Consulta::Q_Parametros);
        const double carretilha = numero(detalhes, QStringLiteral("tara_carretilha"));
        w.produto.p_pesoCarretilha =
            carretilha > 0 ? carretilha : numero(parametros, QStringLiteral("tara_carretilha"));
        if (numero(detalhes, QStringLiteral("utiliza_gancheira")) == 1) {
            const double gancheira = numero(detalhes, QStringLiteral("tara_gancheira"));
            w.produto.p_pesoGancheira =
                gancheira > 0 ? gancheira : numero(parametros, QStringLiteral("tara_gancheira"));
        }
    }
    w.produto.p_tara +=
        w.produto.p_pesoCarretilha + w.produto.p_pesoGancheira + w.produto.vTaraTotalRecipiente;
}

void ResolucaoOrdem::ControlePecas(TThreadLeitura &w)
{
    w.produto.utilizaControlePC = false;
    const db::Query &detalhes = w.Q_DetalhesProduto;
    try {
        if (!detalhes.active() ||
            detalhes.fieldByName(QStringLiteral("OPERACAO")).asString() != QLatin1String("P"))
            return;
        const core::Variant ordemVenda = campo(detalhes, QStringLiteral("ID_ORDEM_VENDA"));
        db::Query &q = w.Q_Aux;
        q.close();
        if (!ordemVenda.isNull()) {
            q.setSql(ConsultasOrdem::ControlePecaPorOrdemVenda());
            q.paramByName(QStringLiteral("ID_ORDEM_VENDA")).setValue(ordemVenda);
        } else {
            q.setSql(ConsultasOrdem::ControlePecaMercadoInterno());
        }
        q.open();
        if (q.isEmpty())
            return;
        w.produto.utilizaControlePC =
            numero(q, QStringLiteral("UTILIZA_CONTROLE_PECA")) == 1 &&
            numero(w.Q_LinhaProducao, QStringLiteral("DESATIVAR_CONTROLE_PC_PRODUZ")) == 0;
    } catch (const std::exception &e) {
        // Without its destination the box is not held to the raw material.
        qCWarning(lcOrdem) << "piece control of the destination:" << e.what();
        w.produto.utilizaControlePC = false;
    }
}

double ResolucaoOrdem::pecasRestantes(TThreadLeitura &w)
{
    db::Query &q = w.Q_ValidarEtiqueta;
    prepara(q, ConsultasOrdem::Q_ValidarEtiqueta());
    q.close();
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(w.caixa.FCodigoProduto.trimmed());
    q.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP"))
        .setValue(campo(w.Q_DetalhesProduto, QStringLiteral("id_item_tabela_pcp")));
    q.open();
    return numero(q, QStringLiteral("QUANTIDADE_PC_RESTANTE"));
}
