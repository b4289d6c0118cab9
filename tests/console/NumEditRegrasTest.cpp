#include "console/NumEditRegras.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace NumEditRegras;

const QChar virgula(QLatin1Char(','));

TEST(NumEditRegrasTest, TextReadsAsItsDigitsAndFirstSeparator)
{
    struct Case {
        QString texto;
        double valor;
    };
    const Case cases[] = {
        {QStringLiteral("1.234,56"), 1234.56},
        {QStringLiteral("-1.234,56"), -1234.56},
        {QStringLiteral("12,5,7"), 12.57},
        {QStringLiteral("abc"), 0},
        {QStringLiteral(""), 0},
        {QStringLiteral("-"), 0},
        {QStringLiteral("-0"), 0},
        {QStringLiteral("R$ 7,25"), 7.25},
        {QStringLiteral("3-2"), 32},
        {QStringLiteral("NumEdit1"), 0}, // the control's own name
        {QStringLiteral("NumEdit12"), 12},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(TextoParaValor(c.texto, QStringLiteral("NumEdit1"), virgula), c.valor)
            << c.texto;
}

TEST(NumEditRegrasTest, ValuesBecomeFixedOrSeparatedText)
{
    EXPECT_EQ(ValorParaTexto(12.5, 2, virgula), QStringLiteral("12,50"));
    EXPECT_EQ(ValorParaTexto(-0.001, 2, virgula), QStringLiteral("0,00"));
    EXPECT_EQ(ValorParaTexto(3, 0, virgula), QStringLiteral("3"));
    const QChar ponto(QLatin1Char('.'));
    EXPECT_EQ(TextoFormatado(1234.56, 2, virgula, ponto), QStringLiteral("1.234,56"));
    EXPECT_EQ(TextoFormatado(-1234567, 0, virgula, ponto), QStringLiteral("-1.234.567"));
    EXPECT_EQ(TextoFormatado(123, 1, virgula, ponto), QStringLiteral("123,0"));
    EXPECT_EQ(TextoFormatado(-123, 0, virgula, ponto), QStringLiteral("-123"));
}

// Text with the caret at '|' and the selection between '[' and ']'.
Edicao edicao(const QString &marcado)
{
    Edicao e;
    QString t = marcado;
    const qsizetype abre = t.indexOf(QLatin1Char('['));
    if (abre >= 0) {
        const qsizetype fecha = t.indexOf(QLatin1Char(']'));
        e.selecaoInicio = static_cast<int>(abre);
        e.selecaoTamanho = static_cast<int>(fecha - abre - 1);
        e.cursor = static_cast<int>(fecha - 1);
        t.remove(fecha, 1);
        t.remove(abre, 1);
    } else {
        e.cursor = static_cast<int>(t.indexOf(QLatin1Char('|')));
        t.remove(e.cursor, 1);
        e.selecaoInicio = e.cursor;
    }
    e.texto = t;
    return e;
}

QString marcado(const Edicao &e)
{
    QString t = e.texto;
    if (e.selecaoTamanho > 0) {
        t.insert(e.selecaoInicio + e.selecaoTamanho, QLatin1Char(']'));
        t.insert(e.selecaoInicio, QLatin1Char('['));
    } else {
        t.insert(e.cursor, QLatin1Char('|'));
    }
    return t;
}

TEST(NumEditRegrasTest, EachTypedCharacter)
{
    struct Case {
        const char *nome;
        const char *antes;
        char tecla;
        int decimais;
        const char *depois; // nullptr: refused
    };
    const Case cases[] = {
        {"digit", "12|", '3', 2, "123|"},
        {"letter refused", "12|", 'a', 2, nullptr},
        {"space refused", "12|", ' ', 2, nullptr},
        {"point becomes the comma", "12|", '.', 2, "12,|"},
        {"comma with one already: caret after it", "1|2,50", ',', 2, "12,|50"},
        {"point with one already: caret after it", "12,5|0", '.', 2, "12,|50"},
        {"separator refused without decimals", "12|", ',', 0, nullptr},
        {"separator far from the end cuts the rest", "1|2345", ',', 2, "1,|23"},
        {"separator replaces the whole text", "[12,50]", ',', 2, ",|"},
        {"minus makes it negative", "12,5|0", '-', 2, "-12,5|0"},
        {"minus again makes it positive", "-12,5|0", '-', 2, "12,5|0"},
        {"minus on zero changes nothing", "0,0|0", '-', 2, "0,0|0"},
        {"minus replaces the whole text", "[12,50]", '-', 2, "-|"},
        {"nothing before the minus sign", "|-12", '5', 2, nullptr},
        {"minus allowed before the minus sign", "|-12", '-', 2, "|12"},
        {"decimals full: digit at the end refused", "12,50|", '7', 2, nullptr},
        {"decimals full: digit inside pushes the last out", "12,|50", '7', 2, "12,7|5"},
        {"decimals full: selection replaced", "12,[5]0", '7', 2, "12,7|0"},
        {"digit before the separator always fits", "12|,50", '7', 2, "127|,50"},
        {"backspace", "12,5|0", '\b', 2, "12,|0"},
        {"backspace at the end with full decimals", "12,50|", '\b', 2, "12,5|"},
        {"backspace deletes the selection", "1[23]4", '\b', 2, "1|4"},
    };
    for (const Case &c : cases) {
        const Resultado r = Tecla(edicao(QString::fromUtf8(c.antes)), QLatin1Char(c.tecla),
                                  c.decimais, virgula, QStringLiteral("NumEdit1"));
        if (!c.depois) {
            EXPECT_EQ(r.efeito, Efeito::Recusada) << c.nome;
            continue;
        }
        ASSERT_EQ(r.efeito, Efeito::Aplicada) << c.nome;
        EXPECT_EQ(marcado(r.edicao), QString::fromUtf8(c.depois)) << c.nome;
    }
}

TEST(NumEditRegrasTest, ClipboardKeysAreTheEditsOwn)
{
    for (char16_t c : {u'\x03', u'\x16', u'\x18'})
        EXPECT_EQ(Tecla(edicao(QStringLiteral("12|")), QChar(c), 2, virgula, QString()).efeito,
                  Efeito::Repassada);
}

} // namespace
