#include "Commands.h"

#include "platform/config/Settings.h"
#include "plantdb/PlantDatabase.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QTextStream>

int initDbCommand(const QStringList &args)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Creates a plant database: the schema, and with --demo the demo plant.\n"
        "The ZAVRA_USER role password is read from the settings file ([database] role_password)."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("database file to create"));
    parser.addOption({QStringLiteral("demo"), QStringLiteral("Fill in the demo plant.")});
    parser.process(QStringList{QStringLiteral("producao init-db")} + args);
    QTextStream err(stderr);
    if (parser.positionalArguments().size() != 1) {
        err << "usage: producao init-db FILE [--demo]\n";
        return 2;
    }
    const QString file = parser.positionalArguments().first();
    if (QFileInfo::exists(file) && QFileInfo(file).size() > 0) {
        err << "producao: " << file << " already exists; remove it first\n";
        return 1;
    }
    const QString password = config::settings().value(QStringLiteral("database/role_password"));
    if (password.isEmpty()) {
        err << "producao: no role password in " << config::settings().path()
            << " ([database] role_password)\n";
        return 1;
    }
    try {
        auto engine = plantdb::open(file);
        plantdb::create(*engine, password, parser.isSet(QStringLiteral("demo")));
    } catch (const std::exception &e) {
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    QTextStream(stdout) << "created " << file << (parser.isSet(QStringLiteral("demo")) ? " (demo plant)\n" : "\n");
    return 0;
}
