#include "Commands.h"

#include "CommandLine.h"
#include "LinhaSemTela.h"
#include "Logging.h"
#include "PlantFile.h"
#include "SinaisDeParada.h"
#include "StatusLog.h"

#include "console/ConsoleSemTela.h"
#include "base/ExceptionGuard.h"
#include "base/NomeConexao.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QTextStream>

#include <memory>

int runLineCommand(const QStringList &args)
{
    CommandLine command(
        QStringLiteral("run-line"),
        QStringLiteral(
            "Runs one automated line without a screen, as the console's \"Iniciar\" would.\n"
            "Prints one line per event row the line records in zavra_pcp.producao_automatica\n"
            "(creation time, pre-label id, box string, message; tab-separated) on standard\n"
            "output, and the status texts and diagnostics on standard error. SIGINT or SIGTERM\n"
            "stops the line as \"Parar\" would. A file that is not a plant database is refused\n"
            "and left untouched. Exits 1 with the reason when the line cannot start (the\n"
            "workstation has no parameters in the plant, a line that listens for its controller\n"
            "cannot take its port) or its worker ended on a failure."));
    QCommandLineParser &parser = command.parser();
    command.addDatabaseOption();
    command.addLineOption();
    parser.addOption({QStringLiteral("date"),
                      QStringLiteral("Production date (default: the server's date)."),
                      QStringLiteral("dd/mm/yyyy")});
    command.addStationOption();
    parser.addOption(
        {QStringLiteral("boxes"),
         QStringLiteral("Stop after N handled boxes, whichever line's pre-label each carries "
                        "(default: run until stopped)."),
         QStringLiteral("N")});
    if (const auto code = command.parse(args))
        return *code;

    QString file;
    if (const auto code = command.takeDatabase(file))
        return *code;
    ConsoleSemTela::Opcoes opcoes;
    if (const auto code = command.takeLine(opcoes.linha))
        return *code;
    bool ok = false;
    if (parser.isSet(QStringLiteral("date"))) {
        const QDate data =
            QDate::fromString(parser.value(QStringLiteral("date")), QStringLiteral("dd/MM/yyyy"));
        if (!data.isValid())
            return command.usageError(QStringLiteral("--date needs a date as dd/mm/yyyy"));
        opcoes.data = data;
    }
    opcoes.estacao = command.station();
    if (parser.isSet(QStringLiteral("boxes"))) {
        opcoes.caixas = parser.value(QStringLiteral("boxes")).toInt(&ok);
        if (!ok || opcoes.caixas < 1)
            return command.usageError(QStringLiteral("--boxes needs a number above 0"));
    }

    QFile saida;
    if (!saida.open(stdout, QIODevice::WriteOnly)) {
        logging::failure(QStringLiteral("cannot write to the standard output"));
        return 1;
    }
    logging::setLine(QStringLiteral("line %1").arg(opcoes.linha));
    StatusLog diagnostico;
    // Errors of the console's handlers while the line runs.
    setApplicationExceptionHandler([](const QString &mensagem) { logging::failure(mensagem); });
    const auto semTratador = qScopeGuard([] { setApplicationExceptionHandler(nullptr); });
    try {
        // Looked at read-only first: another program's file is left as it was.
        auto engine = PlantFile::open(file);
        db::Database database(kDataBase);
        database.setHandle(engine.get());
        {
            // The session set-up the host does before it hands over its
            // connection: national-language settings and company.
            db::Query q(kDataBase);
            q.setSql(QStringLiteral(
                "BEGIN ZAVRA.SET_NLS_PARAMETERS; ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;"));
            q.execSql();
        }
        SinaisDeParada sinais;
        return correrLinhaSemTela(opcoes, saida, diagnostico, sinais).value_or(1);
    } catch (const std::exception &e) {
        logging::failure(QString::fromUtf8(e.what()));
        return 1;
    }
}
