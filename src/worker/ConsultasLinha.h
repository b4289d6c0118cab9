#pragma once

#include "platform/db/SqlText.h"

// The text of the line worker's own statements.
namespace ConsultasLinha {

// The box's line, when it is one of the user's active automated lines.
const db::SqlText &Q_LinhaProducao();
// One event row of the line.
const db::SqlText &Q_InsereProducao_Automatica();
// Whether a pre-label was already recorded as a box.
const db::SqlText &PreEtiquetaUtilizada();
// The pre-label with its line and company.
const db::SqlText &PreEtiqueta();
const db::SqlText &ProximaProducaoAutomatica();

} // namespace ConsultasLinha
