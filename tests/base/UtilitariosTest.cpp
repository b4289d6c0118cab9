#include "base/Utilitarios.h"

#include "support/PlantFixture.h"
#include "module/TDataModule_Library.h"
#include "platform/db/Error.h"

#include <QBuffer>
#include <QImage>

namespace {

class UtilitariosTest : public PlantFixture {
protected:
    void TearDown() override
    {
        setEnvironmentForTests(nullptr, nullptr);
        PlantFixture::TearDown();
    }
};

TEST(NomeEstacaoTest, FallsBackToTheComputerNameForUnusableClientNames)
{
    struct Row {
        std::optional<QString> clientName;
        QString expected;
    };
    const QList<Row> rows{
        {std::nullopt, QStringLiteral("ESTACAO-07")},
        {QStringLiteral("Console"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("MS Sans Serif"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("ab"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("      "), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("term?inal"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("term") + QChar(0xFF) + QStringLiteral("inal"), QStringLiteral("ESTACAO-07")},
        {QStringLiteral("thinclnt01"), QStringLiteral("THINCLNT01")},
        // Not exactly "Console": taken as read, upper-cased but not trimmed.
        {QStringLiteral(" console "), QStringLiteral(" CONSOLE ")},
        {QStringLiteral("abcd"), QStringLiteral("ABCD")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.clientName.value_or(QStringLiteral("<unset>")).toStdString());
        setEnvironmentForTests([&] { return row.clientName; }, [] { return QStringLiteral("estacao-07"); });
        EXPECT_EQ(NomeEstacao(), row.expected);
    }
    setEnvironmentForTests(nullptr, nullptr);
}

TEST_F(UtilitariosTest, ServerClockComesFromTheDatabase)
{
    serverNow = core::DateTime::fromDate(2026, 1, 2, 3, 4, 5);
    EXPECT_EQ(DataHoraServidor(), serverNow);
}

TEST_F(UtilitariosTest, ProximoSequencialTrimsAndNamesAMissingSequence)
{
    const double first = ProximoSequencial(QStringLiteral("  ZAVRA_PCP.SQ_LOTE_ENTRADA  "));
    EXPECT_EQ(ProximoSequencial(QStringLiteral("ZAVRA_PCP.SQ_LOTE_ENTRADA")), first + 1);
    try {
        ProximoSequencial(QStringLiteral("  ZAVRA_PCP.SQ_NAO_HA "));
        ADD_FAILURE() << "no error";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sequence ZAVRA_PCP.SQ_NAO_HA não existe!"));
    }
}

TEST_F(UtilitariosTest, BuscaCampoWrapsTheExtraConditionAndReturnsNullWithoutRow)
{
    engine->execNative(QStringLiteral(
        "CREATE TABLE \"ZAVRA.TESTE_BUSCA\"(CHAVE NUMBER, GRUPO NUMBER, NOME VARCHAR2(20));"
        "INSERT INTO \"ZAVRA.TESTE_BUSCA\" VALUES (1, 1, 'um'), (2, 2, 'dois'), (3, 3, NULL);"));
    const auto busca = [](const QString &cond, const core::Variant &key) {
        return BuscaCampo(QStringLiteral("ZAVRA.TESTE_BUSCA"), QStringLiteral("NOME"),
                          QStringLiteral("CHAVE"), cond, key);
    };
    EXPECT_EQ(busca(QString(), core::Variant::fromInt(2)).toString(), QStringLiteral("dois"));
    EXPECT_TRUE(busca(QString(), core::Variant::fromInt(9)).isNull());
    EXPECT_TRUE(busca(QString(), core::Variant::fromInt(3)).isNull()); // null stays null
    EXPECT_TRUE(busca(QString(), core::Variant()).isNull());           // null key matches nothing
    // Without the parentheses the OR would let key 1 find row 2.
    EXPECT_TRUE(busca(QStringLiteral("GRUPO = 5 OR GRUPO = 2"), core::Variant::fromInt(1)).isNull());
    EXPECT_EQ(busca(QStringLiteral("GRUPO = 5 OR GRUPO = 1"), core::Variant::fromInt(1)).toString(),
              QStringLiteral("um"));
}

TEST_F(UtilitariosTest, CompanyLookups)
{
    // Codes of zero or below need no database at all.
    database.reset();
    EXPECT_EQ(BuscaNomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(BuscaNomeEmpresa(-1), QStringLiteral("<Todas>"));
    database = std::make_unique<db::Database>(QStringLiteral("Data_Base"));
    database->setHandle(engine.get());

    exec(QStringLiteral("INSERT INTO ZAVRA_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (12, 'Frigorífico Sul')"));
    EXPECT_EQ(BuscaNomeEmpresa(12), QStringLiteral("FRIGORÍFICO SUL"));
    EXPECT_EQ(BuscaNomeEmpresa(13), QString());

    EXPECT_EQ(BuscaEmpresaAtual(), core::Variant::fromInt(0)); // no company set yet
    exec(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(12); END;"));
    EXPECT_EQ(BuscaEmpresaAtual(), core::Variant::fromInt(12));

    EXPECT_FALSE(BuscaLogotipoEmpresa().has_value()); // null logo
    QImage logo(4, 3, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    logo.save(&buffer, "PNG");
    db::Query q;
    q.setSql(QStringLiteral("UPDATE ZAVRA_FIS.EMPRESA SET LOGOTIPO = :L WHERE CODIGO_EMPRESA = 12"));
    q.paramByName(QStringLiteral("L")).setAsBlob(png);
    q.execSql();
    const auto loaded = BuscaLogotipoEmpresa();
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->size(), QSize(4, 3));
    q.paramByName(QStringLiteral("L")).setAsBlob(QByteArray("not a picture"));
    q.execSql();
    EXPECT_FALSE(BuscaLogotipoEmpresa().has_value());

    EXPECT_EQ(BuscaUsuarioBanco(), engine->user());
}

TEST_F(UtilitariosTest, ClausulaInFillsTheColumnOfTheValuesType)
{
    // The session's numeric characters match the module's: "1,5" is a number.
    exec(QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;"));
    LimpaClausulaIn(9);
    InsereClausulaIn(9, core::Variant::fromInt(42));
    InsereClausulaIn(9, core::Variant::fromDouble(1.5));
    InsereClausulaIn(9, core::Variant::fromString(QStringLiteral("abc")));
    InsereClausulaIn(9, core::Variant::fromDateTime(core::DateTime::fromDate(2026, 12, 15)));
    for (const core::Variant &bad : {core::Variant::fromBool(true), core::Variant(),
                                   core::Variant::fromInt(1, core::VarType::Int64)}) {
        try {
            InsereClausulaIn(9, bad);
            ADD_FAILURE() << "accepted a value of an unsupported type";
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Tipo de dado inválido!"));
        }
    }
    db::Query q;
    q.setSql(QStringLiteral("SELECT TO_CHAR(NUMERO) N, DATA, CARACTER FROM ZAVRA.CLAUSULA_IN WHERE CHAVE = 9"));
    q.open();
    ASSERT_EQ(q.recordCount(), 4);
    QStringList got;
    for (q.first(); !q.eof(); q.next())
        got.append(q.fieldByName(QStringLiteral("N")).asString() + QLatin1Char('|')
                   + q.fieldByName(QStringLiteral("DATA")).asString() + QLatin1Char('|')
                   + q.fieldByName(QStringLiteral("CARACTER")).asString());
    EXPECT_TRUE(got.contains(QStringLiteral("42||")));
    EXPECT_TRUE(got.contains(QStringLiteral("1,5||")));
    EXPECT_TRUE(got.contains(QStringLiteral("||abc")));
    EXPECT_TRUE(got.contains(QStringLiteral("|15/12/2026|")));
    LimpaClausulaIn(9);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM ZAVRA.CLAUSULA_IN WHERE CHAVE = 9")).toInt(), 0);
}

TEST_F(UtilitariosTest, ClausulaInSendsTheServersFormatWhateverTheDisplayFormat)
{
    exec(QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;"));
    // The display format is the installation's choice; restored whatever happens.
    struct Restore {
        core::FormatSettings saved = core::moduleFormat();
        ~Restore() { core::moduleFormat() = saved; }
    } restore;
    const core::DateTime day = core::DateTime::fromDate(2026, 3, 4);
    const core::DateTime moment = core::DateTime::fromDate(2026, 3, 4, 10, 30, 15);
    const QList<core::FormatSettings> displays{
        {QLatin1Char('.'), QLatin1Char(','), QStringLiteral("mm/dd/yyyy"), QStringLiteral("hh:nn:ss")},
        {QLatin1Char('.'), QLatin1Char(' '), QStringLiteral("yyyy-mm-dd"), QStringLiteral("hh:nn")},
        {QLatin1Char(','), QLatin1Char('.'), QStringLiteral("d/m/yy"), QStringLiteral("h:n:s")},
    };
    for (const core::FormatSettings &display : displays) {
        SCOPED_TRACE(display.shortDateFormat.toStdString());
        core::moduleFormat() = display;
        LimpaClausulaIn(9);
        InsereClausulaIn(9, core::Variant::fromDateTime(day));
        InsereClausulaIn(9, core::Variant::fromDateTime(moment));
        InsereClausulaIn(9, core::Variant::fromDouble(1234.5));
        db::Query q;
        q.setSql(QStringLiteral("SELECT DATA, NUMERO FROM ZAVRA.CLAUSULA_IN WHERE CHAVE = 9 ORDER BY DATA, NUMERO"));
        q.open();
        // Nulls sort last, as on the server: the number's row (no date) ends.
        ASSERT_EQ(q.recordCount(), 3);
        q.first();
        EXPECT_EQ(q.fieldByName(QStringLiteral("DATA")).asDateTime(), day);
        q.next();
        EXPECT_EQ(q.fieldByName(QStringLiteral("DATA")).asDateTime(), moment);
        q.next();
        EXPECT_EQ(q.fieldByName(QStringLiteral("NUMERO")).asFloat(), 1234.5);
    }
}

TEST(HexParaTextoTest, DecodesUtf16LittleEndianPairs)
{
    EXPECT_EQ(HexParaTexto(QStringLiteral("41004200")), QStringLiteral("AB"));
    EXPECT_EQ(HexParaTexto(QStringLiteral("410")), QString());
    EXPECT_EQ(HexParaTexto(QStringLiteral("4100420")), QStringLiteral("A"));
    EXPECT_EQ(HexParaTexto(QStringLiteral("e700e300")), QStringLiteral("çã"));
    EXPECT_EQ(HexParaTexto(QString()), QString());
}

TEST_F(UtilitariosTest, LeParametrosSessaoReadsInOrderAndConsumesTheRows)
{
    exec(QStringLiteral(
        "BEGIN\n"
        "INSERT INTO zavra.zavra_session (name, c_value, n_value) VALUES ('*BDE*USER NAME', 'zavra', 2);\n"
        "INSERT INTO zavra.zavra_session (name, c_value, n_value) VALUES ('*BDE*LANGUAGE*BDE*', '3', 1);\n"
        "INSERT INTO zavra.zavra_session (name, c_value, n_value) VALUES ('X*BDE*OUTRA', 'fica', 0);\n"
        "INSERT INTO zavra.zavra_session (name, c_value, n_value) VALUES ('*bde*minusculo', 'fica', 0);\n"
        "END;"));
    EXPECT_EQ(LeParametrosSessao(), QStringLiteral("LANGUAGE=3\nUSER NAME=zavra"));
    EXPECT_EQ(LeParametrosSessao(), QString());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM zavra.zavra_session")).toInt(), 2);
}

TEST_F(UtilitariosTest, SetarDataUtilizacaoLayoutRunsOnTheNamedDatabase)
{
    db::Database other(QStringLiteral("Etiqueta_7"));
    other.setHandle(engine.get());
    // An unknown name is an error, not a silent no-op.
    EXPECT_THROW(SetarDataUtilizacaoLayout(QStringLiteral("Nao_Existe"), 1), db::Error);
    EXPECT_NO_THROW(SetarDataUtilizacaoLayout(QStringLiteral("etiqueta_7"), 1));
}

} // namespace
