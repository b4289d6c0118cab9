// The host program: plays the ERP that loads the production module, and is
// the project's command-line tool.

#include "Commands.h"

#include "platform/config/Settings.h"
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
           "  sql --db FILE STATEMENT...     run statements on one connection, print results\n"
           "  console --db FILE [--modal]    open the production console through the module\n"
           "  run-line --db FILE --line ID   run one line without a screen, print its events\n"
           "  demo [--headless] [--boxes N]  the demo plant with its stand-ins, in the console\n"
           "\n"
           "Each command takes --help. Settings: $PRODUCAO_SETTINGS or "
        << config::Settings::defaultPath() << "\n";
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
    QTextStream err(stderr);
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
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
    if (command == QLatin1String("sql"))
        return sqlCommand(args);
    if (command == QLatin1String("run-line"))
        return runLineCommand(args);
    err << "producao: unknown command '" << command << "'\n\n";
    usage(err);
    return 2;
}
