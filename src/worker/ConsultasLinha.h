#pragma once

#include <QStringList>

// The text of the line worker's own statements.
namespace ConsultasLinha {

// The box's line, when it is one of the user's active automated lines.
QStringList Q_LinhaProducao();
// One event row of the line.
QStringList Q_InsereProducao_Automatica();
// Whether a pre-label was already recorded as a box.
QStringList PreEtiquetaUtilizada();
// The pre-label with its line and company.
QStringList PreEtiqueta();
QStringList ProximaProducaoAutomatica();

} // namespace ConsultasLinha
