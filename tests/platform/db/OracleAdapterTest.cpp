/*
 * Sends Oracle statements through the query layer to an embedded engine and compares rows, column
 * names or errors with what Oracle would give. The fixture builds a small in-memory database for
 * each test and reads every result as text, which makes expected values easy to list in tables of
 * cases. Statements that cannot be carried over faithfully must fail with a message naming the
 * reason instead of returning different rows. Further tests cover sequences, block rollback,
 * binds, session formats and the clock, and the last one replays stored fuzz inputs.
 */
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include "support/CorpusFuzz.h"

// The fuzz target's entry point, replayed below over the committed corpus.
#include "../../../fuzz/FuzzOracleAdapter.cpp"

#include <QStringList>

namespace {

// An engine with a fixed server clock, two schema tables, a sequence, one
// server routine that fails on demand and one package variable.
class AdapterFixture : public ::testing::Test {
protected:
    // Builds the data that the expected values rest on. Item 1 has no date and item 2 has
    // 46000.25, which reads as 09/12/2025 06:00:00. Both colours belong to item 1, so an outer
    // join must give NULL for item 2. LOG starts empty for the tests that write.
    void SetUp() override
    {
        engine = db::Engine::open({QStringLiteral(":memory:")});
        // A fixed instant, 15/12/2026 10:30:00, lets the cases state exact results for SYSDATE.
        engine->setClock([] { return core::DateTime::fromDate(2026, 12, 15, 10, 30, 0); });
        engine->execNative(QStringLiteral(
            "CREATE TABLE \"ZAVRA_PCP.ITEM\"(ID NUMBER PRIMARY KEY, NOME VARCHAR2(30), DATA DATE);"
            "CREATE TABLE \"ZAVRA_PCP.LOG\"(ID NUMBER, TEXTO VARCHAR2(30));"
            "CREATE TABLE \"ZAVRA_PCP.COR\"(ID NUMBER, ITEM_ID NUMBER, COR VARCHAR2(10));"
            "INSERT INTO \"ZAVRA_PCP.ITEM\" VALUES (1, 'um', NULL), (2, 'dois', 46000.25);"
            "INSERT INTO \"ZAVRA_PCP.COR\" VALUES (10, 1, 'azul'), (11, 1, 'verde');"));
        // Starts at 10 and goes up by 5, so the first values are 10 and 15. A start of 1 or a step
        // of 1 would show at once.
        engine->createSequence(QStringLiteral("ZAVRA_PCP.SQ_ITEM"), 10, 5);
        // The two numbers bound the count of arguments, exactly one here. A zero lets the call
        // pass and anything else makes it throw, which gives the tests a failure in the middle of
        // a block on demand.
        engine->registerRoutine(QStringLiteral("ZAVRA_PCP.PKG_TESTE.FALHA"), 1, 1,
                                [](db::Engine &, const QList<core::Variant> &args) -> core::Variant {
                                    if (args[0].toInt() != 0)
                                        throw db::Error(QStringLiteral("falha pedida"));
                                    return {};
                                });
        // Zero to one arguments, so it can be called with or without parentheses; without an
        // argument it gives 0, and 21 gives 42.
        engine->registerRoutine(QStringLiteral("ZAVRA.PKG_TESTE.DOBRO"), 0, 1,
                                [](db::Engine &, const QList<core::Variant> &args) {
                                    return core::Variant::fromInt(args.isEmpty() ? 0 : args[0].toInt() * 2);
                                });
        // Starts as 'N', so a later 'S' proves that a block assigned it.
        engine->declarePackageVariable(QStringLiteral("ZAVRA_PCP.PKG_TESTE.V_FLAG"),
                                       core::Variant::fromString(QStringLiteral("N")));
        // Registered as Data_Base, while the queries ask for data_base or DATA_BASE: the lookup by
        // name ignores case.
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
    }

    // Runs one statement and returns its rows as text, NULL for null.
    QList<QStringList> rows(const QString &sql, const QList<QPair<QString, core::Variant>> &binds = {})
    {
        db::Query q(QStringLiteral("data_base"));
        // setSql takes lines, so the text is cut at its line breaks.
        q.setSql(sql.split(QLatin1Char('\n')));
        // Binds can be set only after setSql, because the parameters come from the statement's
        // text.
        for (const auto &[name, value] : binds)
            q.paramByName(name).setValue(value);
        q.open();
        QList<QStringList> out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList r;
            // asString writes values the client's way: a decimal comma, dates as DD/MM/YYYY, and
            // no time when it is midnight. Text made inside the statement follows the session
            // instead. So ROUND(2.345, 2) is expected as 2,35 but TO_CHAR(0.5) as .5.
            for (int i = 0; i < q.fieldCount(); ++i)
                r.append(q.field(i).isNull() ? QStringLiteral("NULL") : q.field(i).asString());
            out.append(r);
        }
        return out;
    }

    // Opens the statement and returns only its column names, in select order.
    QStringList columns(const QString &sql)
    {
        db::Query q(QStringLiteral("data_base"));
        q.setSql(sql);
        q.open();
        return q.fieldNames();
    }

    // Runs a statement or block for its effect. A db::Error goes on to the caller, which the tests
    // for refused statements count on.
    void exec(const QString &sql)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(sql.split(QLatin1Char('\n')));
        q.execSql();
    }

    // Declared before the database, which holds a plain pointer to it; members are destroyed in
    // reverse order, so the pointer stays valid to the end.
    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;
};

// A statement and the rows it must give, as text in the form that rows() returns.
struct Case {
    const char *sql;
    QList<QStringList> expected;
};

TEST_F(AdapterFixture, OracleStatementsGiveTheRowsOracleWould)
{
    // Masks without FM keep a place for the sign and pad on the left. '999990D000' has seven
    // places before the comma, so 1234 gets three blanks, and 12345 under '999' overflows into
    // four # signs. DECODE treats two nulls as equal, unlike =, and gives null when nothing
    // matches and no default is given. SYSDATE - 20 goes from 15 December back to 25/11/26.
    const QList<Case> cases{
        // clock and date arithmetic
        {"SELECT SYSDATE \"Data\" FROM DUAL", {{QStringLiteral("15/12/2026 10:30:00")}}},
        {"SELECT TRUNC(SYSDATE) + 1 D FROM DUAL", {{QStringLiteral("16/12/2026")}}},
        {"SELECT TO_CHAR(SYSDATE + 1/24, 'DD/MM/YYYY HH24:MI:SS') X FROM DUAL",
         {{QStringLiteral("15/12/2026 11:30:00")}}},
        {"SELECT TO_CHAR(SYSDATE - 20, 'FMDD/MM/YY') X FROM DUAL", {{QStringLiteral("25/11/26")}}},
        {"SELECT TO_CHAR(TO_DATE('01/02/2026', 'DD/MM/YYYY') + 28, 'DD/MM/YYYY') X FROM DUAL",
         {{QStringLiteral("01/03/2026")}}},
        {"SELECT COUNT(*) N FROM ZAVRA_PCP.ITEM WHERE DATA < SYSDATE", {{QStringLiteral("1")}}},
        // DECODE and NVL with nulls
        {"SELECT DECODE(NULL, NULL, 'nulo', 'outro') X FROM DUAL", {{QStringLiteral("nulo")}}},
        {"SELECT DECODE(1, 2, 'a', 'b') X FROM DUAL", {{QStringLiteral("b")}}},
        {"SELECT DECODE(2, 1, 'a') X FROM DUAL", {{QStringLiteral("NULL")}}},
        {"SELECT DECODE('2', 2, 'texto e número') X FROM DUAL", {{QStringLiteral("texto e número")}}},
        {"SELECT NVL(NULL, 7) A, NVL(3, 7) B, NVL2(NULL, 1, 2) C FROM DUAL",
         {{QStringLiteral("7"), QStringLiteral("3"), QStringLiteral("2")}}},
        // TO_CHAR number masks, with and without NLS numeric characters
        {"SELECT TO_CHAR(1234.5, 'FM999G990D00', 'NLS_NUMERIC_CHARACTERS='',.''') X FROM DUAL",
         {{QStringLiteral("1.234,50")}}},
        {"SELECT TO_CHAR(1234.5, '999990D000', 'NLS_NUMERIC_CHARACTERS='',.''') X FROM DUAL",
         {{QStringLiteral("   1234,500")}}},
        {"SELECT TO_CHAR(0.5) X FROM DUAL", {{QStringLiteral(".5")}}},
        {"SELECT TO_CHAR(-12.3, '990D0') X FROM DUAL", {{QStringLiteral(" -12.3")}}},
        {"SELECT TO_CHAR(5, '000') X FROM DUAL", {{QStringLiteral(" 005")}}},
        {"SELECT TO_CHAR(12345, '999') X FROM DUAL", {{QStringLiteral("####")}}},
        {"SELECT TO_CHAR(1.5, 'FM999D99') X FROM DUAL", {{QStringLiteral("1.5")}}},
        // text functions
        {"SELECT RPAD('ab', 5, '*') A, LPAD('7', 3, '0') B, RPAD('abcdef', 3) C FROM DUAL",
         {{QStringLiteral("ab***"), QStringLiteral("007"), QStringLiteral("abc")}}},
        {"SELECT SUBSTR('abcdef', 0, 2) A, SUBSTR('abcdef', -2) B, SUBSTR('abc', 5) C FROM DUAL",
         {{QStringLiteral("ab"), QStringLiteral("ef"), QStringLiteral("NULL")}}},
        {"SELECT UPPER('ímpar') A, LOWER('ÇÃO') B, TRIM('  x y  ') C FROM DUAL",
         {{QStringLiteral("ÍMPAR"), QStringLiteral("ção"), QStringLiteral("x y")}}},
        {"SELECT 'a' || NULL || 'b' X FROM DUAL", {{QStringLiteral("ab")}}},
        {"SELECT NOME || '-' || TO_CHAR(ID) X FROM ZAVRA_PCP.ITEM ORDER BY ID",
         {{QStringLiteral("um-1")}, {QStringLiteral("dois-2")}}},
        {"SELECT ROUND(2.345, 2) X FROM DUAL", {{QStringLiteral("2,35")}}},
        // literals and comments pass through untouched
        {"SELECT ':x -- y' X FROM DUAL -- :z\n", {{QStringLiteral(":x -- y")}}},
        {"SELECT /*PRG# 4902*/ NOME FROM zavra_pcp.item WHERE ID = 2", {{QStringLiteral("dois")}}},
        // Oracle LIKE is case-sensitive
        {"SELECT COUNT(*) N FROM ZAVRA_PCP.ITEM WHERE NOME LIKE 'U%'", {{QStringLiteral("0")}}},
        // package functions with and without parentheses; MINUS
        {"SELECT ZAVRA.PKG_TESTE.DOBRO(21) A, zavra.pkg_teste.dobro B FROM DUAL",
         {{QStringLiteral("42"), QStringLiteral("0")}}},
        {"SELECT ID FROM ZAVRA_PCP.ITEM MINUS SELECT 1 FROM DUAL", {{QStringLiteral("2")}}},
        {"SELECT USER U FROM DUAL", {{QStringLiteral("ZAVRA")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // An error is turned into a failure of this case, so the remaining cases still run; an
        // exception leaving the loop would end the test.
        try {
            EXPECT_EQ(rows(QString::fromUtf8(c.sql)), c.expected);
        } catch (const db::Error &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// The order of the checks matters. CURRVAL has no value until NEXTVAL has been called in the
// session, so it must fail first. The two NEXTVAL calls give 10 and 15, in whatever case the name
// is written, and CURRVAL then repeats 15 without moving on.
TEST_F(AdapterFixture, SequencesCountFromTheirStartAndCurrvalFollows)
{
    EXPECT_THROW(rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_ITEM.CURRVAL V FROM DUAL")), db::Error);
    EXPECT_EQ(rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_ITEM.NEXTVAL V FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("10")}}));
    EXPECT_EQ(rows(QStringLiteral("select zavra_pcp.sq_item.nextval V from dual")),
              (QList<QStringList>{{QStringLiteral("15")}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_ITEM.CURRVAL V FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("15")}}));
    // An unknown sequence must fail with its name in the message, so that the statement at fault
    // can be found. ADD_FAILURE does not throw, so reaching it is not mistaken for the expected
    // error.
    try {
        rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_NENHUMA.NEXTVAL V FROM DUAL"));
        ADD_FAILURE() << "unknown sequence accepted";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("ZAVRA_PCP.SQ_NENHUMA"))) << e.what();
    }
}

// A block takes effect as a whole or not at all. The first block succeeds and leaves one LOG row,
// which the failing blocks below must then leave exactly as it is.
TEST_F(AdapterFixture, BlocksRunAtomically)
{
    // FALHA(0) does not fail, so the steps around it stay. The doubled colon stands for the := of
    // PL/SQL, because a single colon would start a bind.
    exec(QStringLiteral("BEGIN\n INSERT INTO ZAVRA_PCP.LOG VALUES (1, 'a');\n"
                        " ZAVRA_PCP.PKG_TESTE.FALHA(0);\n"
                        " ZAVRA_PCP.PKG_TESTE.V_FLAG ::= 'S';\nEND;"));
    EXPECT_EQ(rows(QStringLiteral("SELECT COUNT(*) N FROM ZAVRA_PCP.LOG")),
              (QList<QStringList>{{QStringLiteral("1")}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ZAVRA_PCP.PKG_TESTE.V_FLAG V FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("S")}}));

    // A routine that fails halfway leaves nothing of the block behind.
    const QStringList failing{
        QStringLiteral("BEGIN INSERT INTO ZAVRA_PCP.LOG VALUES (2, 'b'); ZAVRA_PCP.PKG_TESTE.FALHA(1); END;"),
        QStringLiteral("BEGIN DELETE ZAVRA_PCP.LOG; INSERT INTO ZAVRA_PCP.NAO_EXISTE VALUES (1); END;"),
        QStringLiteral("BEGIN UPDATE ZAVRA_PCP.LOG SET TEXTO = 'z'; INSERT INTO ZAVRA_PCP.LOG VALUES (1, 2, 3); END;"),
    };
    // In each block the first statement works and the second fails: a routine that throws, a table
    // that is not there, three values for two columns. The insert, delete or update made first
    // must be undone, so the row (1, a) is found after every block.
    for (const QString &block : failing) {
        SCOPED_TRACE(block.toStdString());
        EXPECT_THROW(exec(block), db::Error);
        EXPECT_EQ(rows(QStringLiteral("SELECT ID, TEXTO FROM ZAVRA_PCP.LOG")),
                  (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("a")}}));
    }
}

// Covers binds that are named twice and in different case, a query run again with changed values,
// and Oracle's DELETE without FROM.
TEST_F(AdapterFixture, DeleteWithoutFromAndNamedBinds)
{
    db::Query q(QStringLiteral("DATA_BASE"));
    q.setSql(QStringList{QStringLiteral("INSERT INTO ZAVRA_PCP.LOG (ID, TEXTO)"),
                         QStringLiteral("SELECT :Id, :texto FROM DUAL WHERE :ID IS NOT NULL")});
    // :Id and :ID are one parameter, which with :texto makes two. Setting it once must fill both
    // places.
    ASSERT_EQ(q.params().size(), 2);
    q.paramByName(QStringLiteral("id")).setAsInteger(5);
    q.paramByName(QStringLiteral("TEXTO")).setAsString(QStringLiteral("x"));
    q.execSql();
    // With a null id the WHERE clause is false and the second run inserts nothing, so the table
    // still has just the row with 5. Had the old value or a zero been sent, there would be a
    // second row.
    q.paramByName(QStringLiteral("ID")).clear(); // null reaches the database as NULL
    q.execSql();
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, TEXTO FROM ZAVRA_PCP.LOG")),
              (QList<QStringList>{{QStringLiteral("5"), QStringLiteral("x")}}));
    exec(QStringLiteral("DELETE ZAVRA_PCP.LOG WHERE ID = 5"));
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM ZAVRA_PCP.LOG")).isEmpty());
}

// Guards against wrong answers: a form that the embedded engine cannot run with Oracle's meaning
// must be refused, with the offending word or name in the message.
TEST_F(AdapterFixture, WhatCannotRunAsInOracleFailsNamingIt)
{
    // Pairs a statement with the text its error must contain. SQLite may take an unknown
    // double-quoted name for a string, so "NOMEE" could otherwise give its own name as a value in
    // each row. ROWNUM with ORDER BY is refused for SELECT *, while a later test expects it to
    // work when the columns are listed.
    const QList<QPair<const char *, const char *>> cases{
        {"SELECT ID FROM ZAVRA_PCP.ITEM CONNECT BY PRIOR ID = ID", "CONNECT BY"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM FOR UPDATE", "FOR UPDATE"},
        {"SELECT ZAVRA.PKG_NADA.FUNCAO FROM DUAL", "ZAVRA.PKG_NADA.FUNCAO"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "IF"},
        {"BEGIN LOOP NULL; END LOOP; END;", "LOOP"},
        {"DECLARE X NUMBER; BEGIN NULL; END;", "DECLARE"},
        {"BEGIN ZAVRA.PKG_NADA.PROC; END;", "ZAVRA.PKG_NADA.PROC"},
        {"SELECT NO_SUCH_FUNCTION(1) FROM DUAL", "NO_SUCH_FUNCTION"},
        // a double-quoted name is a name, never a string
        {"SELECT \"NOMEE\" FROM ZAVRA_PCP.ITEM", "NOMEE"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE NOME = \"um\"", "um"},
        // outer joins that have no faithful LEFT JOIN
        {"SELECT I.ID FROM ZAVRA_PCP.ITEM I, ZAVRA_PCP.COR C WHERE I.ID = C.ITEM_ID(+) OR I.ID = 1", "(+)"},
        {"SELECT I.ID FROM ZAVRA_PCP.ITEM I, ZAVRA_PCP.COR C WHERE I.ID = ITEM_ID(+)", "ITEM_ID"},
        {"SELECT I.ID FROM ZAVRA_PCP.ITEM I, ZAVRA_PCP.COR C WHERE I.ID = C.ITEM_ID(+) AND C.ID = I.ID(+)",
         "(+)"},
        {"SELECT I.ID FROM ZAVRA_PCP.ITEM I JOIN ZAVRA_PCP.LOG L ON L.ID = I.ID, ZAVRA_PCP.COR C "
         "WHERE I.ID = C.ITEM_ID(+)",
         "JOIN"},
        {"SELECT I.ID FROM ZAVRA_PCP.ITEM I, ZAVRA_PCP.COR C WHERE I.ID IN (C.ITEM_ID(+), 2)", "(+)"},
        {"UPDATE ZAVRA_PCP.ITEM SET NOME = 'x' WHERE ID = ID(+)", "(+)"},
        // ROWNUM where Oracle numbers rows before a grouping or a sort the
        // embedded engine cannot put after it
        {"SELECT COUNT(*) FROM ZAVRA_PCP.ITEM WHERE ROWNUM <= 1", "ROWNUM"},
        {"SELECT DISTINCT NOME FROM ZAVRA_PCP.ITEM WHERE ROWNUM <= 1", "ROWNUM"},
        {"SELECT * FROM ZAVRA_PCP.ITEM WHERE ROWNUM <= 1 ORDER BY NOME", "ROWNUM"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE ROWNUM = 1 OR ID = 2", "ROWNUM"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE ROWNUM = ID", "ROWNUM"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM ORDER BY ROWNUM", "ROWNUM"},
        {"UPDATE ZAVRA_PCP.ITEM SET NOME = 'x' WHERE ROWNUM = 1", "ROWNUM"},
        {"SELECT EXTRACT(HOUR FROM SYSDATE) FROM DUAL", "HOUR"},
        {"SELECT CHR(129) FROM DUAL", "CHR"},
        {"SELECT NEXT_DAY(SYSDATE, 'XYZ') FROM DUAL", "XYZ"},
    };
    for (const auto &[sql, named] : cases) {
        SCOPED_TRACE(sql);
        try {
            // Acceptance is the failure here. ADD_FAILURE records it without throwing, so the
            // handler below sees only errors from the database.
            exec(QString::fromUtf8(sql));
            ADD_FAILURE() << "accepted";
        } catch (const db::Error &e) {
            // Ignores case because the message may write the word differently from the statement.
            EXPECT_TRUE(e.message().contains(QLatin1String(named), Qt::CaseInsensitive)) << e.what();
        }
    }
}

// Oracle divides numbers exactly, where SQLite drops the remainder for whole numbers: 7/2 must
// give 3.5 and not 3, and 7/2/2 must give 1.75, working from left to right.
TEST_F(AdapterFixture, DivisionNeverTurnsTheRestIntoAComment)
{
    EXPECT_EQ(rows(QStringLiteral("SELECT 7/2 X, 7 / 2 / 2 Y FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("3,5"), QStringLiteral("1,75")}}));
    // Not Oracle: it must fail, not run as "SELECT 4".
    EXPECT_THROW(rows(QStringLiteral("SELECT 4//2 FROM DUAL")), db::Error);
}

// Binds turn into numbered slots. Slot 1 with the digit 2 right behind it would read as slot 12,
// which has no value.
TEST_F(AdapterFixture, ANumberRightBehindABindIsNoPartOfItsSlot)
{
    // Not Oracle either: it must fail, not read a twelfth bind that is null.
    EXPECT_THROW(rows(QStringLiteral("SELECT :\"Um\"2 X FROM DUAL"),
                      {{QStringLiteral("Um"), core::Variant::fromInt(7)}}),
                 db::Error);
    // A quoted bind without a name is refused, not taken as a bind named "".
    EXPECT_THROW(rows(QStringLiteral("SELECT :\"\" X FROM DUAL"), {}), db::Error);
}

TEST_F(AdapterFixture, AnAliasWithoutItsExpressionIsRefused)
{
    // Not Oracle: the alias must not take the items before it for its
    // expression.
    for (const char *sql : {"SELECT AS B FROM DUAL", "SELECT 1 C, AS B FROM DUAL",
                            "SELECT +1 C,aS B FROM DUAL"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(rows(QString::fromUtf8(sql)), db::Error);
    }
}

// The doubled colon is what lets a block write ::= for an assignment. In these selects the colon
// that remains has no meaning in SQL, so an error is the right result.
TEST_F(AdapterFixture, AColonWrittenAsTwoIsNeverABind)
{
    // "::" is a colon of the text. Right before a name, a quoted name or a
    // number it must not become a bind that reads null: the statement fails.
    for (const char *sql : {"SELECT ::X Y FROM DUAL", "SELECT ::\"X\" Y FROM DUAL",
                            "SELECT ::\"\" Y FROM DUAL", "SELECT ::1 Y FROM DUAL"}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(rows(QString::fromUtf8(sql), {{QStringLiteral("X"), core::Variant::fromInt(7)}}),
                     db::Error);
    }
}

// Callers look fields up by name, so the names must match Oracle's even for columns without an
// alias.
TEST_F(AdapterFixture, ResultColumnsAreNamedAsOracleNamesThem)
{
    struct NameCase {
        const char *sql;
        QList<const char *> names;
    };
    // Unquoted names and aliases become capitals and quoted ones stay as written. An expression
    // without an alias is named by its own text in capitals without blanks, and this reaches into
    // its literals: nome || ' - ' becomes NOME||'-'. A sequence gives just NEXTVAL, and a union
    // takes its names from the first select.
    const QList<NameCase> cases{
        {"select p.nome produto, p.id from zavra_pcp.item p", {"PRODUTO", "ID"}},
        {"select nome as \"Nome do item\", id \"id\" from zavra_pcp.item", {"Nome do item", "id"}},
        {"select * from zavra_pcp.item", {"ID", "NOME", "DATA"}},
        {"select i.*, 1 um from zavra_pcp.item i", {"ID", "NOME", "DATA", "UM"}},
        {"select count(*), nvl(nome, 'x'), trunc(sysdate) + 1, nome || ' - ' from zavra_pcp.item group by nome",
         {"COUNT(*)", "NVL(NOME,'X')", "TRUNC(SYSDATE)+1", "NOME||'-'"}},
        {"select * from (select nome apelido, id \"Id\" from zavra_pcp.item)", {"APELIDO", "Id"}},
        {"select zavra_pcp.sq_item.nextval, rownum, rowid, sysdate from dual",
         {"NEXTVAL", "ROWNUM", "ROWID", "SYSDATE"}},
        {"select nome from zavra_pcp.item union select 'x' outro from dual", {"NOME"}},
        {"select :numero caixa from dual", {"CAIXA"}},
        {"select nome, id from zavra_pcp.item where rownum = 1 order by nome", {"NOME", "ID"}},
        {"select i.nome, c.cor from zavra_pcp.item i, zavra_pcp.cor c where i.id = c.item_id(+)",
         {"NOME", "COR"}},
    };
    for (const NameCase &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            QStringList expected;
            for (const char *n : c.names)
                expected.append(QString::fromUtf8(n));
            EXPECT_EQ(columns(QString::fromUtf8(c.sql)), expected);
        } catch (const db::Error &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Covers forms where a word-for-word run on the embedded engine could give other rows: empty text
// as null, (+) joins, ROWNUM, date results, null order and Oracle's built-in functions.
TEST_F(AdapterFixture, StoredQueryFormsGiveOraclesRows)
{
    // C.COR(+) = 'azul' belongs to the join, so item 2 stays with NULL; without the mark it
    // filters afterwards and item 2 disappears. ROWNUM = 2 gives nothing, because the first row
    // gets number 1, fails, and the number does not advance. GREATEST('9', 10) compares as text,
    // since its first argument is text. MONTHS_BETWEEN counts part months in 31sts: 15 days are
    // 15/31 = 0.4839. ADD_MONTHS turns the last day of February into 31/03.
    const QList<Case> cases{
        // the empty text is NULL
        {"SELECT CASE WHEN '' IS NULL THEN 'sim' ELSE 'nao' END X FROM DUAL", {{QStringLiteral("sim")}}},
        {"SELECT NVL('', 'X') X FROM DUAL", {{QStringLiteral("X")}}},
        {"SELECT COUNT(*) N FROM ZAVRA_PCP.ITEM WHERE NVL(DATA, '') IS NOT NULL OR NOME = ''",
         {{QStringLiteral("1")}}},
        {"SELECT SUBSTR('abc', 4) A, TRIM('   ') B, REPLACE('aa', 'a') C, LTRIM('xx', 'x') D, "
         "'' || NULL E, 'a' || '' F FROM DUAL",
         {{QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("NULL"),
           QStringLiteral("NULL"), QStringLiteral("a")}}},
        // old-style outer joins
        {"SELECT I.ID, C.COR FROM ZAVRA_PCP.ITEM I, ZAVRA_PCP.COR C WHERE I.ID = C.ITEM_ID(+) "
         "ORDER BY I.ID, C.COR",
         {{QStringLiteral("1"), QStringLiteral("azul")},
          {QStringLiteral("1"), QStringLiteral("verde")},
          {QStringLiteral("2"), QStringLiteral("NULL")}}},
        {"SELECT I.ID, C.COR FROM ZAVRA_PCP.COR C, ZAVRA_PCP.ITEM I "
         "WHERE C.ITEM_ID (+) = I.ID AND C.COR(+) = 'azul' ORDER BY 1",
         {{QStringLiteral("1"), QStringLiteral("azul")}, {QStringLiteral("2"), QStringLiteral("NULL")}}},
        // an unmarked condition on the outer table filters after the join
        {"SELECT I.ID, C.COR FROM ZAVRA_PCP.ITEM I, ZAVRA_PCP.COR C "
         "WHERE (I.ID = C.ITEM_ID(+) AND C.COR = 'azul')",
         {{QStringLiteral("1"), QStringLiteral("azul")}}},
        {"SELECT I.ID, C.COR, L.TEXTO FROM ZAVRA_PCP.LOG L, ZAVRA_PCP.ITEM I, ZAVRA_PCP.COR C "
         "WHERE C.ID = L.ID(+) AND I.ID = C.ITEM_ID(+) AND I.ID = 2",
         {{QStringLiteral("2"), QStringLiteral("NULL"), QStringLiteral("NULL")}}},
        // ROWNUM counts the rows that pass, before any sort
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE ROWNUM = 1", {{QStringLiteral("1")}}},
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE ID > 0 AND ROWNUM < 2", {{QStringLiteral("1")}}},
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE 3 > ROWNUM", {{QStringLiteral("1")}, {QStringLiteral("2")}}},
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE ROWNUM = 2", {}},
        {"SELECT NOME FROM ZAVRA_PCP.ITEM WHERE ROWNUM <= 1 ORDER BY NOME", {{QStringLiteral("um")}}},
        {"SELECT ROWNUM R, NOME FROM ZAVRA_PCP.ITEM ORDER BY NOME",
         {{QStringLiteral("2"), QStringLiteral("dois")}, {QStringLiteral("1"), QStringLiteral("um")}}},
        {"SELECT NOME FROM (SELECT NOME FROM ZAVRA_PCP.ITEM ORDER BY NOME) WHERE ROWNUM = 1",
         {{QStringLiteral("dois")}}},
        {"SELECT NOME FROM ZAVRA_PCP.ITEM WHERE ROWNUM = 1 UNION ALL SELECT 'x' FROM DUAL",
         {{QStringLiteral("um")}, {QStringLiteral("x")}}},
        {"SELECT (SELECT C.COR FROM ZAVRA_PCP.COR C WHERE C.ITEM_ID = I.ID AND ROWNUM = 1) X "
         "FROM ZAVRA_PCP.ITEM I ORDER BY I.ID",
         {{QStringLiteral("azul")}, {QStringLiteral("NULL")}}},
        // ROWID
        {"SELECT NOME FROM ZAVRA_PCP.ITEM WHERE ROWID = (SELECT MAX(ROWID) FROM ZAVRA_PCP.ITEM)",
         {{QStringLiteral("dois")}}},
        // built-ins
        {"SELECT CHR(65) || CHR(233) || CHR(128) A, CHR(50089) B, LENGTH(CHR(10)) C FROM DUAL",
         {{QStringLiteral("Aé€"), QStringLiteral("é"), QStringLiteral("1")}}},
        {"SELECT INSTR('banana', 'an') A, INSTR('banana', 'an', 3) B, INSTR('banana', 'an', 1, 2) C, "
         "INSTR('banana', 'an', -1) D, INSTR('banana', 'an', -1, 2) E, INSTR('banana', 'x') F, "
         "INSTR('aaa', 'aa', 1, 2) G FROM DUAL",
         {{QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("2"),
           QStringLiteral("0"), QStringLiteral("2")}}},
        {"SELECT ADD_MONTHS(TO_DATE('31/01/2026', 'DD/MM/YYYY'), 1) A, "
         "ADD_MONTHS(TO_DATE('28/02/2026', 'DD/MM/YYYY'), 1) B, ADD_MONTHS(SYSDATE, -12) C FROM DUAL",
         {{QStringLiteral("28/02/2026"), QStringLiteral("31/03/2026"), QStringLiteral("15/12/2025 10:30:00")}}},
        {"SELECT MONTHS_BETWEEN(TO_DATE('15/03/2026', 'DD/MM/YYYY'), TO_DATE('15/01/2026', 'DD/MM/YYYY')) A, "
         "MONTHS_BETWEEN(TO_DATE('31/03/2026', 'DD/MM/YYYY'), TO_DATE('28/02/2026', 'DD/MM/YYYY')) B, "
         "ROUND(MONTHS_BETWEEN(TO_DATE('16/02/2026', 'DD/MM/YYYY'), TO_DATE('01/02/2026', 'DD/MM/YYYY')), 4) C "
         "FROM DUAL",
         {{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0,4839")}}},
        {"SELECT LAST_DAY(TO_DATE('10/02/2024', 'DD/MM/YYYY')) A, NEXT_DAY(SYSDATE, 'MONDAY') B, "
         "NEXT_DAY(TRUNC(SYSDATE), 'terça-feira') C FROM DUAL",
         {{QStringLiteral("29/02/2024"), QStringLiteral("21/12/2026 10:30:00"), QStringLiteral("22/12/2026")}}},
        {"SELECT GREATEST(1, 3, 2) A, LEAST('b', 'a') B, GREATEST(1, NULL) C, GREATEST('9', 10) D FROM DUAL",
         {{QStringLiteral("3"), QStringLiteral("a"), QStringLiteral("NULL"), QStringLiteral("9")}}},
        {"SELECT CASE 2 WHEN 1 THEN 'a' WHEN 2 THEN 'b' END A, 'x' || CASE WHEN 1 = 0 THEN 'y' END || 'z' B "
         "FROM DUAL",
         {{QStringLiteral("b"), QStringLiteral("xz")}}},
        {"SELECT EXTRACT(YEAR FROM SYSDATE) A, EXTRACT(MONTH FROM SYSDATE) B, "
         "EXTRACT(DAY FROM DATE '2026-02-03') C FROM DUAL",
         {{QStringLiteral("2026"), QStringLiteral("12"), QStringLiteral("3")}}},
        // dates computed in a select item read back as dates
        {"SELECT SYSDATE + 1 A, SYSDATE - 1/24 B, TRUNC(SYSDATE) C, DATE '2026-03-01' + 1 D FROM DUAL",
         {{QStringLiteral("16/12/2026 10:30:00"), QStringLiteral("15/12/2026 09:30:00"),
           QStringLiteral("15/12/2026"), QStringLiteral("02/03/2026")}}},
        {"SELECT NVL(DATA, SYSDATE) A, TRUNC(DATA) + 1 B, DATA - TRUNC(DATA) C FROM ZAVRA_PCP.ITEM ORDER BY ID",
         {{QStringLiteral("15/12/2026 10:30:00"), QStringLiteral("NULL"), QStringLiteral("NULL")},
          {QStringLiteral("09/12/2025 06:00:00"), QStringLiteral("10/12/2025"), QStringLiteral("0,25")}}},
        {"SELECT CASE WHEN 1 = 1 THEN SYSDATE END A, DECODE(1, 1, TRUNC(SYSDATE), NULL) B, "
         "GREATEST(SYSDATE, SYSDATE + 1) C, MAX(DATA) D FROM ZAVRA_PCP.ITEM",
         {{QStringLiteral("15/12/2026 10:30:00"), QStringLiteral("15/12/2026"),
           QStringLiteral("16/12/2026 10:30:00"), QStringLiteral("09/12/2025 06:00:00")}}},
        {"SELECT X.D + 1 A, ADD_MONTHS(X.D, 1) - X.D B FROM (SELECT TRUNC(SYSDATE) D FROM DUAL) X",
         {{QStringLiteral("16/12/2026"), QStringLiteral("31")}}},
        {"SELECT TO_CHAR(SYSDATE) A, 'dia ' || TRUNC(SYSDATE) B FROM DUAL",
         {{QStringLiteral("15/12/2026"), QStringLiteral("dia 15/12/2026")}}},
        // Oracle sorts nulls last
        {"SELECT ID FROM ZAVRA_PCP.ITEM ORDER BY DATA", {{QStringLiteral("2")}, {QStringLiteral("1")}}},
        {"SELECT ID FROM ZAVRA_PCP.ITEM ORDER BY DATA DESC", {{QStringLiteral("1")}, {QStringLiteral("2")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        // As in the first table of statements, an error fails only its own case and the loop goes
        // on.
        try {
            EXPECT_EQ(rows(QString::fromUtf8(c.sql)), c.expected);
        } catch (const db::Error &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// Turning a number or date into text inside a statement follows the session's settings, not the
// client's format.
TEST_F(AdapterFixture, NumbersAndDatesTurnIntoTextAsTheSessionWritesThem)
{
    // The first character is the decimal sign and the second the group separator. With a comma,
    // 0.5 || 'x' is ,5x, as Oracle writes no leading zero, and SUBSTR(12.75, 1, 4) cuts 12,75 to
    // 12,7.
    engine->setSessionValue(QStringLiteral("NLS_NUMERIC_CHARACTERS"), core::Variant::fromString(QStringLiteral(",.")));
    engine->setSessionValue(QStringLiteral("NLS_DATE_FORMAT"), core::Variant::fromString(QStringLiteral("DD/MM/YY")));
    EXPECT_EQ(rows(QStringLiteral("SELECT 'A' || 1.5 A, 0.5 || 'x' B, SUBSTR(12.75, 1, 4) C, 'D' || 2 D, "
                                  "'E' || SYSDATE E FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("A1,5"), QStringLiteral(",5x"), QStringLiteral("12,7"),
                                   QStringLiteral("D2"), QStringLiteral("E15/12/26")}}));
    // Swaps the signs back on the open engine: the very next statement must follow, so the setting
    // cannot be fixed when the engine opens.
    engine->setSessionValue(QStringLiteral("NLS_NUMERIC_CHARACTERS"), core::Variant::fromString(QStringLiteral(".,")));
    EXPECT_EQ(rows(QStringLiteral("SELECT 'A' || 1.5 A FROM DUAL")), (QList<QStringList>{{QStringLiteral("A1.5")}}));
}

// A bind has no declared column type, so its type must come from the value. Otherwise a date would
// read back as a plain day number.
TEST_F(AdapterFixture, ABindReadsBackWithItsValuesType)
{
    // One bind used four ways. As a result column it is written by the client, with the time or a
    // decimal comma. Joined to text or passed to TO_CHAR it is written by the session: the date
    // loses its 08:00:00, and 2.5 keeps its point.
    const QString sql = QStringLiteral("SELECT :V A, :V + 1 B, 'x' || :V C, TO_CHAR(:V) D FROM DUAL");
    const core::Variant date = core::Variant::fromDateTime(core::DateTime::fromDate(2026, 12, 15, 8, 0, 0));
    EXPECT_EQ(rows(sql, {{QStringLiteral("V"), date}}),
              (QList<QStringList>{{QStringLiteral("15/12/2026 08:00:00"), QStringLiteral("16/12/2026 08:00:00"),
                                   QStringLiteral("x15/12/2026"), QStringLiteral("15/12/2026")}}));
    EXPECT_EQ(rows(sql, {{QStringLiteral("V"), core::Variant::fromDouble(2.5)}}),
              (QList<QStringList>{{QStringLiteral("2,5"), QStringLiteral("3,5"), QStringLiteral("x2.5"),
                                   QStringLiteral("2.5")}}));
}

// The limit is known only when the statement runs, so it cannot be settled from the text alone.
TEST_F(AdapterFixture, RownumTakesItsLimitFromABind)
{
    const QString sql = QStringLiteral("SELECT ID FROM ZAVRA_PCP.COR WHERE ITEM_ID = 1 AND ROWNUM <= :N");
    // Item 1 has two colours. A limit of 1.5 lets only row number 1 through, 5 gives the two rows
    // there are, and 0 or -1 gives none.
    const QList<QPair<double, int>> cases{{0, 0}, {1, 1}, {1.5, 1}, {2, 2}, {5, 2}, {-1, 0}};
    for (const auto &[n, count] : cases) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rows(sql, {{QStringLiteral("N"), core::Variant::fromDouble(n)}}).size(), count);
    }
    // A comparison with null is not true for any row, so a null limit gives no rows and must not
    // be read as "no limit".
    EXPECT_TRUE(rows(sql, {{QStringLiteral("N"), core::Variant()}}).isEmpty());
}

// SYSDATE written several times in one statement must be the same moment, or a difference of two
// would not be 0.
TEST_F(AdapterFixture, SysdateIsOneInstantForAWholeStatement)
{
    // A clock that moves a second on every reading.
    auto ticks = std::make_shared<int>(0);
    // The function keeps its own share of the counter, because the engine holds the clock until
    // after this test body has ended. The remainder keeps the seconds between 0 and 59.
    engine->setClock([ticks] { return core::DateTime::fromDate(2026, 12, 15, 10, 30, (*ticks)++ % 60); });
    // Two readings would make the seconds differ, as 0001 instead of 0000.
    EXPECT_EQ(rows(QStringLiteral("SELECT (SYSDATE - SYSDATE) * 86400 A, "
                                  "TO_CHAR(SYSDATE, 'SS') || TO_CHAR(SYSDATE, 'SS') B FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("0"), QStringLiteral("0000")}}));
    // Second 01 shows that the statement before took exactly one reading, and that a new statement
    // takes a new one rather than keeping the old.
    EXPECT_EQ(rows(QStringLiteral("SELECT TO_CHAR(SYSDATE, 'SS') S FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("01")}}));
}

// Runs the stored fuzz inputs as an ordinary test, so an input that once mattered is tried again
// without a fuzzer.
TEST(OracleAdapterFuzz, CorpusReplaysWithinItsTimeLimit)
{
    // The entry point comes from the fuzz source included at the top, so test and fuzz target run
    // the same code.
    reproduzCorpus("tests/platform/db/corpus/oracle_adapter", LLVMFuzzerTestOneInput);
}

} // namespace
