#pragma once

#include "platform/db/SqlText.h"

// The text of the statements that box acquisition runs on the worker's
// scratch statement.
namespace ConsultasAquisicao {

// The pre-label a bar code names, parameter id_pre_etiqueta (a number).
const db::SqlText &PreEtiquetaPorId();
// The pre-label an "Aplipack" message names, parameter vIdAlfanumerico (its
// alphanumeric id, as text).
const db::SqlText &PreEtiquetaPorIdAlfa();

} // namespace ConsultasAquisicao
