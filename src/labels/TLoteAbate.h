#pragma once

#include "platform/db/Variant.h"

// A slaughter lot's share of the pieces in one box.
class TLoteAbate {
public:
    db::Variant idLoteAbate;
    db::Variant quantidadePeca;
};
