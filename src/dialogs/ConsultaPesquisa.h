#pragma once

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

namespace db {
class Query;
}

// The working statement of the field-based search dialogs: the caller's
// statement wrapped in a select, with marked places for the WHERE and
// ORDER BY clauses the operator's choices fill. The operator's text only
// ever reaches the database as a bound parameter; field names are taken
// only from the statement's own fields.
namespace ConsultaPesquisa {

inline const QString MarcadorWhere = QStringLiteral("/* Clausula WHERE */");
inline const QString MarcadorOrderBy = QStringLiteral("/* Clausula ORDER BY */");
// The parameter the search text is bound to.
inline const QString ParametroPesquisa = QStringLiteral("VALOR_PESQUISA");

enum class Caixa { Maiusculas, Minusculas, Identico };

// `relatorio`: the report variant's wrapping (alias T).
QStringList Monta(const QString &sqlChamador, bool relatorio);

// A field name as a quoted identifier.
QString CampoCitado(const QString &campo);

struct Predicado {
    QString texto; // the condition after the column, naming the parameter
    QString valor; // what is bound to it
};
// The condition for an operator text ("Contendo", "Iniciado", "Finalizado",
// "=", "<", "<=", ">", ">=", "<>") and the trimmed value. Patterns match the
// value's characters literally ("%" and "_" included). Throws
// std::invalid_argument for any other operator.
Predicado MontaPredicado(const QString &operador, const QString &valor);

// The statement with its WHERE clause replaced, and the value to bind,
// converted for the chosen letter case.
struct Filtro {
    QStringList sql;
    QString valor;
};
Filtro ComFiltro(const QStringList &sql, const QString &campo, const QString &operador,
                 const QString &valor, Caixa caixa);

// The statement ordered by one field (ascending), replacing any order.
QStringList ComOrdem(const QStringList &sql, const QString &campo);

// Runs the search on `q` and reopens it. The field must be one of `campos`,
// the fields the statement gave (std::invalid_argument otherwise);
// `linhaFinal`, when given, ends the statement.
void Filtra(db::Query &q, const QStringList &campos, const QString &campo, const QString &operador,
            const QString &valor, Caixa caixa, const QString &linhaFinal = QString());

} // namespace ConsultaPesquisa
