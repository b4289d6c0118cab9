/*
 * Supplies the SQL that records a produced box: it finds the order's destination and the current
 * lot, reads and updates the pre-label, opens, fills and closes lots, inserts the stock entry and
 * completes the order item. Each text is built on the first call and kept in a function-local
 * static, so the returned reference stays valid and later calls cost nothing; C++ makes that first
 * build thread-safe. Nothing runs here: the caller binds the named parameters and executes. The
 * inserts take their ids as parameters, so an id must be obtained before its row is written. What
 * the pre-label update and the entry insert store is what the lot, order and quantity queries
 * later count.
 */
#include "ConsultasGravacao.h"

namespace ConsultasGravacao {

// Lists the items of one order table for a product, lowest prioridade_producao first and the item
// id breaking ties, so the first row is the item to produce first. The quantity is made a weight:
// type 'P' is taken as it stands, while any other type is multiplied by the product's net weight,
// so 100 units of 12.5 come back as 1250. The joins are inner ones, so an item with no sales
// order, or whose order has no destination, gives no row.
const db::SqlText &Q_DestinoOP()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral(
                "SELECT /*PRG# 4902*/ d.id_destino_abate, d.sigla, d.utiliza_separacao_lote,"),
            QStringLiteral("       d.qtde_maxima_kg_lote, d.formatacao_lote, d.tempo_parada_lote,"),
            QStringLiteral("       d.coleta_primeira_caixa_lote, d.coleta_aleatoria_caixa_lote,"),
            QStringLiteral(
                "       d.qtde_caixa_coleta_lote, d.coleta_ultima_caixa_lote, d.utiliza_coleta_lote,"),
            QStringLiteral("       d.id_familia,"),
            QStringLiteral("       CASE WHEN i.tipo_unidade_medida = 'P' THEN i.quantidade_produzir"),
            QStringLiteral(
                "            ELSE i.quantidade_produzir * pr.peso_liquido END quantidade_produzir,"),
            QStringLiteral("       d.controle_lote_por_op"),
            QStringLiteral("  FROM ZAVRA_PCP.item_tabela_pcp i"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
            QStringLiteral("  JOIN ZAVRA_VEN.ordem_venda ov ON ov.id_ordem_venda = i.id_ordem_venda"),
            QStringLiteral(
                "  JOIN ZAVRA_PEC.destino_abate d ON d.id_destino_abate = ov.id_destino_abate"),
            QStringLiteral(" WHERE i.id_tabela_pcp = :id_tabela_pcp"),
            QStringLiteral("   AND i.sequencial_produto = :sequencial_produto"),
            QStringLiteral(" ORDER BY i.prioridade_producao, i.id_item_tabela_pcp"),
        };
    }());
    return sql;
}

// Reads one lot, chosen in two ways. With id 0 it takes the highest lot id of the given day and
// product; with any other id it reads that lot and ignores the day and product. When the day has
// no lot yet, MAX yields null, the comparison matches nothing and the result is empty, so the
// caller must handle having no row. The day is compared by equality, so data_producao must carry
// the same time part as the stored data_lote.
const db::SqlText &Q_LoteSeparacao()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ l.id_lote_separacao, l.codigo_empresa, l.data_lote,"),
            QStringLiteral("       l.sequencial_produto, l.sequencia_lote, l.peso_limite_lote,"),
            QStringLiteral("       l.peso_produzido, l.total_amostras, l.situacao"),
            QStringLiteral("  FROM ZAVRA_PCP.lote_separacao l"),
            QStringLiteral(" WHERE l.id_lote_separacao ="),
            QStringLiteral("       CASE WHEN :id_lote_separacao = 0"),
            QStringLiteral("            THEN (SELECT MAX(x.id_lote_separacao)"),
            QStringLiteral("                    FROM ZAVRA_PCP.lote_separacao x"),
            QStringLiteral("                   WHERE x.data_lote = :data_producao"),
            QStringLiteral("                     AND x.sequencial_produto = :sequencial_produto)"),
            QStringLiteral("            ELSE :id_lote_separacao END"),
        };
    }());
    return sql;
}

// The product's newest pre-label of the day in a lot (of the order asked
// for; 0 asks for any) with the totals of its whole lot. The worker reads
// that one row only. A pre-label sits in a lot of its product and production
// day, which the line made for it, so the day's lots of the product are
// walked newest first through their index, and each lot's pre-labels newest
// first through theirs: the first one that fits is the row, and neither the
// day's pre-labels nor its lots are read in full or sorted. The lot's id
// breaks ties of its sequence so that the order comes from the indexes.
const db::SqlText &Q_PreEtiqueta()
{
    static const db::SqlText sql([]() -> QStringList {
        // A template for one total: %1 takes the aggregate and %2 its column name, with the comma
        // that separates it from the next column. The last use leaves the comma out because FROM
        // follows. The subquery filters on the lot alone, so pre-labels of other orders in the
        // same lot are counted even when one order was asked for. Weights 10.00, 10.01 and 10.01
        // give a sum of 30.02 and a rounded average of 10.01.
        const QString total = QStringLiteral("       (SELECT %1 FROM ZAVRA_PCP.PRE_ETIQUETA X"
                                             " WHERE X.id_lote_separacao = T.id_lote_separacao) %2");
        // ROWNUM has to stay outside the ordered subquery: Oracle numbers rows before it sorts
        // them, so the same test placed inside would keep an arbitrary row instead of the newest.
        // The creation time is tested as a range, from the day up to but not including the next,
        // so a label made at 23:59:59 still belongs to the day when the parameter is midnight.
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ T.id_pre_etiqueta, T.id_lote_separacao,"),
            QStringLiteral(
                "       T.sequencia_etiqueta, T.data_criacao, T.peso_liquido, T.tara, T.pecas,"),
            QStringLiteral("       T.amostra, T.AMOSTRA_AUTOMATICA, T.DATA_SEPARACAO_AMOSTRA,"),
            QStringLiteral("       T.USER_SEPARACAO_AMOSTRA, T.ultima_etiqueta_lote, T.id_tabela_pcp,"),
            QStringLiteral("       T.DATA_LOTE, T.sequencia_lote,"),
            total.arg(QStringLiteral("SUM(X.peso_liquido)"), QStringLiteral("TOTAL_PESO_LIQUIDO,")),
            total.arg(QStringLiteral("MAX(X.sequencia_etiqueta)"), QStringLiteral("ULTIMA_SEQUENCIA,")),
            total.arg(QStringLiteral("SUM(X.amostra_automatica)"),
                      QStringLiteral("TOTAL_AMOSTRA_AUTOMATICA,")),
            total.arg(QStringLiteral("ROUND(AVG(X.peso_liquido), 2)"),
                      QStringLiteral("MEDIA_PESO_LIQUIDO")),
            QStringLiteral(
                "  FROM (SELECT P.id_pre_etiqueta, P.id_lote_separacao, P.sequencia_etiqueta,"),
            QStringLiteral(
                "               P.data_criacao, P.peso_liquido, P.tara, P.pecas, P.amostra,"),
            QStringLiteral("               P.AMOSTRA_AUTOMATICA, P.DATA_SEPARACAO_AMOSTRA,"),
            QStringLiteral("               P.USER_SEPARACAO_AMOSTRA, P.ultima_etiqueta_lote,"),
            QStringLiteral("               P.id_tabela_pcp, L.DATA_LOTE, L.sequencia_lote"),
            QStringLiteral("          FROM ZAVRA_PCP.LOTE_SEPARACAO L"),
            QStringLiteral("          JOIN ZAVRA_PCP.PRE_ETIQUETA P"),
            QStringLiteral("            ON P.id_lote_separacao = L.id_lote_separacao"),
            QStringLiteral("         WHERE L.data_lote = :DATA_PRODUCAO"),
            QStringLiteral("           AND L.sequencial_produto = :SEQUENCIAL_PRODUTO"),
            QStringLiteral("           AND P.sequencial_produto = :SEQUENCIAL_PRODUTO"),
            QStringLiteral("           AND (:ID_TABELA_PCP = 0 OR P.id_tabela_pcp = :ID_TABELA_PCP)"),
            QStringLiteral("           AND P.data_criacao >= :DATA_PRODUCAO"),
            QStringLiteral("           AND P.data_criacao < :DATA_PRODUCAO + 1"),
            QStringLiteral("         ORDER BY L.sequencia_lote DESC, L.id_lote_separacao DESC,"),
            QStringLiteral("                  P.sequencia_etiqueta DESC) T"),
            QStringLiteral(" WHERE ROWNUM = 1"),
        };
    }());
    return sql;
}

// A pre-label's sample marks, when the line put it in a lot of the product
// on the production day.
const db::SqlText &Q_PreEtiquetaEmLote()
{
    // The product and the day are tested on the pre-label itself; the join only demands that its
    // lot exists, which drops labels not yet put in one. Product 0 switches the product test off.
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ P.AMOSTRA_AUTOMATICA, P.DATA_SEPARACAO_AMOSTRA,"),
            QStringLiteral("       P.USER_SEPARACAO_AMOSTRA"),
            QStringLiteral("  FROM ZAVRA_PCP.PRE_ETIQUETA P"),
            QStringLiteral("  JOIN ZAVRA_PCP.LOTE_SEPARACAO L"),
            QStringLiteral("    ON L.id_lote_separacao = P.id_lote_separacao"),
            QStringLiteral(" WHERE P.id_pre_etiqueta = :ID_PRE_ETIQUETA"),
            QStringLiteral("   AND (:SEQUENCIAL_PRODUTO = 0"),
            QStringLiteral("        OR P.sequencial_produto = :SEQUENCIAL_PRODUTO)"),
            QStringLiteral("   AND P.data_criacao >= :DATA_PRODUCAO"),
            QStringLiteral("   AND P.data_criacao < :DATA_PRODUCAO + 1"),
        };
    }());
    return sql;
}

// Counts the lot's pre-labels marked 'S' in amostra. The separate amostra_automatica mark is not
// looked at, so a label carrying only that one is left out. Being a bare COUNT, it returns one row
// even for an empty lot, with 0.
const db::SqlText &Q_PreEtiquetaQtdAmostra()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ COUNT(*) qtd_amostras"),
            QStringLiteral("  FROM ZAVRA_PCP.pre_etiqueta"),
            QStringLiteral(" WHERE id_lote_separacao = :id_lote_separacao"),
            QStringLiteral("   AND amostra = 'S'"),
        };
    }());
    return sql;
}

// Finds the orders still open for a line, day, product and destination, in priority order, with
// the weight already put in lots and what remains of the destination's limit. An order leaves the
// list once one of its pre-labels has ultima_etiqueta_lote = 1; reaching the limit does not remove
// it. The item test is an EXISTS rather than a join, so an order with several matching items still
// appears once.
const db::SqlText &Q_BuscaOPAtiva()
{
    static const db::SqlText sql([]() -> QStringList {
        // SUM over no rows is null, and null would also spread to the remaining weight; NVL makes
        // a fresh order start at 0, so a limit of 1000 leaves 1000.
        const QString emLotes = QStringLiteral(
            "NVL((SELECT SUM(pe.peso_liquido) FROM ZAVRA_PCP.pre_etiqueta pe"
            " WHERE pe.id_tabela_pcp = t.id_tabela_pcp AND pe.id_lote_separacao IS NOT NULL), 0)");
        // The weight expression is written out twice because a select list cannot refer to its own
        // column aliases. The remainder is not clamped: 1012.5 in lots against a limit of 1000
        // gives -12.5.
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ t.id_tabela_pcp,"),
            QStringLiteral("       ") + emLotes + QStringLiteral(" peso_liquido,"),
            QStringLiteral("       d.qtde_maxima_kg_lote,"),
            QStringLiteral("       d.qtde_maxima_kg_lote - ") + emLotes + QStringLiteral(" restante"),
            QStringLiteral("  FROM ZAVRA_PCP.tabela_pcp t"),
            QStringLiteral(
                "  JOIN ZAVRA_PEC.destino_abate d ON d.id_destino_abate = :id_destino_abate"),
            QStringLiteral(" WHERE t.data_programacao = :data_producao"),
            QStringLiteral("   AND t.id_linha_producao = :id_linha_producao"),
            QStringLiteral("   AND EXISTS (SELECT 1"),
            QStringLiteral("                 FROM ZAVRA_PCP.item_tabela_pcp i"),
            QStringLiteral("                 JOIN ZAVRA_VEN.ordem_venda ov ON ov.id_ordem_venda = "
                           "i.id_ordem_venda"),
            QStringLiteral("                WHERE i.id_tabela_pcp = t.id_tabela_pcp"),
            QStringLiteral("                  AND i.sequencial_produto = :sequencial_produto"),
            QStringLiteral("                  AND ov.id_destino_abate = d.id_destino_abate)"),
            QStringLiteral("   AND NOT EXISTS (SELECT 1 FROM ZAVRA_PCP.pre_etiqueta u"),
            QStringLiteral("                    WHERE u.id_tabela_pcp = t.id_tabela_pcp"),
            QStringLiteral("                      AND u.ultima_etiqueta_lote = 1)"),
            QStringLiteral(" ORDER BY t.prioridade, t.id_tabela_pcp"),
        };
    }());
    return sql;
}

// Every column is a parameter, so the caller decides the id, the sequence, the starting weight and
// the situation. UltimaSequenciaLoteDoDia tells which sequence numbers the day has already used,
// and AtualizaLoteSeparacao later adds to the starting weight.
const db::SqlText &Q_InsereLoteSeparacao()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("INSERT /*PRG# 4902*/ INTO ZAVRA_PCP.lote_separacao"),
            QStringLiteral("  (id_lote_separacao, codigo_empresa, data_lote, sequencial_produto,"),
            QStringLiteral(
                "   sequencia_lote, peso_limite_lote, peso_produzido, total_amostras, situacao)"),
            QStringLiteral("VALUES"),
            QStringLiteral("  (:id_lote_separacao, :codigo_empresa, :data_lote, :sequencial_produto,"),
            QStringLiteral(
                "   :sequencia_lote, :peso_limite_lote, :peso_produzido, :total_amostras, :situacao)"),
        };
    }());
    return sql;
}

// Writes all of these columns on each run, so a value the caller does not mean to change must be
// bound again as it was; binding null erases it. Setting the lot and data_criacao is what lets
// Q_PreEtiqueta find the label, and ultima_etiqueta_lote = 1 takes its order out of
// Q_BuscaOPAtiva. An unknown id updates no row and raises no error.
const db::SqlText &Q_AlteraPreEtiqueta()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("UPDATE /*PRG# 4902*/ ZAVRA_PCP.pre_etiqueta"),
            QStringLiteral("   SET peso_liquido = :peso_liquido,"),
            QStringLiteral("       tara = :tara,"),
            QStringLiteral("       pecas = :pecas,"),
            QStringLiteral("       id_lote_separacao = :id_lote_separacao,"),
            QStringLiteral("       data_criacao = :data_criacao,"),
            QStringLiteral("       sequencia_etiqueta = :sequencia_etiqueta,"),
            QStringLiteral("       amostra = :amostra,"),
            QStringLiteral("       amostra_automatica = :amostra_automatica,"),
            QStringLiteral("       user_separacao_amostra = :user_separacao_amostra,"),
            QStringLiteral("       data_separacao_amostra = :data_separacao_amostra,"),
            QStringLiteral("       ultima_etiqueta_lote = :ultima_etiqueta_lote,"),
            QStringLiteral("       id_tabela_pcp = :id_tabela_pcp"),
            QStringLiteral(" WHERE id_pre_etiqueta = :id_pre_etiqueta"),
        };
    }());
    return sql;
}

// Inserts the stock entry of one box. The fixed values make it a plain production entry: producao
// is 1, which is what QuantidadeProduzida counts, while the reversal, second-copy and release
// flags and the container and rod figures are 0. The creator is the database user of the session,
// not a parameter.
const db::SqlText &Q_InsereLoteEntrada()
{
    static const db::SqlText sql([]() -> QStringList {
        // Columns and values match by position only, across two lists broken into lines
        // differently, so a column added to one needs its value at the same place in the other.
        // For peso_padrao_real and id_processo the decode turns 0 into null; the other ids are
        // stored as bound, so a 0 there stays 0.
        return {
            QStringLiteral("INSERT /*PRG# 4902*/ INTO ZAVRA_PCP.lote_entrada"),
            QStringLiteral(
                "  (id_lote_entrada, numero_caixa, data_producao, sequencial_produto, peso,"),
            QStringLiteral(
                "   tipo_movimento, especie_movimento, data_validade, quantidade, tipo_embalagem,"),
            QStringLiteral("   tara_total, estorno, segunda_via, liberado, utiliza_processo_producao,"),
            QStringLiteral(
                "   peso_recipiente, qtde_vara, tara_total_vara, producao, reprocessamento,"),
            QStringLiteral(
                "   reimpressao, codigo_almoxarifado, tara_embalagem, tara_caixa, data_etiqueta,"),
            QStringLiteral(
                "   usuario_criacao, id_idioma, data_impressa, sexo, origem, nome_terminal,"),
            QStringLiteral(
                "   id_tabela_pcp, id_item_tabela_pcp, id_parametro_lote, id_linha_producao,"),
            QStringLiteral("   codigo_sif, id_ordem_venda, data_abate, peso_padrao_real, id_processo)"),
            QStringLiteral("VALUES"),
            QStringLiteral(
                "  (:id_lote_entrada, :numero_caixa, :data_producao, :sequencial_produto, :peso,"),
            QStringLiteral("   :tipo_movimento, :especie_movimento, :data_validade, :quantidade, "
                           ":tipo_embalagem,"),
            QStringLiteral("   :tara_total, 0, 0, 0, 0,"),
            QStringLiteral("   0, 0, 0, 1, :reprocessamento,"),
            QStringLiteral(
                "   :reimpressao, :codigo_almoxarifado, :tara_embalagem, :tara_caixa, :data_etiqueta,"),
            QStringLiteral("   user, :id_idioma, :data_impressa, :sexo, :origem, :nome_terminal,"),
            QStringLiteral(
                "   :id_tabela_pcp, :id_item_tabela_pcp, :id_parametro_lote, :id_linha_producao,"),
            QStringLiteral("   :codigo_sif, :id_ordem_venda, :data_abate,"),
            QStringLiteral("   decode(:peso_padrao_real,0,null,:peso_padrao_real),"),
            QStringLiteral("   decode(:id_processo,0,null,:id_processo))"),
        };
    }());
    return sql;
}

// The highest lot sequence of the day over all products, since the sequence is shared by the day
// and not kept per product: lots 1 and 2 of one product and 3 of another give 3. A day without
// lots gives 0 rather than null.
const db::SqlText &UltimaSequenciaLoteDoDia()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ NVL(MAX(sequencia_lote), 0) ultima_sequencia"),
            QStringLiteral("  FROM ZAVRA_PCP.lote_separacao"),
            QStringLiteral(" WHERE data_lote = :data_lote"),
        };
    }());
    return sql;
}

// Sets the situation to 'F' whatever it was before and leaves the weight alone, so running it
// twice changes nothing more.
const db::SqlText &FechaLoteSeparacao()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("UPDATE ZAVRA_PCP.LOTE_SEPARACAO SET SITUACAO = 'F'"),
            QStringLiteral(" WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO"),
        };
    }());
    return sql;
}

// Adds the weight to the stored total inside the database instead of writing a total worked out by
// the caller: 250 plus 12.5 becomes 262.5, and a null total counts as 0. It must therefore run
// once per box, as a repeat adds the weight again. The situation is overwritten too, so the caller
// has to pass the one the lot should have afterwards.
const db::SqlText &AtualizaLoteSeparacao()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("UPDATE ZAVRA_PCP.LOTE_SEPARACAO"),
            QStringLiteral("   SET PESO_PRODUZIDO = NVL(PESO_PRODUZIDO, 0) + :PESO,"),
            QStringLiteral("       SITUACAO = :SITUACAO"),
            QStringLiteral(" WHERE ID_LOTE_SEPARACAO = :ID_LOTE_SEPARACAO"),
        };
    }());
    return sql;
}

// Each run takes a new number from the sequence, and a rollback does not give it back, so gaps in
// the ids are normal. Run it once per entry and keep the value.
const db::SqlText &ProximoLoteEntrada()
{
    static const db::SqlText sql([]() -> QStringList {
        return {QStringLiteral("select ZAVRA_PCP.sq_lote_entrada.nextval from dual")};
    }());
    return sql;
}

// Draws from a sequence of its own, so its numbers have no relation to those of
// ProximoLoteEntrada.
const db::SqlText &ProximaProducaoAutomatica()
{
    static const db::SqlText sql([]() -> QStringList {
        return {QStringLiteral("select ZAVRA_PCP.sq_producao_automatica.nextval from dual")};
    }());
    return sql;
}

// Compares what an item asks for with what its entries have produced. Unit type 'U' counts entries
// and any other type sums their weight, so three boxes of 20 give 3 or 60. The quantity asked for
// is returned as stored, without the weight conversion of Q_DestinoOP, so the parameter must suit
// the item's own unit. If the product code is not the item's, there is no row. The product's
// sequential is returned as well, which ConcluiItem needs.
const db::SqlText &QuantidadeProduzida()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ NVL(i.quantidade_produzir, 0) quantidade_produzir,"),
            QStringLiteral("       (SELECT CASE WHEN :tipo_unidade_medida = 'U' THEN COUNT(*)"),
            QStringLiteral("                    ELSE NVL(SUM(le.peso), 0) END"),
            QStringLiteral("          FROM ZAVRA_PCP.lote_entrada le"),
            QStringLiteral("         WHERE le.id_item_tabela_pcp = i.id_item_tabela_pcp"),
            QStringLiteral("           AND le.producao = 1) quantidade_produzida,"),
            QStringLiteral("       i.sequencial_produto"),
            QStringLiteral("  FROM ZAVRA_PCP.item_tabela_pcp i"),
            QStringLiteral(
                "  JOIN ZAVRA_VEN.produto pr ON pr.sequencial_produto = i.sequencial_produto"),
            QStringLiteral(" WHERE i.id_item_tabela_pcp = :id_item_tabela_pcp"),
            QStringLiteral("   AND pr.codigo_produto = :codigo_produto"),
        };
    }());
    return sql;
}

// Marks the item 'C' without checking quantities; that decision belongs to the caller. Both the
// item and its product must match, otherwise no row changes.
const db::SqlText &ConcluiItem()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("update /*PRG# 4902*/ zavra_pcp.item_tabela_pcp set situacao = 'C'"),
            QStringLiteral(" where id_item_tabela_pcp = :id_item_tabela_pcp"),
            QStringLiteral("   and sequencial_produto = :sequencial_produto"),
        };
    }());
    return sql;
}

} // namespace ConsultasGravacao
