// Separation lots and samples, the box's number, its LOTE_ENTRADA row, the
// order item's conclusion and the success row, and the box as one durable
// unit.

#include "OrdemFixture.h"

#include "base/Utilitarios.h"
#include "support/NomeDoCaso.h"
#include "worker/ConsultasLinha.h"
#include "worker/ErrosProducao.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>

#include <chrono>
#include <future>
#include <stdexcept>

using namespace ordem::test;
using namespace std::chrono_literals;
using Etapa = GravacaoCaixa::Etapa;

namespace {

class GravacaoCaixaTest : public OrdemFixture {
protected:
    // One row of a table as name -> value.
    QHash<QString, core::Variant> linha(const QString &tabela, const QString &condicao)
    {
        db::Query q;
        q.setSql(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(tabela, condicao));
        q.open();
        QHash<QString, core::Variant> out;
        if (q.isEmpty())
            return out;
        for (const QString &campo : q.fieldNames())
            out.insert(campo.toUpper(), q.fieldByName(campo).value());
        return out;
    }

    QHash<QString, core::Variant> preEtiqueta(double id)
    {
        return linha(QStringLiteral("ZAVRA_PCP.PRE_ETIQUETA"),
                     QStringLiteral("ID_PRE_ETIQUETA = %1").arg(id));
    }

    QHash<QString, core::Variant> lote(double sequencia)
    {
        return linha(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO"),
                     QStringLiteral("SEQUENCIA_LOTE = %1").arg(sequencia));
    }

    void destino(const QString &ajuste)
    {
        execute({QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET %1 WHERE ID_DESTINO_ABATE = 1")
                     .arg(ajuste)});
    }

    static Caixa caixa(double preEtiqueta, int gramas = 21000)
    {
        Caixa c;
        c.preEtiqueta = preEtiqueta;
        c.gramas = gramas;
        return c;
    }

    // The item of the variable-weight product on line 2's order.
    void item(double quantidade, const char *unidade = "P")
    {
        execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = :q,"
                                " TIPO_UNIDADE_MEDIDA = :u WHERE ID_ITEM_TABELA_PCP = 1021")},
                {{QStringLiteral("q"), num(quantidade)},
                 {QStringLiteral("u"), str(QString::fromLatin1(unidade))}});
    }

    // Another order of the day for the product on line 2 (500), with this
    // net weight already in a lot.
    void outraOrdem(double emLotes)
    {
        execute(
            {QStringLiteral(
                "INSERT INTO ZAVRA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA,"
                " ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, PRIORIDADE, SITUACAO, SITUACAO_HISTORICO)"
                " VALUES (500, 1, 2, :d, 9, 'A', 'S')")},
            {{QStringLiteral("d"), core::Variant::fromDateTime(hoje())}});
        execute({QStringLiteral(
            "INSERT INTO ZAVRA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP,"
            " SEQUENCIAL_PRODUTO, SITUACAO, ID_ORDEM_VENDA) VALUES (5001, 500, 1, 'A', 1)")});
        execute({QStringLiteral(
                    "UPDATE ZAVRA_PCP.PRE_ETIQUETA SET ID_TABELA_PCP = 500, ID_LOTE_SEPARACAO = 77,"
                    " PESO_LIQUIDO = :p WHERE ID_PRE_ETIQUETA = 2010")},
                {{QStringLiteral("p"), num(emLotes)}});
    }

    // Boxes of the variable-weight product on line 2 (pre-labels 2001 on),
    // one for each net weight in kg; the last one stood idle this many
    // minutes after the others. Whether the last box was recorded.
    bool gravaLiquidos(const QList<double> &liquidos, int minutosParado = 0)
    {
        bool gravada = false;
        for (qsizetype i = 0; i < liquidos.size(); ++i) {
            if (i + 1 == liquidos.size() && minutosParado > 0) {
                // From the tests' clock, 10:30.
                const int minutos = 10 * 60 + 30 + minutosParado;
                relogio(minutos / 60, minutos % 60);
            }
            // The tare of a box of this product is 1 kg.
            gravada = grava(caixa(2001 + static_cast<double>(i), qRound((liquidos[i] + 1) * 1000)));
            EXPECT_EQ(w->caixa.Peso_Gravar, liquidos[i])
                << "box " << i + 1 << ": a net weight off the limit";
        }
        return gravada;
    }

    // The day's sequence of the lot the pre-label sits in (0: none).
    double sequenciaDoLote(double id)
    {
        const core::Variant idLote = preEtiqueta(id).value(QStringLiteral("ID_LOTE_SEPARACAO"));
        if (idLote.isNull())
            return 0;
        return linha(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO"),
                     QStringLiteral("ID_LOTE_SEPARACAO = %1").arg(idLote.toDouble()))
            .value(QStringLiteral("SEQUENCIA_LOTE"))
            .toDouble();
    }

    // Whether the pre-label is taken, as the cycle asks before a box.
    int usos(double preEtiqueta)
    {
        db::Query q;
        q.setSql(ConsultasLinha::PreEtiquetaUtilizada());
        q.paramByName(QStringLiteral("id_pre_etiqueta")).setAsFloat(preEtiqueta);
        q.open();
        return q.recordCount();
    }
};

TEST_F(GravacaoCaixaTest, EveryDemoLineRecordsItsSampleBox)
{
    int numero = 0;
    for (const plantdb::DemoPlant::SampleBox &amostra : plantdb::DemoPlant::sampleBoxes()) {
        SCOPED_TRACE(amostra.line);
        const Caixa c{amostra.line, amostra.productCode, amostra.preLabel,
                      amostra.boxString.mid(22, 2).toInt(),
                      amostra.boxString.mid(25).chopped(1).toInt()};
        recebe(c);
        resolve();
        w->produto.codigo_almoxarifado = 20;
        gravacao.LoteSeparacao(*w);
        ASSERT_EQ(w->caixa.vERRO, QString());
        gravacao.GravaCaixa(*w);
        ++numero;
        const QString numeroCaixa =
            QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0')) + QStringLiteral("007");
        EXPECT_EQ(w->caixa.numeroCaixaGerado, numeroCaixa);
        EXPECT_EQ(w->caixa.vIdLoteEntrada, numero);

        const bool padrao = c.produto == QLatin1String("23456");
        const auto le = linha(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA"),
                              QStringLiteral("ID_LOTE_ENTRADA = %1").arg(numero));
        ASSERT_FALSE(le.isEmpty());
        const double agora = plantdb::test::testNow().days();
        const QList<std::pair<const char *, core::Variant>> esperado = {
            {"NUMERO_CAIXA", str(numeroCaixa)},
            {"SEQUENCIAL_PRODUTO", num(padrao ? 2 : 1)},
            {"PESO", num(amostra.netWeight)},
            {"QUANTIDADE", num(c.pecas)},
            {"DATA_PRODUCAO", num(hoje().days())},
            {"DATA_VALIDADE", num(hoje().days() + (padrao ? 60 : 90))},
            {"DATA_ETIQUETA", num(agora)},
            {"DATA_IMPRESSA", num(hoje().days())},
            {"DATA_ABATE", num(hoje().days())},
            {"TIPO_MOVIMENTO", num(1)},
            {"ESPECIE_MOVIMENTO", str(QStringLiteral("PRD"))},
            {"TIPO_EMBALAGEM", num(1)},
            {"TARA_TOTAL", num(padrao ? 0.5 : 1.0)},
            {"TARA_EMBALAGEM", num(padrao ? 0 : 0.2)},
            {"TARA_CAIXA", num(padrao ? 0.5 : 0.8)},
            {"ESTORNO", num(0)},
            {"SEGUNDA_VIA", num(0)},
            {"LIBERADO", num(0)},
            {"UTILIZA_PROCESSO_PRODUCAO", num(0)},
            {"PESO_RECIPIENTE", num(0)},
            {"QTDE_VARA", num(0)},
            {"TARA_TOTAL_VARA", num(0)},
            {"PRODUCAO", num(1)},
            {"REPROCESSAMENTO", num(0)},
            {"REIMPRESSAO", num(0)},
            {"CODIGO_ALMOXARIFADO", num(20)},
            {"USUARIO_CRIACAO", str(QStringLiteral("ZAVRA"))},
            {"ID_IDIOMA", num(14)},
            {"SEXO", core::Variant()},
            {"ORIGEM", str(QStringLiteral("P"))},
            {"NOME_TERMINAL", str(QStringLiteral("DEMO"))},
            {"ID_TABELA_PCP", num(100 + c.linha)},
            {"ID_ITEM_TABELA_PCP", num((100 + c.linha) * 10 + (padrao ? 2 : 1))},
            {"ID_PARAMETRO_LOTE", num(1)},
            {"ID_LINHA_PRODUCAO", num(c.linha)},
            {"CODIGO_SIF", str(QStringLiteral("1234"))},
            {"ID_ORDEM_VENDA", padrao ? core::Variant() : num(1)},
            {"PESO_PADRAO_REAL", core::Variant()},
            {"ID_PROCESSO", num(1)},
        };
        for (const auto &[coluna, valor] : esperado) {
            SCOPED_TRACE(coluna);
            const core::Variant lido = le.value(QString::fromLatin1(coluna));
            ASSERT_EQ(lido.isNull(), valor.isNull());
            if (valor.isNumeric()) {
                EXPECT_NEAR(lido.toDouble(), valor.toDouble(), 1e-9);
            } else if (!valor.isNull()) {
                EXPECT_EQ(lido.toString(), valor.toString());
            }
        }

        const auto sucesso = linha(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"),
                                   QStringLiteral("ID_LOTE_ENTRADA = %1").arg(numero));
        ASSERT_FALSE(sucesso.isEmpty());
        EXPECT_EQ(sucesso.value(QStringLiteral("MENSAGEM_ERRO")).toString(),
                  QStringLiteral("Gerado Lote Entrada"));
        EXPECT_EQ(sucesso.value(QStringLiteral("ID_PRE_ETIQUETA")).toDouble(), c.preEtiqueta);
        EXPECT_EQ(sucesso.value(QStringLiteral("ID_LINHA_PRODUCAO")).toDouble(), c.linha);
        EXPECT_EQ(sucesso.value(QStringLiteral("ID_TABELA_PCP")).toDouble(), 100 + c.linha);
        EXPECT_EQ(sucesso.value(QStringLiteral("STRING_PLC")).toString(), c.texto());
        EXPECT_EQ(sucesso.value(QStringLiteral("DATA_PRODUCAO")).toDouble(), hoje().days());
        EXPECT_EQ(sucesso.value(QStringLiteral("DATA_CRIACAO")).toDouble(), agora);
        EXPECT_EQ(sucesso.value(QStringLiteral("USUARIO_CRIACAO")).toString(),
                  QStringLiteral("ZAVRA"));
        EXPECT_EQ(usos(c.preEtiqueta), 1);
        // The demo destination keeps separation lots for the sales order's
        // product only.
        EXPECT_EQ(preEtiqueta(c.preEtiqueta).value(QStringLiteral("ID_LOTE_SEPARACAO")).isNull(),
                  padrao);
    }
    // Each line's order starts a lot of its own and closes the one before.
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO")), 3);
    EXPECT_EQ(
        contagem(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO"), QStringLiteral("SITUACAO = 'F'")), 2);
    EXPECT_EQ(lote(3).value(QStringLiteral("PESO_PRODUZIDO")).toDouble(), 20);
    EXPECT_EQ(lote(3).value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("A"));
}

// The line's whole cycle, with its checks, on a "Torfresma" line: good boxes
// are recorded and labelled, rejected ones answered with their error.
TEST_F(GravacaoCaixaTest, TheLinesCycleRecordsGoodBoxesAndRejectsTheOthers)
{
    console->selecionaLinha(2);
    Caixa padrao{2, QStringLiteral("23456"), 2011, 5, 10700};
    Caixa pesada = caixa(2003, 40000);
    Caixa semOrdem = caixa(2004);
    semOrdem.produto = QStringLiteral("90000");
    etapas->caixas = {caixa(2001).texto(), caixa(2001).texto(), semOrdem.texto(), pesada.texto(),
                      padrao.texto()};
    QPointer<TThreadLeitura> trabalho = new TThreadLeitura(*console, *etapas);
    trabalho->start();
    const QDeadlineTimer prazo(20s);
    while (trabalho && !prazo.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(trabalho.isNull()) << "the worker did not end";

    EXPECT_EQ(etapas->respostas, (QStringList{QStringLiteral("200: Transação OK"),
                                              QStringLiteral("400: ") + ErrosProducao::texto(5),
                                              QStringLiteral("400: ") + ErrosProducao::texto(6),
                                              QStringLiteral("400: ") + ErrosProducao::texto(9),
                                              QStringLiteral("200: Transação OK")}));
    EXPECT_EQ(etapas->etiquetas,
              (QStringList{QStringLiteral("00000001007"), QStringLiteral("00000002007")}));
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA")), 2);
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"),
                       QStringLiteral("ID_LOTE_ENTRADA IS NOT NULL")),
              2);
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"),
                       QStringLiteral("ID_LOTE_ENTRADA IS NULL")),
              3);
    // The standard weight is recorded with the real one beside it.
    const auto le =
        linha(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA"), QStringLiteral("ID_LOTE_ENTRADA = 2"));
    EXPECT_DOUBLE_EQ(le.value(QStringLiteral("PESO")).toDouble(), 10);
    EXPECT_NEAR(le.value(QStringLiteral("PESO_PADRAO_REAL")).toDouble(), 10.2, 1e-9);
    EXPECT_EQ(le.value(QStringLiteral("CODIGO_ALMOXARIFADO")).toDouble(), 20)
        << "the process step's";
}

struct CasoNumero {
    const char *nome;
    const char *formato; // null: the company has no numbering row
    double imprimeEmpresa;
    const char *fabrica;
    const char *esperado;
};

void PrintTo(const CasoNumero &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoNumero> casosNumero()
{
    return {
        {"DefaultMaskWithTheFactory", "", 1, "7", "00000042007"},
        {"OwnMaskWithoutTheFactory", "000000", 0, "7", "000042"},
        {"FactoryThatIsNoNumber", "", 1, "A7", ""},
        {"NoFactory", "", 1, "", ""},
        {"NoNumberingRowTheDefaultMask", nullptr, 0, "7", "00000042"},
    };
}

class NumeroCaixaTest : public GravacaoCaixaTest,
                        public ::testing::WithParamInterface<CasoNumero> {};

TEST_P(NumeroCaixaTest, BoxNumber)
{
    const CasoNumero &caso = GetParam();
    trabalhador(2);
    w->produto.vLinhaProducao = 2;
    for (int i = 0; i < 41; ++i)
        ProximoSequencial(QStringLiteral("ZAVRA_PCP.SQ_NUMERO_CAIXA"));
    if (caso.formato)
        execute({QStringLiteral(
                    "UPDATE ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA SET FORMATO_NUMERO_CAIXA = :f,"
                    " IMPRIME_EMPRESA = :i")},
                {{QStringLiteral("f"), str(QString::fromLatin1(caso.formato))},
                 {QStringLiteral("i"), num(caso.imprimeEmpresa)}});
    else
        execute({QStringLiteral("DELETE ZAVRA_PCP.PARAMETRO_NUMERO_ETIQUETA")});
    execute({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET CODIGO_FABRICA = :f")},
            {{QStringLiteral("f"), str(QString::fromLatin1(caso.fabrica))}});
    EXPECT_EQ(gravacao.MontaNumeroCaixa(*w), QString::fromLatin1(caso.esperado));
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, NumeroCaixaTest, ::testing::ValuesIn(casosNumero()),
                         NomeDoCaso());

// The item is concluded by the box that reaches its quantity, counted in
// boxes or in kg; never by the boxes of "Asuan" lines.
struct CasoConclusao {
    const char *nome;
    int linha;
    const char *quantidade;
    const char *unidade;
    int concluidaNaCaixa; // 0: never within three boxes
};

void PrintTo(const CasoConclusao &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoConclusao> casosConclusao()
{
    return {
        {"NothingToProduce", 2, "0", "P", 1}, {"NoQuantity", 2, "NULL", "P", 1},
        {"InBoxes", 2, "2", "U", 2},          {"InKg", 2, "40", "P", 2},
        {"InKgNotYet", 2, "60.5", "P", 0},    {"AsuanLine", 3, "0", "P", 0},
    };
}

class ConclusaoItemTest : public GravacaoCaixaTest,
                          public ::testing::WithParamInterface<CasoConclusao> {};

TEST_P(ConclusaoItemTest, TheBoxThatReachesTheQuantityConcludesTheItem)
{
    const CasoConclusao &caso = GetParam();
    const double item = (100 + caso.linha) * 10 + 1;
    execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = %1,"
                            " TIPO_UNIDADE_MEDIDA = '%2' WHERE ID_ITEM_TABELA_PCP = %3")
                 .arg(QLatin1String(caso.quantidade), QLatin1String(caso.unidade))
                 .arg(item)});
    for (int n = 1; n <= 3; ++n) {
        Caixa c = caixa(caso.linha * 1000 + n);
        c.linha = caso.linha;
        const bool gravada = grava(c);
        if (caso.concluidaNaCaixa != 0 && n > caso.concluidaNaCaixa) {
            EXPECT_FALSE(gravada);
            EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(6)) << "the concluded item takes no box";
            break;
        }
        ASSERT_TRUE(gravada) << w->caixa.vERRO.toStdString();
        const QString situacao =
            scalar(QStringLiteral("SELECT SITUACAO FROM \"ZAVRA_PCP.ITEM_TABELA_PCP\" WHERE "
                                  "ID_ITEM_TABELA_PCP = %1")
                       .arg(item))
                .toString();
        EXPECT_EQ(situacao, n == caso.concluidaNaCaixa ? QStringLiteral("C") : QStringLiteral("A"))
            << n;
    }
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, ConclusaoItemTest, ::testing::ValuesIn(casosConclusao()),
                         NomeDoCaso());

// The first box of the product on the day opens the next lot of the day.
TEST_F(GravacaoCaixaTest, TheDaysFirstBoxOpensALot)
{
    execute({QStringLiteral(
                "INSERT INTO ZAVRA_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, DATA_LOTE,"
                " SEQUENCIAL_PRODUTO, SEQUENCIA_LOTE, SITUACAO) VALUES (90, :d, 2, 4, 'A')")},
            {{QStringLiteral("d"), core::Variant::fromDateTime(hoje())}});
    execute({QStringLiteral(
                "INSERT INTO ZAVRA_PCP.LOTE_SEPARACAO (ID_LOTE_SEPARACAO, DATA_LOTE,"
                " SEQUENCIAL_PRODUTO, SEQUENCIA_LOTE, SITUACAO) VALUES (91, :d, 1, 9, 'A')")},
            {{QStringLiteral("d"), core::Variant::fromDateTime(core::DateTime(hoje().days() - 1))}});
    ASSERT_TRUE(grava(caixa(2001)));
    const auto novo = lote(5);
    ASSERT_FALSE(novo.isEmpty()) << "highest sequence of the day plus one";
    EXPECT_EQ(novo.value(QStringLiteral("CODIGO_EMPRESA")).toDouble(), 1);
    EXPECT_EQ(novo.value(QStringLiteral("DATA_LOTE")).toDouble(), hoje().days());
    EXPECT_EQ(novo.value(QStringLiteral("SEQUENCIAL_PRODUTO")).toDouble(), 1);
    EXPECT_EQ(novo.value(QStringLiteral("PESO_LIMITE_LOTE")).toDouble(), 1000);
    EXPECT_EQ(novo.value(QStringLiteral("PESO_PRODUZIDO")).toDouble(), 20);
    EXPECT_EQ(novo.value(QStringLiteral("TOTAL_AMOSTRAS")).toDouble(), 0);
    EXPECT_EQ(novo.value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("A"));
    const auto pe = preEtiqueta(2001);
    EXPECT_EQ(pe.value(QStringLiteral("ID_LOTE_SEPARACAO")).toDouble(),
              novo.value(QStringLiteral("ID_LOTE_SEPARACAO")).toDouble());
    EXPECT_EQ(pe.value(QStringLiteral("SEQUENCIA_ETIQUETA")).toDouble(), 1);
    EXPECT_EQ(pe.value(QStringLiteral("PESO_LIQUIDO")).toDouble(), 20);
    EXPECT_EQ(pe.value(QStringLiteral("TARA")).toDouble(), 1);
    EXPECT_EQ(pe.value(QStringLiteral("PECAS")).toDouble(), 10);
    EXPECT_EQ(pe.value(QStringLiteral("AMOSTRA")).toString(), QStringLiteral("N"));
    EXPECT_EQ(pe.value(QStringLiteral("ID_TABELA_PCP")).toDouble(), 102);
    EXPECT_EQ(pe.value(QStringLiteral("DATA_CRIACAO")).toDouble(), plantdb::test::testNow().days());
}

// Boxes fill the lot until the next average box would overflow it; the lot
// is then closed and the next box opens another.
TEST_F(GravacaoCaixaTest, BoxesFillTheLotUntilItIsFull)
{
    destino(QStringLiteral("QTDE_MAXIMA_KG_LOTE = 50"));
    ASSERT_TRUE(grava(caixa(2001)));
    EXPECT_EQ(lote(1).value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("A"));
    ASSERT_TRUE(grava(caixa(2002)));
    EXPECT_EQ(preEtiqueta(2002).value(QStringLiteral("SEQUENCIA_ETIQUETA")).toDouble(), 2);
    EXPECT_EQ(lote(1).value(QStringLiteral("PESO_PRODUZIDO")).toDouble(), 40);
    EXPECT_EQ(lote(1).value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("F"))
        << "40 kg and an average box of 20 kg overflow 50 kg";
    ASSERT_TRUE(grava(caixa(2003)));
    EXPECT_EQ(lote(1).value(QStringLiteral("PESO_PRODUZIDO")).toDouble(), 40);
    const auto segundo = lote(2);
    ASSERT_FALSE(segundo.isEmpty());
    EXPECT_EQ(segundo.value(QStringLiteral("PESO_PRODUZIDO")).toDouble(), 20);
    EXPECT_EQ(preEtiqueta(2003).value(QStringLiteral("SEQUENCIA_ETIQUETA")).toDouble(), 1);
    EXPECT_EQ(preEtiqueta(2003).value(QStringLiteral("ID_LOTE_SEPARACAO")).toDouble(),
              segundo.value(QStringLiteral("ID_LOTE_SEPARACAO")).toDouble());
}

// A lot that stood idle longer than the destination allows is not
// continued.
TEST_F(GravacaoCaixaTest, AnIdleLotIsNotContinued)
{
    destino(QStringLiteral("TEMPO_PARADA_LOTE = 0.5 / 24"));
    ASSERT_TRUE(grava(caixa(2001)));
    relogio(10, 50);
    ASSERT_TRUE(grava(caixa(2002)));
    EXPECT_TRUE(lote(2).isEmpty()) << "20 minutes idle";
    relogio(11, 30);
    ASSERT_TRUE(grava(caixa(2003)));
    EXPECT_FALSE(lote(2).isEmpty()) << "40 minutes idle";
    EXPECT_EQ(lote(1).value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("F"));
}

// Sampling: which boxes become samples (rejected with ERROR_0020 but kept in
// the lot) and which are rejected for want of a sampling rule (ERROR_0018).
struct CasoAmostragem {
    const char *nome;
    const char *regras;
    QList<int> erros; // per box: 0 recorded, else the code
    bool ordemDe60Kg; // the order's item is 60 kg, not the demo's quantity
};

void PrintTo(const CasoAmostragem &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoAmostragem> casosAmostragem()
{
    return {
        {"FirstBox", "COLETA_PRIMEIRA_CAIXA_LOTE = 1", {20, 18, 18}, false},
        {"NoRule", "QTDE_CAIXA_COLETA_LOTE = 2", {18, 18}, false},
        {"LastBoxByTheLotsLimit",
         "COLETA_ULTIMA_CAIXA_LOTE = 1, QTDE_MAXIMA_KG_LOTE = 60",
         {18, 18, 20},
         false},
        {"LastBoxByTheOrdersQuantity", "COLETA_ULTIMA_CAIXA_LOTE = 1", {18, 18, 20}, true},
        // Two samples spread over 100 kg: one each 50 kg produced.
        {"AtRandom",
         "COLETA_ALEATORIA_CAIXA_LOTE = 1, QTDE_CAIXA_COLETA_LOTE = 3, QTDE_MAXIMA_KG_LOTE = 100",
         {0, 0, 0, 20, 0, 20},
         false},
        {"AtRandomWithTheFirstBox",
         "COLETA_ALEATORIA_CAIXA_LOTE = 1, COLETA_PRIMEIRA_CAIXA_LOTE = 1,"
         " QTDE_CAIXA_COLETA_LOTE = 2, QTDE_MAXIMA_KG_LOTE = 100",
         {20, 0, 0, 20, 0},
         false},
        {"AtRandomWithoutSamplesToSpread", "COLETA_ALEATORIA_CAIXA_LOTE = 1", {0, 0}, false},
    };
}

class AmostragemTest : public GravacaoCaixaTest,
                       public ::testing::WithParamInterface<CasoAmostragem> {};

TEST_P(AmostragemTest, SamplingRules)
{
    const CasoAmostragem &caso = GetParam();
    destino(QStringLiteral("UTILIZA_COLETA_LOTE = 1, %1").arg(QLatin1String(caso.regras)));
    if (caso.ordemDe60Kg)
        execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 60"
                                " WHERE ID_ITEM_TABELA_PCP = 1021")});
    double produzido = 0;
    for (int n = 0; n < caso.erros.size(); ++n) {
        SCOPED_TRACE(n + 1);
        const double id = 2001 + n;
        const bool gravada = grava(caixa(id));
        const int erro = caso.erros[n];
        produzido += 20;
        EXPECT_EQ(gravada, erro == 0);
        EXPECT_EQ(w->caixa.vERRO, erro == 0 ? QString() : ErrosProducao::texto(erro));
        const auto pe = preEtiqueta(id);
        EXPECT_FALSE(pe.value(QStringLiteral("ID_LOTE_SEPARACAO")).isNull())
            << "in the lot either way";
        EXPECT_EQ(pe.value(QStringLiteral("AMOSTRA")).toString(),
                  erro == 20 ? QStringLiteral("S") : QStringLiteral("N"));
        EXPECT_EQ(pe.value(QStringLiteral("AMOSTRA_AUTOMATICA")).toDouble(), erro == 20 ? 1 : 0);
        if (erro == 20) {
            EXPECT_EQ(pe.value(QStringLiteral("USER_SEPARACAO_AMOSTRA")).toString(),
                      QStringLiteral("ZAVRA"));
            EXPECT_EQ(pe.value(QStringLiteral("DATA_SEPARACAO_AMOSTRA")).toDouble(),
                      plantdb::test::testNow().days());
        }
        EXPECT_EQ(usos(id), erro == 0 ? 1 : 0);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT SUM(PESO_PRODUZIDO) FROM \"ZAVRA_PCP.LOTE_SEPARACAO\""))
                  .toDouble(),
              produzido)
        << "rejected samples count in their lot";
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, AmostragemTest, ::testing::ValuesIn(casosAmostragem()),
                         NomeDoCaso());

// Lots kept per order: the order may not weigh more than programmed, and
// the day's other unfinished orders of the product come first.
TEST_F(GravacaoCaixaTest, LotsPerOrderHoldTheOrdersQuantity)
{
    destino(QStringLiteral("CONTROLE_LOTE_POR_OP = 1"));
    execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 30"
                            " WHERE ID_ITEM_TABELA_PCP = 1021")});
    ASSERT_TRUE(grava(caixa(2001)));
    EXPECT_EQ(lote(1).value(QStringLiteral("PESO_LIMITE_LOTE")).toDouble(), 30)
        << "the order's quantity";
    EXPECT_FALSE(grava(caixa(2002)));
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(21));
    EXPECT_TRUE(preEtiqueta(2002).value(QStringLiteral("ID_LOTE_SEPARACAO")).isNull())
        << "nothing written";
    EXPECT_EQ(lote(1).value(QStringLiteral("PESO_PRODUZIDO")).toDouble(), 20);
}

// The destination's limit per order, with what the order already has in
// lots.
TEST_F(GravacaoCaixaTest, LotsPerOrderHoldTheDestinationsLimitPerOrder)
{
    // Samples still to take keep the order's pre-labels from being the
    // last of its lot.
    destino(QStringLiteral(
        "CONTROLE_LOTE_POR_OP = 1, QTDE_MAXIMA_KG_LOTE = 30, QTDE_CAIXA_COLETA_LOTE = 2"));
    ASSERT_TRUE(grava(caixa(2001)));
    EXPECT_FALSE(grava(caixa(2002)));
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(21));
}

// Another order of the day for the product still has weight to fill.
TEST_F(GravacaoCaixaTest, LotsPerOrderLetTheDaysUnfinishedOrderGoFirst)
{
    destino(QStringLiteral("CONTROLE_LOTE_POR_OP = 1, QTDE_MAXIMA_KG_LOTE = 1254.5"));
    outraOrdem(20);
    EXPECT_FALSE(grava(caixa(2001)));
    EXPECT_EQ(w->caixa.vERRO,
              QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( 500 ), falta pesar "
                             "1.234,50 Kg, é necessário concluir a mesma!"));
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO")), 0);
    // Once that order's last pre-label of its lot is in, it is done.
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PRE_ETIQUETA SET ULTIMA_ETIQUETA_LOTE = 1 WHERE "
                            "ID_PRE_ETIQUETA = 2010")});
    EXPECT_TRUE(grava(caixa(2001))) << w->caixa.vERRO.toStdString();
}

// The checks of lots kept per order, each at its limit and one step past
// it: the order's weight in its lot against its quantity, the destination's
// limit per order, and the day's other order that still has more than an
// average box to weigh.
struct CasoLotePorOrdem {
    const char *nome;
    double maximoPorOrdem; // the destination's kg per order
    double quantidade;     // the item's kg to produce
    QList<double> liquidos;
    double outra; // kg the other order has in lots before the last box; < 0: none
    QString erro; // of the last box
};

void PrintTo(const CasoLotePorOrdem &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoLotePorOrdem> casosLotePorOrdem()
{
    const QString semErro;
    const QString excedida = ErrosProducao::texto(21);
    auto outraPorConcluir = [](const char *falta) {
        return QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( 500 ), falta pesar "
                              "%1 Kg, é necessário concluir a mesma!")
            .arg(QLatin1String(falta));
    };
    return {
        {"TheOrdersLotReachesItsQuantity", 1000, 30.5, {20, 10.5}, -1, semErro},
        {"TheOrdersLotOneStepPastItsQuantity", 1000, 30.5, {20, 10.75}, -1, excedida},
        {"TheOrderReachesTheDestinationsLimit", 20.5, 5000, {20.5}, -1, semErro},
        {"TheOrderOneStepPastTheDestinationsLimit", 20.5, 5000, {20.75}, -1, excedida},
        // The average box so far is 20 kg.
        {"TheOtherOrderLacksAnAverageBox", 100, 5000, {20, 20}, 80, semErro},
        {"TheOtherOrderLacksOneStepMore", 100, 5000, {20, 20}, 79.75, outraPorConcluir("20,25")},
        {"TheOtherOrderHasNothingInLots", 100, 5000, {20, 20}, 0, semErro},
        {"TheOtherOrderHasOneStepInLots", 100, 5000, {20, 20}, 0.25, outraPorConcluir("99,75")},
    };
}

class LotePorOrdemTest : public GravacaoCaixaTest,
                         public ::testing::WithParamInterface<CasoLotePorOrdem> {};

TEST_P(LotePorOrdemTest, LotsPerOrderAtEachLimitAndOneStepPast)
{
    const CasoLotePorOrdem &caso = GetParam();
    destino(QStringLiteral("CONTROLE_LOTE_POR_OP = 1, QTDE_MAXIMA_KG_LOTE = %1")
                .arg(caso.maximoPorOrdem));
    item(caso.quantidade);
    QList<double> antes = caso.liquidos;
    const double ultima = antes.takeLast();
    // Each row is judged on its own: a failed row does not stop the table.
    if (!antes.isEmpty() && !gravaLiquidos(antes)) {
        ADD_FAILURE() << "a box before the last was rejected: " << w->caixa.vERRO.toStdString();
        return;
    }
    if (caso.outra >= 0)
        outraOrdem(caso.outra);
    const double id = 2001 + static_cast<double>(antes.size());
    const bool gravada = grava(caixa(id, qRound((ultima + 1) * 1000)));
    EXPECT_EQ(w->caixa.Peso_Gravar, ultima) << "a net weight off the limit";
    EXPECT_EQ(w->caixa.vERRO, caso.erro);
    EXPECT_EQ(gravada, caso.erro.isEmpty());
    EXPECT_EQ(preEtiqueta(id).value(QStringLiteral("ID_LOTE_SEPARACAO")).isNull(),
              !caso.erro.isEmpty())
        << "a box over the order's limits writes nothing";
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, LotePorOrdemTest, ::testing::ValuesIn(casosLotePorOrdem()),
                         NomeDoCaso());

// The lot a box goes to: the current one while the box keeps it within its
// limit and it has not stood idle longer than allowed; the lot is closed
// once the next average box would overflow it.
struct CasoLimiteLote {
    const char *nome;
    const char *destino;
    QList<double> liquidos; // kg
    int minutosParado;      // before the last box
    double sequenciaLote;   // of the last box's lot
    const char *situacao;   // of that lot
};

void PrintTo(const CasoLimiteLote &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoLimiteLote> casosLimiteLote()
{
    return {
        // 40.5 kg and an average box of 20 kg overflow the lot: closed.
        {"TheBoxBringsTheLotToItsLimit", "QTDE_MAXIMA_KG_LOTE = 40.5", {20, 20.5}, 0, 1, "F"},
        {"TheBoxBringsTheLotOneStepPastItsLimit",
         "QTDE_MAXIMA_KG_LOTE = 40.5",
         {20, 20.75},
         0,
         2,
         "A"},
        // A quarter of a day is six hours.
        {"TheLotStoodIdleAsLongAsAllowed", "TEMPO_PARADA_LOTE = 0.25", {20, 20}, 6 * 60, 1, "A"},
        {"TheLotStoodIdleOneMinuteLonger",
         "TEMPO_PARADA_LOTE = 0.25",
         {20, 20},
         6 * 60 + 1,
         2,
         "A"},
        {"TheNextAverageBoxWouldFillTheLotExactly",
         "QTDE_MAXIMA_KG_LOTE = 60.5",
         {20, 20.5},
         0,
         1,
         "A"},
        {"TheNextAverageBoxWouldOverflowItByOneStep",
         "QTDE_MAXIMA_KG_LOTE = 60.5",
         {20, 20.75},
         0,
         1,
         "F"},
    };
}

class LimiteLoteTest : public GravacaoCaixaTest,
                       public ::testing::WithParamInterface<CasoLimiteLote> {};

TEST_P(LimiteLoteTest, TheLotsLimitsHoldAtTheLimitAndGiveWayOneStepPast)
{
    const CasoLimiteLote &caso = GetParam();
    destino(QLatin1String(caso.destino));
    if (!gravaLiquidos(caso.liquidos, caso.minutosParado)) {
        ADD_FAILURE() << "rejected: " << w->caixa.vERRO.toStdString();
        return;
    }
    const double id = 2000 + static_cast<double>(caso.liquidos.size());
    EXPECT_EQ(sequenciaDoLote(id), caso.sequenciaLote);
    EXPECT_EQ(lote(caso.sequenciaLote).value(QStringLiteral("SITUACAO")).toString(),
              QLatin1String(caso.situacao));
    if (caso.sequenciaLote == 2) {
        EXPECT_EQ(lote(1).value(QStringLiteral("SITUACAO")).toString(), QStringLiteral("F"))
            << "the lot left behind is closed";
    }
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, LimiteLoteTest, ::testing::ValuesIn(casosLimiteLote()),
                         NomeDoCaso());

// Each sampling rule at its limit and one step past it: the last box of the
// lot by an exact match of the lot's limit (not greater-or-equal) or by the
// order's quantity, and the random sample by the weight produced.
struct CasoAmostragemLimite {
    const char *nome;
    const char *regras;
    double quantidade; // the item's kg to produce
    QList<double> liquidos;
    int erro; // of the last box: 0 recorded, else the code
};

void PrintTo(const CasoAmostragemLimite &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoAmostragemLimite> casosAmostragemLimite()
{
    return {
        {"TheFirstBoxOfTheLot", "COLETA_PRIMEIRA_CAIXA_LOTE = 1", 5000, {20}, 20},
        {"TheSecondBoxOfTheLot", "COLETA_PRIMEIRA_CAIXA_LOTE = 1", 5000, {20, 20}, 18},
        // The lot has 20 kg and the average box is 20 kg.
        {"TheAverageBoxWouldFillTheLotExactly",
         "COLETA_ULTIMA_CAIXA_LOTE = 1, QTDE_MAXIMA_KG_LOTE = 40",
         5000,
         {20, 19.5},
         20},
        {"TheAverageBoxWouldLeaveOneStepToFill",
         "COLETA_ULTIMA_CAIXA_LOTE = 1, QTDE_MAXIMA_KG_LOTE = 40.25",
         5000,
         {20, 19.5},
         18},
        {"TheAverageBoxWouldOverflowTheLotByOneStep",
         "COLETA_ULTIMA_CAIXA_LOTE = 1, QTDE_MAXIMA_KG_LOTE = 39.75",
         5000,
         {20, 19.5},
         18},
        {"TheAverageBoxWouldReachTheOrdersQuantity",
         "COLETA_ULTIMA_CAIXA_LOTE = 1",
         40,
         {20, 20},
         20},
        {"TheAverageBoxWouldLeaveOneStepOfTheOrdersQuantity",
         "COLETA_ULTIMA_CAIXA_LOTE = 1",
         40.25,
         {20, 20},
         18},
        // Two samples spread over 100 kg: the first once 50 kg are produced.
        {"TheLotHasProducedTheRandomSamplesWeight",
         "COLETA_ALEATORIA_CAIXA_LOTE = 1, QTDE_CAIXA_COLETA_LOTE = 3, QTDE_MAXIMA_KG_LOTE = 100",
         5000,
         {20, 30, 20},
         20},
        {"TheLotIsOneKgShortOfTheRandomSamplesWeight",
         "COLETA_ALEATORIA_CAIXA_LOTE = 1, QTDE_CAIXA_COLETA_LOTE = 3, QTDE_MAXIMA_KG_LOTE = 100",
         5000,
         {20, 29, 20},
         0},
    };
}

class AmostragemLimiteTest : public GravacaoCaixaTest,
                             public ::testing::WithParamInterface<CasoAmostragemLimite> {};

TEST_P(AmostragemLimiteTest, SamplingRulesAtTheirLimitsAndOneStepPast)
{
    const CasoAmostragemLimite &caso = GetParam();
    destino(QStringLiteral("UTILIZA_COLETA_LOTE = 1, %1").arg(QLatin1String(caso.regras)));
    item(caso.quantidade);
    const bool gravada = gravaLiquidos(caso.liquidos);
    EXPECT_EQ(w->caixa.vERRO, caso.erro == 0 ? QString() : ErrosProducao::texto(caso.erro));
    EXPECT_EQ(gravada, caso.erro == 0);
    const double id = 2000 + static_cast<double>(caso.liquidos.size());
    EXPECT_EQ(preEtiqueta(id).value(QStringLiteral("AMOSTRA")).toString(),
              caso.erro == 20 ? QStringLiteral("S") : QStringLiteral("N"));
    EXPECT_EQ(sequenciaDoLote(id), 1) << "in the lot either way";
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, AmostragemLimiteTest,
                         ::testing::ValuesIn(casosAmostragemLimite()), NomeDoCaso());

// The order's quantity, in kg or in boxes, reached exactly by the box and
// one step short of it: the item is concluded, and the box's pre-label is
// the last of its lot once the lot and an average box reach the quantity.
struct CasoQuantidade {
    const char *nome;
    const char *unidade;
    double quantidade;
    const char *situacaoItem;
    double ultimaEtiqueta;
};

void PrintTo(const CasoQuantidade &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoQuantidade> casosQuantidade()
{
    // Two boxes of 20 kg.
    return {
        {"InKgReached", "P", 40, "C", 1},
        {"InKgOneStepShort", "P", 40.25, "A", 0},
        {"InBoxesReached", "U", 2, "C", 1},
        {"InBoxesOneShort", "U", 3, "A", 0},
    };
}

class QuantidadeOrdemTest : public GravacaoCaixaTest,
                            public ::testing::WithParamInterface<CasoQuantidade> {};

TEST_P(QuantidadeOrdemTest, TheOrdersQuantityAtTheLimitAndOneStepShort)
{
    const CasoQuantidade &caso = GetParam();
    // Samples still to take do not make every pre-label the last.
    destino(QStringLiteral("QTDE_CAIXA_COLETA_LOTE = 2"));
    item(caso.quantidade, caso.unidade);
    if (!gravaLiquidos({20, 20})) {
        ADD_FAILURE() << "rejected: " << w->caixa.vERRO.toStdString();
        return;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT SITUACAO FROM \"ZAVRA_PCP.ITEM_TABELA_PCP\""
                                    " WHERE ID_ITEM_TABELA_PCP = 1021"))
                  .toString(),
              QLatin1String(caso.situacaoItem));
    EXPECT_EQ(preEtiqueta(2002).value(QStringLiteral("ULTIMA_ETIQUETA_LOTE")).toDouble(),
              caso.ultimaEtiqueta);
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, QuantidadeOrdemTest, ::testing::ValuesIn(casosQuantidade()),
                         NomeDoCaso());

// Whatever fails inside the recording, nothing of the box stays: neither its
// lot, pre-label, LOTE_ENTRADA row, number, order item nor success row. The
// same box is then recorded once.
TEST_F(GravacaoCaixaTest, AFailureInsideTheRecordingLeavesNoPartOfTheBox)
{
    execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 0"
                            " WHERE ID_ITEM_TABELA_PCP = 1021")});
    for (const Etapa falha :
         {Etapa::Lote, Etapa::NumeroCaixa, Etapa::LoteEntrada, Etapa::ItemOrdem, Etapa::Sucesso}) {
        SCOPED_TRACE(static_cast<int>(falha));
        gravacao = GravacaoCaixa([falha](Etapa e) {
            if (e == falha)
                throw std::runtime_error("failure inside the recording");
        });
        EXPECT_THROW(grava(caixa(2001)), std::runtime_error);
        EXPECT_EQ(w->caixa.vIdLoteEntrada, 0);
        EXPECT_TRUE(w->caixa.numeroCaixaGerado.isEmpty());
        EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA")), 0);
        EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA")), 0);
        EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_SEPARACAO")), 0);
        EXPECT_TRUE(preEtiqueta(2001).value(QStringLiteral("ID_LOTE_SEPARACAO")).isNull());
        EXPECT_EQ(
            contagem(QStringLiteral("ZAVRA_PCP.ITEM_TABELA_PCP"), QStringLiteral("SITUACAO = 'C'")),
            0);
    }
    gravacao = GravacaoCaixa();
    ASSERT_TRUE(grava(caixa(2001)));
    EXPECT_EQ(w->caixa.numeroCaixaGerado, QStringLiteral("00000001007")) << "no number was used up";
    EXPECT_EQ(w->caixa.vIdLoteEntrada, 1);
    EXPECT_EQ(usos(2001), 1);
    EXPECT_EQ(
        contagem(QStringLiteral("ZAVRA_PCP.ITEM_TABELA_PCP"), QStringLiteral("SITUACAO = 'C'")), 1);
}

// Whether the box whose recording the console's statement waits for fails.
struct CasoConcorrente {
    const char *nome;
    bool falha;
};

void PrintTo(const CasoConcorrente &c, std::ostream *os)
{
    *os << c.nome;
}

class ConsoleDuranteGravacaoTest : public GravacaoCaixaTest,
                                   public ::testing::WithParamInterface<CasoConcorrente> {};

// The console runs statements on the same connection while a box is being
// recorded: they wait for the box, never join it, and stay when it fails.
TEST_P(ConsoleDuranteGravacaoTest, TheConsolesStatementsNeitherJoinTheBoxNorGoWithIt)
{
    const bool falha = GetParam().falha;
    std::future<void> outra;
    gravacao = GravacaoCaixa([&outra, falha](Etapa e) {
        if (e != Etapa::LoteEntrada)
            return;
        outra = std::async(std::launch::async, [] {
            db::Query q;
            q.setSql(
                QStringLiteral("INSERT INTO ZAVRA_PCP.PRODUCAO_AUTOMATICA"
                               " (ID_PRODUCAO_AUTOMATICA, MENSAGEM_ERRO) VALUES (999, 'console')"));
            q.execSql();
        });
        EXPECT_EQ(outra.wait_for(100ms), std::future_status::timeout);
        if (falha)
            throw std::runtime_error("failure inside the recording");
    });
    if (falha)
        EXPECT_THROW(grava(caixa(2001)), std::runtime_error);
    else
        EXPECT_TRUE(grava(caixa(2001)));
    ASSERT_TRUE(outra.valid());
    ASSERT_EQ(outra.wait_for(10s), std::future_status::ready);
    outra.get();
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.PRODUCAO_AUTOMATICA"),
                       QStringLiteral("MENSAGEM_ERRO = 'console'")),
              1);
    EXPECT_EQ(contagem(QStringLiteral("ZAVRA_PCP.LOTE_ENTRADA")), falha ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(GravacaoCaixa, ConsoleDuranteGravacaoTest,
                         ::testing::Values(CasoConcorrente{"TheBoxFails", true},
                                           CasoConcorrente{"TheBoxIsRecorded", false}),
                         NomeDoCaso());

} // namespace
