#include "Commands.h"

#include "CommandLine.h"
#include "Logging.h"
#include "PlantFile.h"

#include "platform/db/Engine.h"

#include <QDateTime>
#include <QTextStream>

int backupCommand(const QStringList &args)
{
    CommandLine command(
        QStringLiteral("backup"),
        QStringLiteral(
            "Copies a plant database, of any schema version, into a new FILE as it stands at\n"
            "one moment, while lines go on recording (SQLite's online backup: a plain copy of\n"
            "the file would miss what is still in its write-ahead log). The copy is checked\n"
            "for integrity and readable by its owner only. FILE must not exist.\n"
            "Restore by stopping the lines and putting the copy in the database's place."));
    QCommandLineParser &parser = command.parser();
    parser.addPositionalArgument(QStringLiteral("DB"), QStringLiteral("plant database file"));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("the copy to write"));
    if (const auto code = command.parse(args))
        return *code;
    if (parser.positionalArguments().size() != 2)
        return command.usageError(QStringLiteral("expects DB and FILE"));
    const QString file = parser.positionalArguments().at(0);
    const QString copy = parser.positionalArguments().at(1);

    QTextStream out(stdout);
    try {
        const int version = PlantFile::schemaVersion(file);
        // Read-write, as the lines open it: a read-only connection to a file
        // without its log would take it for unchanging.
        auto engine = db::Engine::open({file});
        const QDateTime moment = QDateTime::currentDateTime();
        engine->backupTo(copy);
        auto check = db::Engine::open({copy});
        const auto result = check->queryNative(QStringLiteral("PRAGMA integrity_check"));
        const QString verdict = result.isEmpty() ? QString() : result.first().first().toString();
        if (verdict != QLatin1String("ok")) {
            logging::failure(QStringLiteral("%1: the copy fails its integrity check (%2); the "
                                            "database itself may be damaged: keep %1 and check %3")
                                 .arg(copy, verdict, file));
            return 1;
        }
        out << copy << ": copy of " << file << " as of "
            << moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) << ", schema version "
            << version << ", integrity ok\n";
        return 0;
    } catch (const std::exception &e) {
        logging::failure(QString::fromUtf8(e.what()));
        return 1;
    }
}
