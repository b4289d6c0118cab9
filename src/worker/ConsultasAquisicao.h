#pragma once

#include <QStringList>

// The text of the statements that box acquisition runs on the worker's
// scratch statement.
namespace ConsultasAquisicao {

// The pre-label a bar code names, parameter id_pre_etiqueta (a number).
QStringList PreEtiquetaPorId();
// The pre-label an "Aplipack" message names, parameter vIdAlfanumerico (its
// alphanumeric id, as text).
QStringList PreEtiquetaPorIdAlfa();

} // namespace ConsultasAquisicao
