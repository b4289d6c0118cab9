#pragma once

#include <QString>

namespace db {
class Query;
}

// The title-click sorter of the general search dialog: orders a statement by
// one of its fields, ascending, then descending on the next click.

// The statement text `s` (lines joined, ending with a line break) ordered by
// `campo`: any filter is kept and the previous order replaced.
QString TextoOrdenadoPorTitulo(const QString &s, const QString &campo);

// Reorders and reopens `q`, keeping its parameters. When the new statement
// fails, the operator is told "Erro no filtro!", the previous statement is
// reopened and false returned.
bool OrdenaPorTitulo(db::Query &q, const QString &campo);
