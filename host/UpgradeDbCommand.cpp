#include "Commands.h"

#include "CommandLine.h"
#include "Logging.h"
#include "PlantFile.h"

#include "plantdb/PlantDatabase.h"
#include "plantdb/PlantSchema.h"
#include "platform/db/Engine.h"

#include <QTextStream>

int upgradeDbCommand(const QStringList &args)
{
    CommandLine command(
        QStringLiteral("upgrade-db"),
        QStringLiteral("Brings a plant database of an older schema version to the version this\n"
                       "producao works on, in place and in one transaction, after copying it to\n"
                       "FILE.schema-N.bak (N the version found). Stop the lines that use the\n"
                       "database first."));
    QCommandLineParser &parser = command.parser();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("plant database file"));
    if (const auto code = command.parse(args))
        return *code;
    if (parser.positionalArguments().size() != 1)
        return command.usageError(QStringLiteral("expects one FILE"));
    const QString file = parser.positionalArguments().first();

    QTextStream out(stdout);
    try {
        const int found = PlantFile::schemaVersion(file);
        const int ours = plantdb::PlantSchema::kVersion;
        if (found == ours) {
            out << file << ": already at schema version " << ours << '\n';
            return 0;
        }
        if (found > ours) {
            logging::failure(QStringLiteral("%1: schema version %2 is newer than this producao's (%3)")
                                 .arg(file)
                                 .arg(found)
                                 .arg(ours));
            return 1;
        }
        auto engine = PlantFile::openForUpgrade(file);
        const QString backup = QStringLiteral("%1.schema-%2.bak").arg(file).arg(found);
        engine->backupTo(backup);
        plantdb::upgrade(*engine);
        out << file << ": upgraded from schema version " << found << " to " << ours
            << "; the old database is in " << backup << '\n';
        return 0;
    } catch (const std::exception &e) {
        logging::failure(QString::fromUtf8(e.what()));
        return 1;
    }
}
