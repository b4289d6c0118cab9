#include "dialogs/OrdenaPorTitulo.h"

#include "PesquisaFixture.h"

namespace {

TEST(OrdenaPorTituloTest, TheStatementKeepsItsFilterAndTogglesTheOrder)
{
    struct Case {
        const char *antes;
        const char *campo;
        const char *depois;
    };
    const Case cases[] = {
        {"select a, b from t\n", "B", "select a, b from t\n order by \"B\" ASC /* ORDER ASC */"},
        {"select a, b from t\n order by \"B\" ASC /* ORDER ASC */\n", "B",
         "select a, b from t\n  order by \"B\" DESC /* ORDER DESC */"},
        {"select a, b from t\n  order by \"B\" DESC /* ORDER DESC */\n", "B",
         "select a, b from t\n   order by \"B\" ASC /* ORDER ASC */"},
        {"select a, b from t\n order by \"B\" ASC /* ORDER ASC */\n", "A",
         "select a, b from t\n  order by \"A\" ASC /* ORDER ASC */"},
        {"select * from t\nwhere a like :WordSearch\n", "A",
         "select * from t\n where a like :WordSearch order by \"A\" ASC /* ORDER ASC */"},
        {"select * from t\nWHERE a like :WordSearch\nORDER BY b\n", "A",
         "select * from t\n where a like :WordSearch order by \"A\" ASC /* ORDER ASC */"},
        // An order that is exactly the field's stays as the caller had it.
        {"select * from t order by \"A\"\n", "A", "select * from t "},
        {"select * from t\n", "x\"y", "select * from t\n order by \"x\"\"y\" ASC /* ORDER ASC */"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextoOrdenadoPorTitulo(QString::fromUtf8(c.antes), QString::fromUtf8(c.campo)),
                  QString::fromUtf8(c.depois))
            << c.antes;
}

class OrdenaPorTituloQueryTest : public PesquisaFixture {
protected:
    QStringList codigos()
    {
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out.append(q.fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString());
        return out;
    }
    db::Query q{QStringLiteral("Data_Base")};
};

TEST_F(OrdenaPorTituloQueryTest, ClicksSortUpThenDownKeepingTheParameters)
{
    q.setSql(QStringList{QStringLiteral("SELECT CODIGO_PRODUTO, DESCRICAO FROM ZAVRA_VEN.PRODUTO"),
                         QStringLiteral("WHERE UPPER(DESCRICAO) LIKE :WordSearch")});
    q.paramByName(QStringLiteral("WordSearch")).setAsString(QStringLiteral("%A%"));
    q.open();
    ASSERT_TRUE(OrdenaPorTitulo(q, QStringLiteral("DESCRICAO")));
    EXPECT_EQ(codigos(),
              (QStringList{QStringLiteral("B400"), QStringLiteral("B300"), QStringLiteral("C600"),
                           QStringLiteral("A200"), QStringLiteral("A100")}));
    ASSERT_TRUE(OrdenaPorTitulo(q, QStringLiteral("DESCRICAO")));
    EXPECT_EQ(codigos(),
              (QStringList{QStringLiteral("A100"), QStringLiteral("A200"), QStringLiteral("C600"),
                           QStringLiteral("B300"), QStringLiteral("B400")}));
    EXPECT_TRUE(dialogs.asked.isEmpty());
}

TEST_F(OrdenaPorTituloQueryTest, AFailingOrderRestoresTheStatement)
{
    // "where" inside a column alias cuts the statement in the wrong place.
    const QString sql =
        QStringLiteral("SELECT CODIGO_PRODUTO AS somewhere_code FROM ZAVRA_VEN.PRODUTO");
    q.setSql(sql);
    q.open();
    EXPECT_FALSE(OrdenaPorTitulo(q, QStringLiteral("SOMEWHERE_CODE")));
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].text, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(dialogs.asked[0].icon, ui::Icon::Error);
    EXPECT_TRUE(q.active());
    EXPECT_EQ(q.sqlText(), sql);
    EXPECT_EQ(q.recordCount(), 6);
}

} // namespace
