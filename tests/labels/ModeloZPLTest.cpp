#include "labels/ModeloZPL.h"

#include <gtest/gtest.h>

namespace {

db::Variant txt(const char *s)
{
    return db::Variant::fromString(QString::fromUtf8(s));
}

} // namespace

TEST(ModeloZPLTest, PlaceholdersFollowTheColumnsSpelling)
{
    struct Case {
        const char *modelo;
        const char *esperado;
    };
    // Column PRODUTO = "Picanha": a placeholder is recognised only when one of
    // its spellings matches the column's name exactly; then all are replaced.
    const Case cases[] = {
        {"^FD<<PRODUTO>>^FS", "^FDPicanha^FS"},
        {"^FD<<Produto>>^FS", "^FD<<Produto>>^FS"},
        {"^FD<<Produto>>^FS^FD<<PRODUTO>>^FS", "^FDPicanha^FS^FDPicanha^FS"},
        {"<<PRODUTO>><<PRODUTO>>", "PicanhaPicanha"},
        {"^FD<<PESO>>^FS", "^FD12,5^FS"},
        {"^FD<<VAZIO>>^FS", "^FD^FS"},
        {"^FD<<OUTRA>>^FS", "^FD<<OUTRA>>^FS"},
    };
    const QStringList colunas{QStringLiteral("PRODUTO"), QStringLiteral("PESO"),
                              QStringLiteral("VAZIO")};
    const QList<db::Variant> valores{txt("Picanha"), db::Variant::fromDouble(12.5), db::Variant()};
    for (const Case &c : cases)
        EXPECT_EQ(ModeloZPL(QString::fromUtf8(c.modelo)).preencher(colunas, valores),
                  QString::fromUtf8(c.esperado))
            << c.modelo;
}

TEST(ModeloZPLTest, UnicodePlaceholdersDecodeHexadecimalUtf16)
{
    // "Açúcar" as UTF-16, low byte first.
    const QList<db::Variant> valores{txt("4100E700FA00630061007200")};
    const QStringList colunas{QStringLiteral("DESCRICAO")};
    EXPECT_EQ(ModeloZPL(QStringLiteral("^FD<<UNICODE DESCRICAO>>^FS|<<unicode descricao>>"))
                  .preencher(colunas, valores),
              QString::fromUtf8("^FDAçúcar^FS|Açúcar"));
    EXPECT_EQ(ModeloZPL(QStringLiteral("^FD<<DESCRICAO>>^FS")).preencher(colunas, valores),
              QStringLiteral("^FD4100E700FA00630061007200^FS"));
}

TEST(ModeloZPLTest, ValuesCannotCarryPrinterCommands)
{
    struct Case {
        const char *modelo;
        const char *valor;
        const char *esperado;
    };
    const Case cases[] = {
        // A value may neither close its field nor start a format or control command.
        {"^XA^FD<<V>>^FS^XZ", "Picanha ^FS^XZ~JR", "^XA^FDPicanha  FS XZ JR^FS^XZ"},
        // A UNICODE value is checked after decoding: "A^" spelled in hexadecimal.
        {"^FD<<UNICODE V>>^FS", "41005E00", "^FDA ^FS"},
        // Ordinary punctuation stays.
        {"^FD<<V>>^FS", "Lote 12/3 - 50% (A_B)", "^FDLote 12/3 - 50% (A_B)^FS"},
        // A template that switched to other prefixes protects those too.
        {"^CC+~CT#+XA+FD<<V>>+FS+XZ", "a+b#c^d~e", "^CC+~CT#+XA+FDa b c d e+FS+XZ"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ModeloZPL(QString::fromUtf8(c.modelo)).preencher({QStringLiteral("V")}, {txt(c.valor)}),
            QString::fromUtf8(c.esperado))
            << c.modelo;
}

TEST(ModeloZPLTest, CommandPrefixesOfAProgram)
{
    EXPECT_EQ(ModeloZPL::prefixosDeComando(QStringLiteral("^XA^FDx^FS^XZ")), QStringLiteral("^~"));
    EXPECT_EQ(ModeloZPL::prefixosDeComando(QStringLiteral("^CC!!CT%")), QStringLiteral("^~!%"));
    EXPECT_EQ(ModeloZPL::prefixosDeComando(QStringLiteral("~cc|")), QStringLiteral("^~|"));
}
