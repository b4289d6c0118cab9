/*
 * Runs the query layer end to end against an in-memory engine, checking what callers may rely on.
 * In the fixture tests a query gets its text, then its parameter values by name, then runs through
 * open or execSql, and results are read by field name while it is open. Queries reach the engine
 * through a database component that has been handed the engine's raw pointer, so the engine must
 * outlive its use there. The later tests cover statement reuse, sharing between threads and handle
 * adoption; the last one needs no engine and checks number and date formatting.
 */
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class QueryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = db::Engine::open({QStringLiteral(":memory:")});
        // The native text names the table as one quoted identifier with a dot inside, while the
        // queries below write ZAVRA.T unquoted. Both must reach the same table, so the two
        // spellings have to stay in step.
        engine->execNative(QStringLiteral(
            "CREATE TABLE \"ZAVRA.T\"(ID INTEGER, VALOR NUMBER, NOME VARCHAR2(20), DIA DATE, B BLOB);"));
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
    }
    // Declaration order matters: members are destroyed in reverse, so the database goes before the
    // engine whose raw pointer it was given.
    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;
};

TEST_F(QueryFixture, DatabaseNamesIgnoreCase)
{
    EXPECT_EQ(db::Database::find(QStringLiteral("data_base")), database.get());
    EXPECT_EQ(db::Database::find(QStringLiteral("DATA_BASE")), database.get());
    // The fixture's component is still alive, so a name differing only in case counts as a
    // duplicate and the constructor throws.
    EXPECT_THROW(db::Database(QStringLiteral("DATA_base")), db::Error);
    // An unknown database name is accepted by the constructor and by setSql; the error is expected
    // only at open.
    db::Query q(QStringLiteral("nao_existe"));
    q.setSql(QStringLiteral("SELECT 1 FROM DUAL"));
    EXPECT_THROW(q.open(), db::Error);
}

TEST_F(QueryFixture, TypedValuesRoundTrip)
{
    db::Query ins(QStringLiteral("data_base"));
    ins.setSql(QStringLiteral("INSERT INTO ZAVRA.T VALUES (:ID, :VALOR, :NOME, :DIA, :B)"));
    const core::DateTime dia = core::DateTime::fromDate(2026, 12, 15, 8, 0, 0);
    ins.paramByName(QStringLiteral("ID")).setAsInteger(7);
    ins.paramByName(QStringLiteral("VALOR")).setAsFloat(12.5);
    ins.paramByName(QStringLiteral("NOME")).setAsString(QStringLiteral("ação"));
    ins.paramByName(QStringLiteral("DIA")).setAsDateTime(dia);
    // The explicit length is needed because the first byte is zero: without it QByteArray would
    // stop there and the blob would be empty.
    ins.paramByName(QStringLiteral("B")).setAsBlob(QByteArray("\x00\x01", 2));
    ins.execSql();
    EXPECT_EQ(ins.rowsAffected(), 1);

    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("SELECT * FROM ZAVRA.T"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The lower-case spelling finds column ID. The value type is checked as well as the value: the
    // INTEGER column gives Integer, the NUMBER column holding 12.5 gives Double.
    EXPECT_EQ(q.fieldByName(QStringLiteral("id")).value().type(), core::VarType::Integer);
    // The field keeps the column's own name whatever the spelling asked
    // for, also when the look-up is remembered.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(q.fieldByName(QStringLiteral("id")).fieldName(), QStringLiteral("ID"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).fieldName(), QStringLiteral("NOME"));
    }
    EXPECT_EQ(q.fieldByName(QStringLiteral("VALOR")).value().type(), core::VarType::Double);
    EXPECT_DOUBLE_EQ(q.fieldByName(QStringLiteral("VALOR")).asFloat(), 12.5);
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("ação"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).value().type(), core::VarType::DateTime);
    EXPECT_EQ(q.fieldByName(QStringLiteral("DIA")).asDateTime(), dia);
    EXPECT_EQ(q.fieldByName(QStringLiteral("B")).asBytes(), QByteArray("\x00\x01", 2));
    EXPECT_THROW(q.fieldByName(QStringLiteral("NAO_HA")), db::Error);
}

TEST_F(QueryFixture, CursorWalksRowsAndEmptyTextIsNull)
{
    engine->execNative(QStringLiteral("INSERT INTO \"ZAVRA.T\"(ID) VALUES (1),(2),(3)"));
    db::Query q;
    q.setSql(QStringLiteral("SELECT ID FROM ZAVRA.T ORDER BY ID"));
    q.open();
    QList<int> seen;
    // Testing eof before each read means an empty result would skip the body instead of reading a
    // missing row.
    for (q.first(); !q.eof(); q.next())
        seen.append(q.fieldByName(QStringLiteral("ID")).asInteger());
    EXPECT_EQ(seen, (QList<int>{1, 2, 3}));
    q.close();
    EXPECT_FALSE(q.active());
    EXPECT_THROW(q.fieldByName(QStringLiteral("ID")), db::Error);

    // Oracle stores an empty text as NULL.
    db::Query upd;
    upd.setSql(QStringLiteral("UPDATE ZAVRA.T SET NOME = :N WHERE ID = 1"));
    upd.paramByName(QStringLiteral("N")).setAsString(QString());
    upd.execSql();
    q.setSql(QStringLiteral("SELECT COUNT(*) C FROM ZAVRA.T WHERE NOME IS NULL"));
    q.open();
    // Rows 2 and 3 have no NOME because the insert named only ID, and row 1 was set to an empty
    // text. A count of 2 would mean the empty text had been stored as a value.
    EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asInteger(), 3);
    EXPECT_THROW(upd.paramByName(QStringLiteral("NADA")), db::Error);
}

TEST_F(QueryFixture, ReopeningReusesThePreparedStatement)
{
    const QString text = QStringLiteral("SELECT COUNT(*) C FROM ZAVRA.T WHERE ID = :ID");
    // Both returned pointers live until the comparison ends, so equal addresses mean one shared
    // statement, not memory freed and used again.
    EXPECT_EQ(engine->prepare(text).get(), engine->prepare(text).get());
    db::Query q;
    q.setSql(text);
    // There is no close between rounds, so open must take the new parameter value on an already
    // open query. COUNT gives one row even on an empty table, so C can be read and is 0.
    for (int i = 0; i < 3; ++i) {
        q.paramByName(QStringLiteral("ID")).setAsInteger(i);
        q.open();
        EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asInteger(), 0);
    }
}

// A kept text: one statement per engine found by its key, and a query that
// goes from one kept text to another and back binds and reads as with plain
// texts, keeping the values of parameters of the same name.
TEST_F(QueryFixture, AKeptTextIsPreparedOnceAndSwitchedToFreely)
{
    static const db::SqlText insere(
        {QStringLiteral("INSERT INTO ZAVRA.T (ID, NOME)"), QStringLiteral("VALUES (:ID, :NOME)")});
    static const db::SqlText conta(
        {QStringLiteral("SELECT COUNT(*) C FROM ZAVRA.T WHERE ID = :ID")});
    EXPECT_EQ(insere.bindNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("NOME")}));
    EXPECT_NE(insere.key(), conta.key());
    EXPECT_EQ(engine->prepare(conta).get(), engine->prepare(conta).get());

    db::Query q;
    for (int i = 1; i <= 3; ++i) {
        q.setSql(insere);
        q.paramByName(QStringLiteral("ID")).setAsInteger(i);
        q.paramByName(QStringLiteral("NOME")).setAsString(QStringLiteral("caixa"));
        q.execSql();
        q.setSql(conta);
        // Switching texts drops NOME, which the count does not use, but keeps ID. With i = 2, the
        // insert adds row 2 and the count then looks for ID = 2 without a new binding, giving 1.
        EXPECT_EQ(q.params().size(), 1);
        q.open();
        EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asInteger(), 1) << "the ID is kept: " << i;
    }
    // The same query back on a plain text parses it as before.
    q.setSql(QStringLiteral("SELECT NOME FROM ZAVRA.T WHERE ID = :ID"));
    // ID still holds 3 from the last round, so the value also survives the move from a kept text
    // to a plain one, and row 3 is read.
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("NOME")).asString(), QStringLiteral("caixa"));

    // A change of the catalog translates the kept text anew.
    const std::shared_ptr<db::Statement> antes = engine->prepare(conta);
    engine->declarePackageVariable(QStringLiteral("ZAVRA.PKG_T.V"), core::Variant());
    EXPECT_NE(engine->prepare(conta), antes);
}

// Texts made of literals are kept and found again by the literals'
// addresses; a text built at run time is not, and both run alike.
TEST_F(QueryFixture, LiteralTextsAreKeptAndFoundAgain)
{
    // The second literal begins with a space because the pieces are also joined directly below;
    // without it the table name would run into WHERE.
    const QStringList literal{QStringLiteral("SELECT COUNT(*) C FROM ZAVRA.T"),
                              QStringLiteral(" WHERE ID = :ID")};
    const db::SqlText *kept = db::SqlText::kept(literal);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(db::SqlText::kept(literal), kept);
    EXPECT_EQ(kept->lines(), literal);
    // Joining allocates a new string at run time, so it has the same characters but not a
    // literal's address, and the look-up gives null.
    const QString built = literal.first() + literal.last();
    EXPECT_EQ(db::SqlText::kept({built}), nullptr);
    for (const QStringList &text : {literal, QStringList{built}}) {
        db::Query q;
        q.setSql(text);
        q.paramByName(QStringLiteral("ID")).setAsInteger(1);
        q.open();
        EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asInteger(), 0);
    }
}

TEST_F(QueryFixture, ThreadsShareTheConnectionSafely)
{
    constexpr int kPerThread = 200;
    // Each thread builds its own queries and shares only the database and engine. The lambda reads
    // kPerThread without capturing it, which works because it is constexpr.
    auto worker = [](int base) {
        db::Query ins(QStringLiteral("Data_Base"));
        // ID appears twice in the block but is set once per run. With base 1000 and i = 5 the rows
        // are 1005 and 101005, so the offset keeps the two inserts' ids apart.
        ins.setSql(QStringLiteral("BEGIN INSERT INTO ZAVRA.T (ID) VALUES (:ID); "
                                  "INSERT INTO ZAVRA.T (ID) VALUES (:ID + 100000); END;"));
        db::Query count(QStringLiteral("Data_Base"));
        count.setSql(QStringLiteral("SELECT COUNT(*) C FROM ZAVRA.T"));
        for (int i = 0; i < kPerThread; ++i) {
            ins.paramByName(QStringLiteral("ID")).setAsInteger(base + i);
            ins.execSql();
            count.open();
            // Blocks are atomic: another thread never sees half of one.
            EXPECT_EQ(count.fieldByName(QStringLiteral("C")).asInteger() % 2, 0);
        }
    };
    std::thread a(worker, 0), b(worker, 1000);
    a.join();
    b.join();
    db::Query q;
    q.setSql(QStringLiteral("SELECT COUNT(*) C FROM ZAVRA.T"));
    q.open();
    // Two threads, 200 runs each and two rows per run make 800; both joins must come first or the
    // count could be short.
    EXPECT_EQ(q.fieldByName(QStringLiteral("C")).asInteger(), 4 * kPerThread);
}

TEST_F(QueryFixture, AdoptionRefusesAnotherSessionAndNeverClosesTheHostEngine)
{
    auto other = db::Engine::open({QStringLiteral(":memory:"), QStringLiteral("Outra")});
    db::Database d(QStringLiteral("Segunda"));
    // A try block is used so that the message can be checked too; reaching the line after
    // setHandle is itself a failure. The refused component must remain usable, since it adopts the
    // fixture's engine next.
    try {
        d.setHandle(other.get());
        ADD_FAILURE() << "foreign session adopted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Database handle owned by a different session"));
    }
    d.setHandle(engine.get());
    d.close();
    // The host's engine is still usable after the component let go of it.
    db::Query q;
    q.setSql(QStringLiteral("SELECT 1 X FROM DUAL"));
    q.open();
    EXPECT_EQ(q.fieldByName(QStringLiteral("X")).asInteger(), 1);
}

TEST(FormatSettingsTest, ModuleFormatIsIndependentOfTheLocale)
{
    core::FormatSettings f;
    // Default settings write a decimal comma and no thousands separator.
    EXPECT_EQ(f.formatFloat(1234.5), QStringLiteral("1234,5"));
    double v = 0;
    EXPECT_TRUE(f.parseFloat(QStringLiteral("12,75"), v));
    EXPECT_DOUBLE_EQ(v, 12.75);
    EXPECT_FALSE(f.parseFloat(QStringLiteral("abc"), v));
    const core::DateTime d = core::DateTime::fromDate(2026, 3, 5);
    // Day comes before month: 5 March gives 05/03, and parsing that text must give back the same
    // date.
    EXPECT_EQ(f.formatDate(d), QStringLiteral("05/03/2026"));
    core::DateTime back;
    EXPECT_TRUE(f.parseDateTime(QStringLiteral("05/03/2026"), back));
    EXPECT_EQ(back, d);
    // Day zero is 30 December 1899 and the fraction is the time of day: 18 hours is 18/24 = 0.75,
    // and 1.5 is noon on the following day.
    EXPECT_DOUBLE_EQ(core::DateTime::fromDate(1899, 12, 30, 18).days(), 0.75);
    EXPECT_EQ(core::DateTime(1.5).toQDateTime(),
              QDateTime(QDate(1899, 12, 31), QTime(12, 0)));
}

} // namespace
