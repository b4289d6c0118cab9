/*
 * Checks the path from an export layout to printer text. MontarCampoLayout turns one field into a
 * select expression whose alias comes from its register order, and nomesUnicos makes repeated
 * aliases distinct. chaveRegistro leads such a name back to its register, and acrescentarLinhas
 * joins the values of one register into one line. The last test covers the job file name, which
 * depends on the files already in the folder, so its calls must stay in order.
 */
#include "labels/LayoutExportacao.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lx = layout_exportacao;

namespace {

// The defaults show up in the expected SQL: order 5 gives the alias X5, the size set below gives
// the 10 in RPAD, and the format is the TO_CHAR mask.
lx::CampoLayout campo(const char *tipo, const char *conteudo, int fixo, int elimina,
                      const char *formato = "0000", int ordem = 5)
{
    lx::CampoLayout c;
    c.ordemRegistro = core::Variant::fromInt(ordem);
    c.tipo = QLatin1String(tipo);
    c.conteudo = QString::fromUtf8(conteudo);
    c.formato = QLatin1String(formato);
    c.tamanho = QStringLiteral("10");
    c.fixo = core::Variant::fromInt(fixo);
    c.eliminaEspacoVazio = core::Variant::fromInt(elimina);
    return c;
}

} // namespace

TEST(LayoutExportacaoTest, OneSelectExpressionPerField)
{
    using T = db::FieldType;
    struct Case {
        lx::CampoLayout campo;
        T tipo;
        const char *esperado;
    };
    // When both flags are set, elimina wins over fixo: TRIM appears and RPAD does not. A quote
    // inside a constant is doubled. Spaces are compared too, so " TRIM( TO_CHAR" and "
    // TRIM(TO_CHAR" are different results. A Blob column, or a column of unknown type, gives an
    // empty string instead of an expression.
    const Case cases[] = {
        {campo("C", "^XA", 1, 0), T::Unknown, " RPAD('^XA', 10) AS X5"},
        {campo("C", "^XA", 1, 1), T::Unknown, " TRIM('^XA') AS X5"},
        {campo("C", "O'Neil", 0, 0), T::Unknown, "'O''Neil' AS X5"},
        {campo("C", "^XA", 0, 1), T::Unknown, " TRIM('^XA') AS X5"},
        {campo("V", "PESO", 1, 0, "990D00"), T::Float,
         " RPAD(TRIM(TO_CHAR(\"PESO\", '990D00', 'NLS_NUMERIC_CHARACTERS='',.''')), 10) AS X5"},
        {campo("V", "QTD", 1, 1), T::Integer,
         " TRIM(TO_CHAR(\"QTD\", '0000', 'NLS_NUMERIC_CHARACTERS='',.''')) AS X5"},
        {campo("V", "PESO", 0, 0), T::Float,
         " TO_CHAR(\"PESO\", '0000', 'NLS_NUMERIC_CHARACTERS='',.''') AS X5"},
        {campo("V", "PESO", 0, 1), T::Float,
         " TRIM( TO_CHAR(\"PESO\", '0000', 'NLS_NUMERIC_CHARACTERS='',.''')) AS X5"},
        {campo("V", "DATA", 1, 0, "DD/MM/YYYY"), T::DateTime,
         " RPAD(TO_CHAR(\"DATA\" , 'DD/MM/YYYY'), 10) AS X5"},
        {campo("V", "DATA", 1, 1, "DD/MM/YYYY"), T::DateTime,
         " TRIM(TO_CHAR(\"DATA\" , 'DD/MM/YYYY')) AS X5"},
        {campo("V", "DATA", 0, 0, "DD/MM/YYYY"), T::DateTime,
         " TO_CHAR(\"DATA\" , 'DD/MM/YYYY') AS X5"},
        {campo("V", "DATA", 0, 1, "DD/MM/YYYY"), T::DateTime,
         " TRIM( TO_CHAR(\"DATA\" , 'DD/MM/YYYY')) AS X5"},
        {campo("V", "NOME", 1, 0), T::String, " RPAD(\"NOME\", 10) AS X5"},
        {campo("V", "NOME", 1, 1), T::String, " TRIM(\"NOME\") AS X5"},
        {campo("V", "NOME", 0, 0), T::String, " \"NOME\" AS X5"},
        {campo("V", "NOME", 0, 1), T::String, " TRIM(\"NOME\") AS X5"},
        {campo("U", "NOME", 0, 0), T::String, " \"NOME\" AS X5UNICODE"},
        {campo("V", "FOTO", 0, 0), T::Blob, ""},
        {campo("V", "SUMIU", 0, 0), T::Unknown, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lx::MontarCampoLayout(c.campo, c.tipo), QString::fromUtf8(c.esperado))
            << c.esperado;
}

TEST(LayoutExportacaoTest, RepeatedAliasesAndTheirRegisters)
{
    // The first X5 keeps its name and the repeats count from 1, so the third becomes X5_2.
    const QStringList nomes =
        lx::nomesUnicos({QStringLiteral("X5"), QStringLiteral("X5"), QStringLiteral("X5"),
                         QStringLiteral("X6"), QStringLiteral("X6UNICODE")});
    EXPECT_EQ(nomes,
              (QStringList{QStringLiteral("X5"), QStringLiteral("X5_1"), QStringLiteral("X5_2"),
                           QStringLiteral("X6"), QStringLiteral("X6UNICODE")}));
    // The numeric suffix is cut off, while UNICODE belongs to the key and stays.
    EXPECT_EQ(lx::chaveRegistro(QStringLiteral("X5_2")), QStringLiteral("X5"));
    EXPECT_EQ(lx::chaveRegistro(QStringLiteral("X6UNICODE")), QStringLiteral("X6UNICODE"));
    // One line per register, trimmed as a whole; the values (flagged) have
    // their carets blanked, the constants keep theirs.
    TextoZPL texto;
    // The three X5 values join as "  ^A" + "B " + "C  ", and the trim then gives "^AB C". Trimming
    // each value first would lose the blank left by the caret of "B^".
    lx::acrescentarLinhas(nomes,
                          {QStringLiteral("  ^A"), QStringLiteral("B^"), QStringLiteral("C  "),
                           QStringLiteral(" D "), QStringLiteral("E")},
                          {false, true, false, true}, texto);
    EXPECT_EQ(texto.texto(), QStringLiteral("^AB C\r\nD\r\nE\r\n"));
}

TEST(LayoutExportacaoTest, JobFileNamesStayFreeAndInTheirFolder)
{
    QTemporaryDir dir;
    const QDateTime agora(QDate(2026, 12, 15), QTime(9, 5, 7));
    const QString base = dir.filePath(QStringLiteral("etiqueta_00000040"));
    EXPECT_EQ(lx::nomeArquivoImpressao(dir.path(), QStringLiteral("00000040"), agora), base);
    // Opening for writing creates the file, which makes the plain name taken for the next call.
    QFile(base).open(QIODevice::WriteOnly);
    // Day, month, two-digit year and time follow the base name directly, with no separator.
    const QString comHora = base + QStringLiteral("151226_09_05_07");
    EXPECT_EQ(lx::nomeArquivoImpressao(dir.path(), QStringLiteral("00000040"), agora), comHora);
    QFile(comHora).open(QIODevice::WriteOnly);
    // With both names taken there is no third attempt, and the result is empty.
    EXPECT_EQ(lx::nomeArquivoImpressao(dir.path(), QStringLiteral("00000040"), agora), QString());
    // A box number cannot lead the file out of its folder.
    EXPECT_EQ(lx::nomeArquivoImpressao(dir.path(), QStringLiteral("../../x"), agora),
              dir.filePath(QStringLiteral("etiqueta_.._.._x")));
}
