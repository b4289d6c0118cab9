#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// The options of one sub-command. Parses without an application object, so
// help and usage errors need no display; the help names the sub-command, and
// a usage error prints the usage on standard error with exit code 2.
class CommandLine {
public:
    CommandLine(const QString &command, const QString &description);

    QCommandLineParser &parser() { return m_parser; }

    // Parses the sub-command's arguments. Returns the exit code when the
    // command ends here: 0 after printing the help, 2 after a usage error.
    std::optional<int> parse(const QStringList &args);

    // Prints the message (when given) and the usage on standard error;
    // returns the exit code of a usage error.
    int usageError(const QString &message = {}) const;

    QString helpText() const;

    // The --db FILE option of the commands that work on a plant database.
    void addDatabaseOption();
    // After parse(): the --db file of a command that takes no other
    // argument, or the exit code of the usage error it printed.
    std::optional<int> takeDatabase(QString &file) const;

    // The --line ID option of the commands that work on one line.
    void addLineOption();
    // After parse(): the --line id, or the exit code of the usage error it
    // printed.
    std::optional<int> takeLine(double &id) const;

    // The --station NAME option of the commands that act as a workstation.
    void addStationOption();
    // After parse(): the --station name, or nothing when not given (the
    // workstation is then $ClientName, or the host name).
    QString station() const;

private:
    QString m_command;
    QCommandLineParser m_parser;
};
