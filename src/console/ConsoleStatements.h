#pragma once

#include <QStringList>

// Statements the production console opens itself.
namespace ConsoleStatements {

// Lines the operator may run: a fixed "TODAS" row and the active automated
// lines of the allowed companies assigned to the session's user.
QStringList Q_Empresa();

} // namespace ConsoleStatements
