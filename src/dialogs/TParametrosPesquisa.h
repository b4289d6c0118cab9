#pragma once

#include "dialogs/pgStyle.h"

#include "platform/core/Variant.h"

#include <QString>

// What a caller fills in before each search of the report variant.
// Positions are 1-based.
struct TParametrosPesquisa {
    QString Sql;
    core::Variant ResultField = core::Variant::fromInt(1);
    core::Variant DefaultField = core::Variant::fromInt(2);
    core::Variant DefaultOperator = core::Variant::fromInt(3);
    // Name of the active-flag column; found in the statement when empty.
    QString nomeCampoAtivo;
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};
