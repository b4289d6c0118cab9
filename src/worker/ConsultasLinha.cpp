/*
 * Holds the SQL the line worker runs about its line, its pre-labels and the event rows it records.
 * A pre-label leads to its line and company, and the line id then loads the line's settings. Event
 * rows go into producao_automatica under a number drawn beforehand from a sequence, and the check
 * for a used pre-label reads that same table. Each text is built on the first call and kept in a
 * function static, so the returned references stay valid until the program ends.
 */
#include "ConsultasLinha.h"

namespace ConsultasLinha {

// Returns no row when the line is inactive, not automated, or belongs to a company outside
// empresas_permitidas, so an empty result does not mean that the id is unknown. The join to
// empresa adds no column but drops lines whose company has no row there.
const db::SqlText &Q_LinhaProducao()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("SELECT /*PRG# 4902*/ l.id_linha_producao, l.codigo_empresa, l.descricao,"),
            QStringLiteral("       l.codigo_almoxarifado_producao, l.fornecedor_esteira_automat,"),
            QStringLiteral("       l.utiliza_esteira_automatizada, l.id_layout_pre_etq_produto,"),
            QStringLiteral("       l.id_layout_pre_etq_quantidade, l.tipo_processo, l.codigo_fabrica,"),
            QStringLiteral("       l.desativar_controle_pc_produz, l.permite_selecionar_op,"),
            QStringLiteral("       l.lote_abate_etiqueta_op_destino, l.informar_qtde_pecas,"),
            QStringLiteral("       l.possui_etapas_producao, l.localiza_op_said_prod_codbarra,"),
            QStringLiteral("       l.identifica_produto_produzir, l.permite_alt_dt_impres_sd_prd,"),
            QStringLiteral("       l.id_layout_etq_entrada_desossa, l.id_layout_pre_etq_erro,"),
            QStringLiteral("       l.imprime_etiqueta_erro, l.timeout_pesagem,"),
            QStringLiteral("       l.host_automatizacao, l.port_automatizacao"),
            QStringLiteral("  FROM ZAVRA_PCP.linha_producao l, ZAVRA_FIS.empresa e"),
            QStringLiteral(" WHERE e.codigo_empresa = l.codigo_empresa"),
            QStringLiteral("   AND l.codigo_empresa IN (SELECT p.codigo_empresa"),
            QStringLiteral("                              FROM zavra.empresas_permitidas p)"),
            QStringLiteral("   AND l.ativa = 1"),
            QStringLiteral("   AND l.utiliza_esteira_automatizada = 1"),
            QStringLiteral("   AND EXISTS (SELECT 1 FROM ZAVRA_PCP.usuario_linha_producao u"),
            QStringLiteral("                WHERE u.usuario = TRIM(USER))"),
            QStringLiteral("   AND l.id_linha_producao = :id_linha_producao"),
        };
    }());
    return sql;
}

// The creation date and user come from the database session, not from binds. A row may carry an
// error message and no id_lote_entrada; such a row does not make PreEtiquetaUtilizada report the
// pre-label as used.
const db::SqlText &Q_InsereProducao_Automatica()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("INSERT /*PRG# 4902*/ INTO ZAVRA_PCP.producao_automatica"),
            QStringLiteral("  (id_producao_automatica, id_linha_producao, id_pre_etiqueta,"),
            QStringLiteral("   id_lote_entrada, data_producao, data_criacao, usuario_criacao,"),
            QStringLiteral("   string_plc, mensagem_erro, id_tabela_pcp)"),
            QStringLiteral("VALUES"),
            QStringLiteral("  (:id_producao_automatica, :id_linha_producao, :id_pre_etiqueta,"),
            QStringLiteral("   :id_lote_entrada, :data_producao, sysdate, user,"),
            QStringLiteral("   :string_plc, :mensagem_erro, :id_tabela_pcp)"),
        };
    }());
    return sql;
}

// Only rows with an entry lot count, so a pre-label whose earlier events were all stored without
// one can still be recorded.
const db::SqlText &PreEtiquetaUtilizada()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral("select /*PRG# 4902*/ id_lote_entrada"),
            QStringLiteral("  from zavra_pcp.producao_automatica"),
            QStringLiteral(" where id_pre_etiqueta = :id_pre_etiqueta"),
            QStringLiteral("   and id_lote_entrada is not null"),
        };
    }());
    return sql;
}

// The company is taken from the line, and the inner join gives no row for a pre-label without an
// existing line.
const db::SqlText &PreEtiqueta()
{
    static const db::SqlText sql([]() -> QStringList {
        return {
            QStringLiteral(
                "select /*PRG# 4902*/ pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra,"),
            QStringLiteral("       pe.data_coleta_amostra, l.codigo_empresa"),
            QStringLiteral("  from zavra_pcp.pre_Etiqueta pe"),
            QStringLiteral(
                "  join zavra_pcp.linha_producao l on l.id_linha_producao = pe.id_linha_producao"),
            QStringLiteral(" where pe.id_pre_etiqueta = :id_pre_etiqueta"),
        };
    }());
    return sql;
}

// Run it once per event and bind the result as id_producao_automatica. Every run uses up a number,
// even if the insert is rolled back, so gaps are normal.
const db::SqlText &ProximaProducaoAutomatica()
{
    static const db::SqlText sql([]() -> QStringList {
        return {QStringLiteral("select ZAVRA_PCP.sq_producao_automatica.nextval from dual")};
    }());
    return sql;
}

} // namespace ConsultasLinha
