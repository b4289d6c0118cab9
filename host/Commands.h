#pragma once

#include <QStringList>

// Sub-commands of the host program. Each takes its own arguments (without the
// sub-command name) and returns the process exit code.
int initDbCommand(const QStringList &args);
int sqlCommand(const QStringList &args);
int consoleCommand(const QStringList &args);
int runLineCommand(const QStringList &args);
int demoCommand(const QStringList &args);
