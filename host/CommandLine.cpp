#include "CommandLine.h"

#include <QTextStream>

namespace {
constexpr int kUsageError = 2;
}

CommandLine::CommandLine(const QString &command, const QString &description) : m_command(command)
{
    m_parser.setApplicationDescription(description);
    // Not addHelpOption(): its --help-all lists Qt's own options, which no
    // sub-command passes on.
    m_parser.addOption(
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Shows this help.")});
}

std::optional<int> CommandLine::parse(const QStringList &args)
{
    if (!m_parser.parse(QStringList{QStringLiteral("producao ") + m_command} + args))
        return usageError(m_parser.errorText());
    if (m_parser.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << helpText();
        return 0;
    }
    return std::nullopt;
}

int CommandLine::usageError(const QString &message) const
{
    QTextStream err(stderr);
    if (!message.isEmpty())
        err << "producao " << m_command << ": " << message << "\n\n";
    err << helpText();
    return kUsageError;
}

QString CommandLine::helpText() const
{
    // The parser names the executable after the application object, which
    // may not exist yet; the usage line names the sub-command instead.
    QString text = m_parser.helpText();
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    const qsizetype options = text.indexOf(QLatin1String(" [options]"));
    if (options >= 0 && (end < 0 || options < end))
        text.replace(0, options, QStringLiteral("Usage: producao ") + m_command);
    return text;
}

void CommandLine::addDatabaseOption()
{
    m_parser.addOption(
        {QStringLiteral("db"), QStringLiteral("Plant database file."), QStringLiteral("FILE")});
}

std::optional<int> CommandLine::takeDatabase(QString &file) const
{
    file = m_parser.value(QStringLiteral("db"));
    if (file.isEmpty())
        return usageError(QStringLiteral("--db FILE is required"));
    if (!m_parser.positionalArguments().isEmpty())
        return usageError(QStringLiteral("unexpected argument ") +
                          m_parser.positionalArguments().first());
    return std::nullopt;
}

void CommandLine::addStationOption()
{
    m_parser.addOption({QStringLiteral("station"),
                        QStringLiteral("Workstation name (default: $ClientName, or this "
                                       "computer's host name)."),
                        QStringLiteral("NAME")});
}

QString CommandLine::station() const
{
    return m_parser.value(QStringLiteral("station")).trimmed();
}

void CommandLine::addLineOption()
{
    m_parser.addOption({QStringLiteral("line"), QStringLiteral("Id of the production line."),
                        QStringLiteral("ID")});
}

std::optional<int> CommandLine::takeLine(double &id) const
{
    bool ok = false;
    id = m_parser.value(QStringLiteral("line")).toDouble(&ok);
    if (!ok || id < 0)
        return usageError(QStringLiteral("--line needs the id of a line"));
    return std::nullopt;
}
