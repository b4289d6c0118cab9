#pragma once

#include <QStringList>

class QTextStream;

// Sub-commands of the host program. Each takes its own arguments (without the
// sub-command name) and returns the process exit code.
int initDbCommand(const QStringList &args);
int sqlCommand(const QStringList &args);
int consoleCommand(const QStringList &args);
int runLineCommand(const QStringList &args);
int demoCommand(const QStringList &args);
int upgradeDbCommand(const QStringList &args);
int backupCommand(const QStringList &args);
int linesCommand(const QStringList &args);
int stationsCommand(const QStringList &args);
int checkCommand(const QStringList &args);

// Creates a plant database file (with the demo plant), taking the role
// password from the settings or writing a new settings file where there is
// none; says so on `out`. Returns the exit code.
int createPlantFile(const QString &file, bool withDemo, QTextStream &out);
