#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// An engine with a fixed server clock, two schema tables, a sequence, one
// server routine that fails on demand and one package variable.
class AdapterFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine = db::Engine::open({QStringLiteral(":memory:")});
        engine->setClock([] { return db::DateTime::fromDate(2026, 12, 15, 10, 30, 0); });
        engine->execNative(QStringLiteral(
            "CREATE TABLE \"ZAVRA_PCP.ITEM\"(ID NUMBER PRIMARY KEY, NOME VARCHAR2(30), DATA DATE);"
            "CREATE TABLE \"ZAVRA_PCP.LOG\"(ID NUMBER, TEXTO VARCHAR2(30));"
            "INSERT INTO \"ZAVRA_PCP.ITEM\" VALUES (1, 'um', NULL), (2, 'dois', 46000.25);"));
        engine->createSequence(QStringLiteral("ZAVRA_PCP.SQ_ITEM"), 10, 5);
        engine->registerRoutine(QStringLiteral("ZAVRA_PCP.PKG_TESTE.FALHA"), 1, 1,
                                [](db::Engine &, const QList<db::Variant> &args) -> db::Variant {
                                    if (args[0].toInt() != 0)
                                        throw db::Error(QStringLiteral("falha pedida"));
                                    return {};
                                });
        engine->registerRoutine(QStringLiteral("ZAVRA.PKG_TESTE.DOBRO"), 0, 1,
                                [](db::Engine &, const QList<db::Variant> &args) {
                                    return db::Variant::fromInt(args.isEmpty() ? 0 : args[0].toInt() * 2);
                                });
        engine->declarePackageVariable(QStringLiteral("ZAVRA_PCP.PKG_TESTE.V_FLAG"),
                                       db::Variant::fromString(QStringLiteral("N")));
        database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
        database->setHandle(engine.get());
    }

    // Runs one statement and returns its rows as text, NULL for null.
    QList<QStringList> rows(const QString &sql)
    {
        db::Query q(QStringLiteral("data_base"));
        q.setSql(sql.split(QLatin1Char('\n')));
        q.open();
        QList<QStringList> out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList r;
            for (int i = 0; i < q.fieldCount(); ++i)
                r.append(q.field(i).isNull() ? QStringLiteral("NULL") : q.field(i).asString());
            out.append(r);
        }
        return out;
    }

    void exec(const QString &sql)
    {
        db::Query q(QStringLiteral("Data_Base"));
        q.setSql(sql.split(QLatin1Char('\n')));
        q.execSql();
    }

    std::shared_ptr<db::Engine> engine;
    std::unique_ptr<db::Database> database;
};

struct Case {
    const char *sql;
    QList<QStringList> expected;
};

TEST_F(AdapterFixture, OracleStatementsGiveTheRowsOracleWould)
{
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
        try {
            EXPECT_EQ(rows(QString::fromUtf8(c.sql)), c.expected);
        } catch (const db::Error &e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(AdapterFixture, SequencesCountFromTheirStartAndCurrvalFollows)
{
    EXPECT_THROW(rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_ITEM.CURRVAL V FROM DUAL")), db::Error);
    EXPECT_EQ(rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_ITEM.NEXTVAL V FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("10")}}));
    EXPECT_EQ(rows(QStringLiteral("select zavra_pcp.sq_item.nextval V from dual")),
              (QList<QStringList>{{QStringLiteral("15")}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_ITEM.CURRVAL V FROM DUAL")),
              (QList<QStringList>{{QStringLiteral("15")}}));
    try {
        rows(QStringLiteral("SELECT ZAVRA_PCP.SQ_NENHUMA.NEXTVAL V FROM DUAL"));
        ADD_FAILURE() << "unknown sequence accepted";
    } catch (const db::Error &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("ZAVRA_PCP.SQ_NENHUMA"))) << e.what();
    }
}

TEST_F(AdapterFixture, BlocksRunAtomically)
{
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
    for (const QString &block : failing) {
        SCOPED_TRACE(block.toStdString());
        EXPECT_THROW(exec(block), db::Error);
        EXPECT_EQ(rows(QStringLiteral("SELECT ID, TEXTO FROM ZAVRA_PCP.LOG")),
                  (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("a")}}));
    }
}

TEST_F(AdapterFixture, DeleteWithoutFromAndNamedBinds)
{
    db::Query q(QStringLiteral("DATA_BASE"));
    q.setSql(QStringList{QStringLiteral("INSERT INTO ZAVRA_PCP.LOG (ID, TEXTO)"),
                         QStringLiteral("SELECT :Id, :texto FROM DUAL WHERE :ID IS NOT NULL")});
    ASSERT_EQ(q.params().size(), 2);
    q.paramByName(QStringLiteral("id")).setAsInteger(5);
    q.paramByName(QStringLiteral("TEXTO")).setAsString(QStringLiteral("x"));
    q.execSql();
    q.paramByName(QStringLiteral("ID")).clear(); // null reaches the database as NULL
    q.execSql();
    EXPECT_EQ(rows(QStringLiteral("SELECT ID, TEXTO FROM ZAVRA_PCP.LOG")),
              (QList<QStringList>{{QStringLiteral("5"), QStringLiteral("x")}}));
    exec(QStringLiteral("DELETE ZAVRA_PCP.LOG WHERE ID = 5"));
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM ZAVRA_PCP.LOG")).isEmpty());
}

TEST_F(AdapterFixture, UnsupportedConstructsAreNamed)
{
    const QList<QPair<const char *, const char *>> cases{
        {"SELECT A.ID FROM ZAVRA_PCP.ITEM A, ZAVRA_PCP.LOG B WHERE A.ID = B.ID(+)", "(+)"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM CONNECT BY PRIOR ID = ID", "CONNECT BY"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM WHERE ROWNUM = 1", "ROWNUM"},
        {"SELECT ID FROM ZAVRA_PCP.ITEM FOR UPDATE", "FOR UPDATE"},
        {"SELECT ZAVRA.PKG_NADA.FUNCAO FROM DUAL", "ZAVRA.PKG_NADA.FUNCAO"},
        {"BEGIN IF 1 = 1 THEN NULL; END IF; END;", "IF"},
        {"DECLARE X NUMBER; BEGIN NULL; END;", "DECLARE"},
        {"BEGIN ZAVRA.PKG_NADA.PROC; END;", "ZAVRA.PKG_NADA.PROC"},
        {"SELECT NO_SUCH_FUNCTION(1) FROM DUAL", "NO_SUCH_FUNCTION"},
    };
    for (const auto &[sql, named] : cases) {
        SCOPED_TRACE(sql);
        try {
            exec(QString::fromUtf8(sql));
            ADD_FAILURE() << "accepted";
        } catch (const db::Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(named), Qt::CaseInsensitive)) << e.what();
        }
    }
}

} // namespace
