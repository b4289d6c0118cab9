#include "ApoioConsultas.h"

#include "base/NomeConexao.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"

namespace ApoioConsultas {

void prepara(db::Query &q, const db::SqlText &sql)
{
    if (q.sql().isEmpty())
        q.setSql(sql);
}

core::Variant campo(const db::Query &q, const QString &nome)
{
    return q.fieldByName(nome).value();
}

double numero(const core::Variant &v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

double numero(const db::Query &q, const QString &nome)
{
    return numero(campo(q, nome));
}

double textoComoNumero(const QString &texto)
{
    double v = 0;
    if (!core::moduleFormat().parseFloat(texto.trimmed(), v))
        throw db::Error(QStringLiteral("'%1' is not a valid number").arg(texto));
    return v;
}

db::Engine &motor()
{
    db::Database *base = db::Database::find(kDataBase);
    if (!base)
        throw db::Error(QStringLiteral("Unknown database: %1").arg(kDataBase));
    return base->engine();
}

} // namespace ApoioConsultas
