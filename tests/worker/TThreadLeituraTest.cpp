#include "WorkerFixture.h"

#include "support/NomeDoCaso.h"
#include "support/QtPrinters.h"
#include "worker/ErrosProducao.h"

#include <QElapsedTimer>

namespace {

// A good box of the demo plant's line 2 ("Torfresma"): product 12345,
// pre-label 2001, 10 pieces, 21 kg.
QString caixa(const QString &produto = QStringLiteral("000012345"),
              const QString &preEtiqueta = QStringLiteral("0000002001"),
              const QString &pecas = QStringLiteral("10"),
              const QString &peso = QStringLiteral("21000g"))
{
    return produto + preEtiqueta + QStringLiteral("R1") + QStringLiteral("0") + pecas +
           QStringLiteral("%") + peso;
}

} // namespace

TEST(ErrosProducaoTest, TheTableAndTheCodeOfAMessage)
{
    const auto &tabela = ErrosProducao::tabela();
    ASSERT_EQ(tabela.size(), 31u);
    EXPECT_EQ(ErrosProducao::texto(1),
              QString::fromUtf8("ERROR_0001: Não leitura de pré-etiqueta na balança"));
    EXPECT_EQ(ErrosProducao::texto(23),
              QString::fromUtf8("ERROR_0023: Não leitura de pré-etiqueta na Aplipack"));
    EXPECT_EQ(ErrosProducao::texto(9992), tabela[23]);
    EXPECT_EQ(ErrosProducao::texto(9999), QStringLiteral("ERROR_9999: Erro geral"));
    EXPECT_THROW(ErrosProducao::texto(24), std::out_of_range);
    EXPECT_THROW(ErrosProducao::texto(0), std::out_of_range);
    // Every text starts with its own code.
    for (const QString &t : tabela)
        EXPECT_EQ(ErrosProducao::codigoDaMensagem(t), t.mid(6, 4).toInt()) << t.toStdString();

    struct Caso {
        const char *mensagem;
        int codigo;
    };
    const Caso casos[] = {
        {"ERROR_0005: Código com etiqueta de caixa gerada (Caixa já utilizada)", 5},
        {"   ERROR_0023: Não leitura de pré-etiqueta na Aplipack  ", 23},
        {"ERROR_00A1: letras", 0},
        {"Gerado Lote Entrada", 0},
        {"", 0},
        {"ERROR_9999", 9999},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(ErrosProducao::codigoDaMensagem(QString::fromUtf8(c.mensagem)), c.codigo)
            << c.mensagem;
}

TEST(TextoRecebidoTest, AWaiterSleepsUntilANewTextOrAWakeUp)
{
    TextoRecebido t;
    const quint64 vista = t.geracao();
    // Nothing happens: the wait ends at its deadline.
    EXPECT_FALSE(t.aguardar(vista, TextoRecebido::Relogio::now() + std::chrono::milliseconds(20)));
    std::thread escritor([&] { t.definir(QStringLiteral("12,500")); });
    EXPECT_TRUE(t.aguardar(vista, TextoRecebido::Relogio::now() + std::chrono::seconds(10)));
    escritor.join();
    EXPECT_EQ(t.texto(), QStringLiteral("12,500"));
    const quint64 depois = t.geracao();
    std::thread despertador([&] { t.acordar(); });
    EXPECT_TRUE(t.aguardar(depois, TextoRecebido::Relogio::now() + std::chrono::seconds(10)));
    despertador.join();
    EXPECT_EQ(t.texto(), QStringLiteral("12,500"));
}

class CicloTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        selecionaLinha(2, QStringLiteral("Torfresma"));
    }
};

TEST_F(CicloTest, AGoodBoxIsRecordedLabelledAndAnswered)
{
    etapas->caixas = {caixa()};
    auto *w = new TThreadLeitura(*console, *etapas);
    EXPECT_EQ(etapas->conexoes, 1);
    ASSERT_TRUE(executa(w));
    EXPECT_EQ(etapas->gravadas, QStringList{caixa()});
    EXPECT_EQ(etapas->etiquetas, QStringList{QStringLiteral("1x0001")});
    EXPECT_EQ(etapas->respostas, QStringList{QString::fromUtf8("200: Transação OK")});
    EXPECT_TRUE(mensagens().isEmpty());
    EXPECT_GE(console->atualizacoes(), 1);
    EXPECT_TRUE(console->statusRecebidos().contains(QStringLiteral("Lendo Peso...")));
    EXPECT_EQ(console->statusRecebidos().first(),
              QString::fromUtf8("ERP Disponível - Aguardando..."));
    // Stopping closed the devices.
    EXPECT_EQ(etapas->desconexoes, 1);
    EXPECT_FALSE(console->vErroThread);
}

namespace {

// A box the cycle rejects, how the plant or the script is set up for it, and
// the code it is rejected with.
struct CasoRecusa {
    const char *nome;
    QString caixa;
    std::function<void(WorkerFixture &, EtapasRoteiro &)> prepara;
    int codigo;
};

void PrintTo(const CasoRecusa &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoRecusa> casosRecusa()
{
    auto nada = [](WorkerFixture &, EtapasRoteiro &) {};
    return {
        {"ProductCodeAllZeros", caixa(QStringLiteral("000000000")), nada, 1},
        {"ProductCodeNotANumber", caixa(QStringLiteral("00001A345")), nada, 1},
        {"PreLabelAllZeros", caixa(QStringLiteral("000012345"), QStringLiteral("0000000000")), nada,
         1},
        {"PreLabelUnknown", caixa(QStringLiteral("000012345"), QStringLiteral("0000009999")), nada,
         4},
        {"PreLabelAlreadyBoxed", caixa(),
         [](WorkerFixture &f, EtapasRoteiro &) {
             f.executeNative(QStringLiteral(
                 "INSERT INTO \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" (ID_PRODUCAO_AUTOMATICA, "
                 "ID_PRE_ETIQUETA, ID_LOTE_ENTRADA) VALUES (-1, 2001, 5)"));
         },
         5},
        {"LineNotActive", caixa(),
         [](WorkerFixture &f, EtapasRoteiro &) {
             f.executeNative(QStringLiteral(
                 "UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET ATIVA = 0 WHERE ID_LINHA_PRODUCAO = 2"));
         },
         14},
        {"SampleWithoutCollectionOnAnInactiveLine", caixa(),
         [](WorkerFixture &f, EtapasRoteiro &) {
             f.executeNative(QStringLiteral(
                 "UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET ATIVA = 0 WHERE ID_LINHA_PRODUCAO = 2"));
             f.executeNative(QStringLiteral("UPDATE \"ZAVRA_PCP.PRE_ETIQUETA\" SET AMOSTRA = 'S' "
                                            "WHERE ID_PRE_ETIQUETA = 2001"));
         },
         18},
        {"WeightZero",
         caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), QStringLiteral("10"),
               QStringLiteral("00000g")),
         nada, 2},
        {"WeightNotANumber",
         caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), QStringLiteral("10"),
               QStringLiteral("2x000g")),
         nada, 2},
        {"OrderMissing", caixa(),
         [](WorkerFixture &, EtapasRoteiro &e) { e.erroCarga = ErrosProducao::texto(6); }, 6},
        {"PiecesBelow",
         caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), QStringLiteral("00")),
         nada, 11},
        {"PiecesAbove",
         caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), QStringLiteral("21")),
         nada, 12},
        {"NetWeightBelow",
         caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), QStringLiteral("10"),
               QStringLiteral("4999g")),
         nada, 8},
        {"NetWeightAbove",
         caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), QStringLiteral("10"),
               QStringLiteral("30001g")),
         nada, 9},
        {"StandardWeightOutOfRange",
         caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), QStringLiteral("10"),
               QStringLiteral("10501g")),
         [](WorkerFixture &, EtapasRoteiro &e) { e.pesoPadrao = true; }, 15},
        {"PiecesAboveTheRawMaterial", caixa(),
         [](WorkerFixture &, EtapasRoteiro &e) { e.restantes = 9; }, 17},
        {"LotFull", caixa(),
         [](WorkerFixture &, EtapasRoteiro &e) { e.erroLote = ErrosProducao::texto(21); }, 21},
    };
}

class CicloRecusaTest : public CicloTest, public ::testing::WithParamInterface<CasoRecusa> {};

} // namespace

TEST_P(CicloRecusaTest, RejectsTheBoxWithItsCode)
{
    const CasoRecusa &c = GetParam();
    c.prepara(*this, *etapas);
    etapas->caixas = {c.caixa};
    ASSERT_TRUE(executa(new TThreadLeitura(*console, *etapas)));
    EXPECT_EQ(mensagens(), QStringList{ErrosProducao::texto(c.codigo)});
    EXPECT_TRUE(etapas->gravadas.isEmpty());
    EXPECT_EQ(etapas->respostas,
              QStringList{QStringLiteral("400: ") + ErrosProducao::texto(c.codigo)});
}

INSTANTIATE_TEST_SUITE_P(EachCheckOfTheCycle, CicloRecusaTest, ::testing::ValuesIn(casosRecusa()),
                         NomeDoCaso());

namespace {

// The order's limits: 5 to 30 kg net, 1 to 20 pieces; a standard weight of
// 10 kg within 9.5 to 10.5 kg; pieces the raw material allows.
struct CasoLimite {
    const char *nome;
    QString pecas;
    QString gramas;
    std::function<void(EtapasRoteiro &)> prepara;
    int codigo; // 0: recorded
};

void PrintTo(const CasoLimite &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoLimite> casosLimite()
{
    auto nada = [](EtapasRoteiro &) {};
    auto padrao = [](EtapasRoteiro &e) { e.pesoPadrao = true; };
    auto restamDez = [](EtapasRoteiro &e) { e.restantes = 10; };
    return {
        {"PiecesAtTheMinimum", QStringLiteral("01"), QStringLiteral("21000g"), nada, 0},
        {"PiecesOneBelowTheMinimum", QStringLiteral("00"), QStringLiteral("21000g"), nada, 11},
        {"PiecesAtTheMaximum", QStringLiteral("20"), QStringLiteral("21000g"), nada, 0},
        {"PiecesOneAboveTheMaximum", QStringLiteral("21"), QStringLiteral("21000g"), nada, 12},
        {"NetWeightAtTheMinimum", QStringLiteral("10"), QStringLiteral("5000g"), nada, 0},
        {"NetWeightAGramBelowTheMinimum", QStringLiteral("10"), QStringLiteral("4999g"), nada, 8},
        {"NetWeightAtTheMaximum", QStringLiteral("10"), QStringLiteral("30000g"), nada, 0},
        {"NetWeightAGramAboveTheMaximum", QStringLiteral("10"), QStringLiteral("30001g"), nada, 9},
        {"StandardWeightAtTheWindowsLowEnd", QStringLiteral("10"), QStringLiteral("9500g"), padrao,
         0},
        {"StandardWeightAGramBelowTheWindow", QStringLiteral("10"), QStringLiteral("9499g"), padrao,
         15},
        {"StandardWeightAtTheWindowsHighEnd", QStringLiteral("10"), QStringLiteral("10500g"),
         padrao, 0},
        {"StandardWeightAGramAboveTheWindow", QStringLiteral("10"), QStringLiteral("10501g"),
         padrao, 15},
        {"PiecesEqualToWhatTheRawMaterialAllows", QStringLiteral("10"), QStringLiteral("21000g"),
         restamDez, 0},
        {"OnePieceMoreThanTheRawMaterialAllows", QStringLiteral("11"), QStringLiteral("21000g"),
         restamDez, 17},
    };
}

class CicloLimiteTest : public CicloTest, public ::testing::WithParamInterface<CasoLimite> {};

} // namespace

TEST_P(CicloLimiteTest, HoldsAtTheLimitAndRejectsOneStepPast)
{
    const CasoLimite &c = GetParam();
    c.prepara(*etapas);
    const QString box =
        caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"), c.pecas, c.gramas);
    etapas->caixas = {box};
    ASSERT_TRUE(executa(new TThreadLeitura(*console, *etapas)));
    if (c.codigo == 0) {
        EXPECT_EQ(etapas->gravadas, QStringList{box});
        EXPECT_EQ(mensagens(), QStringList{});
    } else {
        EXPECT_EQ(etapas->gravadas, QStringList{});
        EXPECT_EQ(mensagens(), QStringList{ErrosProducao::texto(c.codigo)});
    }
}

INSTANTIATE_TEST_SUITE_P(EachLimitOfTheCycle, CicloLimiteTest, ::testing::ValuesIn(casosLimite()),
                         NomeDoCaso());

namespace {

// Whether the operator ticked the console's restart box.
struct CasoReinicio {
    const char *nome;
    bool reinicia;
};

void PrintTo(const CasoReinicio &c, std::ostream *os)
{
    *os << c.nome;
}

class CicloFalhaTest : public CicloTest, public ::testing::WithParamInterface<CasoReinicio> {};

} // namespace

TEST_P(CicloFalhaTest, AnUnexpectedFailureEndsTheWorkerWithAnErrorRow)
{
    console->reinicia = GetParam().reinicia;
    etapas->falhaNaGravacao = true;
    etapas->caixas = {caixa()};
    QPointer<TThreadLeitura> w = new TThreadLeitura(*console, *etapas);
    w->start();
    // It ends by itself; nobody asks it to stop.
    const QDeadlineTimer prazo(10000);
    while (w && !prazo.hasExpired())
        esperaUmPouco();
    ASSERT_FALSE(w);
    EXPECT_TRUE(console->vErroThread);
    EXPECT_EQ(console->vReiniciaThread, GetParam().reinicia);
    // One row for the box string that broke the worker; the message is
    // the box's error text, empty when no check had failed.
    db::Query q;
    q.setSql(QStringLiteral("SELECT STRING_PLC, MENSAGEM_ERRO, ID_PRE_ETIQUETA, "
                            "ID_LINHA_PRODUCAO FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA"));
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.fieldByName(QStringLiteral("STRING_PLC")).asString(), caixa());
    EXPECT_TRUE(q.fieldByName(QStringLiteral("MENSAGEM_ERRO")).isNull());
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_PRE_ETIQUETA")).asInteger(), 2001);
    EXPECT_EQ(q.fieldByName(QStringLiteral("ID_LINHA_PRODUCAO")).asInteger(), 2);
    EXPECT_GE(console->atualizacoes(), 1);
    EXPECT_EQ(etapas->desconexoes, 1);
}

INSTANTIATE_TEST_SUITE_P(Ciclo, CicloFalhaTest,
                         ::testing::Values(CasoReinicio{"RestartBoxNotTicked", false},
                                           CasoReinicio{"RestartBoxTicked", true}),
                         NomeDoCaso());

TEST_F(CicloTest, AStopRequestWakesTheWaitingWorker)
{
    QPointer<TThreadLeitura> w = new TThreadLeitura(*console, *etapas);
    w->start();
    const QDeadlineTimer prazo(10000);
    while (!etapas->ocioso && !prazo.hasExpired())
        esperaUmPouco();
    ASSERT_TRUE(etapas->ocioso);
    // The script's wait lasts 30 s; only the wake-up can end it sooner.
    w->Terminate();
    const QDeadlineTimer fim(2000);
    while (w && !fim.hasExpired())
        esperaUmPouco();
    EXPECT_FALSE(w);
}

TEST_F(CicloTest, ASourceFailureThatPersistsIsRecordedOnce)
{
    // The source fails eight times in a row, then once with another error,
    // then delivers a box: two error rows, the box, and the pace between the
    // repeated failures.
    int leituras = 0;
    etapas->aoLer = [&](TThreadLeitura &w) {
        ++leituras;
        if (leituras <= 8)
            w.caixa.vERRO = ErrosProducao::texto(9996);
        else if (leituras == 9)
            w.caixa.vERRO = ErrosProducao::texto(9997);
        else if (leituras == 10)
            etapas->caixas = {caixa()};
    };
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_TRUE(executa(new TThreadLeitura(*console, *etapas)));
    EXPECT_EQ(mensagens(), (QStringList{ErrosProducao::texto(9996), ErrosProducao::texto(9997)}));
    EXPECT_EQ(etapas->gravadas, QStringList{caixa()});
    // Seven repeats, each followed by a pause instead of a row.
    EXPECT_GE(relogio.elapsed(), 7 * 250);
}

TEST_F(CicloTest, ATagThatFailsAfterPartOfABoxIsRecordedOnceWithItsLabelAndRetriedCalmly)
{
    // The data tags fail after the first characters, read after read: the
    // same failure, each time with part of a box.
    console->linha.insert(QStringLiteral("IMPRIME_ETIQUETA_ERRO"), core::Variant::fromInt(1));
    etapas->lidoComErro = QStringLiteral("0000123");
    int leituras = 0;
    etapas->aoLer = [&](TThreadLeitura &w) {
        if (++leituras <= 6)
            w.caixa.vERRO = ErrosProducao::texto(9997);
        else if (leituras == 7)
            etapas->caixas = {caixa()};
    };
    QElapsedTimer relogio;
    relogio.start();
    ASSERT_TRUE(executa(new TThreadLeitura(*console, *etapas)));
    // One row and one error pre-label for the run of failures, then the box.
    EXPECT_EQ(mensagens(), QStringList{ErrosProducao::texto(9997)});
    EXPECT_EQ(etapas->etiquetasErro.size(), 1);
    EXPECT_EQ(etapas->gravadas, QStringList{caixa()});
    EXPECT_EQ(etapas->respostas, (QStringList{QStringLiteral("400: ") + ErrosProducao::texto(9997),
                                              QString::fromUtf8("200: Transação OK")}));
    // The part read is no box: it is not checked (no "box received"
    // handshake) as the box after it is.
    EXPECT_EQ(console->statusRecebidos().count(QStringLiteral("Lendo Peso...")), 1);
    EXPECT_GE(relogio.elapsed(), 5 * 250);
}

TEST_F(CicloTest, ABoxTheDatabaseRefusedIsTakenWhenTheControllerSendsItAgain)
{
    // The controller link drops a message equal to the last one taken, as
    // the "Torfresma" and "Aplipack" links do.
    etapas->caixas = {caixa(), caixa()};
    etapas->recusasDoBanco = 1;
    etapas->aoLer = [&](TThreadLeitura &) {
        while (!etapas->caixas.isEmpty() &&
               etapas->caixas.first() == console->vControleValor.texto())
            etapas->caixas.removeFirst();
        if (!etapas->caixas.isEmpty())
            console->vControleValor.definir(etapas->caixas.first());
    };
    ASSERT_TRUE(executa(new TThreadLeitura(*console, *etapas)));
    const QString recusa = ErrosProducao::texto(9999) + QStringLiteral(": database is locked");
    EXPECT_EQ(etapas->gravadas, QStringList{caixa()});
    EXPECT_EQ(etapas->respostas, (QStringList{QStringLiteral("400: ") + recusa,
                                              QString::fromUtf8("200: Transação OK")}));
}

TEST_F(CicloTest, ASourceCutShortByTheStopRecordsNoError)
{
    // The line is stopped while the worker reads its tags: the stop closes
    // the tag connection, so the read fails after the worker was told to end.
    etapas->aoLer = [](TThreadLeitura &w) {
        w.Terminate();
        w.caixa.vERRO = ErrosProducao::texto(9996);
    };
    ASSERT_TRUE(executa(new TThreadLeitura(*console, *etapas)));
    EXPECT_EQ(mensagens(), QStringList{});
}

TEST_F(CicloTest, RejectedBoxesGetTheirErrorLabelWhenTheLineAsksForIt)
{
    executeNative(QStringLiteral("UPDATE \"ZAVRA_PCP.LINHA_PRODUCAO\" SET IMPRIME_ETIQUETA_ERRO = "
                                 "1 WHERE ID_LINHA_PRODUCAO = 2"));
    etapas->caixas = {caixa(QStringLiteral("000012345"), QStringLiteral("0000002001"),
                            QStringLiteral("10"), QStringLiteral("00000g")),
                      caixa(QStringLiteral("000012345"), QStringLiteral("0000009999"))};
    ASSERT_TRUE(executa(new TThreadLeitura(*console, *etapas)));
    // The first box's pre-label names line 2, which prints error labels; the
    // second box's pre-label is unknown, so the line's setting carries over.
    ASSERT_EQ(etapas->etiquetasErro.size(), 2);
    db::Query q;
    q.setSql(QStringLiteral("SELECT ID_PRODUCAO_AUTOMATICA, ID_PRE_ETIQUETA FROM "
                            "ZAVRA_PCP.PRODUCAO_AUTOMATICA ORDER BY ID_PRODUCAO_AUTOMATICA"));
    q.open();
    EXPECT_EQ(etapas->etiquetasErro.at(0), q.field(0).asString());
    EXPECT_EQ(q.field(1).asInteger(), 2001);
    q.next();
    EXPECT_EQ(etapas->etiquetasErro.at(1), q.field(0).asString());
    // A box rejected because its pre-label does not exist keeps no pre-label.
    EXPECT_TRUE(q.field(1).isNull());
}

TEST_F(CicloTest, TheLineIsRefusedWhenItsDevicesCannotBeOpened)
{
    etapas->recusarConexao = true;
    EXPECT_THROW(TThreadLeitura(*console, *etapas), std::runtime_error);
}
