#pragma once

#include "platform/core/Variant.h"

struct sqlite3;
struct sqlite3_value;
struct sqlite3_context;

namespace db {

class Engine;

// Registers on a connection the Oracle built-ins the module uses (NVL,
// DECODE, TRUNC, TO_CHAR, TO_DATE, RPAD, LPAD, SUBSTR, UPPER, LOWER, TRIM…)
// and the engine's own helpers behind SYSDATE, USER, sequences and package
// variables.
void installOracleFunctions(sqlite3 *db, Engine *engine);

core::Variant sqlValueToVariant(sqlite3_value *value);
void setSqlResult(sqlite3_context *context, const core::Variant &value);

// Oracle TO_CHAR of a number or date with a format mask; exposed for tests and
// for code that formats the way the database does.
QString oracleToChar(const core::Variant &value, const QString &mask, const QString &nlsParams);

} // namespace db
