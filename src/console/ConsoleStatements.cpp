/*
 * Builds the console's SQL texts, each as a list of lines whose named parameters the caller binds.
 * Four of them serve the grid together: MainTableChaves finds the ids of a day and line, MainTable
 * fetches a page of those ids, and MainTableMarca and MainTableDesde tell what was written after a
 * remembered position. The fragments kRegistroDaGrade and kFiltroDiaLinha are shared by the id
 * list and the DA_GRADE flag, so both agree on what belongs to the grid. MainTable spells the same
 * rule out through its joins and has to be kept in step by hand.
 */
#include "ConsoleStatements.h"

namespace ConsoleStatements {

// The halves of the UNION pair their columns by position and take the names from the first half,
// so a column added to one needs a counterpart at the same place in the other. UNION also drops
// repeated rows, so a line assigned twice to the user is listed once. The final ORDER BY sorts the
// joined result, which places "TODAS" by its description and not necessarily first.
QStringList Q_Empresa()
{
    // The fixed row has id 0, the value kFiltroDiaLinha takes as "no line filter". It reads
    // nothing but DUAL, so it comes back even when the user has no line assigned. It brings its
    // own weighing timeout of 7000 and leaves the automation host and port NULL.
    return {
        QStringLiteral("SELECT 0 id_linha_producao, 1 codigo_empresa, 'TODAS' descricao,"),
        QStringLiteral(
            "       NULL codigo_almoxarifado_producao, NULL FORNECEDOR_ESTEIRA_AUTOMAT,"),
        QStringLiteral("       1 UTILIZA_ESTEIRA_AUTOMATIZADA, NULL ID_LAYOUT_PRE_ETQ_PRODUTO,"),
        QStringLiteral(
            "       NULL LAYOUT_PRE_ETQ_QUANTIDADE, NULL TIPO_PROCESSO, NULL CODIGO_FABRICA,"),
        QStringLiteral("       NULL DESATIVAR_CONTROLE_PC_PRODUZ, NULL PERMITE_SELECIONAR_OP,"),
        QStringLiteral("       NULL LOTE_ABATE_ETIQUETA_OP_DESTINO, NULL INFORMAR_QTDE_PECAS,"),
        QStringLiteral("       NULL POSSUI_ETAPAS_PRODUCAO, NULL LOCALIZA_OP_SAID_PROD_CODBARRA,"),
        QStringLiteral(
            "       NULL IDENTIFICA_PRODUTO_PRODUZIR, NULL PERMITE_ALT_DT_IMPRES_SD_PRD,"),
        QStringLiteral("       NULL ID_LAYOUT_ETQ_ENTRADA_DESOSSA, NULL ID_LAYOUT_PRE_ETQ_ERRO,"),
        QStringLiteral("       1 IMPRIME_ETIQUETA_ERRO, 7000 timeout_pesagem,"),
        QStringLiteral("       NULL host_automatizacao, NULL port_automatizacao"),
        QStringLiteral("  FROM DUAL"),
        QStringLiteral("UNION"),
        QStringLiteral("SELECT l.id_linha_producao, l.codigo_empresa, l.descricao,"),
        QStringLiteral("       l.codigo_almoxarifado_producao, l.FORNECEDOR_ESTEIRA_AUTOMAT,"),
        QStringLiteral("       l.UTILIZA_ESTEIRA_AUTOMATIZADA, l.ID_LAYOUT_PRE_ETQ_PRODUTO,"),
        QStringLiteral("       l.ID_LAYOUT_PRE_ETQ_QUANTIDADE LAYOUT_PRE_ETQ_QUANTIDADE, "
                       "l.TIPO_PROCESSO, l.CODIGO_FABRICA,"),
        QStringLiteral("       l.DESATIVAR_CONTROLE_PC_PRODUZ, l.PERMITE_SELECIONAR_OP,"),
        QStringLiteral("       l.LOTE_ABATE_ETIQUETA_OP_DESTINO, l.INFORMAR_QTDE_PECAS,"),
        QStringLiteral("       l.POSSUI_ETAPAS_PRODUCAO, l.LOCALIZA_OP_SAID_PROD_CODBARRA,"),
        QStringLiteral("       l.IDENTIFICA_PRODUTO_PRODUZIR, l.PERMITE_ALT_DT_IMPRES_SD_PRD,"),
        QStringLiteral("       l.ID_LAYOUT_ETQ_ENTRADA_DESOSSA, l.ID_LAYOUT_PRE_ETQ_ERRO,"),
        QStringLiteral("       l.IMPRIME_ETIQUETA_ERRO, l.timeout_pesagem,"),
        QStringLiteral("       l.host_automatizacao, l.port_automatizacao"),
        QStringLiteral("  FROM ZAVRA_PCP.linha_producao l, ZAVRA_FIS.empresa e,"),
        QStringLiteral("       ZAVRA_PCP.usuario_linha_producao u"),
        QStringLiteral(" WHERE e.codigo_empresa = l.codigo_empresa"),
        QStringLiteral("   AND l.codigo_empresa IN (SELECT p.codigo_empresa FROM "
                       "zavra.empresas_permitidas p)"),
        QStringLiteral("   AND l.ativa = 1"),
        QStringLiteral("   AND l.UTILIZA_ESTEIRA_AUTOMATIZADA = 1"),
        QStringLiteral("   AND u.id_linha_producao = l.id_linha_producao"),
        QStringLiteral("   AND u.usuario = TRIM(USER)"),
        QStringLiteral(" ORDER BY descricao"),
    };
}

// The filter on PESAGEM_SAIDA = 'M' means DESCRICAO_SAIDA reads 'Manual' in the rows returned,
// while DESCRICAO_ENTRADA can be either text.
QStringList Q_Processo()
{
    // POSSUI_PROCESSO_IRMAO is a count, not a flag, and includes the step itself: three steps of
    // the line with the same AGRUPAR give 3 in each of them, and a step alone in its group gives
    // 1. The count does not look at PESAGEM_SAIDA, so steps with automatic exit count as siblings
    // although the outer filter leaves them out. A NULL AGRUPAR equals nothing and gives 0.
    return {
        QStringLiteral(
            "SELECT lp.ID_LINHA_PRODUCAO_PROCESSO, lp.ID_LINHA_PRODUCAO, lp.ID_PROCESSO,"),
        QStringLiteral("       p.DESCRICAO DESCRICAO_PROCESSO, lp.SEQUENCIA,"),
        QStringLiteral("       lp.PESAGEM_ENTRADA,"),
        QStringLiteral(
            "       DECODE(lp.PESAGEM_ENTRADA, 'A', 'Automática', 'Manual') DESCRICAO_ENTRADA,"),
        QStringLiteral("       lp.PESAGEM_SAIDA,"),
        QStringLiteral(
            "       DECODE(lp.PESAGEM_SAIDA, 'A', 'Automática', 'Manual') DESCRICAO_SAIDA,"),
        QStringLiteral("       lp.AGRUPAR, lp.IMPRIMIR_ETIQUETA, lp.CODIGO_ALMOXARIFADO,"),
        QStringLiteral("       (SELECT COUNT(*) FROM ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO i"),
        QStringLiteral("         WHERE i.ID_LINHA_PRODUCAO = lp.ID_LINHA_PRODUCAO"),
        QStringLiteral("           AND i.AGRUPAR = lp.AGRUPAR) POSSUI_PROCESSO_IRMAO"),
        QStringLiteral("  FROM ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO lp, ZAVRA_PCP.PROCESSO p"),
        QStringLiteral(" WHERE p.ID_PROCESSO = lp.ID_PROCESSO"),
        QStringLiteral("   AND lp.ID_LINHA_PRODUCAO = :ID_LINHA_PRODUCAO"),
        QStringLiteral("   AND lp.PESAGEM_SAIDA = 'M'"),
        QStringLiteral(" ORDER BY lp.SEQUENCIA"),
    };
}

// The company needs a row in parametros, in parametro_numero_etiqueta and in empresa: the joins
// are inner, so one missing row empties the whole result. The row of ZAVRA_PEC.parametros is
// optional, because it is read by a subquery whose absence NVL turns into habilitado_ue = 0.
QStringList Q_Parametros()
{
    // Both hours leave as 'HH24:MI' text and so compare correctly as strings, "05:30" before
    // "14:05". hora_transacao is the database's clock at the moment of reading, not the
    // workstation's, so it is out of date as soon as the result is kept.
    return {
        QStringLiteral(
            "SELECT NVL(t.PRODUCAO, '') PRODUCAO, NVL(t.REPROCESSAMENTO, '') REPROCESSAMENTO,"),
        QStringLiteral("       NVL(t.RECLASSIFICACAO, '') RECLASSIFICACAO, t.miudos, t.desossa,"),
        QStringLiteral("       TO_CHAR(t.hora_inicio_dia, 'HH24:MI') hora_inicio_dia,"),
        QStringLiteral("       TO_CHAR(SYSDATE, 'HH24:MI') hora_transacao,"),
        QStringLiteral("       t.atualiza_tara_embalagem, t.informar_layout_reprocesso,"),
        QStringLiteral("       t.impressao_automatica_producao, t.impressao_automatica_miudos,"),
        QStringLiteral("       t.impressao_automatica_tendal, t.sql_carne_com_osso,"),
        QStringLiteral("       t.utiliza_estocagem_producao, t.utiliza_estocagem_miudos,"),
        QStringLiteral("       t.tipo_mov_industrializado, t.tara_carretilha, t.tara_gancheira,"),
        QStringLiteral("       t.desmontar_pallet_ler_etq_exp,"),
        QStringLiteral("       NVL((SELECT pp.habilitado_ue FROM ZAVRA_PEC.parametros pp"),
        QStringLiteral(
            "             WHERE pp.codigo_empresa = t.codigo_empresa), 0) habilitado_ue,"),
        QStringLiteral("       t.imprime_lote_abate_testeira, t.utiliza_controle_paradas,"),
        QStringLiteral("       t.id_motivo_estorno, p.imprime_empresa, e.sif"),
        QStringLiteral("  FROM ZAVRA_PCP.parametros t, ZAVRA_PCP.parametro_numero_etiqueta p,"),
        QStringLiteral("       ZAVRA_FIS.empresa e"),
        QStringLiteral(" WHERE t.codigo_empresa = :codigo_empresa"),
        QStringLiteral("   AND p.codigo_empresa = t.codigo_empresa"),
        QStringLiteral("   AND e.codigo_empresa = t.codigo_empresa"),
    };
}

// Repeats the conditions of the second half of Q_Empresa and adds the supplier. A change in which
// lines a user may run has to be made in both. There is no UNION here to drop duplicates, so a
// line assigned twice to the user comes twice.
QStringList Q_ValidaTodasLinhasAplipack()
{
    return {
        QStringLiteral(
            "SELECT l.id_linha_producao, l.codigo_empresa, l.descricao, l.timeout_pesagem,"),
        QStringLiteral("       l.host_automatizacao, l.port_automatizacao"),
        QStringLiteral("  FROM ZAVRA_PCP.linha_producao l, ZAVRA_FIS.empresa e,"),
        QStringLiteral("       ZAVRA_PCP.usuario_linha_producao u"),
        QStringLiteral(" WHERE e.codigo_empresa = l.codigo_empresa"),
        QStringLiteral("   AND l.codigo_empresa IN (SELECT p.codigo_empresa FROM "
                       "zavra.empresas_permitidas p)"),
        QStringLiteral("   AND l.ativa = 1"),
        QStringLiteral("   AND l.UTILIZA_ESTEIRA_AUTOMATIZADA = 1"),
        QStringLiteral("   AND u.id_linha_producao = l.id_linha_producao"),
        QStringLiteral("   AND u.usuario = TRIM(USER)"),
        QStringLiteral("   AND l.fornecedor_esteira_automat = 'Aplipack'"),
    };
}

// Both parameters are needed, as the same workstation name may exist in several companies. The
// names that give a row here are those EstacoesParametrizadas lists for the company.
QStringList Q_ParametrosPLC()
{
    return {
        QStringLiteral("SELECT pb.plc_comunicacao, pb.plc_tag_server, pb.plc_tag_identificador,"),
        QStringLiteral("       pb.plc_tag_read_item1, pb.plc_tag_write_item1"),
        QStringLiteral("  FROM ZAVRA_PCP.PARAMETRO_BALANCA pb"),
        QStringLiteral(" WHERE pb.codigo_empresa = :codigo_empresa"),
        QStringLiteral("   AND pb.estacao = :estacao"),
    };
}

namespace {

// Which events are the grid's records: those without a pre-label, and the
// automatic ones whose pre-label and product are known.
const QStringList kRegistroDaGrade{
    QStringLiteral("(pa.id_pre_etiqueta IS NULL"),
    QStringLiteral("        OR (pa.origem_automatica = 1"),
    QStringLiteral("            AND EXISTS (SELECT 1"),
    QStringLiteral("                          FROM ZAVRA_PCP.pre_etiqueta pe"),
    QStringLiteral("                          JOIN ZAVRA_VEN.produto pr"),
    QStringLiteral("                            ON pr.sequencial_produto = pe.sequencial_produto"),
    QStringLiteral("                         WHERE pe.id_pre_etiqueta = pa.id_pre_etiqueta)))"),
};

// The day and line of the grid. The day is a range on data_criacao rather
// than trunc(data_criacao), so that the index on the creation date keeps the
// cost to one day's rows however long the history grows.
const QStringList kFiltroDiaLinha{
    QStringLiteral("   AND pa.data_criacao >= :data_criacao"),
    QStringLiteral("   AND pa.data_criacao < :data_criacao + 1"),
    QStringLiteral("   AND (:id_linha_producao = 0"),
    QStringLiteral("        OR NVL(pa.id_linha_producao, 0) = :id_linha_producao)"),
};

} // namespace

// The first half gives the boxes, the second the events without a pre-label, with NULLs holding
// the places of the box columns; no event is in both. The tare is the product's, or the lot's when
// the product's is 0: with peso 20, tara_producao 0 and tara_total 1.5 the row shows tare 1.5,
// gross 21.5 and net 20. A box with no lote_entrada stays in through the LEFT JOIN, with an empty
// gross weight and the pre-label's net weight. An id that MainTableChaves lists but neither half
// selects would be missing from the grid.
QStringList MainTable()
{
    // The page's ids come from MainTableChaves, which applies the day and
    // line; the id range alone lets the primary key find the page.
    return {
        QStringLiteral(
            "SELECT pa.id_producao_automatica, TO_CHAR(pa.id_pre_etiqueta) id_pre_etiqueta,"),
        QStringLiteral("       pa.id_linha_producao, pa.data_criacao, pa.mensagem_erro mensagem,"),
        QStringLiteral("       le.data_etiqueta, NVL(le.id_tabela_pcp, pa.id_tabela_pcp) op,"),
        QStringLiteral("       le.numero_caixa,"),
        QStringLiteral("       DECODE(pr.tara_producao, 0, le.tara_total, pr.tara_producao) tara,"),
        QStringLiteral(
            "       le.peso + DECODE(pr.tara_producao, 0, le.tara_total, pr.tara_producao) peso,"),
        QStringLiteral("       NVL(le.peso, pe.peso_liquido) peso_liquido,"),
        QStringLiteral(
            "       pr.codigo_produto, pr.descricao descproduto, le.quantidade qtd_pecas"),
        QStringLiteral("  FROM ZAVRA_PCP.producao_automatica pa"),
        QStringLiteral(
            "  JOIN ZAVRA_PCP.pre_etiqueta pe ON pe.id_pre_etiqueta = pa.id_pre_etiqueta"),
        QStringLiteral(
            "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = pe.sequencial_produto"),
        QStringLiteral(
            "  LEFT JOIN ZAVRA_PCP.lote_entrada le ON le.id_lote_entrada = pa.id_lote_entrada"),
        QStringLiteral(" WHERE pa.origem_automatica = 1"),
        QStringLiteral("   AND pa.id_producao_automatica BETWEEN :id_menor AND :id_maior"),
        QStringLiteral("UNION ALL"),
        QStringLiteral(
            "SELECT pa.id_producao_automatica, TO_CHAR(pa.id_pre_etiqueta) id_pre_etiqueta,"),
        QStringLiteral("       pa.id_linha_producao, pa.data_criacao, pa.mensagem_erro mensagem,"),
        QStringLiteral(
            "       NULL data_etiqueta, NULL op, NULL numero_caixa, NULL tara, NULL peso,"),
        QStringLiteral(
            "       NULL peso_liquido, NULL codigo_produto, NULL descproduto, NULL qtd_pecas"),
        QStringLiteral("  FROM ZAVRA_PCP.producao_automatica pa"),
        // "no pre-label" tested through NVL2 so that the primary key, not the
        // index of every unidentified event in the history, finds the page.
        QStringLiteral(" WHERE NVL2(pa.id_pre_etiqueta, 1, 0) = 0"),
        QStringLiteral("   AND pa.id_producao_automatica BETWEEN :id_menor AND :id_maior"),
        QStringLiteral(" ORDER BY 1 DESC"),
    };
}

// Touches producao_automatica alone, apart from the EXISTS test, so listing a whole day stays
// cheap and the wide joins are left to the pages MainTable reads.
QStringList MainTableChaves()
{
    QStringList sql{
        QStringLiteral("SELECT pa.id_producao_automatica"),
        QStringLiteral("  FROM ZAVRA_PCP.producao_automatica pa"),
    };
    // The first line of the fragment is glued to the keyword and the others follow as they are.
    // The fragment is closed in its own parentheses: without them its OR would let events without
    // a pre-label pass whatever their day and line.
    sql += QStringLiteral(" WHERE ") + kRegistroDaGrade.first();
    sql += kRegistroDaGrade.mid(1);
    // Its lines begin with AND and must follow a condition. The day runs from :data_criacao up to,
    // but not including, the same hour of the next day, so a value that is not midnight would
    // straddle two days.
    sql += kFiltroDiaLinha;
    // ModeloMainTable searches and merges these ids by halves in this descending order, so the
    // order is part of the contract and not just a matter of display.
    sql += QStringLiteral(" ORDER BY pa.id_producao_automatica DESC");
    return sql;
}

// The position of an event is its ROWID. The table's key is a NUMBER, not an
// INTEGER PRIMARY KEY, so the embedded engine keeps the rowid apart from it
// and gives each new row one more than the highest in the table. Writers of
// a database file take turns (one write transaction at a time, on every
// connection), so rows take rowids in the order they commit, whatever ids
// they took from the sequence: a row that commits after a reading has a
// higher rowid than every row that reading saw. Only deleting the rows with
// the highest rowids (or a VACUUM renumbering them) lets rowids be given
// again, which the event remembered at the mark reveals. These two
// statements are all that rely on it.
QStringList MainTableMarca()
{
    // On an empty table MAX gives NULL, which equals no ROWID, so no row comes back. The id
    // travels with the position so that a later reading can tell whether that position still holds
    // the same event.
    return {
        QStringLiteral("SELECT pa.ROWID marca, pa.id_producao_automatica"),
        QStringLiteral("  FROM ZAVRA_PCP.producao_automatica pa"),
        QStringLiteral(" WHERE pa.ROWID = (SELECT MAX(ROWID) FROM ZAVRA_PCP.producao_automatica)"),
    };
}

// The grid's conditions stand in a CASE and not in the WHERE, so events of other days and lines
// come back too, with DA_GRADE 0. The reader needs them to move its mark past them and to find the
// marked event itself, which may be none of the grid's.
QStringList MainTableDesde()
{
    QStringList sql{
        QStringLiteral("SELECT pa.ROWID marca, pa.id_producao_automatica,"),
    };
    sql += QStringLiteral("       CASE WHEN ") + kRegistroDaGrade.first();
    sql += kRegistroDaGrade.mid(1);
    // Follows the fragment inside the WHEN, so the flag needs the same :data_criacao and
    // :id_linha_producao as MainTableChaves.
    sql += kFiltroDiaLinha;
    // The comparison is >= and not >, since getting the marked event again is the proof that
    // positions were not given anew. The ascending order makes the last row read the new mark.
    sql += QStringList{
        QStringLiteral("            THEN 1 ELSE 0 END da_grade"),
        QStringLiteral("  FROM ZAVRA_PCP.producao_automatica pa"),
        QStringLiteral(" WHERE pa.ROWID >= :marca"),
        QStringLiteral(" ORDER BY pa.ROWID"),
    };
    return sql;
}

// Finds the event by its id alone, without testing day, line or origin, so it also serves events
// the grid leaves out. It brings string_plc, which MainTable does not select.
QStringList RegistroProducao()
{
    return {
        QStringLiteral("SELECT pa.id_producao_automatica, pa.data_criacao, pa.id_pre_etiqueta,"),
        QStringLiteral("       pa.string_plc, pa.mensagem_erro"),
        QStringLiteral("  FROM ZAVRA_PCP.producao_automatica pa"),
        QStringLiteral(" WHERE pa.id_producao_automatica = :id_producao_automatica"),
    };
}

// DISTINCT because a workstation may have more than one row of parameters in the company.
QStringList EstacoesParametrizadas()
{
    return {
        QStringLiteral("SELECT DISTINCT p.estacao"),
        QStringLiteral("  FROM ZAVRA_PCP.parametro_balanca p"),
        QStringLiteral(" WHERE p.codigo_empresa = :codigo_empresa"),
        QStringLiteral(" ORDER BY p.estacao"),
    };
}

} // namespace ConsoleStatements
