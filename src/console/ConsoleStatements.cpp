#include "ConsoleStatements.h"

namespace ConsoleStatements {

QStringList Q_Empresa()
{
    return {
        QStringLiteral("SELECT 0 id_linha_producao, 1 codigo_empresa, 'TODAS' descricao,"),
        QStringLiteral("       NULL codigo_almoxarifado_producao, NULL FORNECEDOR_ESTEIRA_AUTOMAT,"),
        QStringLiteral("       1 UTILIZA_ESTEIRA_AUTOMATIZADA, NULL ID_LAYOUT_PRE_ETQ_PRODUTO,"),
        QStringLiteral("       NULL LAYOUT_PRE_ETQ_QUANTIDADE, NULL TIPO_PROCESSO, NULL CODIGO_FABRICA,"),
        QStringLiteral("       NULL DESATIVAR_CONTROLE_PC_PRODUZ, NULL PERMITE_SELECIONAR_OP,"),
        QStringLiteral("       NULL LOTE_ABATE_ETIQUETA_OP_DESTINO, NULL INFORMAR_QTDE_PECAS,"),
        QStringLiteral("       NULL POSSUI_ETAPAS_PRODUCAO, NULL LOCALIZA_OP_SAID_PROD_CODBARRA,"),
        QStringLiteral("       NULL IDENTIFICA_PRODUTO_PRODUZIR, NULL PERMITE_ALT_DT_IMPRES_SD_PRD,"),
        QStringLiteral("       NULL ID_LAYOUT_ETQ_ENTRADA_DESOSSA, NULL ID_LAYOUT_PRE_ETQ_ERRO,"),
        QStringLiteral("       1 IMPRIME_ETIQUETA_ERRO, 7000 timeout_pesagem,"),
        QStringLiteral("       NULL host_automatizacao, NULL port_automatizacao"),
        QStringLiteral("  FROM DUAL"),
        QStringLiteral("UNION"),
        QStringLiteral("SELECT l.id_linha_producao, l.codigo_empresa, l.descricao,"),
        QStringLiteral("       l.codigo_almoxarifado_producao, l.FORNECEDOR_ESTEIRA_AUTOMAT,"),
        QStringLiteral("       l.UTILIZA_ESTEIRA_AUTOMATIZADA, l.ID_LAYOUT_PRE_ETQ_PRODUTO,"),
        QStringLiteral("       l.ID_LAYOUT_PRE_ETQ_QUANTIDADE LAYOUT_PRE_ETQ_QUANTIDADE, l.TIPO_PROCESSO, l.CODIGO_FABRICA,"),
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
        QStringLiteral("   AND l.codigo_empresa IN (SELECT p.codigo_empresa FROM zavra.empresas_permitidas p)"),
        QStringLiteral("   AND l.ativa = 1"),
        QStringLiteral("   AND l.UTILIZA_ESTEIRA_AUTOMATIZADA = 1"),
        QStringLiteral("   AND u.id_linha_producao = l.id_linha_producao"),
        QStringLiteral("   AND u.usuario = TRIM(USER)"),
        QStringLiteral(" ORDER BY descricao"),
    };
}

} // namespace ConsoleStatements
