#pragma once

#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

// The accounting-inconsistency listing: its statement, the texts of its
// header and the printed report.
namespace RelatorioInconsistencia {

// Every recorded inconsistency with its description cut for the grid.
QStringList SqlInconsistencia();

// Name of the connection's current company.
QString EmpresaContabil();
// Today on the server's clock, as the period's both ends.
QString PeriodoContabil();

// The grid footer's count.
QString Total(int linhas);

// One line per row of `q` (open; its current row is kept), with the full
// description; `empresa` and `periodo` fill the header's labels.
std::unique_ptr<report::Report> Relatorio(db::Query &q, const QString &empresa,
                                          const QString &periodo, const QDateTime &emissao);

} // namespace RelatorioInconsistencia
