// The host program: plays the ERP that loads the production module, and is
// the project's command-line tool.

#include "Commands.h"
#include "Logging.h"
#include "Version.h"

#include "platform/config/Settings.h"
#include "platform/config/SettingsCheck.h"
#include "platform/core/InstallLayout.h"
#include "platform/serial/DeviceTable.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

void usage(QTextStream &out)
{
    out << "Usage: producao COMMAND [ARGS]\n"
           "\n"
           "Commands:\n"
           "  init-db FILE [--demo]          create a plant database (with the demo plant)\n"
           "  upgrade-db FILE                bring a plant database to this schema version\n"
           "  backup DB FILE                 copy a plant database while lines record\n"
           "  sql --db FILE STATEMENT...     run statements on one connection, print results\n"
           "  console --db FILE [--modal]    open the production console through the module\n"
           "  run-line --db FILE --line ID   run one line without a screen, print its events\n"
           "  demo [--headless] [--boxes N]  the demo plant with its stand-ins, in the console\n"
           "  lines --db FILE                the lines and how this station reaches each controller\n"
           "  stations --db FILE             the workstations' devices and what they map to here\n"
           "  check --db FILE --line ID      try each device of a line as its worker would\n"
           "\n"
           "Options of every command:\n"
           "  --verbose                      also the subsystems' debug messages\n"
           "  --quiet                        warnings and errors only\n"
           "\n"
           "--version prints the release and its plant schema version.\n"
           "Each command takes --help. Settings: $PRODUCAO_SETTINGS or "
        << config::Settings::defaultPath() << "\n"
        << "An example settings file: " << core::InstallLayout::dataFolder()
        << "/producao.ini.example\n";
}

// Says what is wrong with the settings file; false when the program must
// not run on it. Commands that write a settings file where there is none
// accept a missing one.
bool settingsUsable(const QString &command)
{
    const bool createsSettings =
        command == QLatin1String("init-db") || command == QLatin1String("demo");
    const bool named = !qEnvironmentVariableIsEmpty("PRODUCAO_SETTINGS");
    bool usable = true;
    for (const config::SettingsProblem &p :
         config::checkSettingsFile(config::Settings::defaultPath(), named && !createsSettings)) {
        if (p.severity == config::SettingsProblem::Severity::Error) {
            logging::failure(p.message);
            usable = false;
        } else {
            logging::warning(p.message);
        }
    }
    return usable;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (!args.isEmpty() && (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))) {
        QTextStream out(stdout);
        usage(out);
        return 0;
    }
    if (!args.isEmpty() && args.first() == QLatin1String("--version")) {
        QTextStream out(stdout);
        printVersion(out);
        return 0;
    }
    QTextStream err(stderr);
    const bool verbose = args.removeAll(QLatin1String("--verbose")) > 0;
    const bool quiet = args.removeAll(QLatin1String("--quiet")) > 0;
    if (verbose && quiet) {
        err << "producao: --verbose and --quiet exclude each other\n";
        return 2;
    }
    const logging::Verbosity verbosity = verbose ? logging::Verbosity::Verbose
                                         : quiet ? logging::Verbosity::Quiet
                                                 : logging::Verbosity::Normal;
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    logging::install(verbosity);
    // A command's help needs no usable settings.
    const bool help = args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"));
    if (!help && !settingsUsable(args.first()))
        return 1;
    config::setSettings(config::Settings::load());
    config::settings().applyFormat();
    serial::deviceTable().setOverrides(config::settings().group(QStringLiteral("serial")));

    // The console makes its own application object, once it knows it has a
    // display to show it on.
    const QString command = args.takeFirst();
    if (command == QLatin1String("console"))
        return consoleCommand(args);
    if (command == QLatin1String("demo"))
        return demoCommand(args);

    int qargc = 1;
    QCoreApplication app(qargc, argv);
    if (command == QLatin1String("init-db"))
        return initDbCommand(args);
    if (command == QLatin1String("upgrade-db"))
        return upgradeDbCommand(args);
    if (command == QLatin1String("backup"))
        return backupCommand(args);
    if (command == QLatin1String("sql"))
        return sqlCommand(args);
    if (command == QLatin1String("run-line"))
        return runLineCommand(args);
    if (command == QLatin1String("lines"))
        return linesCommand(args);
    if (command == QLatin1String("stations"))
        return stationsCommand(args);
    if (command == QLatin1String("check"))
        return checkCommand(args);
    err << "producao: unknown command '" << command << "'\n\n";
    usage(err);
    return 2;
}
