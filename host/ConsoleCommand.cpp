#include "Commands.h"

#include "CommandLine.h"
#include "ConsoleHost.h"
#include "ConsoleStop.h"
#include "SinaisDeParada.h"
#include "ModuleLoader.h"
#include "PlantFile.h"

#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"
#include "platform/ui/QtGuardedApplication.h"
#include "plantdb/PlantDatabase.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

namespace {

// What the ERP leaves for the module before handing over its connection:
// session parameters under the "*BDE*" marker, read once by the module.
void writeSessionParameters(const QString &file)
{
    db::Database database(QStringLiteral("host_session"));
    auto engine = plantdb::open(file);
    database.setHandle(engine.get());
    const QList<QPair<QString, QString>> params{
        {QStringLiteral("SERVER NAME"), file},
        {QStringLiteral("USER NAME"), engine->user()},
        {QStringLiteral("LANGUAGE"), QStringLiteral("1")},
        {QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1")},
    };
    int order = 0;
    for (const auto &[name, value] : params) {
        db::Query q(QStringLiteral("host_session"));
        q.setSql(QStringLiteral("insert into zavra.zavra_session (name, c_value, n_value) "
                                "values (:name, :c_value, :n_value)"));
        q.paramByName(QStringLiteral("name")).setAsString(QStringLiteral("*BDE*") + name);
        q.paramByName(QStringLiteral("c_value")).setAsString(value);
        q.paramByName(QStringLiteral("n_value")).setAsInteger(++order);
        q.execSql();
    }
}

} // namespace

bool hasDisplay()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void openConsole(const QString &file, const QString &modulePath, bool modal,
                 const std::function<void()> &afterSync)
{
    writeSessionParameters(file);
    auto engine = plantdb::open(file);
    {
        // The ERP's own session set-up, done before it hands the
        // connection over: national-language settings and company.
        db::Database hostConnection(QStringLiteral("host_connection"));
        hostConnection.setHandle(engine.get());
        db::Query q(QStringLiteral("host_connection"));
        q.setSql(QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
        q.execSql();
    }
    ModuleLoader module(modulePath);
    module.DBSync(0, engine.get(), 0);
    if (afterSync)
        afterSync();
    module.Ex_F_ProducaoAutomatizada(0, modal ? 1 : 0);
    if (!modal && !QApplication::topLevelWidgets().isEmpty())
        QApplication::exec();
    module.LibExit();
}

int consoleCommand(const QStringList &args)
{
    // Arguments first: help and usage errors need no display.
    CommandLine command(QStringLiteral("console"),
                        QStringLiteral("Opens the production console on a plant database, through the module's "
                                       "entry points."));
    QCommandLineParser &parser = command.parser();
    command.addDatabaseOption();
    parser.addOption({QStringLiteral("modal"), QStringLiteral("Open the console modally (with the clock check).")});
    parser.addOption({QStringLiteral("module"), QStringLiteral("Path of the module library."),
                      QStringLiteral("PATH")});
    if (const auto code = command.parse(args))
        return *code;
    QString file;
    if (const auto code = command.takeDatabase(file))
        return *code;

    QTextStream err(stderr);
    if (!hasDisplay()) {
        err << "producao: no display. Run the console under a virtual display:\n"
               "  xvfb-run -a producao console --db FILE\n";
        return 1;
    }
    if (!QFileInfo::exists(file)) {
        err << "producao: " << file << ": no such database (create it with: producao init-db " << file
            << " --demo)\n";
        return 1;
    }
    try {
        PlantFile::check(file);
    } catch (const std::exception &e) {
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    int argc = 1;
    char name[] = "producao";
    char *argv[] = {name, nullptr};
    // Errors escaping a screen's handler reach the module's error dialog.
    ui::QtGuardedApplication app(argc, argv);

    // SIGINT and SIGTERM stop the line, if one runs, and close the console.
    SinaisDeParada stop;
    stop.aoParar(&app, [] { stopAndClose(); });
    try {
        const QString modulePath = parser.isSet(QStringLiteral("module"))
            ? parser.value(QStringLiteral("module"))
            : ModuleLoader::defaultPath();
        openConsole(file, modulePath, parser.isSet(QStringLiteral("modal")), {});
    } catch (const std::exception &e) {
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
