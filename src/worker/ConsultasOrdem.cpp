/*
 * Supplies the SQL that takes a box from its product code and line to a production order item, and
 * then to the product data, tare and piece limits for that item. Two queries propose orders, and
 * Q_OrdemProducao picks the items among the orders placed in key list 9. The order and item ids
 * found this way are the binds of the detail, tare and remaining-pieces queries. The piece-control
 * queries work from a sales order or, without one, from the domestic destinations. Each text is
 * built once, on the first call, and shared by reference afterwards.
 */
#include "ConsultasOrdem.h"

namespace ConsultasOrdem {

namespace {

// Items whose process is the line's current step (any process when the
// step is 0).
const QString kFiltroProcesso = QStringLiteral(
    "   AND nvl(i.id_processo,0) = decode(:id_processo,0,nvl( i.id_processo,0) , :id_processo )");

} // namespace

// Joins two sets with UNION ALL: conjunto 1 is the order named in the company's parametros row,
// whatever its date, and conjunto 2 the orders whose data_programacao equals :data. Sorting by
// conjunto first puts the default order ahead of any priority. If the default order is also
// programmed for that day its items can appear in both sets, so a reader must not count rows as
// distinct orders. The date is compared for equality, time included, so :data has to carry the
// same time of day as the stored value.
const db::SqlText &Q_OrdemProducaoDefault()
{
    // Binding '0' as :codigo_produto turns the product filter off, and binding 0 as :id_processo
    // turns the process filter off. Null does neither: a comparison with null is never true in
    // SQL, so a null bind returns nothing. With :id_processo 3, an item of process 3 passes, while
    // an item without a process counts as 0 and is left out.
    static const db::SqlText sql([]() -> QStringList {
        // The production control test lets every order through when utiliza_controle_producao is 0
        // or null. When it is 1, the package must report the order as 'Iniciada', and
        // situacao_historico must be 'S' for the default order but may be 'A' or 'S' for the
        // programmed ones. The id is returned as text: TO_CHAR with nine zeros turns 1234 into a
        // leading blank, kept for the sign, followed by 000001234. Code that compares it with
        // other text has to trim it or convert it to a number.
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ TO_CHAR(t.id_tabela_pcp, '000000000') id_tabela_pcp,"),
            QStringLiteral(
                "       i.id_item_tabela_pcp, DECODE(t.data_programacao, NULL, 1, 0) generica,"),
            QStringLiteral("       t.id_linha_producao, t.data_etiqueta, 1 conjunto, t.prioridade,"),
            QStringLiteral("       i.prioridade_producao"),
            QStringLiteral("  FROM ZAVRA_PCP.parametros p"),
            QStringLiteral("  JOIN ZAVRA_PCP.tabela_pcp t ON t.id_tabela_pcp = p.id_tabela_pcp"),
            QStringLiteral("  JOIN ZAVRA_PCP.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
            QStringLiteral(" WHERE p.codigo_empresa = :codigo_empresa"),
            QStringLiteral("   AND (pr.codigo_produto = :codigo_produto OR :codigo_produto = '0')"),
            QStringLiteral("   AND t.id_linha_producao = :id_linha_producao"),
            QStringLiteral("   AND t.situacao = 'A'"),
            QStringLiteral("   AND i.situacao = 'A' AND i.situacao NOT IN ('C', 'P')"),
            kFiltroProcesso,
            QStringLiteral("   AND (NVL(p.utiliza_controle_producao, 0) = 0"),
            QStringLiteral("        OR (p.utiliza_controle_producao = 1"),
            QStringLiteral(
                "            AND ZAVRA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_tabela_pcp("),
            QStringLiteral("                  t.id_tabela_pcp) = 'Iniciada'"),
            QStringLiteral("            AND t.situacao_historico = 'S'))"),
            QStringLiteral("UNION ALL"),
            QStringLiteral("SELECT TO_CHAR(t.id_tabela_pcp, '000000000') id_tabela_pcp,"),
            QStringLiteral(
                "       i.id_item_tabela_pcp, DECODE(t.data_programacao, NULL, 1, 0) generica,"),
            QStringLiteral("       t.id_linha_producao, t.data_etiqueta, 2 conjunto, t.prioridade,"),
            QStringLiteral("       i.prioridade_producao"),
            QStringLiteral("  FROM ZAVRA_PCP.tabela_pcp t"),
            QStringLiteral("  JOIN ZAVRA_PCP.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
            QStringLiteral("  LEFT JOIN ZAVRA_PCP.parametros p ON p.codigo_empresa = t.codigo_empresa"),
            QStringLiteral(" WHERE t.data_programacao = :data"),
            QStringLiteral("   AND (pr.codigo_produto = :codigo_produto OR :codigo_produto = '0')"),
            QStringLiteral("   AND t.id_linha_producao = :id_linha_producao"),
            QStringLiteral("   AND t.situacao = 'A'"),
            QStringLiteral("   AND i.situacao = 'A' AND i.situacao NOT IN ('C', 'P')"),
            kFiltroProcesso,
            QStringLiteral("   AND (NVL(p.utiliza_controle_producao, 0) = 0"),
            QStringLiteral("        OR (p.utiliza_controle_producao = 1"),
            QStringLiteral(
                "            AND ZAVRA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_tabela_pcp("),
            QStringLiteral("                  t.id_tabela_pcp) = 'Iniciada'"),
            QStringLiteral("            AND t.situacao_historico IN ('A', 'S')))"),
            QStringLiteral(" ORDER BY conjunto, prioridade, prioridade_producao"),
        };
    }());
    // The final ORDER BY applies to the whole union, and Oracle sorts null priorities last, so
    // within a set the orders without a priority come after the prioritised ones.
    return sql;
}

// Differs from Q_OrdemProducaoDefault in that it has no date filter, so open orders of any day
// qualify, and '0' is no wildcard for the product here. A company without a parametros row still
// gets its orders, because the left join yields null and the control flag then counts as 0. The
// process filter behaves as in the default query, so :id_processo must be 0 rather than null to
// accept any process.
const db::SqlText &Q_Prioridade_OP()
{
    // visualizaOpTurno decides whether the order shows in the shift, and a null answer counts as
    // 1, visible. An order without a label date takes today's date both in data_ordem and as the
    // last sort key, while data_etiqueta itself is returned unchanged and may be null. Order
    // priority sorts before item priority, so an item with priority 1 in an order of priority 2
    // comes after every item of an order of priority 1.
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ TO_CHAR(t.id_tabela_pcp, '000000000') id_tabela_pcp,"),
            QStringLiteral("       t.prioridade, NVL(t.data_etiqueta, TRUNC(SYSDATE)) data_ordem,"),
            QStringLiteral(
                "       i.id_item_tabela_pcp, DECODE(t.data_programacao, NULL, 1, 0) generica,"),
            QStringLiteral("       t.data_etiqueta, t.descricao"),
            QStringLiteral("  FROM ZAVRA_PCP.tabela_pcp t"),
            QStringLiteral("  JOIN ZAVRA_PCP.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
            QStringLiteral("  LEFT JOIN ZAVRA_PCP.parametros p ON p.codigo_empresa = t.codigo_empresa"),
            QStringLiteral(" WHERE pr.codigo_produto = :codigo_produto"),
            QStringLiteral("   AND t.id_linha_producao = :id_linha_producao"),
            QStringLiteral("   AND t.situacao = 'A'"),
            QStringLiteral("   AND i.situacao = 'A'"),
            kFiltroProcesso,
            QStringLiteral("   AND (NVL(p.utiliza_controle_producao, 0) = 0"),
            QStringLiteral("        OR (p.utiliza_controle_producao = 1"),
            QStringLiteral(
                "            AND ZAVRA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.situacao_tabela_pcp("),
            QStringLiteral("                  t.id_tabela_pcp) = 'Iniciada'"),
            QStringLiteral("            AND t.situacao_historico IN ('A', 'S')))"),
            QStringLiteral("   AND NVL(ZAVRA_PCP.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp,"),
            QStringLiteral("           :id_linha_producao, 'I'), 1) = 1"),
            QStringLiteral(
                " ORDER BY t.prioridade, i.prioridade_producao, NVL(t.data_etiqueta, TRUNC(SYSDATE))"),
        };
    }());
    return sql;
}

// The candidate ids must already be in zavra.clausula_in under chave 9 when this runs; an empty
// list gives no row, and leftover ids under that key would be taken as candidates too. The order's
// situacao is not tested again, so the choice of open orders rests on whoever fills the list.
// Items are refused only when their situacao is 'C'; a null situacao counts as 'A'. The material
// and line are left joined, so codigo_almoxarifado can come back null.
const db::SqlText &Q_OrdemProducao()
{
    // The NOT EXISTS keeps an item only if no other uncancelled item of the same order and product
    // comes before it. A missing priority counts as 0, and equal priorities are settled by the
    // lower id, so exactly one item can win per order. With items 10 (priority 2), 11 (priority 1)
    // and 12 (priority 1), only 11 is returned; on a line with permite_selecionar_op 1 all three
    // are.
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ t.id_tabela_pcp, i.id_item_tabela_pcp,"),
            QStringLiteral("       m.codigo_almoxarifado, t.prioridade, i.prioridade_producao"),
            QStringLiteral("  FROM ZAVRA_PCP.tabela_pcp t"),
            QStringLiteral("  JOIN ZAVRA_PCP.item_tabela_pcp i ON i.id_tabela_pcp = t.id_tabela_pcp"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
            QStringLiteral(
                "  LEFT JOIN ZAVRA_MAT.material m ON m.codigo_material = pr.codigo_material"),
            QStringLiteral(
                "  LEFT JOIN ZAVRA_PCP.linha_producao l ON l.id_linha_producao = t.id_linha_producao"),
            QStringLiteral(
                " WHERE t.id_tabela_pcp IN (select numero from zavra.clausula_in where chave = 9)"),
            QStringLiteral("   AND NVL(ZAVRA_PCP.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp,"),
            QStringLiteral("           t.id_linha_producao, 'I'), 1) = 1"),
            QStringLiteral("   AND pr.codigo_produto = :codigo_produto"),
            QStringLiteral("   AND NVL(i.situacao, 'A') <> 'C'"),
            // Lines that let the operator choose take every item; the others
            // only the first one in the order's priority.
            QStringLiteral("   AND (NVL(l.permite_selecionar_op, 0) = 1"),
            QStringLiteral("        OR NOT EXISTS (SELECT 1 FROM ZAVRA_PCP.item_tabela_pcp o"),
            QStringLiteral("                        WHERE o.id_tabela_pcp = i.id_tabela_pcp"),
            QStringLiteral("                          AND o.sequencial_produto = i.sequencial_produto"),
            QStringLiteral("                          AND NVL(o.situacao, 'A') <> 'C'"),
            QStringLiteral("                          AND (NVL(o.prioridade_producao, 0) < "
                           "NVL(i.prioridade_producao, 0)"),
            QStringLiteral("                               OR (NVL(o.prioridade_producao, 0) = "
                           "NVL(i.prioridade_producao, 0)"),
            QStringLiteral("                                   AND o.id_item_tabela_pcp < "
                           "i.id_item_tabela_pcp))))"),
            QStringLiteral(
                " ORDER BY t.prioridade, i.prioridade_producao, t.id_tabela_pcp, i.id_item_tabela_pcp"),
        };
    }());
    return sql;
}

// Starts from the product and left joins the order and item, so the product is still found without
// an order and the order fields are then null. The item must match the order and the product as
// well as the id; an item of another product leaves its fields null instead of mixing two
// products. The origin is the exception: the order's, or else the product line's, must equal
// :origem, so a row is lost when both are missing or :origem is null.
const db::SqlText &Q_DetalhesProduto()
{
    // Item settings win over product settings for shelf life and unit, with 'U' as the last resort
    // for the unit. The language comes from the item, then the item's layout, then the material's
    // layout. For the sales order, the one on the order wins over the one on the item. The
    // quantity to produce already includes the tolerance: 200 with a tolerance of 5 gives 210, so
    // it must not be added again. Expiry counts from the label date when calcula_validade_sobre is
    // 'E' or null, otherwise from the slaughter date: a label date of the 10th plus 30 days, for
    // example.
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral(
                "SELECT /*PRG# 4902*/ pr.sequencial_produto, pr.codigo_produto, pr.descricao,"),
            QStringLiteral("       pr.permite_peso_padrao, pr.tipo_peso_padrao,"),
            QStringLiteral(
                "       NVL(pr.peso_liquido, 0) peso_liquido, NVL(pr.peso_bruto, 0) peso_bruto,"),
            QStringLiteral("       pr.tipo_classificacao, pr.utiliza_gancheira, pr.tara_gancheira,"),
            QStringLiteral("       pr.tara_carretilha, pr.variacao_peso_padrao_minimo,"),
            QStringLiteral(
                "       pr.variacao_peso_padrao_maximo, t.id_tabela_pcp, i.id_item_tabela_pcp,"),
            QStringLiteral("       NVL(t.id_ordem_venda, i.id_ordem_venda) id_ordem_venda,"),
            QStringLiteral("       t.data_producao, t.operacao,"),
            QStringLiteral("       NVL(pr.qtd_minima_pecas, 0) qtd_minima_pecas,"),
            QStringLiteral("       NVL(pr.qtd_maxima_pecas, 0) qtd_maxima_pecas,"),
            QStringLiteral(
                "       i.quantidade_produzir + i.quantidade_produzir * NVL(i.tolerancia, 0) / 100"),
            QStringLiteral("         quantidade_produzir,"),
            QStringLiteral("       NVL(i.dias_validade, pr.dias_validade) dias_validade,"),
            QStringLiteral("       NVL(i.tipo_unidade_medida, NVL(pr.tipo_unidade_medida, 'U')) "
                           "tipo_unidade_medida,"),
            QStringLiteral("       NVL(pr.limite_minimo_peso, 0) limite_minimo_peso,"),
            QStringLiteral("       NVL(pr.limite_maximo_peso, 0) limite_maximo_peso,"),
            QStringLiteral("       pl.numero_lote, pl.operacao_lote, i.id_parametro_lote,"),
            QStringLiteral("       NVL(i.id_idioma, NVL(lx.id_idioma, lm.id_idioma)) id_idioma,"),
            QStringLiteral("       CASE WHEN NVL(pr.calcula_validade_sobre, 'E') = 'E'"),
            QStringLiteral("            THEN t.data_etiqueta + NVL(i.dias_validade, pr.dias_validade)"),
            QStringLiteral("            ELSE t.data_abate + NVL(i.dias_validade, pr.dias_validade)"),
            QStringLiteral("       END data_validade,"),
            QStringLiteral("       t.data_etiqueta, t.data_abate, pr.dias_congelamento, i.sexo,"),
            QStringLiteral(
                "       pr.limite_peso, pr.ativo, pr.LOTE_ABATE_ETIQUETA, pr.EXIGE_ETIQUETA_INTERNA,"),
            QStringLiteral("       NVL(t.origem, lp.origem) ORIGEM"),
            QStringLiteral("  FROM ZAVRA_VEN.produto pr"),
            QStringLiteral(
                "  LEFT JOIN ZAVRA_VEN.linha_produto lp ON lp.id_linha_produto = pr.id_linha_produto"),
            QStringLiteral("  LEFT JOIN ZAVRA_PCP.tabela_pcp t ON t.id_tabela_pcp = :ordem_producao"),
            QStringLiteral("  LEFT JOIN ZAVRA_PCP.item_tabela_pcp i"),
            QStringLiteral("         ON i.id_item_tabela_pcp = :id_item_tabela_pcp"),
            QStringLiteral("        AND i.id_tabela_pcp = :ordem_producao"),
            QStringLiteral("        AND i.sequencial_produto = pr.sequencial_produto"),
            QStringLiteral("  LEFT JOIN ZAVRA_PCP.parametro_lote pl ON pl.id_parametro_lote = "
                           "i.id_parametro_lote"),
            QStringLiteral("  LEFT JOIN ZAVRA_VEN.layout_exp lx ON lx.id_layout_exp = i.id_layout_exp"),
            QStringLiteral(
                "  LEFT JOIN ZAVRA_MAT.material m ON m.codigo_material = pr.codigo_material"),
            QStringLiteral("  LEFT JOIN ZAVRA_VEN.layout_exp lm ON lm.id_layout_exp = m.id_layout_exp"),
            QStringLiteral(" WHERE pr.codigo_produto = :codigo_produto"),
            QStringLiteral("   AND NVL(t.origem, lp.origem) = :origem"),
        };
    }());
    // Limits returned as 0 stand for a null or a zero in the product row; the two can no longer be
    // told apart after the NVL.
    return sql;
}

// The item's tares override the product's packaging, but by two different tests. A
// tara_ordem_producao of 0 counts as not set and falls back to the packaging weight, while a
// tara_embalagem of 0 counts as set and only null falls back to the calculation. The item is
// joined by id alone, so the caller must bind the item that belongs to the product; without an
// item the packaging values apply. peso_embalagem can be null when the product has no packaging
// row.
const db::SqlText &Q_Tara()
{
    // The calculated tara_embalagem is what peso_bruto_produto returns for :p_qtd_pc pieces, less
    // the packaging weight. With no item tares, a result of 1.5 and packaging of 0.9 give 0.6, and
    // tara_total stays 1.5. With item tares of 0.2 for tara_embalagem and 0.5 for
    // tara_ordem_producao, the columns are 0.2, 0.5 for peso_embalagem and 0.7 for
    // tara_embalagem_prg.
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ pr.utiliza_embalagem_plastica,"),
            QStringLiteral("       NVL(pr.peso_embalagem_plastica, 0) peso_embalagem_plastica,"),
            QStringLiteral(
                "       CASE WHEN NVL(i.tara_ordem_producao, 0) <> 0 THEN i.tara_ordem_producao"),
            QStringLiteral("            ELSE e.peso END peso_embalagem,"),
            QStringLiteral(
                "       NVL(i.tara_embalagem, 0) + NVL(i.tara_ordem_producao, 0) tara_embalagem_prg,"),
            QStringLiteral("       NVL(i.tara_embalagem,"),
            QStringLiteral("           ZAVRA_VEN.peso_bruto_produto(pr.codigo_produto, :p_qtd_pc)"),
            QStringLiteral(
                "           - CASE WHEN NVL(i.tara_ordem_producao, 0) <> 0 THEN i.tara_ordem_producao"),
            QStringLiteral("                  ELSE NVL(e.peso, 0) END) tara_embalagem,"),
            QStringLiteral(
                "       ZAVRA_VEN.peso_bruto_produto(pr.codigo_produto, :p_qtd_pc) tara_total"),
            QStringLiteral("  FROM ZAVRA_VEN.produto pr"),
            QStringLiteral("  LEFT JOIN ZAVRA_VEN.embalagem e ON e.id_embalagem = pr.id_embalagem"),
            QStringLiteral("  LEFT JOIN ZAVRA_PCP.item_tabela_pcp i ON i.id_item_tabela_pcp = "
                           ":id_item_tabela_pcp"),
            QStringLiteral(" WHERE pr.codigo_produto = :codigo_produto"),
        };
    }());
    return sql;
}

// The raw material that entered production for the order: carcass and
// deboning weighings of the order's day on its line, only those recorded
// for the order itself when its destination traces by order (model "O").
// What it allows in pieces of this product is that times the item's
// deboning factor. Already taken: boxes of the order of this product, of
// the other products of its group and of the products of families made of
// the same raw materials, each converted into pieces of this product by the
// ratio of the factors of their items.
const db::SqlText &Q_ValidarEtiqueta()
{
    // With 100 pieces weighed and an item factor of 2, the raw material allows 200. If the order
    // has boxes with 30 pieces of this product and 20 of a related one whose item factor is 4,
    // they take 30 + 20 * 2 / 4 = 40, which leaves 160. A box's missing or zero factor is replaced
    // by 1 to avoid dividing by zero, and missing sums count as 0. The result is not cut off at
    // zero: it turns negative when the boxes exceed what the weighings allow.
    static const db::SqlText sql([]() -> QStringList {
        // The day runs from data_programacao, or today without one, up to but not including the
        // same time a day later, so weighings at any hour count. A null traceability model counts
        // as 'L', which takes the line's weighings of all orders. Only production boxes that are
        // not reversed are deducted. The related products are tested with OR and EXISTS rather
        // than joined, so a box that shares several raw materials is still deducted once.
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ ROUND("),
            QStringLiteral("         NVL((SELECT SUM(pd.quantidade_pecas)"),
            QStringLiteral("                FROM ZAVRA_PEC.pesagem_desossa pd"),
            QStringLiteral("               WHERE pd.id_linha_producao = t.id_linha_producao"),
            QStringLiteral(
                "                 AND pd.data_pesagem >= NVL(t.data_programacao, TRUNC(SYSDATE))"),
            QStringLiteral(
                "                 AND pd.data_pesagem < NVL(t.data_programacao, TRUNC(SYSDATE)) + 1"),
            QStringLiteral("                 AND (NVL(d.modelo_rastreabilidade, 'L') <> 'O'"),
            QStringLiteral("                      OR pd.id_tabela_pcp = t.id_tabela_pcp)), 0)"),
            QStringLiteral("         * NVL(i.FATOR_RASTREABILIDADE_DESOSSA, 1)"),
            QStringLiteral("       - NVL((SELECT SUM(le.quantidade"),
            QStringLiteral("                         * CASE WHEN le.sequencial_produto = "
                           "i.sequencial_produto THEN 1"),
            QStringLiteral(
                "                                ELSE NVL(i.FATOR_RASTREABILIDADE_DESOSSA, 1)"),
            QStringLiteral("                                     / "
                           "NVL(NULLIF(io.FATOR_RASTREABILIDADE_DESOSSA, 0), 1)"),
            QStringLiteral("                           END)"),
            QStringLiteral("                FROM ZAVRA_PCP.lote_entrada le"),
            QStringLiteral("                JOIN ZAVRA_VEN.produto po ON po.sequencial_produto = "
                           "le.sequencial_produto"),
            QStringLiteral("                LEFT JOIN ZAVRA_PCP.item_tabela_pcp io"),
            QStringLiteral("                       ON io.id_item_tabela_pcp = le.id_item_tabela_pcp"),
            QStringLiteral("               WHERE le.id_tabela_pcp = t.id_tabela_pcp"),
            QStringLiteral("                 AND le.producao = 1 AND NVL(le.estorno, 0) = 0"),
            QStringLiteral("                 AND (le.sequencial_produto = i.sequencial_produto"),
            QStringLiteral("                      OR po.id_grupo = pr.id_grupo"),
            QStringLiteral("                      OR EXISTS (SELECT 1"),
            QStringLiteral("                                   FROM ZAVRA_PCP.grupo go"),
            QStringLiteral(
                "                                   JOIN ZAVRA_PCP.familia_materia_prima fo"),
            QStringLiteral("                                     ON fo.id_familia = go.id_familia"),
            QStringLiteral("                                   JOIN ZAVRA_PCP.grupo gp ON gp.id_grupo "
                           "= pr.id_grupo"),
            QStringLiteral(
                "                                   JOIN ZAVRA_PCP.familia_materia_prima fp"),
            QStringLiteral("                                     ON fp.id_familia = gp.id_familia"),
            QStringLiteral("                                  WHERE go.id_grupo = po.id_grupo"),
            QStringLiteral("                                    AND fo.codigo_material = "
                           "fp.codigo_material))), 0),"),
            QStringLiteral("       2) QUANTIDADE_PC_RESTANTE"),
            QStringLiteral("  FROM ZAVRA_PCP.item_tabela_pcp i"),
            QStringLiteral("  JOIN ZAVRA_PCP.tabela_pcp t ON t.id_tabela_pcp = i.id_tabela_pcp"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
            QStringLiteral("  LEFT JOIN ZAVRA_VEN.ordem_venda ov"),
            QStringLiteral("         ON ov.id_ordem_venda = NVL(i.id_ordem_venda, t.id_ordem_venda)"),
            QStringLiteral(
                "  LEFT JOIN ZAVRA_PEC.destino_abate d ON d.id_destino_abate = ov.id_destino_abate"),
            QStringLiteral(" WHERE i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP"),
            QStringLiteral("   AND pr.codigo_produto = :CODIGO_PRODUTO"),
        };
    }());
    return sql;
}

// Looks the item up by id alone, so cancelled and finished items are returned too and the caller
// judges the situation. The columns come as stored, without defaults: a null id_processo means the
// item has no process, which the order queries treat as 0.
const db::SqlText &SituacaoItem()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("select /*PRG# 4902*/ situacao, quantidade_produzida, id_processo"),
            QStringLiteral("  from ZAVRA_PCP.item_tabela_pcp"),
            QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp"),
        };
    }());
    return sql;
}

// Both joins are inner, so no row comes back when the sales order does not exist or has no
// slaughter destination. That differs from a row whose flag is 0 or null, and a reader has to
// handle the two cases.
const db::SqlText &ControlePecaPorOrdemVenda()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ DA.UTILIZA_CONTROLE_PECA"),
            QStringLiteral("  FROM ZAVRA_PEC.DESTINO_ABATE DA"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.ORDEM_VENDA OV ON OV.ID_DESTINO_ABATE = DA.ID_DESTINO_ABATE"),
            QStringLiteral(" WHERE OV.ID_ORDEM_VENDA = :ID_ORDEM_VENDA"),
        };
    }());
    return sql;
}

// Takes no binds and may return several destinations. Only the first row is meant to count, and
// the ORDER BY makes that the lowest id; without it the database could return a different one from
// run to run.
const db::SqlText &ControlePecaMercadoInterno()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ DA.UTILIZA_CONTROLE_PECA"),
            QStringLiteral("  FROM ZAVRA_PEC.DESTINO_ABATE DA"),
            QStringLiteral(" WHERE DA.MERCADO_INTERNO = 1"),
            QStringLiteral("   AND DA.TIPO_DESTINO = 'D'"),
            QStringLiteral(" ORDER BY DA.ID_DESTINO_ABATE"),
        };
    }());
    return sql;
}

} // namespace ConsultasOrdem
