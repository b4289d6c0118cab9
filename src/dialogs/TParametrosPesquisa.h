#pragma once

#include "dialogs/pgStyle.h"

#include "platform/db/Variant.h"

#include <QString>

// What a caller fills in before each search of the report variant.
// Positions are 1-based.
struct TParametrosPesquisa {
    QString Sql;
    db::Variant ResultField = db::Variant::fromInt(1);
    db::Variant DefaultField = db::Variant::fromInt(2);
    db::Variant DefaultOperator = db::Variant::fromInt(3);
    // Name of the active-flag column; found in the statement when empty.
    QString nomeCampoAtivo;
    pgStyle Style = pgStyle::pgWordSearch;
    bool utilizaMultiplasSelecao = false;
};
