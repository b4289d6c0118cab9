/*
 * Decides whether a label may go ahead by setting its fields against order, stock and receipt data
 * in the database. ValidarEtiqueta drives the private checks, which return nothing and report
 * through the shared flag m_valida: Reprovar clears it and shows the message, and later stages run
 * only while it is still true. A database error means something different from check to check:
 * some reject the label, some let it pass and some leave the exception to the caller. All the
 * statements here are reads except the update in ConcluirItemGenerico, so validating a label can
 * change the order item.
 */
#include "ValidacaoEtiqueta.h"

#include "base/FormatoNumerico.h"
#include "TEtiqueta.h"

#include "base/Utilitarios.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"

#include <cmath>

namespace {

const QString kQuebra = QStringLiteral("\n");

// The pointer form of dynamic_cast gives null for other exception types instead of throwing, so a
// db::Error supplies its own message and anything else falls back to what(), read as UTF-8.
QString textoErro(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const db::Error *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// Uses the module's number format, which suits text shown to the operator. A number that becomes
// part of an SQL condition goes through FormatoServidor() instead, as in ConferirIdiomaEPeso.
QString numeroSimples(double valor)
{
    return core::moduleFormat().formatFloat(valor);
}

QString data(const core::DateTime &valor)
{
    return core::moduleFormat().formatDate(valor);
}

// A single look-up whose failure counts as "not found".
core::Variant buscaOuNulo(const QString &tabela, const QString &campo, const QString &campoChave,
                        const QString &condicaoExtra, const core::Variant &chave)
{
    try {
        return BuscaCampo(tabela, campo, campoChave, condicaoExtra, chave);
    } catch (const std::exception &) {
        // The caller gets the same null Variant for a failed query as for a missing value. In
        // ConferirDadosOrdem a database failure is therefore reported to the operator as an order
        // or lot that was not informed.
        return {};
    }
}

} // namespace

// The label is held by reference and must outlive this object, while the database name is copied.
// Reprovar calls the notice without testing it, so it has to hold a callable: an empty
// std::function throws when called.
ValidacaoEtiqueta::ValidacaoEtiqueta(const TEtiqueta &etiqueta, const QString &databaseName,
                                     Aviso aviso)
    : m_etiqueta(etiqueta), m_databaseName(databaseName), m_aviso(std::move(aviso))
{
}

// Only records the failure and shows it; it does not leave the calling check. A caller with more
// work to do after it must return or test m_valida itself, otherwise a second message could follow
// the first.
void ValidacaoEtiqueta::Reprovar(const QString &texto, qint32 tamanhoFonte)
{
    // Cleared before the notice is shown, so the label already counts as rejected while the
    // message is open, and stays so if the notice throws.
    m_valida = false;
    m_aviso(texto, tamanhoFonte);
}

// Each stage is guarded by m_valida, so a new check has to be placed with the same guard to keep
// the operator from getting more than one message. The result and the date live in members, so one
// object must not validate from two threads at once.
bool ValidacaoEtiqueta::ValidarEtiqueta()
{
    const TEtiqueta &e = m_etiqueta;
    // Starts each run afresh, so a rejection left from an earlier call on the same object does not
    // carry over.
    m_valida = true;
    // Has to come before the date checks: the expiry comparison below and the limit in
    // ConferirDataProducao both use this value, which keeps them on the same moment even if an
    // operator leaves a message open for long.
    m_agora = DataHoraServidor();

    if (e.validaPcPrdRastreabilidade)
        ConferirPecasRastreadas();

    if (m_valida) {
        // An origin of "T" replaces the whole of ConferirDadosOrdem, not just its order look-up:
        // piece limits, item state, language and weight range are not examined for these lines.
        if (e.origemProcessoLinha == QLatin1String("T")) {
            // On these lines only the factory code stands for the order's data.
            if (e.imprimeCodigoFabricaCodBar && e.codigoFabricaCodBar.isEmpty())
                Reprovar(QString::fromUtf8("É necessário parametrizar o Código de Fábrica no "
                                           "Cadastro de Linhas de Produção! Linha código => ") +
                             numeroSimples(static_cast<double>(e.idLinhaProducao)),
                         20);
        } else if (e.operacaoProcessoTela != QLatin1String("RE") &&
                   e.operacaoProcessoTela != QLatin1String("RP")) {
            // Also leads to the item state, the conclusion of generic items, the language and the
            // weight range, so the operations "RE" and "RP" skip all of those too.
            ConferirDadosOrdem();
        }
    }

    // This flag governs the production-date check alone. The expiry comparison that follows has no
    // switch and applies to every label still valid at that point.
    if (m_valida && e.validarDataValidade)
        ConferirDataProducao();

    if (m_valida && e.dataValidade < m_agora)
        Reprovar(QStringLiteral("Data de Validade(") + data(e.dataValidade) +
                     QString::fromUtf8(") inválida!!"),
                 20);

    // Both conditions are needed for the two checks below, which differ in their last one: the
    // started-order check is left out for operation "RE", and the yield check applies only when
    // producao is 1.
    const bool desossa = e.utilizaRendimento && e.origemProcessoLinha == QLatin1String("D");
    if (m_valida && desossa && e.operacaoProcessoTela != QLatin1String("RE"))
        ConferirOrdemIniciada();
    if (m_valida && desossa && e.producao == 1)
        ConferirRendimento();

    // A null id means the label is not tied to a traced receipt, so there is no balance to
    // compare.
    if (m_valida && !e.idRastreioOrigem.isNull())
        ConferirSaldoRastreio();

    return m_valida;
}

// Works in heads as the common unit. With 100 heads entered and a factor of 2 for this item, 200
// pieces are possible; 60 boxed pieces of a group item with factor 4 stand for 15 heads, or 30
// pieces of this item, which leaves 170. The result goes below zero once more has been boxed than
// the heads allow. Database errors are not caught here; ConferirPecasRastreadas deals with them.
double ValidacaoEtiqueta::QuantidadePcRestante() const
{
    // Heads that entered the order: its deboning weighings on deboning lines
    // and, when the order's own line slaughters, the carcasses of its
    // programming date whose classification suits the destination. Pieces
    // already boxed of the product's group are turned into heads by each
    // item's factor and back into pieces of this item.
    db::Query q(m_databaseName);
    // A sum over no rows is null in SQL, so both sums are wrapped in nvl; without it a single
    // missing side would turn the whole result into null. The carcasses are filtered with exists
    // rather than a join, so one that suits several destinations is still counted once. The
    // destination is the sales order's; an item without a sales order accepts the domestic
    // destinations of type 'D' instead. Dates are truncated so that the time of slaughter does not
    // matter.
    q.setSql(QStringList{
        QStringLiteral("select /*PRG #8214*/ round("),
        QStringLiteral("         (nvl((select sum(pd.quantidade_pecas)"),
        QStringLiteral("                 from zavra_pec.pesagem_desossa pd"),
        QStringLiteral("                 join zavra_pcp.linha_producao lp"),
        QStringLiteral("                   on lp.id_linha_producao = pd.id_linha_producao"),
        QStringLiteral("                where pd.id_tabela_pcp = t.id_tabela_pcp"),
        QStringLiteral("                  and lp.tipo_processo = 'D'), 0)"),
        QStringLiteral("          + case when lt.tipo_processo = 'M' then"),
        QStringLiteral("              (select count(*)"),
        QStringLiteral("                 from zavra_pec.registro_abate ra"),
        QStringLiteral("                where ra.codigo_empresa = t.codigo_empresa"),
        QStringLiteral("                  and trunc(ra.data_abate) = trunc(t.data_programacao)"),
        QStringLiteral("                  and exists (select 1"),
        QStringLiteral("                                from zavra_pec.destino_abate d"),
        QStringLiteral(
            "                               where (d.id_destino_abate = ov.id_destino_abate"),
        QStringLiteral("                                      or (i.id_ordem_venda is null"),
        QStringLiteral("                                          and d.mercado_interno = 1"),
        QStringLiteral("                                          and d.tipo_destino = 'D'))"),
        QStringLiteral("                                 and ((d.modelo_rastreabilidade = 'N'"),
        QStringLiteral("                                       and ra.resultado_classificacao in "
                       "('EX', 'NR'))"),
        QStringLiteral(
            "                                   or (d.modelo_rastreabilidade in ('S', 'B')"),
        QStringLiteral("                                       and ra.resultado_classificacao = "
                       "'EX'))))"),
        QStringLiteral("            else 0 end) * i.fator_rastreabilidade_desossa"),
        QStringLiteral(
            "       - round(nvl((select sum(le.quantidade / ie.fator_rastreabilidade_desossa)"),
        QStringLiteral("                      from zavra_pcp.lote_entrada le"),
        QStringLiteral("                      join zavra_pcp.item_tabela_pcp ie"),
        QStringLiteral("                        on ie.id_item_tabela_pcp = le.id_item_tabela_pcp"),
        QStringLiteral("                      join zavra_ven.produto pe"),
        QStringLiteral("                        on pe.sequencial_produto = le.sequencial_produto"),
        QStringLiteral("                     where le.id_tabela_pcp = t.id_tabela_pcp"),
        QStringLiteral("                       and (pe.sequencial_produto = p.sequencial_produto"),
        QStringLiteral("                            or pe.id_grupo = p.id_grupo)), 0)"),
        QStringLiteral("               * i.fator_rastreabilidade_desossa, 2), 2) "
                       "QUANTIDADE_PC_RESTANTE"),
        QStringLiteral("  from zavra_pcp.item_tabela_pcp i"),
        QStringLiteral("  join zavra_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp"),
        QStringLiteral("  join zavra_ven.produto p on p.sequencial_produto = i.sequencial_produto"),
        QStringLiteral("  left join zavra_pcp.linha_producao lt"),
        QStringLiteral("    on lt.id_linha_producao = t.id_linha_producao"),
        QStringLiteral(
            "  left join zavra_ven.ordem_venda ov on ov.id_ordem_venda = i.id_ordem_venda"),
        QStringLiteral(" where i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP"),
        QStringLiteral("   and p.codigo_produto = :CODIGO_PRODUTO")});
    // The item id and the product code must both match, so a label whose product is not the one of
    // its order item finds no row.
    q.paramByName(QStringLiteral("ID_ITEM_TABELA_PCP"))
        .setAsFloat(m_etiqueta.idItemTabelaPcp.toDouble());
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(m_etiqueta.codigoProduto);
    q.open();
    // No row counts as nothing left, which makes ConferirPecasRastreadas refuse any positive
    // number of pieces.
    return q.isEmpty() ? 0.0 : q.fieldByName(QStringLiteral("QUANTIDADE_PC_RESTANTE")).asFloat();
}

void ValidacaoEtiqueta::ConferirPecasRastreadas()
{
    double restante = 0;
    try {
        restante = QuantidadePcRestante();
    } catch (const std::exception &) {
        // A failed query rejects the label without calling Reprovar, so the operator sees no
        // message from here. The quantity could not be proved to fit, and the remaining checks are
        // skipped.
        m_valida = false;
        return;
    }
    // Using up the remainder exactly is allowed: with 170 pieces left, 170 pass and 171 are
    // refused.
    if (restante < m_etiqueta.qtdPC)
        Reprovar(QString::fromUtf8("Rastreabilidade Ativada para esta OP!") + kQuebra + kQuebra +
                     QString::fromUtf8("Quantidade de Peças informada (") +
                     QString::number(m_etiqueta.qtdPC) +
                     QString::fromUtf8(") ultrapassou a quantidade restante possível(") +
                     numeroSimples(restante) +
                     QString::fromUtf8(") em Relação a Matéria Prima que Entrou na Produção!"),
                 18);
}

// The conditions form one else-if chain, so their order decides which message appears when several
// things are wrong: a label lacking both lot and product is told about the lot.
void ValidacaoEtiqueta::ConferirDadosOrdem()
{
    const TEtiqueta &e = m_etiqueta;
    // Reads the key column by its own value, which makes this a pure existence test: the result is
    // non-null only if the order is really on file. The lot below is tested in the same way.
    const core::Variant ordem =
        buscaOuNulo(QStringLiteral("ZAVRA_PCP.TABELA_PCP"), QStringLiteral("ID_TABELA_PCP"),
                    QStringLiteral("ID_TABELA_PCP"), QString(), e.idTabelaPcp);
    const core::Variant lote = buscaOuNulo(
        QStringLiteral("ZAVRA_PCP.PARAMETRO_LOTE"), QStringLiteral("Numero_Lote"),
        QStringLiteral("Numero_Lote"), QString(), core::Variant::fromDouble(e.numeroLote));

    if (ordem.isNull()) {
        Reprovar(QString::fromUtf8("Ordem de Produção não informada!") + kQuebra +
                     QString::fromUtf8("É necessário Informar!"),
                 24);
    } else if (lote.isNull()) {
        Reprovar(QStringLiteral("Informe o Lote!"), 35);
    } else if (e.codigoProduto.trimmed().isEmpty()) {
        Reprovar(QStringLiteral("Informe o Produto!"), 35);
    } else if (e.qtdPC == 0) {
        Reprovar(QString::fromUtf8("Informe a Quantidade de Peças!"), 35);
    } else if (e.validaTara && !(e.tara >= 0)) {
        // A tare of zero is accepted. The negated comparison refuses a NaN as well as a negative
        // value, since NaN fails every ordering comparison.
        Reprovar(QString::fromUtf8("Tara inválida, não pode ser negativa!"), 30);
    } else if (e.validaPeso && e.pesoLiquido == 0) {
        Reprovar(QString::fromUtf8("Peso inválido!") + kQuebra + QStringLiteral("Peso 0(zerado)!"),
                 30);
    } else if (e.validaQtdMinima && e.qtdPC < e.qtdPcMinima) {
        // Both limits are inclusive. With a minimum of 10 and a maximum of 12, boxes of 10, 11 and
        // 12 pieces pass, 9 stops here and 13 stops in the next branch.
        Reprovar(
            QString::fromUtf8("Quantidade inferior à quantidade mínima exigida para cada caixa!") +
                kQuebra + QString::fromUtf8("( Mínimo: ") + QString::number(e.qtdPcMinima) +
                QStringLiteral(" )"),
            20);
    } else if (e.validaQtdMaxima && e.qtdPC > e.qtdPcMaxima) {
        Reprovar(QString::fromUtf8("Quantidade superior à quantidade máxima permitida para cada "
                                   "caixa! ( Máximo: ") +
                     QString::number(e.qtdPcMaxima) + QStringLiteral(" )"),
                 20);
    }
    // The checks below query by the order item and the product code, so they run only once the
    // basic data has passed.
    if (!m_valida)
        return;
    // Must run before ConcluirItemGenerico. That method may set the item to 'C', and this one
    // refuses items in that state, so in the opposite order the very box that completes an item
    // would be turned away.
    ConferirSituacaoItem();
    if (m_valida && e.OrdemProducaoGenerica)
        ConcluirItemGenerico();
    if (m_valida)
        ConferirIdiomaEPeso();
}

// Tests the states in turn: 'P' and 'C' are refused outright, and in any other state a
// quantidade_produzida above zero blocks the label, because production was already entered by hand
// for the item.
void ValidacaoEtiqueta::ConferirSituacaoItem()
{
    const TEtiqueta &e = m_etiqueta;
    try {
        db::Query q(m_databaseName);
        q.setSql(QStringList{
            QStringLiteral("select /*PRG #8214*/ i.situacao, i.quantidade_produzida"),
            QStringLiteral("  from zavra_pcp.item_tabela_pcp i"),
            QStringLiteral(
                "  join zavra_ven.produto p on p.sequencial_produto = i.sequencial_produto"),
            QStringLiteral(" where i.id_item_tabela_pcp = :id_item_tabela_pcp"),
            QStringLiteral("   and p.codigo_produto = :codigo_produto")});
        q.paramByName(QStringLiteral("id_item_tabela_pcp"))
            .setAsFloat(e.idItemTabelaPcp.toDouble());
        q.paramByName(QStringLiteral("codigo_produto")).setAsString(e.codigoProduto);
        q.open();
        // When no item matches both the id and the product there is no state to object to, and the
        // label passes this check.
        if (q.isEmpty())
            return;
        const QString situacao = q.fieldByName(QStringLiteral("situacao")).asString();
        if (situacao == QLatin1String("P"))
            Reprovar(QStringLiteral("Item em Pausa!"), 35);
        else if (situacao == QLatin1String("C"))
            Reprovar(QString::fromUtf8("Item já concluído!"), 35);
        else if (q.fieldByName(QStringLiteral("quantidade_produzida")).asFloat() > 0)
            Reprovar(QString::fromUtf8("Operação não permitida! Já existe lançamento de produção "
                                       "manual para este produto ") +
                         e.codigoProduto + QStringLiteral(" e OP ") + e.idTabelaPcp.toString() +
                         QStringLiteral(" !"),
                     18);
    } catch (const std::exception &erro) {
        // A database failure rejects the label here and shows the error's own text, unlike the
        // date, start and yield checks, which let it pass.
        Reprovar(textoErro(erro), 12);
    }
}

// Compares the planned quantity plus tolerance with the total including this box, which is not yet
// on record. For 1000 planned with 5 percent tolerance the limit is 1050: with 1040 recorded, a
// box of 15 makes 1055 and concludes the item, while one of 10 makes exactly 1050 and leaves it
// open. The next box after a conclusion is refused by ConferirSituacaoItem.
void ValidacaoEtiqueta::ConcluirItemGenerico()
{
    // A generic order has no plan of its own per line: the box that takes
    // the item past its quantity (and tolerance) concludes it and still goes.
    const TEtiqueta &e = m_etiqueta;
    try {
        db::Query q(m_databaseName);
        // The left join keeps an item that has no boxes yet. Counting l.id_lote_entrada instead of
        // rows then gives 0, and nvl turns the missing weight sum into 0, so the first box is
        // judged correctly.
        q.setSql(QStringList{
            QStringLiteral("select /*PRG #8214*/ count(l.id_lote_entrada) QUANTIDADE_CAIXAS,"),
            QStringLiteral("       nvl(sum(l.peso), 0) PESO_TOTAL, i.situacao,"),
            QStringLiteral("       i.quantidade_produzir + ((i.quantidade_produzir * "
                           "nvl(i.tolerancia,0))/100) QUANTIDADE_PREVISTA"),
            QStringLiteral("  from zavra_pcp.item_tabela_pcp i"),
            QStringLiteral(
                "  join zavra_ven.produto p on p.sequencial_produto = i.sequencial_produto"),
            QStringLiteral("  left join zavra_pcp.lote_entrada l"),
            QStringLiteral("    on l.id_tabela_pcp = i.id_tabela_pcp"),
            QStringLiteral("   and l.id_item_tabela_pcp = i.id_item_tabela_pcp"),
            QStringLiteral(" where i.id_tabela_pcp = :id_tabela_pcp"),
            QStringLiteral("   and i.id_item_tabela_pcp = :id_item_tabela_pcp"),
            QStringLiteral("   and p.codigo_produto = :codigo_produto"),
            QStringLiteral(" group by i.situacao, i.quantidade_produzir, i.tolerancia")});
        q.paramByName(QStringLiteral("id_tabela_pcp")).setValue(e.idTabelaPcp);
        q.paramByName(QStringLiteral("id_item_tabela_pcp")).setValue(e.idItemTabelaPcp);
        q.paramByName(QStringLiteral("codigo_produto")).setAsString(e.codigoProduto);
        q.open();
        // Only an item in state 'A' can be concluded; any other state is left as it is.
        if (q.isEmpty() ||
            q.fieldByName(QStringLiteral("situacao")).asString() != QLatin1String("A"))
            return;
        // Items of unit "U" are measured in boxes, so this label adds 1; all others are measured
        // by weight, so it adds its net weight. The planned quantity must be in the same unit for
        // the comparison to mean anything.
        const double novoTotal =
            e.unidadeMedidaProduto == QLatin1String("U")
                ? q.fieldByName(QStringLiteral("QUANTIDADE_CAIXAS")).asFloat() + 1
                : q.fieldByName(QStringLiteral("PESO_TOTAL")).asFloat() +
                      static_cast<double>(e.pesoLiquido);
        const db::Field previsto = q.fieldByName(QStringLiteral("QUANTIDADE_PREVISTA"));
        // The tolerance defaults to zero in the query but the quantity does not, so an item
        // without a planned quantity gives a null limit and is never concluded here.
        if (previsto.isNull() || !(previsto.asFloat() < novoTotal))
            return;
        db::Query conclui(m_databaseName);
        conclui.setSql(
            QStringList{QStringLiteral("update /*PRG #8214*/ zavra_pcp.item_tabela_pcp"),
                        QStringLiteral("   set situacao = 'C'"),
                        QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp"),
                        QStringLiteral("   and sequencial_produto = :sequencial_produto")});
        conclui.paramByName(QStringLiteral("id_item_tabela_pcp")).setValue(e.idItemTabelaPcp);
        conclui.paramByName(QStringLiteral("sequencial_produto")).setAsFloat(e.sequencialProduto);
        conclui.execSql();
    } catch (const std::exception &) {
        // Concluding the item is a courtesy to the planner; the box is good.
    }
}

void ValidacaoEtiqueta::ConferirIdiomaEPeso()
{
    const TEtiqueta &e = m_etiqueta;
    if (e.validaIdiomaProduto) {
        // The language goes into the look-up's condition as a number only.
        core::Variant descricao;
        // A language id that is not numeric skips the look-up and leaves the description null,
        // which ends in the same rejection as a missing translation or a failed query.
        if (e.idIdioma.isNumeric())
            descricao =
                buscaOuNulo(QStringLiteral("ZAVRA_VEN.PRODUTO_PCP"), QStringLiteral("DESCRICAO"),
                            QStringLiteral("SEQUENCIAL_PRODUTO"),
                            QStringLiteral("ID_IDIOMA = ") +
                                FormatoServidor().formatFloat(e.idIdioma.toDouble()),
                            core::Variant::fromDouble(e.sequencialProduto));
        if (descricao.isNull()) {
            Reprovar(QString::fromUtf8("Idioma não cadastrado para o produto selecionado!"), 20);
            // Returns so that a label failing the language check does not also raise the weight
            // message.
            return;
        }
    }
    // The bounds themselves are valid weights: for a range of 9.5 to 10.5, both 9.5 and 10.5 pass.
    if (e.validaPesoMinimoMaximo &&
        (e.pesoLiquido < e.pesoMinimo || e.pesoLiquido > e.pesoMaximo)) {
        const QString mascara = QStringLiteral("0.000 Kg");
        Reprovar(
            QString::fromUtf8("Peso inválido!") + kQuebra + QStringLiteral("Deve estar entre ") +
                FormatarNumero(mascara, static_cast<double>(e.pesoMinimo)) + QStringLiteral(" e ") +
                FormatarNumero(mascara, static_cast<double>(e.pesoMaximo)),
            23);
    }
}

// Limits only how far ahead the production date may lie; an earlier date is not refused. A product
// for which the parameter query finds no row has no limit at all, which differs from a parameter
// that is null, read as 0 and allowing no date after today.
void ValidacaoEtiqueta::ConferirDataProducao()
{
    const TEtiqueta &e = m_etiqueta;
    double dias = 0;
    try {
        db::Query q(m_databaseName);
        q.setSql(QStringList{
            QStringLiteral(
                "select /*PRG #8214*/ nvl(pm.dias_futuros_estoque,0) DIAS_FUTUROS_ESTOQUE"),
            QStringLiteral("  from zavra_ven.produto p"),
            QStringLiteral("  join zavra_mat.almoxarifado a"),
            QStringLiteral("    on a.codigo_almoxarifado = p.codigo_almoxarifado"),
            QStringLiteral("  join zavra_mat.parametro_materiais pm"),
            QStringLiteral("    on pm.codigo_empresa = a.codigo_empresa"),
            QStringLiteral(" where p.codigo_produto = :codigo_produto")});
        q.paramByName(QStringLiteral("codigo_produto")).setAsString(e.codigoProduto);
        q.open();
        if (q.isEmpty())
            return;
        dias = q.fieldByName(QStringLiteral("DIAS_FUTUROS_ESTOQUE")).asFloat();
    } catch (const std::exception &) {
        // A failed query lets the label through, since the limit is unknown.
        return;
    }
    // Whole days are compared on both sides. If the server says 10 March 14:30 and the parameter
    // is 3, the limit is 13 March: production on 13 March at 23:00 passes, and 14 March is
    // refused.
    const core::DateTime limite(m_agora.wholeDay().days() + dias);
    if (e.dataProducao.wholeDay() > limite)
        Reprovar(QString::fromUtf8("Data de Produção(") + data(e.dataProducao) +
                     QString::fromUtf8(") inválida!!") + kQuebra +
                     QString::fromUtf8("A maior data possível setada nos parâmetros de Materiais "
                                       "(parâmetro \"Dias Futuro Estoque\") é ") +
                     data(limite) + QStringLiteral(".") + kQuebra +
                     QString::fromUtf8("Altere o parâmetro ou modifique a data de produção na "
                                       "Ordem de Produção."),
                 20);
}

// The database function answers with a state text, which is compared exactly, including upper and
// lower case. Any other text, or an empty one, refuses the label, so a change in the wording on
// the database side would stop every label checked here.
void ValidacaoEtiqueta::ConferirOrdemIniciada()
{
    QString situacao;
    try {
        db::Query q(m_databaseName);
        q.setSql(QStringList{
            QStringLiteral("select /*PRG #8214*/ substr(zavra_pcp.pkg_historico_horas_tabela_pcp."
                           "situacao_tabela_pcp(:id_tabela_pcp),1,30) SITUACAO"),
            QStringLiteral("  from dual")});
        q.paramByName(QStringLiteral("id_tabela_pcp")).setValue(m_etiqueta.idTabelaPcp);
        q.open();
        situacao = q.fieldByName(QStringLiteral("SITUACAO")).asString();
    } catch (const std::exception &) {
        // Only an answer from the database can refuse the label; if the call fails, the check is
        // passed over.
        return;
    }
    if (situacao != QLatin1String("Iniciada"))
        Reprovar(QString::fromUtf8("Ordem de Produção não Iniciada pelo Controle de Produção!"),
                 25);
}

// Follows the product to its group, that group's family, the family's raw materials and finally a
// product registered for one of those materials. All the joins are inner, so a gap at any step
// leaves no row and counts as a missing yield parameter.
void ValidacaoEtiqueta::ConferirRendimento()
{
    bool temParametro = false;
    try {
        db::Query q(m_databaseName);
        q.setSql(QStringList{
            QStringLiteral("select /*PRG #8214*/ 1 EXISTE"),
            QStringLiteral("  from zavra_ven.produto p"),
            QStringLiteral("  join zavra_pcp.grupo g on g.id_grupo = p.id_grupo"),
            QStringLiteral("  join zavra_pcp.familia f on f.id_familia = g.id_familia"),
            QStringLiteral(
                "  join zavra_pcp.familia_materia_prima fm on fm.id_familia = f.id_familia"),
            QStringLiteral("  join zavra_mat.material m on m.codigo_material = fm.codigo_material"),
            QStringLiteral("  join zavra_ven.produto mp on mp.codigo_material = m.codigo_material"),
            QStringLiteral(" where p.sequencial_produto = :sequencial_produto")});
        q.paramByName(QStringLiteral("sequencial_produto"))
            .setAsFloat(m_etiqueta.sequencialProduto);
        q.open();
        // One complete chain is enough; how many there are makes no difference.
        temParametro = !q.isEmpty();
    } catch (const std::exception &) {
        return;
    }
    if (!temParametro)
        Reprovar(QStringLiteral("Rendimento ativado!!!") + kQuebra + QStringLiteral("Produto ") +
                     m_etiqueta.codigoProduto.trimmed() +
                     QString::fromUtf8(" não possui \"parâmetro de rendimento\" cadastrado.") +
                     kQuebra + QStringLiteral("Processo abortado!"),
                 25);
}

void ValidacaoEtiqueta::ConferirSaldoRastreio()
{
    const TEtiqueta &e = m_etiqueta;
    const TRastreioOrigem rastreio =
        BuscarRastreioOrigem(e.idRastreioOrigem).value_or(TRastreioOrigem());
    // Refuses only when the box weighs more than the balance and the item is measured in KG. With
    // 500 received and 480 produced, 20 remain: a box of 20 passes and one of 20.5 does not. The
    // unit is compared in upper case, so "kg" counts too.
    if (!(static_cast<double>(e.pesoLiquido) > rastreio.saldoProduzir) ||
        rastreio.unidadeMedida.toUpper() != QLatin1String("KG"))
        return;
    const QString mascara = QStringLiteral("#####0.00");
    Reprovar(
        QString::fromUtf8("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: ") +
            FormatarNumero(mascara, rastreio.pesoRecepcionado) +
            QStringLiteral(" Kg, Quantidade Produzida ") +
            FormatarNumero(mascara, rastreio.pesoProduzido) +
            QStringLiteral(" Kg. Ordem de Recebimento ") +
            numeroSimples(rastreio.idOrdemRecebimento) + QStringLiteral(" de ") +
            data(rastreio.dataRecebimento) + QStringLiteral(" ID. Rastreio: ") +
            numeroSimples(rastreio.idRastreioOrigem),
        18);
}

// Gives nothing when the item is marked to be ignored, and also when the id is null, because a
// comparison with null matches no row. Database errors pass to the caller.
std::optional<TRastreioOrigem>
ValidacaoEtiqueta::BuscarRastreioOrigem(const core::Variant &idRecepcaoItemRastreado) const
{
    // Boxes of a traced item are of two kinds: those its receipt entered and
    // those produced from it under an order (returns are neither).
    db::Query q(m_databaseName);
    // The inner join to lote_entrada is what makes an item without boxes vanish from the result
    // instead of showing zero totals. Saldo repeats the two sums, received minus produced, so its
    // conditions must be kept equal to those of Recepcionado and Produzido; otherwise the balance
    // would no longer agree with the totals shown in the operator's message.
    q.setSql(QStringList{
        QStringLiteral("select /*PRG #8214*/ r.id_ordem_recebimento id_ordemRecebimento,"),
        QStringLiteral("       i.id_recepcao_item_rastreado, r.data_recepcao,"),
        QStringLiteral("       sum(case when l.id_item_recepcao is not null"),
        QStringLiteral("                then l.peso else 0 end) Recepcionado,"),
        QStringLiteral("       sum(case when l.id_tabela_pcp is not null"),
        QStringLiteral("                 and l.id_item_recepcao is null"),
        QStringLiteral("                 and l.id_item_devolucao is null"),
        QStringLiteral("                then l.peso else 0 end) Produzido,"),
        QStringLiteral("       sum(case when l.id_item_recepcao is not null"),
        QStringLiteral("                then l.peso else 0 end)"),
        QStringLiteral("     - sum(case when l.id_tabela_pcp is not null"),
        QStringLiteral("                 and l.id_item_recepcao is null"),
        QStringLiteral("                 and l.id_item_devolucao is null"),
        QStringLiteral("                then l.peso else 0 end) Saldo,"),
        QStringLiteral("       pr.codigo_unidade_medida"),
        QStringLiteral("  from zavra_pcp.recepcao_item_rastreado i"),
        QStringLiteral("  join zavra_ven.recepcao_produto r"),
        QStringLiteral("    on r.id_ordem_recebimento = i.id_ordem_recebimento"),
        QStringLiteral(
            "  join zavra_ven.produto pr on pr.sequencial_produto = i.sequencial_produto"),
        QStringLiteral("  join zavra_pcp.lote_entrada l"),
        QStringLiteral("    on l.id_rastreio_origem = i.id_recepcao_item_rastreado"),
        QStringLiteral(" where i.id_recepcao_item_rastreado = :id_recepcao_item_rastreado"),
        QStringLiteral("   and nvl(i.ignorar_recepcao,0) = 0"),
        QStringLiteral(" group by r.id_ordem_recebimento, i.id_recepcao_item_rastreado,"),
        QStringLiteral("          r.data_recepcao, pr.codigo_unidade_medida")});
    q.paramByName(QStringLiteral("id_recepcao_item_rastreado")).setValue(idRecepcaoItemRastreado);
    q.open();
    if (q.isEmpty())
        return std::nullopt;
    TRastreioOrigem r;
    r.idOrdemRecebimento = q.fieldByName(QStringLiteral("id_ordemRecebimento")).asFloat();
    r.idRastreioOrigem = q.fieldByName(QStringLiteral("id_recepcao_item_rastreado")).asFloat();
    r.dataRecebimento = q.fieldByName(QStringLiteral("data_recepcao")).asDateTime();
    r.pesoRecepcionado = q.fieldByName(QStringLiteral("Recepcionado")).asFloat();
    r.pesoProduzido = q.fieldByName(QStringLiteral("Produzido")).asFloat();
    r.saldoProduzir = q.fieldByName(QStringLiteral("Saldo")).asFloat();
    r.unidadeMedida = q.fieldByName(QStringLiteral("codigo_unidade_medida")).asString();
    return r;
}
