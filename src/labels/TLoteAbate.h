#pragma once

#include "platform/core/Variant.h"

// A slaughter lot's share of the pieces in one box.
class TLoteAbate {
public:
    core::Variant idLoteAbate;
    core::Variant quantidadePeca;
};
