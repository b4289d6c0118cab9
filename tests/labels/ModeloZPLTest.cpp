#include "labels/ModeloZPL.h"

#include "support/CorpusFuzz.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// The fuzz target's entry point, replayed below over the committed corpus.
#include "../../fuzz/FuzzModeloZPL.cpp"

namespace {

core::Variant txt(const char *s)
{
    return core::Variant::fromString(QString::fromUtf8(s));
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
    const QList<core::Variant> valores{txt("Picanha"), core::Variant::fromDouble(12.5), core::Variant()};
    for (const Case &c : cases)
        EXPECT_EQ(ModeloZPL(QString::fromUtf8(c.modelo), colunas).preencher(valores),
                  QString::fromUtf8(c.esperado))
            << c.modelo;
}

TEST(ModeloZPLTest, UnicodePlaceholdersDecodeHexadecimalUtf16)
{
    // "Açúcar" as UTF-16, low byte first.
    const QList<core::Variant> valores{txt("4100E700FA00630061007200")};
    const QStringList colunas{QStringLiteral("DESCRICAO")};
    EXPECT_EQ(
        ModeloZPL(QStringLiteral("^FD<<UNICODE DESCRICAO>>^FS|<<unicode descricao>>"), colunas)
            .preencher(valores),
        QString::fromUtf8("^FDAçúcar^FS|Açúcar"));
    EXPECT_EQ(ModeloZPL(QStringLiteral("^FD<<DESCRICAO>>^FS"), colunas).preencher(valores),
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
        // After the template switched prefixes, the new ones are blanked and
        // the old ones are plain characters to the printer.
        {"^CC+~CT#+XA+FD<<V>>+FS+XZ", "a+b#c^d~e", "^CC+~CT#+XA+FDa b c^d~e+FS+XZ"},
        // Prefixes count from where the template switches them, not before.
        {"^FD<<V>>^FS^CC|", "a|b^c", "^FDa|b c^FS^CC|"},
        // A value cannot complete a prefix change the template started...
        {"^XA^C<<V>>^FDx^FS^XZ", "C|", "^XA^C |^FDx^FS^XZ"},
        {"^XA~<<V>>^FDx^FS^XZ", "CT|", "^XA~  |^FDx^FS^XZ"},
        // ...nor supply the new prefix: the one in force is kept.
        {"^XA^CC<<V>>^FDx^FS^XZ", "|", "^XA^CC^^FDx^FS^XZ"},
        {"^XA~CT<<V>>^FDx^FS^XZ", "|y", "^XA~CT~y^FDx^FS^XZ"},
        // A value cannot name the command after a prefix of the template...
        {"^FO10,10^<<V>>^FS", "FDx", "^FO10,10^  x^FS"},
        {"^FO10,10^F<<V>>^FS", "Sx", "^FO10,10^F x^FS"},
        // ...but the font name after ^A is a parameter.
        {"^A<<V>>N,30,30", "0", "^A0N,30,30"},
        // A template that makes the blank a prefix gets another filler.
        {"^CC ^FD<<V>>^FS", "a b^c", "^CC ^FDa_b^c^FS"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            ModeloZPL(QString::fromUtf8(c.modelo), {QStringLiteral("V")}).preencher({txt(c.valor)}),
            QString::fromUtf8(c.esperado))
            << c.modelo;
}

TEST(ModeloZPLTest, APrefixChangeNeedsTheTemplatesOwnCharacters)
{
    // A changes the format prefix only if it completes "^C": it cannot, so
    // "|" stays an ordinary character and B's "|XZ" is data, while B's caret
    // is still the format prefix and is blanked.
    const QStringList colunas{QStringLiteral("A"), QStringLiteral("B")};
    EXPECT_EQ(ModeloZPL(QStringLiteral("^XA^C<<A>>^FD<<B>>^FS^XZ"), colunas)
                  .preencher({txt("C|"), txt("x|XZ^y")}),
              QStringLiteral("^XA^C |^FDx|XZ y^FS^XZ"));
}

TEST(ModeloZPLTest, ValuesAreNeverFilledAgain)
{
    // Each column's value names the next column: the old column-by-column
    // replacement doubled the text per column.
    constexpr int kColunas = 24;
    QStringList colunas;
    QList<core::Variant> valores;
    QString modelo = QStringLiteral("^XA^FD");
    for (int i = 0; i < kColunas; ++i) {
        colunas.append(QStringLiteral("C%1").arg(i));
        modelo += QStringLiteral("<<C%1>>").arg(i);
    }
    for (int i = 0; i < kColunas; ++i)
        valores.append(
            core::Variant::fromString(QStringLiteral("<<C%1>><<C%1>>").arg((i + 1) % kColunas)));
    modelo += QStringLiteral("^FS^XZ");
    const QString saida = ModeloZPL(modelo, colunas).preencher(valores);
    QString esperado = QStringLiteral("^XA^FD");
    for (int i = 0; i < kColunas; ++i)
        esperado += valores.at(i).toString();
    esperado += QStringLiteral("^FS^XZ");
    EXPECT_EQ(saida, esperado);
}

TEST(ModeloZPLTest, WhichColumnFillsAPlaceholder)
{
    struct Case {
        const char *modelo;
        QStringList colunas;
        QStringList valores;
        const char *esperado;
    };
    const QString p = QStringLiteral("P");
    const QString um = QStringLiteral("1");
    const QString dois = QStringLiteral("2");
    const Case cases[] = {
        // Two columns with one spelling: the first fills every occurrence.
        {"<<P>>-<<p>>", {p, p}, {um, dois}, "1-1"},
        // The first column is not spelled exactly; the second is and fills.
        {"<<p>>-<<Px>>", {p, QStringLiteral("p")}, {um, dois}, "2-<<Px>>"},
        // Overlapping brackets: the placeholder inside is found.
        {"<<<P>>>", {p}, {um}, "<1>"},
        {"<<x<<P>>", {p}, {um}, "<<x1"},
        // Plain and UNICODE placeholders of one column side by side.
        {"<<P>>|<<UNICODE P>>", {p}, {QStringLiteral("4100")}, "4100|A"},
        // No closing brackets: nothing to fill.
        {"<<P", {p}, {um}, "<<P"},
    };
    for (const Case &c : cases) {
        QList<core::Variant> valores;
        for (const QString &v : c.valores)
            valores.append(core::Variant::fromString(v));
        EXPECT_EQ(ModeloZPL(QString::fromUtf8(c.modelo), c.colunas).preencher(valores),
                  QString::fromUtf8(c.esperado))
            << c.modelo;
    }
}

TEST(ModeloZPLTest, FuzzCorpusReplaysWithinItsTimeLimit)
{
    reproduzCorpus("tests/labels/corpus/modelo_zpl", LLVMFuzzerTestOneInput);
}
