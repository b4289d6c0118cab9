/*
 * Checks the database records that go with a box label, against a test database holding a small
 * plant. A filled TEtiqueta is handed to RegistrosEtiqueta, one method is called, and the tables
 * are read back with SQL. GerarLoteEntrada writes the new key into the label's
 * idLoteEntradaGerado, which AtualizarLoteAbate then needs; AtualizarPrateleira finds its box by
 * number, and MarcarSegundaVia by idLoteEntrada. The box record is undone as a whole when a step
 * fails, whereas slaughter lot shares saved before a failure stay.
 */
#include "labels/RegistrosEtiqueta.h"
#include "labels/TEtiqueta.h"

#include "platform/db/Error.h"
#include "platform/db/OracleAdapter.h"

#include "support/PlantFixture.h"

#include <QList>

#include <chrono>
#include <future>
#include <initializer_list>
#include <thread>
#include <tuple>
#include <utility>

namespace {

// Dates go through here as well, as day counts, so a test can write a day as hoje - 1.
core::Variant N(double v)
{
    return core::Variant::fromDouble(v);
}

core::Variant S(const char *v)
{
    return core::Variant::fromString(QString::fromUtf8(v));
}

using Colunas = std::initializer_list<std::pair<const char *, core::Variant>>;

} // namespace

// Product 1 made of material 501 (warehouse 20); box 60 of the day before,
// of product 1, without a warehouse of its own; internal labels 1 to 3.
class RegistrosEtiquetaTest : public PlantFixture {
protected:
    // The base SetUp has to run first, because the lines after it use its serverNow and engine.
    void SetUp() override
    {
        PlantFixture::SetUp();
        // The time of day is cut off, so hoje + 0.4 is a moment within today and hoje - 1 is
        // exactly yesterday.
        hoje = serverNow.wholeDay().days();
        inserir("ZAVRA_MAT.MATERIAL",
                {{"CODIGO_MATERIAL", N(501)}, {"CODIGO_ALMOXARIFADO", N(20)}});
        // This row ties product 1 to material 501, the link through which the reprocessing test
        // reaches warehouse 20.
        inserir("ZAVRA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", N(1)},
                                      {"CODIGO_PRODUTO", S("12345")},
                                      {"CODIGO_MATERIAL", N(501)}});
        inserir("ZAVRA_PCP.LOTE_ENTRADA", {{"ID_LOTE_ENTRADA", N(60)},
                                           {"NUMERO_CAIXA", S("00000060007")},
                                           {"SEQUENCIAL_PRODUTO", N(1)},
                                           {"PESO", N(19.5)},
                                           {"DATA_PRODUCAO", N(hoje - 1)},
                                           {"TIPO_MOVIMENTO", N(1)},
                                           {"ESPECIE_MOVIMENTO", S("PRD")}});
        // The link to a box is not given, so these labels start out belonging to none.
        for (int k = 1; k <= 3; ++k)
            inserir("ZAVRA_PCP.ETIQUETA_INTERNA", {{"ID_ETIQUETA_INTERNA", N(k)}});
    }

    // Builds an INSERT with one question mark per column and binds the values in the same order;
    // two columns A and B give (A,B) VALUES (?,?). A null Variant stores NULL. Table and column
    // names go into the text itself, and the schema and table share one pair of quotes, which
    // makes them a single name with a dot in it.
    void inserir(const char *tabela, Colunas cols)
    {
        QStringList nomes;
        QStringList marcas;
        QList<core::Variant> valores;
        for (const auto &c : cols) {
            nomes.append(QLatin1String(c.first));
            marcas.append(QStringLiteral("?"));
            valores.append(c.second);
        }
        engine->queryNative(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                .arg(QLatin1String(tabela), nomes.join(QLatin1Char(',')),
                                     marcas.join(QLatin1Char(','))),
                            valores);
    }
    // The argument is the rest of the statement and has to begin with FROM.
    int contar(const QString &sql)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) ") + sql).toInt();
    }

    // A box label with a value of its own in every field the box record takes.
    TEtiqueta etiqueta() const
    {
        TEtiqueta e;
        e.numeroCaixa = QStringLiteral("00000041007");
        // The production date, the expiry date and the print date below carry a time of day, which
        // lets the tests tell a stored day from a stored moment.
        e.dataProducao = core::DateTime(hoje + 0.4);
        e.sequencialProduto = 1;
        e.pesoLiquido = 20.5;
        e.tipoMovimento = 1;
        e.especieMovimento = QStringLiteral("PRD");
        e.idParametroLote = 3;
        e.dataValidade = core::DateTime(hoje + 90.6);
        e.qtdPC = 10;
        e.tipoEmbalagem = N(4);
        e.tara = 1.25;
        // With this at 0, the earlier box named in idLoteAnteriorRep is recorded as a reference
        // but not cancelled. Tests that want the cancellation set reprocessamento to 1.
        e.reimpressao = 0;
        e.producao = 1;
        e.reprocessamento = 0;
        e.taraEmbalagem = 0.45;
        e.taraCaixa = 0.8;
        e.idTabelaPcp = N(101);
        e.idIdioma = N(14);
        e.idItemTabelaPcp = N(1011);
        e.dataImpressa = core::DateTime(hoje + 0.7);
        e.dataAbate = core::Variant::fromDateTime(core::DateTime(hoje - 2));
        e.idLoteAnteriorRep = N(60);
        e.dataCongelamento = core::Variant::fromDateTime(core::DateTime(hoje + 1));
        e.sexo = S("M");
        e.codigoSif = QStringLiteral("1234");
        e.idLocalProducao = N(5);
        e.idLinhaProducao = 3;
        e.idOrdemVenda = N(9);
        e.idPallet = N(11);
        e.nomeTerminal = QStringLiteral("ESTACAO1");
        e.pesoPadraoReal = 20;
        e.idProcesso = 2;
        e.agruparProcesso = QStringLiteral("GRP");
        e.utilizaProcessoProducao = true;
        e.qtdeVara = 6;
        e.idRecipienteIndustrial = 7;
        e.taraTotalVara = 1.5;
        e.pesoRecipiente = 2.5;
        e.idRecepcaoOrigem = N(61);
        e.idRastreioOrigem = N(1);
        // The three pre-label fields have no column in the box record; they reach the automatic
        // production row.
        e.PreEtiquetaID = 3011;
        e.PreEtiquetaQtdePecas = 7;
        e.PreEtiquetasLeitura = QStringLiteral("0000234560000003011R1");
        return e;
    }

    // Today's day number on the fixture's server clock, without a time. It is 0 until SetUp has
    // run, and etiqueta() builds its dates from it.
    double hoje = 0;
};

TEST_F(RegistrosEtiquetaTest, TheBoxIsRecordedWithEveryColumnOfTheLabel)
{
    TEtiqueta e = etiqueta();
    // The object works on the caller's label, so the new key can be read from e after this
    // temporary is gone.
    RegistrosEtiqueta(e, QStringLiteral("Data_Base")).GerarLoteEntrada();
    ASSERT_FALSE(e.idLoteEntradaGerado.isNull());
    // The key is 1 although box 60 exists, so it does not continue from the highest key in the
    // table.
    EXPECT_EQ(e.idLoteEntradaGerado.toDouble(), 1);

    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("SELECT * FROM ZAVRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 1"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    // The three dates that carry a time are stored as whole days, cut and not rounded: hoje + 90.6
    // becomes hoje + 90, not hoje + 91. The flag utilizaProcessoProducao is stored as the number
    // 1.
    const QList<std::pair<const char *, core::Variant>> esperado = {
        {"NUMERO_CAIXA", S("00000041007")},
        {"DATA_PRODUCAO", N(hoje)},
        {"SEQUENCIAL_PRODUTO", N(1)},
        {"PESO", N(20.5)},
        {"TIPO_MOVIMENTO", N(1)},
        {"ESPECIE_MOVIMENTO", S("PRD")},
        {"ID_PARAMETRO_LOTE", N(3)},
        {"DATA_VALIDADE", N(hoje + 90)},
        {"QUANTIDADE", N(10)},
        {"TIPO_EMBALAGEM", N(4)},
        {"TARA_TOTAL", N(1.25)},
        {"REIMPRESSAO", N(0)},
        {"PRODUCAO", N(1)},
        {"REPROCESSAMENTO", N(0)},
        {"TARA_EMBALAGEM", N(0.45)},
        {"TARA_CAIXA", N(0.8)},
        {"ID_TABELA_PCP", N(101)},
        {"ID_IDIOMA", N(14)},
        {"ID_ITEM_TABELA_PCP", N(1011)},
        {"DATA_IMPRESSA", N(hoje)},
        {"DATA_ABATE", N(hoje - 2)},
        {"ID_LOTE_ANTERIOR", N(60)},
        {"DATA_CONGELAMENTO", N(hoje + 1)},
        {"SEXO", S("M")},
        {"CODIGO_SIF", S("1234")},
        {"ID_LOCAL_PRODUCAO", N(5)},
        {"ID_LINHA_PRODUCAO", N(3)},
        {"ID_ORDEM_VENDA", N(9)},
        {"ID_PALLET", N(11)},
        {"NOME_TERMINAL", S("ESTACAO1")},
        {"PESO_PADRAO_REAL", N(20)},
        {"ID_PROCESSO", N(2)},
        {"AGRUPARPROCESSO", S("GRP")},
        {"UTILIZA_PROCESSO_PRODUCAO", N(1)},
        {"QTDE_VARA", N(6)},
        {"ID_RECIPIENTE_INDUSTRIAL", N(7)},
        {"TARA_TOTAL_VARA", N(1.5)},
        {"PESO_RECIPIENTE", N(2.5)},
        {"ID_RECEPCAO_ORIGEM", N(61)},
        {"ID_RASTREIO_ORIGEM", N(1)},
    };
    for (const auto &[coluna, valor] : esperado) {
        SCOPED_TRACE(coluna);
        const db::Field f = q.fieldByName(QLatin1String(coluna));
        // Null is ruled out before the comparison, so a column expected to be 0, such as
        // REIMPRESSAO, cannot pass merely because it was left empty.
        ASSERT_FALSE(f.isNull());
        // The type of the expected value picks the comparison. Numbers such as 0.45 are compared
        // with the small tolerance that EXPECT_DOUBLE_EQ allows.
        if (valor.isText())
            EXPECT_EQ(f.asString(), valor.toString());
        else
            EXPECT_DOUBLE_EQ(f.asFloat(), valor.toDouble());
    }
    // Nothing else asked for.
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA")), 0);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.CONTA_CORRENTE_LOTE")), 0);
}

TEST_F(RegistrosEtiquetaTest, NoneOfTheOptionalKeysIsRecordedAsZero)
{
    TEtiqueta e = etiqueta();
    // Three ways to say "none" follow: a plain 0, a Variant holding 0, and a null Variant. They
    // must end up as NULL, because a stored 0 would look like a reference to a record with key 0.
    e.pesoPadraoReal = 0;
    e.idProcesso = 0;
    e.idRecipienteIndustrial = 0;
    e.idRecepcaoOrigem = N(0);
    e.idRastreioOrigem = core::Variant();
    e.dataAbate = core::Variant();
    e.sexo = core::Variant();
    e.utilizaProcessoProducao = false;
    RegistrosEtiqueta(e, QStringLiteral("Data_Base")).GerarLoteEntrada();
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("SELECT * FROM ZAVRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = :id"));
    // The key written back by the call selects the row, which keeps box 60 out of the result.
    q.paramByName(QStringLiteral("id")).setValue(e.idLoteEntradaGerado);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    for (const char *coluna : {"PESO_PADRAO_REAL", "ID_PROCESSO", "ID_RECIPIENTE_INDUSTRIAL",
                               "ID_RECEPCAO_ORIGEM", "ID_RASTREIO_ORIGEM", "DATA_ABATE", "SEXO"})
        EXPECT_TRUE(q.fieldByName(QLatin1String(coluna)).isNull()) << coluna;
    // False is a value and not a missing key, so this column is checked for 0 and is not in the
    // list of nulls.
    EXPECT_EQ(q.fieldByName(QStringLiteral("UTILIZA_PROCESSO_PRODUCAO")).asInteger(), 0);
}

TEST_F(RegistrosEtiquetaTest, AReprocessedBoxIsCancelledAndLeavesTheStock)
{
    TEtiqueta e = etiqueta();
    // Together with idLoteAnteriorRep, already 60 in etiqueta(), this asks for box 60 to be
    // cancelled while the new box is recorded.
    e.reprocessamento = 1;
    // Box 60 has movement type 1. The label gets 2, so the check on the movement row can tell
    // whose type was copied.
    e.tipoMovimento = 2;
    RegistrosEtiqueta(e, QStringLiteral("Data_Base")).GerarLoteEntrada();

    EXPECT_EQ(scalar(QStringLiteral("SELECT REPROCESSAMENTO || '/' || CANCELADO FROM "
                                    "ZAVRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 60"))
                  .toString(),
              QStringLiteral("1/1"));
    db::Query c(QStringLiteral("Data_Base"));
    c.setSql(QStringLiteral("SELECT * FROM ZAVRA_PCP.CONTA_CORRENTE_LOTE"));
    c.open();
    ASSERT_EQ(c.recordCount(), 1);
    // The earlier box's own values, its warehouse through the product's material.
    EXPECT_EQ(c.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).asInteger(), 60);
    // The movement names the same box as its own origin.
    EXPECT_EQ(c.fieldByName(QStringLiteral("ID_LOTE_ORIGEM")).asInteger(), 60);
    EXPECT_EQ(c.fieldByName(QStringLiteral("SEQUENCIAL_PRODUTO")).asInteger(), 1);
    // Box 60 has no warehouse, so the value is found in steps: product 1, its material 501, then
    // that material's warehouse 20.
    EXPECT_EQ(c.fieldByName(QStringLiteral("CODIGO_ALMOXARIFADO")).asInteger(), 20);
    EXPECT_EQ(c.fieldByName(QStringLiteral("NUMERO_CAIXA")).asString(),
              QStringLiteral("00000060007"));
    EXPECT_EQ(c.fieldByName(QStringLiteral("DATA_PRODUCAO")).asDateTime(), core::DateTime(hoje - 1));
    EXPECT_DOUBLE_EQ(c.fieldByName(QStringLiteral("PESO")).asFloat(), 19.5);
    EXPECT_EQ(c.fieldByName(QStringLiteral("TIPO_MOVIMENTO")).asInteger(), 1);
    EXPECT_EQ(c.fieldByName(QStringLiteral("ESPECIE_MOVIMENTO")).asString(), QStringLiteral("PRD"));
    // S is the outgoing direction: the box leaves the stock with its own weight of 19.5, not the
    // 20.5 of the new label.
    EXPECT_EQ(c.fieldByName(QStringLiteral("ENTRADA_SAIDA")).asString(), QStringLiteral("S"));
    EXPECT_EQ(c.fieldByName(QStringLiteral("ESTORNO")).asInteger(), 0);
    // These columns stay empty even though the label has a pallet and a sales order of its own, 11
    // and 9.
    for (const char *nulo : {"ID_LOTE_ABATE", "ID_PALLET", "ID_ORDEM_VENDA", "ID_NOTA_FISCAL",
                             "ID_RECEPCAO", "OBSERVACAO"})
        EXPECT_TRUE(c.fieldByName(QLatin1String(nulo)).isNull()) << nulo;

    // A box to reprocess that is not there: the new box alone.
    TEtiqueta semAnterior = etiqueta();
    semAnterior.reprocessamento = 1;
    // No box has key 59. The call must neither fail nor write a movement, so the count below stays
    // at the one row from the first part.
    semAnterior.idLoteAnteriorRep = N(59);
    RegistrosEtiqueta(semAnterior, QStringLiteral("Data_Base")).GerarLoteEntrada();
    EXPECT_FALSE(semAnterior.idLoteEntradaGerado.isNull());
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.CONTA_CORRENTE_LOTE")), 1);
}

TEST_F(RegistrosEtiquetaTest, TheInternalLabelsOfTheDataSetGoIntoTheBox)
{
    // The condition leaves out label 3, which shows that labels outside the data set are not
    // touched. The key column is read under the name ID.
    db::Query internas(QStringLiteral("Data_Base"));
    internas.setSql(QStringLiteral("SELECT ID_ETIQUETA_INTERNA ID, ID_LOTE_ENTRADA FROM "
                                   "ZAVRA_PCP.ETIQUETA_INTERNA WHERE ID_ETIQUETA_INTERNA < 3"));
    internas.open();
    EXPECT_TRUE(internas.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).isNull());
    TEtiqueta e = etiqueta();
    // The label holds a plain pointer, so the query has to outlive the call.
    e.Q_EtiquetaInterna = &internas;
    RegistrosEtiqueta(e, QStringLiteral("Data_Base")).GerarLoteEntrada();

    // NVL turns a missing link into 0. Labels 1 and 2 now belong to the new box 1, and label 3
    // still belongs to none.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(ID_ETIQUETA_INTERNA || ':' || "
                                    "NVL(ID_LOTE_ENTRADA, 0)) FROM ZAVRA_PCP.ETIQUETA_INTERNA"))
                  .toString(),
              QStringLiteral("1:1,2:1,3:0"));
    // Reopened: it shows the link.
    ASSERT_TRUE(internas.active());
    EXPECT_EQ(internas.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).asInteger(), 1);

    // A closed data set is left alone.
    internas.close();
    // This call records box 2. With the data set closed it must not reopen it, and no internal
    // label may point to box 2.
    TEtiqueta outra = etiqueta();
    outra.Q_EtiquetaInterna = &internas;
    RegistrosEtiqueta(outra, QStringLiteral("Data_Base")).GerarLoteEntrada();
    EXPECT_FALSE(internas.active());
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.ETIQUETA_INTERNA WHERE ID_LOTE_ENTRADA = 2")),
              0);
}

TEST_F(RegistrosEtiquetaTest, TheAutomaticProductionRowCarriesTheBoxString)
{
    TEtiqueta e = etiqueta();
    // The automatic production row is optional; the first box test, with this flag left unset,
    // finds none.
    e.geraProducaoAutomatica = true;
    RegistrosEtiqueta(e, QStringLiteral("Data_Base")).GerarLoteEntrada();
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(QStringLiteral("SELECT * FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_PRODUCAO_AUTOMATICA")).asInteger(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger(), 3);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_PRE_ETIQUETA")).asInteger(), 3011);
    // The row refers to the box recorded by the same call, so the key must exist before this row
    // is written.
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_LOTE_ENTRADA")).value(), e.idLoteEntradaGerado);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_TABELA_PCP")).asInteger(), 101);
    // Unlike the box record, this row keeps the time of day: the same label value is stored there
    // as hoje and here as hoje + 0.4.
    EXPECT_EQ(q.fieldByName(QStringLiteral("DATA_PRODUCAO")).asDateTime(),
              core::DateTime(hoje + 0.4));
    // The creation time is the server's clock, not the clock of the machine running the test.
    EXPECT_EQ(q.fieldByName(QStringLiteral("DATA_CRIACAO")).asDateTime(), serverNow);
    EXPECT_EQ(q.fieldByName(QStringLiteral("USUARIO_CRIACAO")).asString(), QStringLiteral("ZAVRA"));
    // The string has three parts split by percent signs: the pre-label reading, the 7 pieces as
    // two digits, and the net weight in grams, so 20.5 becomes 20500g.
    EXPECT_EQ(q.fieldByName(QStringLiteral("STRING_PLC")).asString(),
              QStringLiteral("0000234560000003011R1%07%20500g"));
    // The column carries this text on success too, so a filled MENSAGEM_ERRO does not by itself
    // mean a failure. The accents need fromUtf8.
    EXPECT_EQ(q.fieldByName(QStringLiteral("MENSAGEM_ERRO")).asString(),
              QString::fromUtf8("Gerado Lote Entrada (Saída de Produção)"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("ORIGEM_AUTOMATICA")).asInteger(), 0);
}

// Whatever step of the box record fails, none of it stays: not the box, not
// the earlier box's cancellation and movement, not the internal labels'
// link; and the label names no box.
TEST_F(RegistrosEtiquetaTest, AFailureInsideTheBoxRecordLeavesNothingOfIt)
{
    // The trigger rejects the automatic production insert, so the call fails from inside the
    // database, with a message the test can recognise.
    engine->execNative(
        QStringLiteral("CREATE TRIGGER FALHA_PA BEFORE INSERT ON \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                       "BEGIN SELECT RAISE(ABORT, 'ORA-20001: linha bloqueada'); END"));
    db::Query internas(QStringLiteral("Data_Base"));
    internas.setSql(
        QStringLiteral("SELECT ID_ETIQUETA_INTERNA ID FROM ZAVRA_PCP.ETIQUETA_INTERNA"));
    internas.open();
    TEtiqueta e = etiqueta();
    e.idLoteEntradaGerado = N(60); // left from an earlier label of the job
    // Cancellation, automatic production and internal labels are requested together, so that the
    // checks below cover each of these parts after one failure.
    e.reprocessamento = 1;
    e.geraProducaoAutomatica = true;
    e.Q_EtiquetaInterna = &internas;
    try {
        RegistrosEtiqueta(e, QStringLiteral("Data_Base")).GerarLoteEntrada();
        // Without this line the test would go on quietly if the call did not throw.
        ADD_FAILURE() << "no error";
    } catch (const db::Error &erro) {
        EXPECT_TRUE(erro.message().contains(QStringLiteral("ORA-20001"))) << erro.what();
    }
    // The stale 60 must be gone as well. If it stayed, later steps that use this key would attach
    // their data to the wrong box.
    EXPECT_TRUE(e.idLoteEntradaGerado.isNull());
    // The one row left is box 60 from SetUp.
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA")), 1);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA WHERE REPROCESSAMENTO = 1 "
                                    "OR CANCELADO = 1")),
              0);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.CONTA_CORRENTE_LOTE")), 0);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.ETIQUETA_INTERNA WHERE ID_LOTE_ENTRADA IS NOT "
                                    "NULL")),
              0);
}

// The box record holds the database for its thread: a statement of another
// thread meanwhile waits, runs after it, and is not undone with it.
TEST_F(RegistrosEtiquetaTest, AnotherThreadsStatementWaitsForTheBoxRecord)
{
    // Declared outside the routine because the thread goes on after the routine has returned; it
    // is joined at the end of the test.
    std::thread outra;
    // A promise can be set once, so the routine may run once in this test. Another insert into
    // LOTE_ENTRADA after the trigger below exists would start it again.
    std::promise<void> iniciada;
    // The routine runs inside the box insert, called by a trigger. That is how the second thread
    // gets started while the box record is still open.
    engine->registerRoutine(QStringLiteral("TESTE.PKG_TESTE.OUTRA_ESTACAO"), 0, 0,
                            [&](db::Engine &, const QList<core::Variant> &) {
                                outra = std::thread([&] {
                                    db::Query q(QStringLiteral("Data_Base"));
                                    q.setSql(
                                        QStringLiteral("INSERT INTO ZAVRA_PCP.ETIQUETA_INTERNA "
                                                       "(ID_ETIQUETA_INTERNA) VALUES (9)"));
                                    // The signal comes just before the statement, since nothing
                                    // could be signalled after it while it waits.
                                    iniciada.set_value();
                                    q.execSql();
                                });
                                // Give the other statement time to reach the database.
                                iniciada.get_future().wait_for(std::chrono::seconds(5));
                                // The signal alone does not show that the statement has arrived,
                                // hence the short extra pause. Joining the thread here would block
                                // for good: it waits for the box record, and the record waits for
                                // this routine.
                                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                return core::Variant();
                            });
    // A trigger can call the routine only through its SQL function name, which routineFunctionName
    // supplies.
    engine->execNative(
        QStringLiteral("CREATE TRIGGER OUTRA_ESTACAO AFTER INSERT ON \"ZAVRA_PCP.LOTE_ENTRADA\" "
                       "BEGIN SELECT %1(); END")
            .arg(db::OracleAdapter::routineFunctionName(
                QStringLiteral("TESTE.PKG_TESTE.OUTRA_ESTACAO"))));
    // This second trigger makes the box record fail after the other thread has started, so there
    // is something to undo.
    engine->execNative(
        QStringLiteral("CREATE TRIGGER FALHA_PA BEFORE INSERT ON \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                       "BEGIN SELECT RAISE(ABORT, 'ORA-20001: linha bloqueada'); END"));
    TEtiqueta e = etiqueta();
    e.geraProducaoAutomatica = true;
    EXPECT_THROW(RegistrosEtiqueta(e, QStringLiteral("Data_Base")).GerarLoteEntrada(), db::Error);
    // Shows that the trigger really ran. Joining a thread that was never started would throw.
    ASSERT_TRUE(outra.joinable());
    // The other statement can finish only now that the failed call has let go of the database. The
    // counts must wait for it.
    outra.join();
    // Label 9 is there although the box was undone, so its insert was not part of the box record's
    // transaction.
    EXPECT_EQ(
        contar(QStringLiteral("FROM ZAVRA_PCP.ETIQUETA_INTERNA WHERE ID_ETIQUETA_INTERNA = 9")), 1);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA")), 1);
}

TEST_F(RegistrosEtiquetaTest, SlaughterLotSharesAddUpPerBoxAndLot)
{
    // Box 70 already has 3 pieces of lot 1, stored under key 500.
    inserir("ZAVRA_PCP.LOTE_ENTRADA_LOTE_ABATE", {{"ID_LOTE_ENTRADA_LOTE_ABATE", N(500)},
                                                  {"ID_LOTE_ENTRADA", N(70)},
                                                  {"ID_LOTE_ABATE", N(1)},
                                                  {"QUANTIDADE_PECA", N(3)}});
    // Makes one entry; the list takes over ownership when the pointer is moved in.
    auto lote = [](double id, double pecas) {
        auto l = std::make_unique<TLoteAbate>();
        l->idLoteAbate = N(id);
        l->quantidadePeca = N(pecas);
        return l;
    };
    TListaLoteAbate lista;
    lista.emplace_back(QStringLiteral("1"), lote(1, 2));
    lista.emplace_back(QStringLiteral("2"), lote(2, 5));
    TEtiqueta e = etiqueta();
    // The key is set by hand in place of a call to GerarLoteEntrada, and no box 70 exists in
    // LOTE_ENTRADA.
    e.idLoteEntradaGerado = N(70);
    e.listaLoteAbate = &lista;
    RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarLoteAbate();

    // The call empties the caller's list, so the same shares cannot be added a second time by
    // calling it again.
    EXPECT_TRUE(lista.empty());
    // A key is drawn for every entry, used or not.
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(ID_LOTE_ENTRADA_LOTE_ABATE || ':' || "
                                    "ID_LOTE_ABATE || ':' || QUANTIDADE_PECA) FROM "
                                    "(SELECT * FROM ZAVRA_PCP.LOTE_ENTRADA_LOTE_ABATE "
                                    "WHERE ID_LOTE_ENTRADA = 70 ORDER BY ID_LOTE_ABATE)"))
                  .toString(),
              QStringLiteral("500:1:5,2:2:5"));
}

TEST_F(RegistrosEtiquetaTest, ASlaughterLotShareThatFailsKeepsTheEarlierOnes)
{
    TListaLoteAbate lista;
    auto primeiro = std::make_unique<TLoteAbate>();
    primeiro->idLoteAbate = N(1);
    primeiro->quantidadePeca = N(4);
    lista.emplace_back(QStringLiteral("1"), std::move(primeiro));
    // The entry without a lot is what fails, and it comes second so that the first share is
    // already saved.
    lista.emplace_back(QStringLiteral("2"), nullptr);
    TEtiqueta e = etiqueta();
    e.idLoteEntradaGerado = N(70);
    e.listaLoteAbate = &lista;
    EXPECT_THROW(RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarLoteAbate(), db::Error);
    // The list is emptied on failure too, so a caller cannot repeat the call with what was left
    // over.
    EXPECT_TRUE(lista.empty());
    // The share of lot 1 stays, unlike the box record, where one failing step undoes the others.
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA_LOTE_ABATE")), 1);
}

namespace {

// One shelf of a test area. The cases fill it by position, so the order of these fields matters.
struct Prateleira {
    int id;
    int numero;
    int corredor;
    int produto;         // 0: loose boxes
    QList<int> ocupadas; // order numbers of the slots already taken, of 1 to 4
};

struct CasoPrateleira {
    const char *nome;
    // P uses the shelves assigned to the label's product, A the shelves without a product.
    const char *tipo;
    QList<Prateleira> prateleiras;
    int esperada; // slot id: shelf id * 10 + order number
};

} // namespace

// Slots numbered shelf * 10 + order, four per shelf, ids rising with the
// order. Product 1's box "00000041007".
TEST_F(RegistrosEtiquetaTest, TheShelfSlotFollowsTheAreasRules)
{
    // The highest order number taken in the whole area decides. In the first case it is 2, so the
    // search goes on at order 3, and shelf 1 gives slot 13. In the second it is 1, so even the
    // empty shelf 2 is entered at order 2, slot 22. Once order 4 is taken somewhere, the lowest
    // free slot of a shelf counts instead: with 1 and 4 taken on shelf 1, slot 12 is next.
    // Corridor comes before shelf number, and shelf number before shelf id.
    const QList<CasoPrateleira> casos = {
        {"not_full_continues_after_the_highest_taken",
         "P",
         {{1, 1, 1, 1, {1, 2}}, {2, 2, 1, 1, {1}}},
         13},
        {"not_full_goes_by_corridor_before_shelf_number",
         "P",
         {{1, 1, 2, 1, {1}}, {2, 2, 1, 1, {}}, {3, 3, 1, 1, {}}},
         22},
        {"an_empty_area_starts_at_the_first_place", "P", {{1, 2, 1, 1, {}}, {2, 1, 1, 1, {}}}, 21},
        {"full_takes_each_shelfs_lowest_free_slot",
         "P",
         {{1, 1, 1, 1, {1, 4}}, {2, 2, 1, 1, {1, 2, 3, 4}}, {3, 3, 1, 1, {}}},
         12},
        {"full_goes_by_corridor_before_shelf_number",
         "P",
         {{1, 1, 2, 1, {4}}, {2, 2, 1, 1, {1, 2}}},
         23},
        {"other_products_shelves_are_not_the_products",
         "P",
         {{1, 1, 1, 2, {1, 2, 3}}, {2, 1, 2, 1, {1}}, {3, 1, 3, 0, {1, 2}}},
         22},
        {"loose_boxes_use_the_shelves_without_product",
         "A",
         {{1, 1, 1, 1, {1, 2, 3}}, {2, 1, 2, 0, {1}}, {3, 2, 2, 0, {1, 2}}},
         23},
    };
    // Counts up through the cases without starting over, because the boxes inserted below are not
    // deleted between cases and need new keys and numbers.
    int caixa = 1000;
    for (const CasoPrateleira &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Shelf and slot ids repeat from case to case, so both tables are emptied first.
        engine->execNative(QStringLiteral("DELETE FROM \"ZAVRA_PCP.ITEM_PRATELEIRA\"; "
                                          "DELETE FROM \"ZAVRA_PCP.PRATELEIRA\""));
        for (const Prateleira &p : caso.prateleiras) {
            inserir("ZAVRA_PCP.PRATELEIRA",
                    {{"ID_PRATELEIRA", N(p.id)},
                     {"NUMERO_PRATELEIRA", N(p.numero)},
                     {"CORREDOR", N(p.corredor)},
                     {"SEQUENCIAL_PRODUTO", p.produto > 0 ? N(p.produto) : core::Variant()}});
            // Four slots are created per shelf. A taken one gets a fresh box key, and no box
            // record is needed for it.
            for (int ordem = 1; ordem <= 4; ++ordem)
                inserir(
                    "ZAVRA_PCP.ITEM_PRATELEIRA",
                    {{"ID_ITEM_PRATELEIRA", N(p.id * 10 + ordem)},
                     {"ID_PRATELEIRA", N(p.id)},
                     {"ORDEM", N(ordem)},
                     {"ID_LOTE_ENTRADA", p.ocupadas.contains(ordem) ? N(++caixa) : core::Variant()}});
        }
        TEtiqueta e = etiqueta();
        // The number is formed before the counter moves on. In the first case three slots are
        // taken, so the label says CX-1003 and the box gets key 1004. The box is found by this
        // number; idLoteEntradaGerado is not set here.
        e.numeroCaixa = QStringLiteral("CX-%1").arg(caixa);
        e.tipoPrateleira = QLatin1String(caso.tipo);
        inserir("ZAVRA_PCP.LOTE_ENTRADA",
                {{"ID_LOTE_ENTRADA", N(++caixa)},
                 {"NUMERO_CAIXA", core::Variant::fromString(e.numeroCaixa)}});
        RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarPrateleira();
        // By now caixa is the key of the new box. Joining the slot ids also catches a box placed
        // twice, which would give a text such as "13,22".
        EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(ID_ITEM_PRATELEIRA) FROM "
                                        "ZAVRA_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA = %1")
                             .arg(caixa))
                      .toString(),
                  QString::number(caso.esperada));
    }
}

TEST_F(RegistrosEtiquetaTest, WithoutAFreeSlotOrItsBoxNothingIsTaken)
{
    inserir("ZAVRA_PCP.PRATELEIRA", {{"ID_PRATELEIRA", N(1)},
                                     {"NUMERO_PRATELEIRA", N(1)},
                                     {"CORREDOR", N(1)},
                                     {"SEQUENCIAL_PRODUTO", N(1)}});
    // The area has a single slot, and it is free, so the first two failures cannot come from a
    // lack of space.
    inserir("ZAVRA_PCP.ITEM_PRATELEIRA",
            {{"ID_ITEM_PRATELEIRA", N(11)}, {"ID_PRATELEIRA", N(1)}, {"ORDEM", N(1)}});
    TEtiqueta e = etiqueta();
    e.tipoPrateleira = QStringLiteral("P");
    // No box with the label's number.
    EXPECT_THROW(RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarPrateleira(),
                 db::Error);
    inserir("ZAVRA_PCP.LOTE_ENTRADA",
            {{"ID_LOTE_ENTRADA", N(41)}, {"NUMERO_CAIXA", S("00000041007")}});
    // An area of another kind has no shelves.
    e.tipoPrateleira = QStringLiteral("X");
    EXPECT_THROW(RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarPrateleira(),
                 db::Error);
    // Neither failed call may have taken the slot.
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA IS NOT "
                                    "NULL")),
              0);
    // The same label now succeeds, since its box exists and the area kind matches.
    e.tipoPrateleira = QStringLiteral("P");
    RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarPrateleira();
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT ID_LOTE_ENTRADA FROM ZAVRA_PCP.ITEM_PRATELEIRA")).toInt(),
        41);
    // Now the area is full.
    EXPECT_THROW(RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarPrateleira(),
                 db::Error);
}

TEST_F(RegistrosEtiquetaTest, ASecondCopyIsMarkedAndItsMarkTakenBack)
{
    inserir("ZAVRA_PCP.LOTE_ENTRADA",
            {{"ID_LOTE_ENTRADA", N(41)}, {"NUMERO_CAIXA", S("00000041007")}});
    TEtiqueta e = etiqueta();
    // A second copy concerns a box that already exists, so the key goes into idLoteEntrada and not
    // into idLoteEntradaGerado.
    e.idLoteEntrada = N(41);
    e.idMotivoSegundaVia = N(3);
    RegistrosEtiqueta registros(e, QStringLiteral("Data_Base"));
    registros.MarcarSegundaVia();
    // A lambda, so that the flags are read afresh after each step.
    auto marcas = [this] {
        return scalar(QStringLiteral("SELECT GROUP_CONCAT(ID_LOTE_ENTRADA || ':' || SEGUNDA_VIA) "
                                     "FROM ZAVRA_PCP.LOTE_ENTRADA"))
            .toString();
    };
    // Box 41 alone is marked; box 60 keeps its 0.
    EXPECT_EQ(marcas(), QStringLiteral("60:0,41:1"));
    const QString registro = QStringLiteral(
        "SELECT GROUP_CONCAT(ID_LOTE_ENTRADA || ':' || ID_MOTIVO_SEGUNDA_VIA || ':' || ESTACAO) "
        "FROM ZAVRA_PCP.SEGUNDA_VIA");
    // Marking also writes a row with the box, the reason 3 from the label and the station from
    // nomeTerminal.
    EXPECT_EQ(scalar(registro).toString(), QStringLiteral("41:3:ESTACAO1"));
    // Taking the mark back resets the flag on the box but leaves the row in SEGUNDA_VIA, as the
    // last check shows.
    registros.DesmarcarSegundaVia();
    EXPECT_EQ(marcas(), QStringLiteral("60:0,41:0"));
    EXPECT_EQ(scalar(registro).toString(), QStringLiteral("41:3:ESTACAO1"));
}

// Carcass 0042 slaughtered on the label's date by company 1, half of it
// already printed; the same tag on another day and at another company.
TEST_F(RegistrosEtiquetaTest, TheSlaughterRegistryIsMarkedPrintedOrPrintedAgain)
{
    struct Caso {
        const char *nome;
        bool segundaVia;
        int impressaAntes;    // IMPRIMIU of half 0042A
        const char *esperado; // id:IMPRIMIU:SEGUNDA_VIA:USUARIO_SEGUNDA_VIA
    };
    // A first print marks both halves of the carcass, rows 1 and 2. A second copy marks just the
    // half already printed: row 1 gets the flag and the user, row 2 stays as it was. If no half
    // was printed before, the second copy counts as a first print. Rows 3 and 4 differ in day or
    // company and never change.
    const Caso casos[] = {
        {"first_print", false, 1, "1:1:0:-,2:1:0:-,3:0:0:-,4:0:0:-"},
        {"second_copy_of_a_printed_carcass", true, 1, "1:1:1:ZAVRA,2:0:0:-,3:0:0:-,4:0:0:-"},
        {"second_copy_of_a_carcass_never_printed", true, 0, "1:1:0:-,2:1:0:-,3:0:0:-,4:0:0:-"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // The four ids are used again in each case, so the table is emptied first.
        engine->execNative(QStringLiteral("DELETE FROM \"ZAVRA_PEC.REGISTRO_ABATE\""));
        // The same day as dataAbate in etiqueta(), which the rows must match.
        const double dia = hoje - 2;
        // The four tuples need identical types to form one list, so the day is a double in each of
        // them.
        for (const auto &[id, cracha, data, empresa, imprimiu] :
             {std::tuple{1, "0042A", dia, 1, c.impressaAntes}, std::tuple{2, "0042B", dia, 1, 0},
              std::tuple{3, "0042A", dia - 1, 1, 0}, std::tuple{4, "0042A", dia, 2, 0}})
            inserir("ZAVRA_PEC.REGISTRO_ABATE", {{"ID_REGISTRO_ABATE", N(id)},
                                                 {"CRACHA", S(cracha)},
                                                 {"DATA_ABATE", N(data)},
                                                 {"CODIGO_EMPRESA", N(empresa)},
                                                 {"IMPRIMIU", N(imprimiu)},
                                                 {"SEGUNDA_VIA", N(0)}});
        TEtiqueta e = etiqueta();
        // The label's tag ends in "-traseiro" and the rows end in a half letter, so the match
        // rests on the leading 0042.
        e.cracha = QStringLiteral("0042-traseiro");
        e.codigoEmpresa = N(1);
        // Selects between the two kinds of marking; the other label fields are the same in each
        // case.
        e.seta2ViaImpressa = c.segundaVia;
        RegistrosEtiqueta(e, QStringLiteral("Data_Base")).AtualizarRegistroAbate();
        // A dash stands for a missing user, and the inner ORDER BY keeps the rows in id order for
        // the comparison.
        EXPECT_EQ(scalar(QStringLiteral(
                             "SELECT GROUP_CONCAT(ID_REGISTRO_ABATE || ':' || IMPRIMIU || ':' || "
                             "SEGUNDA_VIA || ':' || NVL(USUARIO_SEGUNDA_VIA, '-')) FROM (SELECT * "
                             "FROM ZAVRA_PEC.REGISTRO_ABATE ORDER BY ID_REGISTRO_ABATE)"))
                      .toString(),
                  QLatin1String(c.esperado));
    }
}
