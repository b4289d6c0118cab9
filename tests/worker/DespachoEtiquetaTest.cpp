/*
 * Exercises the path of a label from a recorded box to the printer: choosing the layout, filling
 * the TEtiqueta record, handing it to a job, and waiting for that job or leaving it running. Tests
 * usually set up database rows, reopen the console where its settings changed, record a box with
 * caixaGravada(), then call `despacho` with the worker `w`. Results are read from the jobs the
 * printer received, the records kept in `trabalhos`, the production rows and vERRO. Box labels are
 * awaited by the caller; error labels are not, and encerrar() joins them within a time limit. The
 * later tests cover that waiting across threads, including messages that need the main thread.
 */
#include "EtiquetaFixture.h"

#include "platform/core/FormatSettings.h"
#include "worker/ErrosProducao.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTimer>

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

using namespace etiqueta::test;

namespace {

// The binds are filled from the label's fields, and the column aliases are the names a template
// puts between << and >>. The explicit NLS characters give a decimal comma whatever the session's
// settings, so 20 prints as 20,000. The doubled quotes are SQL escapes inside the literal.
const char *kSqlItem = "SELECT :NUMERO_CAIXA CAIXA, :CODIGO_PRODUTO PRODUTO,"
                       " TO_CHAR(:PESO_LIQUIDO, 'FM990D000', 'NLS_NUMERIC_CHARACTERS='',.''') PESO,"
                       " TO_CHAR(:DATA_VALIDADE, 'DD/MM/YYYY') VALIDADE FROM DUAL";

core::DateTime hoje()
{
    // Taken from the test clock, not the system's, so expected dates do not move with the day the
    // tests run.
    return plantdb::test::testNow().wholeDay();
}

core::DateTime dia(double deslocamento)
{
    // DateTime counts in days, so dia(-3) is three days before hoje() and dia(40) forty days after
    // it.
    return core::DateTime(hoje().days() + deslocamento);
}

// Scheduling counters of one thread of this process.
struct ContadoresThread {
    // -1 means the counter could not be read. The caller asserts that both are at least 0 before
    // comparing them, so a failed reading cannot pass for an idle thread.
    long trocasVoluntarias = -1;
    double cpuMs = -1;
};

// Needs both handles of the same thread: /proc lists threads by kernel id, while the CPU clock is
// looked up by pthread_t. The thread must not have been joined yet, or its handle is no longer
// valid.
ContadoresThread contadores(pid_t tid, pthread_t thread)
{
    ContadoresThread c;
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(tid));
    if (status.open(QIODevice::ReadOnly)) {
        // The match is on the start of the line, so nonvoluntary_ctxt_switches is left out. The
        // number is what follows the colon, with its tab trimmed.
        for (const QByteArray &linha : status.readAll().split('\n'))
            if (linha.startsWith("voluntary_ctxt_switches:"))
                c.trocasVoluntarias = linha.mid(linha.indexOf(':') + 1).trimmed().toLong();
    }
    clockid_t relogio;
    timespec ts{};
    // Seconds and nanoseconds are joined into milliseconds: 1 s and 500,000,000 ns give 1500. If
    // either call fails, cpuMs stays at -1.
    if (pthread_getcpuclockid(thread, &relogio) == 0 && clock_gettime(relogio, &ts) == 0)
        c.cpuMs = static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
    return c;
}

} // namespace

class DespachoEtiquetaTest : public EtiquetaFixture {
protected:
    // Adds a layout with a usage count of 0, so that a test can see one print raise it to 1.
    // Passing 0 for `ativo` makes it inactive.
    void layoutModelo(int id, const QString &sql, const QString &zpl, int ativo = 1)
    {
        execute({QStringLiteral("INSERT INTO ZAVRA_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL,"),
                 QStringLiteral("  ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA, QTDE_UTILIZACAO)"),
                 QStringLiteral("VALUES (:id, 'Teste', :sql, :ativo, 1, :zpl, 0)")},
                {{QStringLiteral("id"), num(id)},
                 {QStringLiteral("sql"), str(sql)},
                 {QStringLiteral("ativo"), num(ativo)},
                 {QStringLiteral("zpl"), str(zpl)}});
    }
    // Writes both columns each time: leaving out `reprocesso` clears an item's reprocessing layout
    // instead of keeping the earlier one.
    void layoutDoItem(const core::Variant &layout, const core::Variant &reprocesso = {})
    {
        execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP"),
                 QStringLiteral("   SET ID_LAYOUT_EXP = :layout,"),
                 QStringLiteral("       ID_LAYOUT_EXP_REPROCESSO = :reprocesso"),
                 QStringLiteral(" WHERE ID_ITEM_TABELA_PCP = 1021")},
                {{QStringLiteral("layout"), layout}, {QStringLiteral("reprocesso"), reprocesso}});
    }
    // The column name is joined into the statement because an identifier cannot be a bind; the
    // value is bound. There is no WHERE, so the setting changes in every row of the table.
    void parametroEmpresa(const QString &coluna, const core::Variant &valor)
    {
        execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETROS SET ") + coluna +
                 QStringLiteral(" = :valor")},
                {{QStringLiteral("valor"), valor}});
        // Reopened after the update so that the console works with the new value when the next
        // label is made.
        console.reabrir();
    }
    // Reads the first column of the first row, so the query must return a row, as a COUNT or a
    // lookup by existing key does.
    int contar(const QString &sql) { return select({sql})->field(0).asInteger(); }
};

TEST_F(DespachoEtiquetaTest, BoxLabelReachesThePrinterWithTheItemLayoutAndTheBoxFields)
{
    // The template is one line with the four aliases of kSqlItem, so the expected job below shows
    // each field's formatting as well as its value.
    layoutModelo(10, QLatin1String(kSqlItem),
                 QStringLiteral("^XA^FDITEM <<CAIXA>>|<<PRODUTO>>|<<PESO>>|<<VALIDADE>>^FS^XZ"));
    layoutDoItem(num(10));
    caixaGravada();

    despacho->ImprimeEtiquetaCaixa(*w, 1, w->caixa.numeroCaixaGerado);

    // The worker came back only once the job had ended.
    EXPECT_EQ(despacho->trabalhosPendentes(), 0);
    EXPECT_TRUE(w->caixa.vERRO.isEmpty());
    ASSERT_TRUE(impressora.waitForJobs(1));
    // The job is the filled template followed by a carriage return and line feed, which the
    // template itself does not contain.
    EXPECT_EQ(impressora.jobs(),
              QList<QByteArray>{"^XA^FDITEM 00000042007|12345|20,000|13/06/2024^FS^XZ\r\n"});
    EXPECT_TRUE(mensagens.mensagens().isEmpty());
    EXPECT_EQ(linhasProducao(),
              (QList<QPair<QString, double>>{{QStringLiteral("Gerado Lote Entrada"), 500}}));
    // layoutModelo() started the count at 0, so 1 means that this print was counted once.
    EXPECT_EQ(contar(QStringLiteral(
                  "SELECT QTDE_UTILIZACAO FROM ZAVRA_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = 10")),
              1);
}

TEST_F(DespachoEtiquetaTest, DemoBoxLabelCarriesTheRecordedBox)
{
    caixaGravada();
    despacho->ImprimeEtiquetaCaixa(*w, 1, w->caixa.numeroCaixaGerado);
    ASSERT_TRUE(impressora.waitForJobs(1));
    const QString zpl = QString::fromUtf8(impressora.jobs().at(0));
    for (const char *campo : {"Caixa 00000042007", "Produto: 12345", "SIF 1234",
                              "Peso líquido: 20,000 kg", "Validade: 13/06/2024"})
        EXPECT_TRUE(zpl.contains(QString::fromUtf8(campo))) << campo;
}

TEST_F(DespachoEtiquetaTest, RecordCarriesTheBoxContext)
{
    caixaGravada();
    // These five values differ from what a plain recorded box is expected to carry, so the checks
    // below can tell that they were taken from the worker.
    w->produto.utiliza_rendimento = core::Variant::fromString(QStringLiteral("1"));
    w->caixa.vPesoPadraoReal = 19.7;
    w->produto.taraAgregada = 0.8;
    w->produto.utilizaControlePC = true;
    w->produto.validaPesoMinimoMaximo = true;

    const TEtiqueta e = despacho->EtiquetaCaixa(*w, 2, QStringLiteral("00000042007"));

    EXPECT_FALSE(e.geraLoteEntrada || e.validaTesteira || e.usaSpoolImpressora ||
                 e.atualizaPrateleira || e.validaPeso || e.validaPesoMinimoMaximo ||
                 e.validaQtdMinima || e.validaQtdMaxima || e.validaTara);
    // Set to true above and false now: filling the record also switches off this check in the
    // worker itself, so EtiquetaCaixa changes `w` as well as reading it.
    EXPECT_FALSE(w->produto.validaPesoMinimoMaximo);
    EXPECT_TRUE(e.imprimeTesteira);
    EXPECT_EQ(e.qtdEtiquetas, 2);
    EXPECT_EQ(e.numeroCaixa, QStringLiteral("00000042007"));
    EXPECT_TRUE(e.imprimeCodigoFabricaCodBar);
    EXPECT_EQ(e.codigoFabricaCodBar, QStringLiteral("7"));
    EXPECT_EQ(e.codigoSif, QStringLiteral("1234"));
    EXPECT_EQ(e.portaImpressora, impressora.address());
    EXPECT_EQ(e.idLayoutImpressao, plantdb::DemoPlant::kBoxLayout);
    EXPECT_EQ(e.idIdioma, core::Variant::fromDouble(14));
    EXPECT_EQ(e.dataProducao, hoje());
    EXPECT_EQ(e.dataImpressa, hoje());
    EXPECT_TRUE(e.OrdemProducaoGenerica);
    EXPECT_TRUE(e.utilizaRendimento);
    EXPECT_EQ(e.origemProcessoLinha, QStringLiteral("D"));
    EXPECT_EQ(e.operacaoProcessoTela, QStringLiteral("D"));
    EXPECT_EQ(e.numeroLote, 1);
    EXPECT_EQ(e.pesoLiquido, 20);
    EXPECT_EQ(e.pesoPadraoReal, 19.7);
    // Net weight plus the added tare, 20 + 0.8. The comparison allows for the last bits of a
    // binary sum, where EXPECT_EQ could fail.
    EXPECT_DOUBLE_EQ(static_cast<double>(e.pesoBruto), 20.8);
    EXPECT_EQ(e.qtdPcMinima, 1);
    EXPECT_EQ(e.qtdPcMaxima, 20);
    EXPECT_EQ(e.unidadeMedidaProduto, QStringLiteral("P"));
    EXPECT_EQ(e.pesoMinimo, 5);
    EXPECT_EQ(e.pesoMaximo, 30);
    EXPECT_EQ(e.idParametroLote, 1);
    EXPECT_EQ(e.tipoEmbalagem, core::Variant::fromInt(1));
    EXPECT_DOUBLE_EQ(static_cast<double>(e.taraEmbalagem), 0.2);
    EXPECT_DOUBLE_EQ(static_cast<double>(e.taraCaixa), 0.8);
    EXPECT_EQ(e.idLinhaProducao, 2);
    // Null because the box is not being reprocessed; the movement test below sees it filled when
    // it is.
    EXPECT_EQ(e.idLoteAnteriorRep, core::Variant());
    EXPECT_EQ(e.idOrdemVenda.toDouble(), 1);
    EXPECT_EQ(e.idTabelaPcp.toDouble(), 102);
    EXPECT_EQ(e.idItemTabelaPcp.toDouble(), 1021);
    EXPECT_EQ(e.sequencialProduto, 1);
    EXPECT_EQ(e.codigoProduto, QStringLiteral("12345"));
    EXPECT_TRUE(e.validaPcPrdRastreabilidade);
    EXPECT_EQ(e.nomeTerminal, QStringLiteral("DEMO"));
    EXPECT_TRUE(e.codigoCliente.isNull() && e.codigoEmpresa.isNull() && e.idLocalProducao.isNull());
    EXPECT_TRUE(e.dataBaseName.isEmpty() && e.sqlFixaImpressao.isEmpty());
    // The demo line's one deboning step is weighed out by hand; it has no
    // sibling step.
    EXPECT_EQ(e.idProcesso, 1);
    EXPECT_FALSE(e.utilizaProcessoProducao);

    // The worker's own language wins over the default; details without the
    // order columns leave them null.
    w->produto.idioma = 7;
    w->caixa.detalhesProduto.remove(QStringLiteral("ID_ORDEM_VENDA"));
    const TEtiqueta outra = despacho->EtiquetaCaixa(*w, 1, QString());
    EXPECT_EQ(outra.idIdioma, core::Variant::fromDouble(7));
    EXPECT_TRUE(outra.idOrdemVenda.isNull());
}

TEST_F(DespachoEtiquetaTest, ProcessStepOfTheConsoleGoesOnTheLabel)
{
    // The demo's own step is removed first, so that the line has just the two steps added below.
    execute({QStringLiteral(
        "DELETE FROM ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO WHERE ID_LINHA_PRODUCAO = 2")});
    // Gives steps 91 and 92 the sequences 1 and 2 through :id - 90. Both belong to the group
    // CORTE, the first with 'M' and the second with 'A' as output weighing.
    for (int i = 1; i <= 2; ++i)
        execute(
            {QStringLiteral("INSERT INTO ZAVRA_PCP.LINHA_PRODUCAO_PROCESSO"),
             QStringLiteral("  (ID_LINHA_PRODUCAO_PROCESSO, ID_LINHA_PRODUCAO, ID_PROCESSO,"),
             QStringLiteral("   SEQUENCIA, PESAGEM_SAIDA, AGRUPAR)"),
             QStringLiteral("VALUES (:id, 2, 1, :id - 90, :saida, 'CORTE')")},
            {{QStringLiteral("id"), num(90 + i)},
             {QStringLiteral("saida"), str(i == 1 ? QStringLiteral("M") : QStringLiteral("A"))}});
    console.reabrir();
    caixaGravada();
    const TEtiqueta e = despacho->EtiquetaCaixa(*w, 1, QString());
    EXPECT_EQ(e.idProcesso, 1);
    EXPECT_EQ(e.agruparProcesso, QStringLiteral("CORTE"));
    // True with two steps in one group, where the demo line's single step gives false in the test
    // before.
    EXPECT_TRUE(e.utilizaProcessoProducao);
}

TEST_F(DespachoEtiquetaTest, TareRoundsEachStepToThreeDecimals)
{
    struct Caso {
        double tara, carretilha, gancheira, embalagemAgregada, agregada, esperada;
    };
    // The tare has the trolley, hanger and added packaging taken off and taraAgregada put on. The
    // second row works out as 2.002 - 0.3 - 1.2 - 0.051 + 0.8 = 1.251; rounding only the running
    // total would give 1.252.
    const Caso casos[] = {
        {1.0, 0, 0, 0, 0, 1.0},
        // 2.0015 -> 2.002; 0.0505 -> 0.051; 0.8004 -> 0.8.
        {2.0015, 0.3, 1.2, 0.0505, 0.8004, 1.251},
        // Halves go away from zero, below zero too.
        {0.1, 0.1005, 0, 0, 0, -0.001},
        {1.2344, 0.0004, 0, 0, 0.0006, 1.235},
    };
    // One recorded box serves all rows, because each pass overwrites all five inputs and
    // EtiquetaCaixa builds a new record from them.
    caixaGravada();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tara);
        w->produto.p_tara = c.tara;
        w->produto.p_pesoCarretilha = c.carretilha;
        w->produto.p_pesoGancheira = c.gancheira;
        w->produto.peso_embalagem_agregado = c.embalagemAgregada;
        w->produto.taraAgregada = c.agregada;
        // The tolerance absorbs binary error in sums of decimals while staying far below the 0.001
        // that a wrong rounding would cause.
        EXPECT_NEAR(static_cast<double>(despacho->EtiquetaCaixa(*w, 1, QString()).tara), c.esperada,
                    1e-9);
    }
}

TEST_F(DespachoEtiquetaTest, MovementFollowsReprocessingAndReclassification)
{
    struct Caso {
        const char *nome;
        bool reprocessa, reclassifica;
        const char *operacaoLote;
        const char *especieRep;
        bool empresaSemTipos;
        double tipo;
        const char *especie;
    };
    // Reprocessing is looked at before reclassification, as the row with both set shows: type 2
    // and REP. The last row must stay last, since it blanks the company's movement types and
    // nothing puts them back.
    const Caso casos[] = {
        {"production", false, false, "PR", "", false, 1, "PRD"},
        {"reprocessed box", true, false, "PR", "", false, 2, "REP"},
        {"reprocessing lot", false, false, "RP", "", false, 2, "REP"},
        {"reclassified box", false, true, "PR", "", false, 3, "RCL"},
        {"reclassifying lot", false, false, "RC", "", false, 3, "RCL"},
        {"reprocessing first", true, true, "RC", "", false, 2, "REP"},
        {"own kind of reprocessing", true, false, "PR", "RPX", false, 2, "RPX"},
        {"company without movement types", true, false, "PR", "", true, 1, "REP"},
    };
    caixaGravada();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.empresaSemTipos) {
            // Without configured types the movement falls back to type 1, while the kind still
            // says REP: the two are worked out separately.
            parametroEmpresa(QStringLiteral("REPROCESSAMENTO"), core::Variant());
            parametroEmpresa(QStringLiteral("RECLASSIFICACAO"), core::Variant());
        }
        w->produto.reprocessa = c.reprocessa;
        w->produto.reclassifica = c.reclassifica;
        w->produto.operacao_lote = QLatin1String(c.operacaoLote);
        w->produto.v_especieReprocessamento = QLatin1String(c.especieRep);
        // Kept empty throughout, so the reclassification rows check the default kind RCL.
        w->produto.v_especieReclassificacao.clear();
        const TEtiqueta e = despacho->EtiquetaCaixa(*w, 1, QString());
        EXPECT_EQ(e.tipoMovimento, c.tipo);
        EXPECT_EQ(e.especieMovimento, QLatin1String(c.especie));
        // This flag follows the box alone. In the row with a reprocessing lot the type is 2 while
        // the flag is 0, because w->produto.reprocessa is false.
        EXPECT_EQ(e.reprocessamento, c.reprocessa ? 1 : 0);
        EXPECT_EQ(e.reclassificacao, c.reclassifica ? 1 : 0);
        // The earlier lot is filled in only for a box marked as reprocessed; a lot operation of RP
        // is not enough.
        EXPECT_EQ(e.idLoteAnteriorRep.isNull(), !c.reprocessa);
    }
}

TEST_F(DespachoEtiquetaTest, DatesFollowTheOperationAndTheDetails)
{
    struct Caso {
        const char *nome;
        const char *operacao, *origem;
        core::Variant validade, diasValidade, diasCongelamento;
        core::DateTime esperadaValidade;
        bool comAbateECongelamento;
    };
    const core::Variant abate = core::Variant::fromDateTime(dia(-3));
    // Validity is taken from the details' date first, then from today plus their days if above 0,
    // then from the product's own days. Operation RE and origin T skip the details' date: with day
    // 40 and 45 days both given, the result is day 45.
    const Caso casos[] = {
        {"validity of the details", "D", "P", core::Variant::fromDateTime(dia(40)),
         core::Variant::fromInt(90), core::Variant::fromInt(30), dia(40), true},
        {"validity days of the details", "D", "P", core::Variant(), core::Variant::fromInt(45),
         core::Variant::fromInt(30), dia(45), true},
        // Demo product 12345 keeps 90 days itself.
        {"validity days of the product", "D", "P", core::Variant(), core::Variant::fromInt(0),
         core::Variant(), dia(90), false},
        {"reprinting line", "RE", "P", core::Variant::fromDateTime(dia(40)), core::Variant::fromInt(45),
         core::Variant::fromInt(30), dia(45), false},
        {"origin T", "D", "T", core::Variant::fromDateTime(dia(40)), core::Variant::fromInt(45),
         core::Variant::fromInt(30), dia(45), false},
    };
    caixaGravada();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        w->produto.Operacao = QLatin1String(c.operacao);
        w->produto.Origem = QLatin1String(c.origem);
        // All the details used are rewritten in each pass, so a null in one row is not covered by
        // a value from the row before.
        w->caixa.detalhesProduto[QStringLiteral("DATA_VALIDADE")] = c.validade;
        w->caixa.detalhesProduto[QStringLiteral("DIAS_VALIDADE")] = c.diasValidade;
        w->caixa.detalhesProduto[QStringLiteral("DIAS_CONGELAMENTO")] = c.diasCongelamento;
        w->caixa.detalhesProduto[QStringLiteral("DATA_ABATE")] = abate;
        w->caixa.detalhesProduto[QStringLiteral("SEXO")] =
            core::Variant::fromString(QStringLiteral("M"));
        const TEtiqueta e = despacho->EtiquetaCaixa(*w, 1, QString());
        EXPECT_EQ(e.dataValidade, c.esperadaValidade);
        if (c.comAbateECongelamento) {
            EXPECT_EQ(e.dataAbate, abate);
            // Counted from today with DIAS_CONGELAMENTO: 30 days give dia(30).
            EXPECT_EQ(e.dataCongelamento, core::Variant::fromDateTime(dia(30)));
        } else {
            EXPECT_TRUE(e.dataCongelamento.isNull());
            // The row that falls back to the product's days also lands in this branch, through its
            // null freezing days, but it is neither RE nor T. Its slaughter date and sex are
            // therefore not held to be null.
            if (QLatin1String(c.operacao) == QLatin1String("RE") ||
                QLatin1String(c.origem) == QLatin1String("T")) {
                // The details do hold a slaughter date and a sex, so null shows that they were
                // left off on purpose for these operations.
                EXPECT_TRUE(e.dataAbate.isNull());
                EXPECT_TRUE(e.sexo.isNull());
            }
        }
    }
}

TEST_F(DespachoEtiquetaTest, LayoutComesFromTheItemElseFromTheMaterial)
{
    layoutModelo(10, QLatin1String(kSqlItem), QStringLiteral("^XA^FDITEM^FS^XZ"));
    layoutModelo(11, QLatin1String(kSqlItem), QStringLiteral("^XA^FDREPROCESSO^FS^XZ"));
    // The same kind of layout but inactive, to show that existing in the table is not enough to be
    // chosen.
    layoutModelo(12, QLatin1String(kSqlItem), QStringLiteral("^XA^FDINATIVO^FS^XZ"), 0);
    struct Caso {
        const char *nome;
        core::Variant layoutItem, layoutReprocesso;
        int informarReprocesso;
        const char *operacao;
        core::Variant layoutMaterial;
        double esperado;
    };
    const core::Variant material = num(plantdb::DemoPlant::kBoxLayout);
    // The item's layout comes first, replaced by its reprocessing layout only when the company
    // setting is 1 and the operation is RP. If the item has none, or names one that does not
    // exist, the material's is used; if that is null or inactive the result is 0. Operation RE
    // goes straight to the material.
    const Caso casos[] = {
        {"item layout", num(10), num(11), 0, "D", material, 10},
        {"item's reprocessing layout", num(10), num(11), 1, "RP", material, 11},
        {"reprocessing layout only when the company asks", num(10), num(11), 0, "RP", material, 10},
        {"reprocessing layout only on reprocessing", num(10), num(11), 1, "D", material, 10},
        {"item without layout", core::Variant(), num(11), 0, "D", material, 1},
        {"item layout that does not exist", num(99), core::Variant(), 0, "D", material, 1},
        {"inactive material layout", core::Variant(), core::Variant(), 0, "D", num(12), 0},
        {"material without layout", core::Variant(), core::Variant(), 0, "D", core::Variant(), 0},
        {"reprinting takes the material's", num(10), num(11), 0, "RE", material, 1},
    };
    caixaGravada();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        layoutDoItem(c.layoutItem, c.layoutReprocesso);
        // Reopens the console as well, so the item's layouts written just before are in place by
        // then.
        parametroEmpresa(QStringLiteral("INFORMAR_LAYOUT_REPROCESSO"), num(c.informarReprocesso));
        execute({QStringLiteral("UPDATE ZAVRA_MAT.MATERIAL SET ID_LAYOUT_EXP = :layout"),
                 QStringLiteral(" WHERE CODIGO_MATERIAL = 501")},
                {{QStringLiteral("layout"), c.layoutMaterial}});
        w->produto.Operacao = QLatin1String(c.operacao);
        EXPECT_EQ(despacho->BuscaLayoutEtiqueta(*w), c.esperado);
        // The record must carry the same layout that the direct call finds, including 0 when there
        // is none.
        EXPECT_EQ(despacho->EtiquetaCaixa(*w, 1, QString()).idLayoutImpressao, c.esperado);
    }

    // A layout chosen for the box already is kept.
    w->caixa.layout_padrao = false;
    w->produto.layout_impressao = 77;
    EXPECT_EQ(despacho->BuscaLayoutEtiqueta(*w), 77);
    // Without a row of details there is nothing to look up.
    w->caixa.layout_padrao = true;
    // Set back to D because the last row left RE behind, which would bypass the item's layout.
    w->produto.Operacao = QStringLiteral("D");
    layoutDoItem(num(10));
    // The item has layout 10 at this point, so the 0 below comes from the empty details and not
    // from a missing layout.
    w->caixa.detalhesProduto.clear();
    EXPECT_EQ(despacho->BuscaLayoutEtiqueta(*w), 0);
}

TEST_F(DespachoEtiquetaTest, BlankProductPrintsNothing)
{
    caixaGravada();
    // Three blanks count as no product, the same as an empty code.
    w->caixa.FCodigoProduto = QStringLiteral("   ");
    despacho->ImprimeEtiquetaCaixa(*w, 1, w->caixa.numeroCaixaGerado);
    // No record reached the job starter, so nothing was printed, and it is not treated as an error
    // either. The single production row is the one from recording the box.
    EXPECT_TRUE(trabalhos.copia().empty());
    EXPECT_TRUE(w->caixa.vERRO.isEmpty());
    EXPECT_EQ(linhasProducao().size(), 1);
}

TEST_F(DespachoEtiquetaTest, FailedHandOverSetsError9992AndTheBoxStays)
{
    struct Caso {
        const char *nome;
        bool recusar;
        bool semProcesso;
    };
    // The two ways a hand-over fails: the starter refuses a complete record, or the record cannot
    // be built at all. Both must end in the same error.
    const Caso casos[] = {
        {"job not started", true, false},
        {"record cannot be filled", false, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears the rows of the earlier pass, so that each pass records its box anew and can
        // expect lot entry 500 and the same two production rows.
        execute({QStringLiteral("DELETE FROM ZAVRA_PCP.producao_automatica")});
        execute({QStringLiteral("DELETE FROM ZAVRA_PCP.LOTE_ENTRADA")});
        console.reabrir();
        caixaGravada();
        trabalhos.modoCaixa =
            c.recusar ? TrabalhosEtiqueta::Modo::Recusar : TrabalhosEtiqueta::Modo::Engine;
        // Closing this dataset makes filling the record fail before a job is asked for. It comes
        // after caixaGravada(), so the box itself is recorded normally.
        if (c.semProcesso)
            console.Q_Processo.close();

        despacho->ImprimeEtiquetaCaixa(*w, 1, w->caixa.numeroCaixaGerado);

        EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(9992));
        // The success row stays and the failure is added after it, both tied to the same lot
        // entry. The label's failure does not undo the box.
        EXPECT_EQ(linhasProducao(),
                  (QList<QPair<QString, double>>{{QStringLiteral("Gerado Lote Entrada"), 500},
                                                 {ErrosProducao::texto(9992), 500}}));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ZAVRA_PCP.LOTE_ENTRADA "
                                        "WHERE ID_LOTE_ENTRADA = 500")),
                  1);
        // A failed hand-over must not leave a job counted as running, or a later encerrar() would
        // wait for it.
        EXPECT_EQ(despacho->trabalhosPendentes(), 0);
    }
    EXPECT_TRUE(impressora.jobs().isEmpty());
}

TEST_F(DespachoEtiquetaTest, GoodBoxThroughTheCycleIsLabelledBeforeTheControllerIsAnswered)
{
    rodarCiclo({QStringLiteral("0000123450000002001R1010%21000g")}, 1);
    // A failed ASSERT inside a helper only leaves the helper, so the test has to check for it and
    // return before reading results that may not exist.
    if (HasFatalFailure())
        return;
    EXPECT_EQ(etapas->respostas(), QStringList{QStringLiteral("200: Transação OK")});
    // The number of label jobs still running at the moment of the answer: 0 shows that the label
    // had ended before the controller heard back.
    EXPECT_EQ(etapas->pendentesAoResponder(), QList<int>{0});
    ASSERT_TRUE(impressora.waitForJobs(1));
    EXPECT_TRUE(
        QString::fromUtf8(impressora.jobs().at(0)).contains(QStringLiteral("Caixa 00000042007")));
    EXPECT_EQ(linhasProducao(),
              (QList<QPair<QString, double>>{{QStringLiteral("Gerado Lote Entrada"), 500}}));
}

TEST_F(DespachoEtiquetaTest, HandOverFailureThroughTheCycleAnswersTwiceAndKeepsTheBox)
{
    // Only box labels are refused. Error labels keep their own mode, so the pre-label of the
    // rejected box can still be printed.
    trabalhos.modoCaixa = TrabalhosEtiqueta::Modo::Recusar;
    rodarCiclo({QStringLiteral("0000123450000002001R1010%21000g")}, 2);
    if (HasFatalFailure())
        return;

    // The box is answered as good before the label failure is known to the controller, and the
    // failure follows as a second answer.
    EXPECT_EQ(etapas->respostas(),
              (QStringList{QStringLiteral("200: Transação OK"),
                           QStringLiteral("400: ") + ErrosProducao::texto(9992)}));
    // The success row, the label failure and the rejected box.
    EXPECT_EQ(linhasProducao(),
              (QList<QPair<QString, double>>{{QStringLiteral("Gerado Lote Entrada"), 500},
                                             {ErrosProducao::texto(9992), 500},
                                             {ErrosProducao::texto(9992), 500}}));
    // The two demo boxes are left out of the count, so the 1 is the box from this cycle, kept in
    // spite of the failed label.
    EXPECT_EQ(
        contar(
            QStringLiteral(
                "SELECT COUNT(*) FROM ZAVRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA NOT IN (%1, %2)")
                .arg(plantdb::DemoPlant::kReceivedBox)
                .arg(plantdb::DemoPlant::kStockBox)),
        1);

    // The line prints error pre-labels: the rejected box's row got one.
    ASSERT_TRUE(despacho->encerrar(std::chrono::seconds(20)));
    // The rejected box's row was written last, so the highest id is the one its pre-label must
    // refer to.
    const double idRejeitada =
        select({QStringLiteral(
                   "SELECT MAX(id_producao_automatica) FROM ZAVRA_PCP.producao_automatica")})
            ->field(0)
            .asFloat();
    const std::vector<TEtiqueta> registros = trabalhos.copia();
    // The refused box label is recorded too, so it comes first and the error label second; the
    // spool flag tells them apart. The size is asserted because both entries are indexed below.
    ASSERT_EQ(registros.size(), 2u);
    EXPECT_FALSE(registros[0].usaSpoolImpressora);
    EXPECT_TRUE(registros[1].usaSpoolImpressora);
    // An error label has the id of its production row in the box number field, formatted as text.
    EXPECT_EQ(registros[1].numeroCaixa, core::moduleFormat().formatFloat(idRejeitada));
    ASSERT_TRUE(impressora.waitForJobs(1));
    const QString zpl = QString::fromUtf8(impressora.jobs().at(0));
    EXPECT_TRUE(zpl.contains(QStringLiteral("CAIXA REJEITADA")));
    EXPECT_TRUE(zpl.contains(ErrosProducao::texto(9992)));
}

TEST_F(DespachoEtiquetaTest, ErrorPreLabelPrintsTheErrorRowWithTheLinesErrorLayout)
{
    // Error labels take the printer port trimmed.
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA_IMPRESSORA_1 = :porta")},
            {{QStringLiteral("porta"),
              str(QStringLiteral("  ") + impressora.address() + QStringLiteral(" "))}});
    console.reabrir();
    // Sets the company in the session; the record is later expected to carry it as codigoEmpresa
    // 1.
    execute({QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(1); END;")});
    caixaGravada();
    w->caixa.vERRO = ErrosProducao::texto(8);
    // Stores the text in vERRO as a production row and returns its id. The printed label looks its
    // content up by that id, so the row has to exist before ImpressaoErro is called.
    const double id = w->GravaErroProducao(TThreadLeitura::VarianteErro::CaixaRejeitada);
    const QString numero = core::moduleFormat().formatFloat(id);

    ASSERT_TRUE(despacho->ImpressaoErro(*w, 1, numero, 0));
    ASSERT_TRUE(impressora.waitForJobs(1));
    const QString zpl = QString::fromUtf8(impressora.jobs().at(0));
    EXPECT_TRUE(zpl.contains(QStringLiteral("CAIXA REJEITADA")));
    EXPECT_TRUE(zpl.contains(QStringLiteral("Registro ") + numero));
    EXPECT_TRUE(zpl.contains(ErrosProducao::texto(8)));

    const TEtiqueta e = trabalhos.copia().at(0);
    EXPECT_TRUE(e.imprimeTesteira && e.usaSpoolImpressora);
    EXPECT_FALSE(e.geraLoteEntrada || e.validaTesteira || e.atualizaPrateleira || e.validaPeso ||
                 e.validaPcPrdRastreabilidade);
    // Compared with the bare address, although the port was stored with blanks on both sides.
    EXPECT_EQ(e.portaImpressora, impressora.address());
    EXPECT_EQ(e.idLayoutImpressao, plantdb::DemoPlant::kErrorLayout);
    EXPECT_EQ(e.idLayoutImpressaoSecundaria, 0);
    EXPECT_EQ(e.codigoEmpresa.toDouble(), 1);
    // The call passed 0 as language, which is replaced by the default 14.
    EXPECT_EQ(e.idIdioma, core::Variant::fromDouble(14));
    EXPECT_EQ(e.numeroCaixa, numero);
    EXPECT_EQ(e.dataBaseName, QStringLiteral("data_base"));
    EXPECT_EQ(e.nomeTerminal, QStringLiteral("DEMO"));

    // Ends the first job before the next part counts running ones. The dispatcher goes on
    // accepting jobs afterwards.
    ASSERT_TRUE(despacho->encerrar(std::chrono::seconds(20)));

    // A language of the line is kept.
    trabalhos.modoErro = TrabalhosEtiqueta::Modo::Manual;
    ASSERT_TRUE(despacho->ImpressaoErro(*w, 2, numero, 3));
    EXPECT_EQ(trabalhos.copia().back().idIdioma, core::Variant::fromDouble(3));
    EXPECT_EQ(trabalhos.copia().back().qtdEtiquetas, 2);
    // Not awaited: the job is still running when the call returns.
    EXPECT_EQ(despacho->trabalhosPendentes(), 1);

    // Without the box's line there is no error layout to print with.
    w->Q_LinhaProducao.close();
    EXPECT_FALSE(despacho->ImpressaoErro(*w, 1, numero, 0));
    trabalhos.modoErro = TrabalhosEtiqueta::Modo::Recusar;
    // Opened again so that the last refusal can only come from the job starter and not from the
    // closed dataset.
    w->Q_LinhaProducao.open();
    EXPECT_FALSE(despacho->ImpressaoErro(*w, 1, numero, 0));
}

TEST_F(DespachoEtiquetaTest, WaitForTheBoxLabelNeitherSpinsNorDeadlocksOnAMessage)
{
    // A template whose query needs a value the label does not have: the job
    // tells the operator and prints nothing.
    layoutModelo(10, QStringLiteral("SELECT 1 X FROM DUAL WHERE 1 = :LOTE"),
                 QStringLiteral("^XA<<X>>^XZ"));
    layoutDoItem(num(10));
    caixaGravada();

    // Written by the worker before it asks for the label and read from the message handler, so it
    // is set by the time a message can appear. The flags are atomic for the same reason: two
    // threads use them.
    std::atomic<pid_t> tid{0};
    std::atomic<bool> mensagemAberta{false};
    std::atomic<bool> voltouComMensagemAberta{false};
    std::promise<void> voltou;
    std::future<void> fim = voltou.get_future();
    QEventLoop principal;
    std::thread linha;

    ContadoresThread antes, depois;
    // The operator keeps the message open for a while; the screen keeps
    // running meanwhile, as under a modal message.
    mensagens.aoExibir = [&](const GravadorMensagemPadrao::Mensagem &) {
        mensagemAberta = true;
        QEventLoop aberta;
        // The first reading waits 100 ms to let the worker settle into its wait, and the second
        // comes at 700 ms. The comparison thus covers about 600 ms during which the message is
        // open.
        QTimer::singleShot(100, &aberta, [&] { antes = contadores(tid, linha.native_handle()); });
        QTimer::singleShot(700, &aberta, [&] {
            depois = contadores(tid, linha.native_handle());
            aberta.quit();
        });
        aberta.exec();
        mensagemAberta = false;
    };
    linha = std::thread([&] {
        tid = static_cast<pid_t>(::syscall(SYS_gettid));
        despacho->ImprimeEtiquetaCaixa(*w, 1, w->caixa.numeroCaixaGerado);
        // Read as soon as the call returns: true would mean that the worker did not wait for the
        // job behind the open message.
        voltouComMensagemAberta = mensagemAberta.load();
        // The result is published before the loop is told to quit, so once the loop ends through
        // that call, the future is ready.
        voltou.set_value();
        // Queued, because the loop belongs to the main thread. If the worker finishes just before
        // exec(), the call waits in the queue and ends the loop once it runs.
        QMetaObject::invokeMethod(&principal, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // Bounds the test: if the worker never comes back, the loop still ends after 20 s and the
    // check below reports it.
    QTimer::singleShot(20000, &principal, &QEventLoop::quit);
    if (fim.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        principal.exec();

    // Asked again without waiting, to tell a worker that returned from a loop that ran out of
    // time.
    const bool terminou = fim.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!terminou) {
        // Joining would hang on a blocked worker, and destroying a thread that is still joinable
        // ends the process, so it is let go before failing.
        linha.detach();
        FAIL() << "the line worker did not come back";
    }
    linha.join();
    ASSERT_EQ(mensagens.mensagens().size(), 1);
    EXPECT_TRUE(mensagens.mensagens().at(0).texto.contains(QStringLiteral("LOTE")));
    EXPECT_FALSE(voltouComMensagemAberta);
    // The job started and ended, so the hand-over itself succeeded. Its message to the operator is
    // not reported as error 9992.
    EXPECT_TRUE(w->caixa.vERRO.isEmpty());
    // While the message stood open the worker slept: it was not woken to
    // look again, nor did it burn the processor.
    ASSERT_GE(antes.trocasVoluntarias, 0);
    ASSERT_GE(antes.cpuMs, 0);
    // A worker that polled every 10 ms would add about 60 switches in the 600 ms; sleeping until
    // it is woken adds next to none.
    EXPECT_LE(depois.trocasVoluntarias - antes.trocasVoluntarias, 2);
    // Catches a busy loop, which might never give up the processor voluntarily but would use close
    // to 600 ms of it.
    EXPECT_LT(depois.cpuMs - antes.cpuMs, 20.0);
}

TEST_F(DespachoEtiquetaTest, CloseJoinsTheErrorLabelJobs)
{
    caixaGravada();
    // Both jobs stay open until concluir() is called, so the first close below is bound to run
    // into its limit.
    trabalhos.modoErro = TrabalhosEtiqueta::Modo::Manual;
    ASSERT_TRUE(despacho->ImpressaoErro(*w, 1, QStringLiteral("1"), 0));
    ASSERT_TRUE(despacho->ImpressaoErro(*w, 1, QStringLiteral("2"), 0));
    EXPECT_EQ(despacho->trabalhosPendentes(), 2);

    // The wait is bounded: jobs that do not end are left to themselves.
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_FALSE(despacho->encerrar(std::chrono::milliseconds(200)));
    // A little under the 200 ms asked for, to allow for timer rounding, while still showing that
    // the call did wait. The upper bound is loose so that a slow machine does not fail the test.
    EXPECT_GE(relogio.elapsed(), 190);
    EXPECT_LT(relogio.elapsed(), 10000);
    // Giving up does not drop the jobs from the count, so a later encerrar() can still join them.
    EXPECT_EQ(despacho->trabalhosPendentes(), 2);

    // Jobs that end meanwhile are joined.
    std::thread fim([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        for (const auto &c : trabalhos.manuais)
            c->concluir();
    });
    relogio.restart();
    EXPECT_TRUE(despacho->encerrar(std::chrono::seconds(20)));
    // Well below the 20 s limit, which shows that the call returned when the jobs ended and not
    // when time ran out.
    EXPECT_LT(relogio.elapsed(), 10000);
    fim.join();
    EXPECT_EQ(despacho->trabalhosPendentes(), 0);
}

TEST_F(DespachoEtiquetaTest, CloseServesTheMessageOfAnErrorLabelJob)
{
    // An error layout that does not exist: the job stops on a message, which
    // needs the user-interface thread that is closing the console.
    execute({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET ID_LAYOUT_PRE_ETQ_ERRO = 99")});
    caixaGravada();
    ASSERT_TRUE(despacho->ImpressaoErro(*w, 1, QStringLiteral("1"), 0));
    // Called on the main thread, which must keep handling events while it waits. If it only
    // blocked, the job could not show its message, would never end, and the call would return
    // false after 20 s.
    EXPECT_TRUE(despacho->encerrar(std::chrono::seconds(20)));
    EXPECT_EQ(despacho->trabalhosPendentes(), 0);
    ASSERT_EQ(mensagens.mensagens().size(), 1);
    // The number in the text is the missing layout's, so this also shows that the job took its
    // layout from the line.
    EXPECT_EQ(mensagens.mensagens().at(0).texto,
              QString::fromUtf8("Verifique a existência do Layout Informado(99)!"));
}
