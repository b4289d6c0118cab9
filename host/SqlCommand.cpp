#include "Commands.h"

#include "CommandLine.h"
#include "PlantFile.h"

#include "base/NomeConexao.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"

#include <QTextStream>

int sqlCommand(const QStringList &args)
{
    CommandLine command(QStringLiteral("sql"),
                        QStringLiteral(
                            "Runs each statement, in order, on one connection to the plant database and prints\n"
                            "each result: a line of column names, then one line per row, tab-separated,\n"
                            "NULL for null. Statements are in the Oracle dialect the module speaks.\n"
                            "A file that is not a plant database is refused and left untouched; a plant\n"
                            "database the user may not write is opened read-only."));
    QCommandLineParser &parser = command.parser();
    command.addDatabaseOption();
    parser.addPositionalArgument(QStringLiteral("STATEMENT"), QStringLiteral("SQL statements"),
                                 QStringLiteral("STATEMENT..."));
    if (const auto code = command.parse(args))
        return *code;
    const QString file = parser.value(QStringLiteral("db"));
    if (file.isEmpty())
        return command.usageError(QStringLiteral("--db FILE is required"));
    if (parser.positionalArguments().isEmpty())
        return command.usageError(QStringLiteral("no statement given"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        auto engine = PlantFile::open(file);
        db::Database database(kDataBase);
        database.setHandle(engine.get());
        for (const QString &statement : parser.positionalArguments()) {
            db::Query q(kDataBase);
            q.setSql(statement.split(QLatin1Char('\n')));
            if (!q.returnsRows()) {
                q.execSql();
                continue;
            }
            q.open();
            out << q.fieldNames().join(QLatin1Char('\t')) << '\n';
            for (q.first(); !q.eof(); q.next()) {
                QStringList cells;
                for (int i = 0; i < q.fieldCount(); ++i) {
                    const db::Field f = q.field(i);
                    cells.append(f.isNull() ? QStringLiteral("NULL") : f.asString());
                }
                out << cells.join(QLatin1Char('\t')) << '\n';
            }
            out.flush();
        }
    } catch (const std::exception &e) {
        out.flush();
        err << "producao: " << QString::fromUtf8(e.what()) << '\n';
        return 1;
    }
    return 0;
}
