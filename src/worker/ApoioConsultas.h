#pragma once

#include "platform/core/Variant.h"
#include "platform/db/Query.h"

#include <QString>
#include <QStringList>

#include "platform/db/SqlText.h"

namespace db {
class Engine;
}

// What the worker's recording and order steps do around their statements on
// the module's connection.
namespace ApoioConsultas {

// Gives a statement its SQL the first time it is used; later uses keep it
// prepared.
void prepara(db::Query &q, const db::SqlText &sql);

core::Variant campo(const db::Query &q, const QString &nome);

// 0 for null.
double numero(const core::Variant &v);
double numero(const db::Query &q, const QString &nome);

// A text of the box that must hold a number in the module's number format;
// anything else throws db::Error and ends the box as an unexpected failure.
double textoComoNumero(const QString &texto);

// The engine of the module's connection, for a transaction. Throws db::Error
// when the connection is not open.
db::Engine &motor();

} // namespace ApoioConsultas
