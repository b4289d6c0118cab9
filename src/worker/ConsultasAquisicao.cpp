/*
 * Two lookups of a pre-label share one select and differ only in their last line; each text is
 * built on first use and then kept.
 */
#include "ConsultasAquisicao.h"

namespace ConsultasAquisicao {

namespace {

// The filter closes the statement, so it must carry its own where keyword.
QStringList preEtiqueta(const QString &filtro)
{
    return {
        QStringLiteral("select /*PRG# 4902*/ pe.id_pre_etiqueta, pe.id_linha_producao,"),
        QStringLiteral("       pe.amostra, pe.data_coleta_amostra"),
        QStringLiteral("  from ZAVRA_PCP.pre_Etiqueta pe"),
        filtro,
    };
}

} // namespace

const db::SqlText &PreEtiquetaPorId()
{
    static const db::SqlText sql([]() -> QStringList {
        return preEtiqueta(QStringLiteral("where  pe.id_pre_etiqueta    = :id_pre_etiqueta"));
    }());
    return sql;
}

const db::SqlText &PreEtiquetaPorIdAlfa()
{
    static const db::SqlText sql([]() -> QStringList {
        return preEtiqueta(QStringLiteral("where  pe.id_alfa    = :vIdAlfanumerico"));
    }());
    return sql;
}

} // namespace ConsultasAquisicao
