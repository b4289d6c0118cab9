#pragma once

#include "platform/core/Variant.h"

// A column or parameter value read as a number: `padrao` when it is null or
// holds no number, so a row with a stray text does not stop its reader.
double comoNumero(const core::Variant &v, double padrao = 0);
