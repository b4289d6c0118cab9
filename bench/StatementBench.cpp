// Cost of the statement layer against the SQLite C API on the same work:
// opening a one-row statement, and a small insert. The direct side prepares
// once and resets, on a connection of its own opened with sqlite3_open_v2
// (no code of the module in its path); the layer reopens a query whose
// statement it cached. Target: the layer at most 1.3 times the direct cost.

#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Query.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

// Runs op n / 10 times untimed, then n times timed, and returns the mean in nanoseconds. The index
// starts at 0 again after the warm-up, so op must accept the same i twice: with n = 200000 it runs
// 220000 times, and 0 to 19999 come round two times. Both sides pay the same std::function call.
double nsPerOp(int n, const std::function<void(int)> &op)
{
    for (int i = 0; i < n / 10; ++i) // warm-up
        op(i);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        op(i);
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(end - start).count() / n;
}

// The ratio is layer over direct, so lower is better for the layer: 1200 ns against 1000 ns prints
// 1.20 and counts as within the target.
void report(const char *what, double layer, double direct)
{
    std::printf("%-28s layer %8.0f ns  direct %8.0f ns  ratio %.2f %s\n", what, layer, direct,
                layer / direct, layer / direct <= 1.3 ? "(within 1.3)" : "(ABOVE 1.3)");
}

} // namespace

int main()
{
    constexpr int kSelects = 200000;
    constexpr int kInserts = 100000;
    // Both sides run this same script, so they read equal rows. The quotes make the dot part of
    // the table's name; without them SQLite would take the first half as a schema.
    static const char *const kTabelas =
        "CREATE TABLE \"ZAVRA_PCP.CAIXA\"(ID INTEGER PRIMARY KEY, PESO NUMBER, PRODUTO INTEGER);"
        "CREATE TABLE \"ZAVRA_PCP.LOG\"(ID INTEGER, PESO NUMBER, PRODUTO INTEGER);"
        "INSERT INTO \"ZAVRA_PCP.CAIXA\" VALUES (1, 12.5, 100), (2, 13.0, 200);";
    auto engine = db::Engine::open({QStringLiteral(":memory:")});
    engine->execNative(QString::fromLatin1(kTabelas));
    db::Database database(QStringLiteral("Data_Base"));
    database.setHandle(engine.get());

    db::Query select;
    select.setSql(QStringLiteral("SELECT PESO, PRODUTO FROM ZAVRA_PCP.CAIXA WHERE ID = :ID"));
    // Both selects add what they read to this sum, and it is printed at the end, so the compiler
    // cannot drop the reads as unused.
    double sink = 0;
    const double layerSelect = nsPerOp(kSelects, [&](int i) {
        // 1 + (i & 1) gives 1 for an even i and 2 for an odd one. Both keys exist, so each run
        // finds exactly one row.
        select.paramByName(QStringLiteral("ID")).setAsInteger(1 + (i & 1));
        select.open();
        sink += select.fieldByName(QStringLiteral("PESO")).asFloat()
            + select.fieldByName(QStringLiteral("PRODUTO")).asInteger();
    });

    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_exec(db, kTabelas, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open the direct side's database\n");
        return 1;
    }
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT PESO, PRODUTO FROM \"ZAVRA_PCP.CAIXA\" WHERE ID = ?1", -1, &st, nullptr);
    const double directSelect = nsPerOp(kSelects, [&](int i) {
        sqlite3_bind_int64(st, 1, 1 + (i & 1));
        // The loop also takes the step that returns no row, so the query runs to its end. The
        // reset after it is needed before the next bind, which SQLite refuses on a statement still
        // running.
        while (sqlite3_step(st) == SQLITE_ROW)
            sink += sqlite3_column_double(st, 0) + sqlite3_column_int(st, 1);
        sqlite3_reset(st);
    });
    sqlite3_finalize(st);

    db::Query insert;
    insert.setSql(QStringLiteral("INSERT INTO ZAVRA_PCP.LOG (ID, PESO, PRODUTO) VALUES (:ID, :PESO, :PRODUTO)"));
    const double layerInsert = nsPerOp(kInserts, [&](int i) {
        insert.paramByName(QStringLiteral("ID")).setAsInteger(i);
        insert.paramByName(QStringLiteral("PESO")).setAsFloat(i * 0.5);
        insert.paramByName(QStringLiteral("PRODUTO")).setAsInteger(100);
        insert.execSql();
    });
    sqlite3_prepare_v2(db, "INSERT INTO \"ZAVRA_PCP.LOG\" (ID, PESO, PRODUTO) VALUES (?1, ?2, ?3)", -1,
                       &st, nullptr);
    // No transaction is opened on this connection, so each insert commits by itself. ID is not a
    // key in this table, so the ids repeated after the warm-up are accepted.
    const double directInsert = nsPerOp(kInserts, [&](int i) {
        sqlite3_bind_int64(st, 1, i);
        sqlite3_bind_double(st, 2, i * 0.5);
        sqlite3_bind_int64(st, 3, 100);
        sqlite3_step(st);
        sqlite3_reset(st);
    });
    sqlite3_finalize(st);
    sqlite3_close(db);

    report("one-row select", layerSelect, directSelect);
    report("small insert", layerInsert, directInsert);
    std::printf("(checksum %.1f)\n", sink);
    return 0;
}
