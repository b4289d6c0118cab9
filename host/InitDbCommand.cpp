#include "Commands.h"

#include "CommandLine.h"

#include "platform/config/Settings.h"
#include "plantdb/PlantDatabase.h"

#include <QFileInfo>
#include <QTextStream>

int createPlantFile(const QString &file, bool withDemo, QTextStream &out)
{
    QTextStream err(stderr);
    if (QFileInfo::exists(file) && QFileInfo(file).size() > 0) {
        err << "producao: " << file << " already exists; remove it first\n";
        return 1;
    }
    QString password = config::settings().value(QStringLiteral("database/role_password"));
    if (password.isEmpty()) {
        const QString settingsPath = config::settings().path();
        if (QFileInfo::exists(settingsPath)) {
            // The installation's own file: not ours to rewrite.
            err << "producao: no role password in " << settingsPath << " ([database] role_password)\n";
            return 1;
        }
        try {
            config::setSettings(config::Settings::createNew(settingsPath));
        } catch (const std::exception &e) {
            err << "producao: " << QString::fromUtf8(e.what()) << '\n';
            return 1;
        }
        password = config::settings().value(QStringLiteral("database/role_password"));
        err << "producao: settings written to " << settingsPath
            << " (new role password, readable by its owner only)\n";
    }
    try {
        auto engine = plantdb::open(file);
        plantdb::create(*engine, password, withDemo);
    } catch (const std::exception &e) {
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    err.flush();
    out << "created " << file << (withDemo ? " (demo plant)\n" : "\n");
    out.flush();
    return 0;
}

int initDbCommand(const QStringList &args)
{
    CommandLine command(QStringLiteral("init-db"),
                        QStringLiteral(
                            "Creates a plant database: the schema, and with --demo the demo plant.\n"
                            "The ZAVRA_USER role password is read from the settings file ([database]\n"
                            "role_password). Where there is no settings file yet, one is written with a\n"
                            "new random password, readable by its owner only."));
    QCommandLineParser &parser = command.parser();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("database file to create"));
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Fill in the demo plant.")});
    if (const auto code = command.parse(args))
        return *code;
    if (parser.positionalArguments().size() != 1)
        return command.usageError(QStringLiteral("expects one FILE"));

    QTextStream out(stdout);
    return createPlantFile(parser.positionalArguments().first(), parser.isSet(QStringLiteral("demo")), out);
}
