// The host program: plays the ERP that loads the production module, and is
// the project's command-line tool.

#include "Commands.h"

#include "platform/config/Settings.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

void usage(QTextStream &out)
{
    out << "usage: producao COMMAND [ARGS]\n"
           "\n"
           "commands:\n"
           "  init-db FILE [--demo]          create a plant database (with the demo plant)\n"
           "  sql --db FILE STATEMENT...     run statements on one connection, print results\n"
           "  console --db FILE [--modal]    open the production console through the module\n"
           "  run-line --db FILE --line ID   run one line without a screen, print its events\n"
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
    QTextStream out(stdout);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        usage(out);
        return args.isEmpty() ? 2 : 0;
    }
    config::setSettings(config::Settings::load());
    config::settings().applyFormat();

    const QString command = args.takeFirst();
    if (command == QLatin1String("console"))
        return consoleCommand(args);

    int qargc = 1;
    QCoreApplication app(qargc, argv);
    if (command == QLatin1String("init-db"))
        return initDbCommand(args);
    if (command == QLatin1String("sql"))
        return sqlCommand(args);
    if (command == QLatin1String("run-line"))
        return runLineCommand(args);
    QTextStream err(stderr);
    err << "producao: unknown command '" << command << "'\n";
    usage(err);
    return 2;
}
