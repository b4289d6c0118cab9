#pragma once

#include "platform/core/Variant.h"

#include <QString>

// Data type given to a bind parameter of a label's data query, numbered as
// the data-access layer's field types.
enum class TipoDados : int { String = 1, Integer = 3, Float = 6, DateTime = 11 };

// One value for a bind parameter of a label's data query.
struct TParametrosEtiqueta {
    QString nome; // as written in the query, without the colon
    core::Variant valor;
    TipoDados tipoDados = TipoDados::String;
};

using PParametrosEtiqueta = TParametrosEtiqueta *;
