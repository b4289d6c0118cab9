// The label worker with its optional checks and box records switched on, on
// the demo plant: what each failure means for the label and the job.

#include "labels/GravadorMensagemPadrao.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "base/Utilitarios.h"
#include "plantdb/DemoPlant.h"

#include "support/PlantFixture.h"
#include "support/ScopedSettings.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

core::Variant N(double v)
{
    return core::Variant::fromDouble(v);
}

// A job run on the calling thread, remembering why labels were cancelled.
class TrabalhoObservado : public TGeraEtiquetaTesteira {
public:
    using TGeraEtiquetaTesteira::TGeraEtiquetaTesteira;
    void CancelarEtiqueta(const QString &motivo) override
    {
        motivos.append(motivo);
        TGeraEtiquetaTesteira::CancelarEtiqueta(motivo);
    }
    QStringList motivos;
};

std::unique_ptr<TLoteAbate> loteAbate(double id, double pecas)
{
    auto l = std::make_unique<TLoteAbate>();
    l->idLoteAbate = N(id);
    l->quantidadePeca = N(pecas);
    return l;
}

const QString kFalhaRegistro = QString::fromUtf8("Problemas ao gerar Etiqueta Testeira! \n");

} // namespace

class EtapasEtiquetaTest : public PlantFixture {
protected:
    bool withDemo() const override { return true; }
    void SetUp() override
    {
        PlantFixture::SetUp();
        hoje = serverNow.wholeDay().days();
        setEnvironmentForTests([] { return std::optional<QString>(QStringLiteral("DEMO")); },
                               [] { return QStringLiteral("OUTRA"); });
        anterior = InstalarMensagemPadrao(&mensagens);
        QFile impressora(porta());
        EXPECT_TRUE(impressora.open(QIODevice::WriteOnly));
        // The printer is a file: the settings name it as one.
        impressoras.set(QStringLiteral("printers/ZEBRA"), porta());
    }
    void TearDown() override
    {
        InstalarMensagemPadrao(anterior);
        setEnvironmentForTests(nullptr, nullptr);
        PlantFixture::TearDown();
    }

    QString porta() const { return dir.filePath(QStringLiteral("zebra")); }
    QByteArray impresso() const
    {
        QFile f(porta());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int contar(const QString &sql)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) ") + sql).toInt();
    }
    int caixasProduzidas()
    {
        return contar(
            QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA WHERE ID_TABELA_PCP IS NOT NULL"));
    }

    // A box of product 12345 from the day's order of line 1 that meets every
    // check of the demo plant, printed with the box label.
    TEtiqueta etiqueta() const
    {
        TEtiqueta e;
        e.imprimeTesteira = true;
        e.qtdEtiquetas = 1;
        e.numeroCaixa = QStringLiteral("00000500007");
        e.idLinhaProducao = 1;
        e.codigoEmpresa = N(plantdb::DemoPlant::kCompany);
        e.sequencialProduto = 1;
        e.codigoProduto = QStringLiteral("12345");
        e.unidadeMedidaProduto = QStringLiteral("P");
        e.pesoLiquido = 20;
        e.pesoBruto = 21;
        e.tara = 1;
        e.taraCaixa = 0.8;
        e.qtdPC = 10;
        e.dataProducao = core::DateTime(hoje);
        e.dataImpressa = core::DateTime(hoje);
        e.dataValidade = core::DateTime(hoje + 90);
        e.idTabelaPcp = N(101);
        e.idItemTabelaPcp = N(1011);
        e.numeroLote = 1;
        e.idParametroLote = 1;
        e.idIdioma = N(14);
        e.tipoMovimento = 1;
        e.especieMovimento = QStringLiteral("PRD");
        e.origemProcessoLinha = QStringLiteral("D");
        e.operacaoProcessoTela = QStringLiteral("PR");
        e.nomeTerminal = QStringLiteral("DEMO");
        e.idLayoutImpressao = plantdb::DemoPlant::kBoxLayout;
        e.portaImpressora = porta();
        return e;
    }
    // Every check on.
    static void validarTudo(TEtiqueta &e)
    {
        e.validaTesteira = true;
        e.validaPcPrdRastreabilidade = true;
        e.validaTara = true;
        e.validaPeso = true;
        e.validaQtdMinima = true;
        e.qtdPcMinima = 1;
        e.validaQtdMaxima = true;
        e.qtdPcMaxima = 20;
        e.validaIdiomaProduto = true;
        e.validaPesoMinimoMaximo = true;
        e.pesoMinimo = 5;
        e.pesoMaximo = 30;
        e.validarDataValidade = true;
        e.utilizaRendimento = true;
        e.producao = 1;
        e.idRastreioOrigem = N(plantdb::DemoPlant::kTracedReceiptItem);
    }

    static bool aguardar(const std::shared_ptr<ConclusaoEtiqueta> &conclusao)
    {
        QEventLoop loop;
        QObject contexto;
        QObject::connect(conclusao.get(), &ConclusaoEtiqueta::terminado, &contexto,
                         [&] { loop.quit(); });
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!conclusao->processoTerminado())
            loop.exec();
        return conclusao->processoTerminado();
    }

    double hoje = 0;
    GravadorMensagemPadrao mensagens;
    ExibidorMensagemPadrao *anterior = nullptr;
    QTemporaryDir dir;
    ScopedSettings impressoras;
};

// The demo plant has what every step needs: a label with all of them on, on
// a job thread of its own, passes, is recorded in full and printed.
TEST_F(EtapasEtiquetaTest, EveryStepRunsOnTheDemoPlant)
{
    db::Query internas(QStringLiteral("Data_Base"));
    internas.setSql(
        QStringLiteral("SELECT ID_ETIQUETA_INTERNA ID FROM ZAVRA_PCP.ETIQUETA_INTERNA"));
    internas.open();
    TListaLoteAbate lotes;
    lotes.emplace_back(QStringLiteral("1"), loteAbate(1, 6));
    lotes.emplace_back(QStringLiteral("2"), loteAbate(2, 4));

    TEtiqueta e = etiqueta();
    validarTudo(e);
    e.geraLoteEntrada = true;
    e.geraProducaoAutomatica = true;
    e.PreEtiquetaID = 1001;
    e.PreEtiquetaQtdePecas = 10;
    e.PreEtiquetasLeitura = QStringLiteral("0000123450000001001R1");
    e.reprocessamento = 1;
    e.idLoteAnteriorRep = N(plantdb::DemoPlant::kStockBox);
    e.Q_EtiquetaInterna = &internas;
    e.atualizaLoteAbate = 1;
    e.listaLoteAbate = &lotes;
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("P");
    ASSERT_TRUE(aguardar(TGeraEtiquetaTesteira::CriarEtq(e, false)));

    EXPECT_TRUE(mensagens.mensagens().isEmpty())
        << mensagens.mensagens().value(0).texto.toStdString();
    EXPECT_TRUE(impresso().contains("00000500007"));
    const QString caixa = QStringLiteral("(SELECT ID_LOTE_ENTRADA FROM ZAVRA_PCP.LOTE_ENTRADA "
                                         "WHERE NUMERO_CAIXA = '00000500007')");
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA WHERE NUMERO_CAIXA = "
                                    "'00000500007' AND PRODUCAO = 1")),
              1);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA WHERE ID_LOTE_ENTRADA = ") +
                     caixa),
              1);
    EXPECT_EQ(
        contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA_LOTE_ABATE WHERE ID_LOTE_ENTRADA = ") +
               caixa),
        2);
    EXPECT_EQ(
        contar(QStringLiteral("FROM ZAVRA_PCP.ETIQUETA_INTERNA WHERE ID_LOTE_ENTRADA = ") + caixa),
        3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT ID_ITEM_PRATELEIRA FROM ZAVRA_PCP.ITEM_PRATELEIRA "
                                    "WHERE ID_LOTE_ENTRADA = ") +
                     caixa)
                  .toInt(),
              101);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = %1 AND "
                                    "REPROCESSAMENTO = 1 AND CANCELADO = 1")
                         .arg(plantdb::DemoPlant::kStockBox)),
              1);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.CONTA_CORRENTE_LOTE WHERE ID_LOTE_ENTRADA = %1")
                         .arg(plantdb::DemoPlant::kStockBox)),
              1);
    EXPECT_TRUE(lotes.empty());
}

// The demo's second copy of a box, printed with the export layout: the box
// is marked, the reason recorded and the carcass of the tag marked printed.
TEST_F(EtapasEtiquetaTest, ASecondCopyMarksTheBoxAndTheSlaughterRegistry)
{
    TEtiqueta e = etiqueta();
    e.numeroCaixa = QStringLiteral("ESTQ-000001");
    e.idLoteEntrada = N(plantdb::DemoPlant::kStockBox);
    e.seta2ViaImpressa = true;
    e.idMotivoSegundaVia = N(2);
    e.idLayoutImpressao = plantdb::DemoPlant::kExportLayout;
    e.setaImpressaoClassificacaoFinalRastreabilidade = true;
    e.cracha = QStringLiteral("0001A");
    e.dataAbate = core::Variant::fromDateTime(core::DateTime(hoje));
    TrabalhoObservado t(e, false);
    t.Execute();

    EXPECT_TRUE(mensagens.mensagens().isEmpty())
        << mensagens.mensagens().value(0).texto.toStdString();
    EXPECT_TRUE(t.etiquetaImpressa);
    EXPECT_TRUE(impresso().contains("ESTQ-000001"));
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA WHERE SEGUNDA_VIA = 1")), 1);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.SEGUNDA_VIA WHERE ID_LOTE_ENTRADA = %1 AND "
                                    "ID_MOTIVO_SEGUNDA_VIA = 2 AND ESTACAO = 'DEMO'")
                         .arg(plantdb::DemoPlant::kStockBox)),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT GROUP_CONCAT(CRACHA) FROM ZAVRA_PEC.REGISTRO_ABATE "
                                    "WHERE IMPRIMIU = 1"))
                  .toString(),
              QStringLiteral("0001A,0001B"));
}

TEST_F(EtapasEtiquetaTest, ASecondCopyThatFailsToPrintIsNotMarked)
{
    TEtiqueta e = etiqueta();
    e.numeroCaixa = QStringLiteral("ESTQ-000001");
    e.idLoteEntrada = N(plantdb::DemoPlant::kStockBox);
    e.seta2ViaImpressa = true;
    e.portaImpressora = dir.filePath(QStringLiteral("sem-impressora/zebra"));
    TrabalhoObservado t(e, false);
    t.Execute();

    EXPECT_FALSE(t.etiquetaImpressa);
    EXPECT_FALSE(t.etiqueta.retornoValidacaoTesteira);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA WHERE SEGUNDA_VIA = 1")), 0);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.SEGUNDA_VIA")), 1);
}

TEST_F(EtapasEtiquetaTest, AFailedCheckLeavesNoRecordAndPrintsNothing)
{
    TEtiqueta e = etiqueta();
    validarTudo(e);
    e.dataValidade = core::DateTime(hoje - 1);
    e.geraLoteEntrada = true;
    e.geraProducaoAutomatica = true;
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("P");
    e.seta2ViaImpressa = true;
    TrabalhoObservado t(e, false);
    t.Execute();

    ASSERT_EQ(mensagens.mensagens().size(), 1);
    EXPECT_TRUE(mensagens.mensagens().at(0).texto.startsWith(QStringLiteral("Data de Validade(")));
    EXPECT_TRUE(mensagens.mensagens().at(0).disparaSom);
    EXPECT_FALSE(t.etiqueta.retornoValidacaoTesteira);
    EXPECT_TRUE(t.motivos.isEmpty());
    EXPECT_TRUE(impresso().isEmpty());
    EXPECT_EQ(caixasProduzidas(), 0);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.PRODUCAO_AUTOMATICA")), 0);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.SEGUNDA_VIA")), 0);
}

// A generic order's item of 100 kg with 10% tolerance and 105 kg boxed: a
// box of 6 kg is recorded, printed and concludes the item.
TEST_F(EtapasEtiquetaTest, TheBoxThatFillsAGenericItemIsPrintedAndConcludesIt)
{
    exec(QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 100 "
                        "WHERE ID_ITEM_TABELA_PCP = 1011"));
    exec(QStringLiteral("INSERT INTO ZAVRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, "
                        "ID_ITEM_TABELA_PCP, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) "
                        "VALUES (-1, 101, 1011, 1, 50, 10)"));
    exec(QStringLiteral("INSERT INTO ZAVRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_TABELA_PCP, "
                        "ID_ITEM_TABELA_PCP, SEQUENCIAL_PRODUTO, PESO, QUANTIDADE) "
                        "VALUES (-2, 101, 1011, 1, 55, 10)"));
    TEtiqueta e = etiqueta();
    validarTudo(e);
    e.OrdemProducaoGenerica = true;
    e.pesoLiquido = 6;
    e.geraLoteEntrada = true;
    TrabalhoObservado t(e, false);
    t.Execute();

    EXPECT_TRUE(mensagens.mensagens().isEmpty())
        << mensagens.mensagens().value(0).texto.toStdString();
    EXPECT_TRUE(t.etiquetaImpressa);
    EXPECT_TRUE(t.etiqueta.retornoValidacaoTesteira);
    EXPECT_FALSE(impresso().isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT SITUACAO FROM ZAVRA_PCP.ITEM_TABELA_PCP "
                                    "WHERE ID_ITEM_TABELA_PCP = 1011"))
                  .toString(),
              QStringLiteral("C"));
    EXPECT_EQ(caixasProduzidas(), 3);
}

// A box that cannot be recorded in full: the operator is told, the label is
// cancelled with "05-", and the job stops without printing or going on to
// its next label.
TEST_F(EtapasEtiquetaTest, ABoxRecordThatFailsStopsTheJob)
{
    engine->execNative(
        QStringLiteral("CREATE TRIGGER FALHA_PA BEFORE INSERT ON \"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" "
                       "BEGIN SELECT RAISE(ABORT, 'ORA-20001: linha bloqueada'); END"));
    TEtiqueta e = etiqueta();
    e.qtdEtiquetas = 2;
    e.geraLoteEntrada = true;
    e.geraProducaoAutomatica = true;
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("P");
    TrabalhoObservado t(e, false);
    t.Execute();

    const QString mensagem = kFalhaRegistro + QStringLiteral("ORA-20001: linha bloqueada");
    ASSERT_EQ(mensagens.mensagens().size(), 1);
    EXPECT_EQ(mensagens.mensagens().at(0).texto, mensagem);
    EXPECT_EQ(mensagens.mensagens().at(0).tamanhoFonte, 12);
    EXPECT_TRUE(mensagens.mensagens().at(0).disparaSom);
    EXPECT_EQ(t.motivos, QStringList{QStringLiteral("05-") + mensagem});
    EXPECT_EQ(t.etiqueta.iteracaoEtiquetas, 1);
    EXPECT_TRUE(t.processoTerminado());
    EXPECT_TRUE(impresso().isEmpty());
    EXPECT_EQ(caixasProduzidas(), 0);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.ITEM_PRATELEIRA WHERE ID_LOTE_ENTRADA IS NOT "
                                    "NULL")),
              0);
}

// Slaughter-lot shares that fail: "06-", the box recorded just before is
// cancelled with that reason, and the job stops.
TEST_F(EtapasEtiquetaTest, SlaughterLotSharesThatFailCancelTheBoxAndStopTheJob)
{
    TListaLoteAbate lotes;
    lotes.emplace_back(QStringLiteral("1"), loteAbate(1, 6));
    lotes.emplace_back(QStringLiteral("2"), nullptr);
    TEtiqueta e = etiqueta();
    e.qtdEtiquetas = 2;
    e.geraLoteEntrada = true;
    e.atualizaLoteAbate = 1;
    e.listaLoteAbate = &lotes;
    TrabalhoObservado t(e, false);
    t.Execute();

    const QString mensagem =
        kFalhaRegistro + QString::fromUtf8("Lote de abate não informado na entrada 2 da lista.");
    ASSERT_EQ(mensagens.mensagens().size(), 1);
    EXPECT_EQ(mensagens.mensagens().at(0).texto, mensagem);
    EXPECT_EQ(mensagens.mensagens().at(0).tamanhoFonte, 12);
    EXPECT_EQ(t.motivos, QStringList{QStringLiteral("06-") + mensagem});
    EXPECT_EQ(t.etiqueta.iteracaoEtiquetas, 1);
    EXPECT_TRUE(lotes.empty());
    EXPECT_TRUE(impresso().isEmpty());
    EXPECT_EQ(caixasProduzidas(), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT MOTIVO FROM ZAVRA_PCP.LOTE_ENTRADA_NAO_IMPRESSO "
                                    "WHERE NUMERO_CAIXA = '00000500007'"))
                  .toString(),
              QStringLiteral("06-") + mensagem);
}

// Checks off, slaughter-lot shares asked for: they wait for a valid label.
TEST_F(EtapasEtiquetaTest, SlaughterLotSharesOnlyFollowAValidLabel)
{
    TListaLoteAbate lotes;
    lotes.emplace_back(QStringLiteral("1"), loteAbate(1, 6));
    TEtiqueta e = etiqueta();
    validarTudo(e);
    e.dataValidade = core::DateTime(hoje - 1);
    e.atualizaLoteAbate = 1;
    e.listaLoteAbate = &lotes;
    TrabalhoObservado t(e, false);
    t.Execute();
    EXPECT_EQ(lotes.size(), 1u);
    EXPECT_EQ(contar(QStringLiteral("FROM ZAVRA_PCP.LOTE_ENTRADA_LOTE_ABATE")), 0);
}

// A box without a shelf slot: cancelled with "01-" and the error, silently,
// and the label is still printed.
TEST_F(EtapasEtiquetaTest, AShelfSlotThatFailsCancelsButPrints)
{
    TEtiqueta e = etiqueta();
    e.atualizaPrateleira = true;
    e.tipoPrateleira = QStringLiteral("X");
    TrabalhoObservado t(e, false);
    t.Execute();

    EXPECT_TRUE(mensagens.mensagens().isEmpty())
        << mensagens.mensagens().value(0).texto.toStdString();
    EXPECT_EQ(t.motivos, QStringList{QString::fromUtf8(
                             "01-Não há posição livre nas prateleiras para a caixa 00000500007.")});
    EXPECT_TRUE(t.etiquetaImpressa);
    EXPECT_TRUE(impresso().contains("00000500007"));
}
