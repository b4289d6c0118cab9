// A box's production order, product details, limits, dates and tare, and the
// raw material its order still allows.

#include "OrdemFixture.h"

#include "support/NomeDoCaso.h"
#include "worker/ErrosProducao.h"

#include <cmath>

using namespace ordem::test;

namespace {

class ResolucaoOrdemTest : public OrdemFixture {
protected:
    void carrega(const Caixa &c)
    {
        recebe(c);
        resolucao.CarregaProduto(*w, c.produto);
    }

    // A started order on line 2 with an item of product 12345.
    void novaOrdem(int id, double prioridade, const QString &programacao = QStringLiteral("hoje"),
                   const QString &situacaoItem = QStringLiteral("A"))
    {
        execute(
            {QStringLiteral("INSERT INTO ZAVRA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA,"
                            " ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, PRIORIDADE, SITUACAO,"
                            " SITUACAO_HISTORICO)"
                            " VALUES (:id, 1, 2, :dia, :prioridade, 'A', 'S')")},
            {{QStringLiteral("id"), num(id)},
             {QStringLiteral("dia"),
              programacao == QLatin1String("hoje") ? core::Variant::fromDateTime(hoje())
              : programacao.isEmpty()              ? core::Variant()
                                      : core::Variant::fromDateTime(core::DateTime(hoje().days() - 3))},
             {QStringLiteral("prioridade"), num(prioridade)}});
        execute({QStringLiteral("INSERT INTO ZAVRA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP,"
                                " ID_TABELA_PCP, SEQUENCIAL_PRODUTO, SITUACAO, PRIORIDADE_PRODUCAO,"
                                " ID_PROCESSO, QUANTIDADE_PRODUZIR, TIPO_UNIDADE_MEDIDA)"
                                " VALUES (:item, :id, 1, :situacao, 1, 1, 100, 'P')")},
                {{QStringLiteral("item"), num(id * 10 + 1)},
                 {QStringLiteral("id"), num(id)},
                 {QStringLiteral("situacao"), str(situacaoItem)}});
    }

    static double dias(const core::Variant &data) { return data.isNull() ? -1 : data.toDouble(); }
};

// Every demo line resolves its sample box to the day's order of the line
// and loads what the cycle checks and records.
TEST_F(ResolucaoOrdemTest, EveryDemoBoxFindsTheDaysOrderOfItsLine)
{
    for (const plantdb::DemoPlant::SampleBox &amostra : plantdb::DemoPlant::sampleBoxes()) {
        SCOPED_TRACE(amostra.line);
        const Caixa c{amostra.line, amostra.productCode, amostra.preLabel,
                      amostra.boxString.mid(22, 2).toInt(),
                      amostra.boxString.mid(25).chopped(1).toInt()};
        const bool padrao = c.produto == QLatin1String("23456");
        carrega(c);
        EXPECT_EQ(w->caixa.vERRO, QString());
        EXPECT_EQ(w->caixa.numero_op, QString::number(100 + c.linha));
        EXPECT_EQ(w->produto.idTabelaPcp.toDouble(), 100 + c.linha);
        EXPECT_EQ(w->produto.idItemTabelaPcp.toDouble(), (100 + c.linha) * 10 + (padrao ? 2 : 1));
        EXPECT_EQ(w->caixa.FSequencialProduto, padrao ? QStringLiteral("2") : QStringLiteral("1"));
        EXPECT_EQ(w->produto.codigoAlmoxarifadoOrdem.toDouble(), 20);
        EXPECT_EQ(w->caixa.vIdProcesso, 1);
        EXPECT_EQ(w->produto.idioma_padrao, 14);
        EXPECT_EQ(w->produto.parametro_lote, 1);
        EXPECT_EQ(w->produto.numero_lote, QStringLiteral("1"));
        EXPECT_EQ(w->produto.operacao_lote, QStringLiteral("PR"));
        EXPECT_EQ(w->produto.peso_minimo, 5);
        EXPECT_EQ(w->produto.peso_maximo, padrao ? 15 : 30);
        EXPECT_EQ(w->produto.peca_minima, 1);
        EXPECT_EQ(w->produto.peca_maxima, 20);
        EXPECT_EQ(w->produto.permitePesoPadrao, padrao ? 1 : 0);
        EXPECT_EQ(w->produto.pesoLiquidoPadrao, padrao ? 10 : 20);
        EXPECT_EQ(w->produto.tipo_movimento, 1);
        EXPECT_EQ(w->caixa.data_producao.toDateTime(), hoje());
        EXPECT_EQ(w->caixa.data_impressa.toDateTime(), hoje());
        EXPECT_EQ(w->produto.p_data, hoje());
        EXPECT_EQ(w->caixa.data_Validade.toDateTime(),
                  core::DateTime(hoje().days() + (padrao ? 60 : 90)));
        EXPECT_NEAR(c.gramas / 1000.0 - w->produto.p_tara, amostra.netWeight, 1e-9);
        EXPECT_FALSE(w->produto.utilizaControlePC);
    }
}

// Both the company's default order and the day's order are candidates; the
// order statement's priority decides between them.
TEST_F(ResolucaoOrdemTest, DefaultOrderAndDaysOrderCompeteByPriority)
{
    novaOrdem(300, 5, QString());
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETROS SET ID_TABELA_PCP = 300")});
    struct Caso {
        double prioridadePadrao;
        double esperada;
    };
    for (const Caso &caso : {Caso{5, 102}, Caso{0, 300}}) {
        SCOPED_TRACE(caso.prioridadePadrao);
        execute({QStringLiteral(
                    "UPDATE ZAVRA_PCP.TABELA_PCP SET PRIORIDADE = :p WHERE ID_TABELA_PCP = 300")},
                {{QStringLiteral("p"), num(caso.prioridadePadrao)}});
        carrega(Caixa{});
        EXPECT_EQ(w->caixa.vERRO, QString());
        EXPECT_EQ(w->produto.idTabelaPcp.toDouble(), caso.esperada);
        const QList<QList<core::Variant>> lista = engine->queryNative(QStringLiteral(
            "SELECT NUMERO FROM \"ZAVRA.CLAUSULA_IN\" WHERE CHAVE = 9 ORDER BY NUMERO"));
        ASSERT_EQ(lista.size(), 2);
        EXPECT_EQ(lista[0][0].toDouble(), 102);
        EXPECT_EQ(lista[1][0].toDouble(), 300);
        EXPECT_EQ(w->produto.generica, 1) << "the default order has no programming date";
    }
}

// An order of another day is only found by the priority list, which lines
// of process type "I" always use.
TEST_F(ResolucaoOrdemTest, InstantLinesAlwaysTakeThePriorityList)
{
    novaOrdem(400, 0, QStringLiteral("antes"));
    struct Caso {
        const char *tipoProcesso;
        double esperada;
    };
    for (const Caso &caso : {Caso{"D", 102}, Caso{"I", 400}}) {
        SCOPED_TRACE(caso.tipoProcesso);
        execute({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET TIPO_PROCESSO = :t WHERE "
                                "ID_LINHA_PRODUCAO = 2")},
                {{QStringLiteral("t"), str(QString::fromLatin1(caso.tipoProcesso))}});
        carrega(Caixa{});
        EXPECT_EQ(w->produto.idTabelaPcp.toDouble(), caso.esperada);
        EXPECT_EQ(w->produto.generica, 0);
    }
}

// With the plant's day starting at 06:00, a box at 05:30 belongs to the day
// before; at 06:00 to the day itself.
TEST_F(ResolucaoOrdemTest, TheProductionDayStartsAtTheCompanysHour)
{
    struct Caso {
        const char *inicio; // HH:MI, empty for none
        int hora;
        int minuto;
        int diasAntes;
    };
    const Caso casos[] = {
        {"06:00", 5, 30, 1}, {"06:00", 6, 0, 0}, {"06:00", 10, 30, 0}, {"", 5, 30, 0}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(QStringLiteral("%1 at %2:%3")
                         .arg(QLatin1String(caso.inicio))
                         .arg(caso.hora)
                         .arg(caso.minuto)
                         .toStdString());
        const QString inicio = QString::fromLatin1(caso.inicio);
        execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETROS SET HORA_INICIO_DIA = :h")},
                {{QStringLiteral("h"),
                  inicio.isEmpty() ? core::Variant() : core::Variant::fromDouble(6.0 / 24)}});
        relogio(caso.hora, caso.minuto);
        carrega(Caixa{});
        EXPECT_EQ(w->caixa.vERRO, QString());
        const core::DateTime dia(hoje().days() - caso.diasAntes);
        EXPECT_EQ(w->caixa.data_producao.toDateTime(), dia);
        EXPECT_EQ(ResolucaoOrdem::DiaProducao(*console), dia);
        // The day's list only holds today's order; yesterday's boxes still
        // find it through the priority list.
        EXPECT_EQ(w->produto.idTabelaPcp.toDouble(), 102);
    }
}

// Limits of the product, or 70 % and 170 % of its gross weight.
TEST_F(ResolucaoOrdemTest, WeightLimitsFallBackOnTheGrossWeight)
{
    struct Caso {
        double minimo, maximo, bruto;
        double esperadoMinimo, esperadoMaximo;
    };
    const Caso casos[] = {
        {0, 0, 10, 7, 17}, {5, 30, 10, 5, 30}, {0, 30, 10, 7, 30}, {4, 0, 20, 4, 34}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.bruto);
        execute({QStringLiteral(
                    "UPDATE ZAVRA_VEN.PRODUTO SET LIMITE_MINIMO_PESO = :mi,"
                    " LIMITE_MAXIMO_PESO = :ma, PESO_BRUTO = :b WHERE CODIGO_PRODUTO = '12345'")},
                {{QStringLiteral("mi"), num(caso.minimo)},
                 {QStringLiteral("ma"), num(caso.maximo)},
                 {QStringLiteral("b"), num(caso.bruto)}});
        carrega(Caixa{});
        EXPECT_DOUBLE_EQ(w->produto.peso_minimo, caso.esperadoMinimo);
        EXPECT_DOUBLE_EQ(w->produto.peso_maximo, caso.esperadoMaximo);
    }
}

// The box's tare: packaging and pieces, the item's own tare, plastic
// packaging, and the reel and hook of carcass products ("CCO").
TEST_F(ResolucaoOrdemTest, TareOfTheBox)
{
    struct Caso {
        const char *nome;
        const char *produto; // UPDATE of ZAVRA_VEN.PRODUTO, or empty
        const char *item;    // UPDATE of the item, or empty
        int pecas;
        double tara;
        double carretilha;
        double gancheira;
    };
    const Caso casos[] = {
        {"box and pieces", "", "", 10, 1.0, 0, 0},
        {"pieces change the tare", "", "", 5, 0.9, 0, 0},
        {"item tare and order tare", "", "TARA_EMBALAGEM = 0.4, TARA_ORDEM_PRODUCAO = 0.3", 10, 0.7,
         0, 0},
        {"plastic packaging", "UTILIZA_EMBALAGEM_PLASTICA = 1, PESO_EMBALAGEM_PLASTICA = 0.05", "",
         10, 1.0 - (0.8 - 0.05), 0, 0},
        {"CCO with the company's reel", "TIPO_CLASSIFICACAO = 'CCO'", "", 10, 1.0 + 0.3, 0.3, 0},
        {"CCO with its own reel and the company's hook",
         "TIPO_CLASSIFICACAO = 'CCO', TARA_CARRETILHA = 0.5, UTILIZA_GANCHEIRA = 1", "", 10,
         1.0 + 0.5 + 1.2, 0.5, 1.2},
        {"CCO with its own hook",
         "TIPO_CLASSIFICACAO = 'CCO', UTILIZA_GANCHEIRA = 1, TARA_GANCHEIRA = 2", "", 10,
         1.0 + 0.3 + 2, 0.3, 2},
        {"hook without CCO", "UTILIZA_GANCHEIRA = 1, TARA_GANCHEIRA = 2", "", 10, 1.0, 0, 0},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        execute(
            {QStringLiteral("UPDATE ZAVRA_VEN.PRODUTO SET UTILIZA_EMBALAGEM_PLASTICA = 0,"
                            " PESO_EMBALAGEM_PLASTICA = NULL, TIPO_CLASSIFICACAO = 'DES',"
                            " TARA_CARRETILHA = NULL, UTILIZA_GANCHEIRA = 0, TARA_GANCHEIRA = NULL"
                            " WHERE CODIGO_PRODUTO = '12345'")});
        execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET TARA_EMBALAGEM = NULL,"
                                " TARA_ORDEM_PRODUCAO = NULL WHERE ID_ITEM_TABELA_PCP = 1021")});
        if (*caso.produto)
            execute(
                {QStringLiteral("UPDATE ZAVRA_VEN.PRODUTO SET %1 WHERE CODIGO_PRODUTO = '12345'")
                     .arg(QLatin1String(caso.produto))});
        if (*caso.item)
            execute({QStringLiteral(
                         "UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET %1 WHERE ID_ITEM_TABELA_PCP = 1021")
                         .arg(QLatin1String(caso.item))});
        Caixa c;
        c.pecas = caso.pecas;
        carrega(c);
        EXPECT_NEAR(w->produto.p_tara, caso.tara, 1e-9);
        EXPECT_NEAR(w->produto.p_pesoCarretilha, caso.carretilha, 1e-9);
        EXPECT_NEAR(w->produto.p_pesoGancheira, caso.gancheira, 1e-9);
    }
}

// A box without pieces keeps the count of the previous box for its tare.
TEST_F(ResolucaoOrdemTest, ABoxWithoutPiecesKeepsThePreviousCountForTheTare)
{
    Caixa c;
    c.pecas = 5;
    carrega(c);
    EXPECT_NEAR(w->produto.p_tara, 0.9, 1e-9);
    recebe(Caixa{});
    w->caixa.FPecas.clear();
    resolucao.CarregaProduto(*w, w->caixa.FCodigoProduto);
    EXPECT_NEAR(w->produto.p_tara, 0.9, 1e-9);
}

// Validity: the order's label or slaughter date plus the validity days, the
// production date plus them, or the product's own.
TEST_F(ResolucaoOrdemTest, ValidityDate)
{
    const double dia = hoje().days();
    struct Caso {
        const char *nome;
        const char *ordem;
        const char *item;
        const char *produto;
        const char *tipoProcesso;
        double esperada; // days, -1 for none
    };
    const Caso casos[] = {
        {"production date and the product's days", "", "", "", "D", dia + 90},
        {"the item's days", "", "DIAS_VALIDADE = 10", "", "D", dia + 10},
        {"on the order's label date", "DATA_ETIQUETA = DATA_PROGRAMACAO + 2", "", "", "D",
         dia + 92},
        {"on the order's slaughter date", "DATA_ABATE = DATA_PROGRAMACAO - 1", "",
         "CALCULA_VALIDADE_SOBRE = 'A'", "D", dia + 89},
        {"no days anywhere", "", "", "DIAS_VALIDADE = NULL", "D", -1},
        {"transfer lines count from the production date", "DATA_ETIQUETA = DATA_PROGRAMACAO + 2",
         "", "", "T", dia + 90},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        execute({QStringLiteral(
            "UPDATE ZAVRA_PCP.TABELA_PCP SET DATA_ETIQUETA = NULL, DATA_ABATE = NULL,"
            " ORIGEM = NULL WHERE ID_TABELA_PCP = 102")});
        execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET DIAS_VALIDADE = NULL"
                                " WHERE ID_ITEM_TABELA_PCP = 1021")});
        execute({QStringLiteral("UPDATE ZAVRA_VEN.PRODUTO SET DIAS_VALIDADE = 90,"
                                " CALCULA_VALIDADE_SOBRE = 'E' WHERE CODIGO_PRODUTO = '12345'")});
        execute({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET TIPO_PROCESSO = :t"
                                " WHERE ID_LINHA_PRODUCAO = 2")},
                {{QStringLiteral("t"), str(QString::fromLatin1(caso.tipoProcesso))}});
        if (QLatin1String(caso.tipoProcesso) == QLatin1String("T"))
            execute({QStringLiteral(
                "UPDATE ZAVRA_PCP.TABELA_PCP SET ORIGEM = 'T' WHERE ID_TABELA_PCP = 102")});
        if (*caso.ordem)
            execute({QStringLiteral("UPDATE ZAVRA_PCP.TABELA_PCP SET %1 WHERE ID_TABELA_PCP = 102")
                         .arg(QLatin1String(caso.ordem))});
        if (*caso.item)
            execute({QStringLiteral(
                         "UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET %1 WHERE ID_ITEM_TABELA_PCP = 1021")
                         .arg(QLatin1String(caso.item))});
        if (*caso.produto)
            execute(
                {QStringLiteral("UPDATE ZAVRA_VEN.PRODUTO SET %1 WHERE CODIGO_PRODUTO = '12345'")
                     .arg(QLatin1String(caso.produto))});
        carrega(Caixa{});
        ASSERT_EQ(w->caixa.vERRO, QString());
        EXPECT_NEAR(dias(w->caixa.data_Validade), caso.esperada, 1e-9);
    }
}

// The order's dates take the place of the day's.
TEST_F(ResolucaoOrdemTest, TheOrdersDatesComeFirst)
{
    carrega(Caixa{});
    EXPECT_EQ(w->caixa.data_abate.toDateTime(), plantdb::test::testNow())
        << "no slaughter date: now";
    execute(
        {QStringLiteral("UPDATE ZAVRA_PCP.TABELA_PCP SET DATA_PRODUCAO = DATA_PROGRAMACAO - 1,"
                        " DATA_ETIQUETA = DATA_PROGRAMACAO + 1, DATA_ABATE = DATA_PROGRAMACAO - 2"
                        " WHERE ID_TABELA_PCP = 102")});
    carrega(Caixa{});
    EXPECT_EQ(w->caixa.data_producao.toDateTime(), core::DateTime(hoje().days() - 1));
    EXPECT_EQ(w->produto.p_data, core::DateTime(hoje().days() - 1));
    EXPECT_EQ(w->caixa.data_impressa.toDateTime(), core::DateTime(hoje().days() + 1));
    EXPECT_EQ(w->caixa.data_abate.toDateTime(), core::DateTime(hoje().days() - 2));
}

// A product without an order on the line, or no order at all.
struct CasoSemOrdem {
    const char *nome;
    const char *produto;
    QStringList preparo;
};

void PrintTo(const CasoSemOrdem &c, std::ostream *os)
{
    *os << c.nome;
}

class SemOrdemTest : public ResolucaoOrdemTest,
                     public ::testing::WithParamInterface<CasoSemOrdem> {};

TEST_P(SemOrdemTest, TheBoxIsRejected)
{
    const CasoSemOrdem &caso = GetParam();
    for (const QString &sql : caso.preparo)
        execute({sql});
    Caixa c;
    c.produto = QString::fromLatin1(caso.produto);
    carrega(c);
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(6));
    EXPECT_EQ(w->produto.idTabelaPcp.toDouble(), 0);
    EXPECT_TRUE(w->caixa.FSequencialProduto.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    WithoutAnOrder, SemOrdemTest,
    ::testing::Values(
        CasoSemOrdem{"AProductNoOrderMakes", "90000", {}},
        CasoSemOrdem{"TheOrderIsNotOpen",
                     "12345",
                     {QStringLiteral("UPDATE ZAVRA_PCP.TABELA_PCP SET SITUACAO = 'F' WHERE "
                                     "ID_TABELA_PCP = 102")}},
        CasoSemOrdem{"TheItemIsPaused",
                     "12345",
                     {QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'P' WHERE "
                                     "ID_TABELA_PCP = 102")}},
        CasoSemOrdem{"TheItemBelongsToAnotherProcess",
                     "12345",
                     {QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET ID_PROCESSO = 2 WHERE "
                                     "ID_TABELA_PCP = 102")}},
        CasoSemOrdem{
            "ProductionControlWithoutAStartedOrder",
            "12345",
            {QStringLiteral("UPDATE ZAVRA_PCP.PARAMETROS SET UTILIZA_CONTROLE_PRODUCAO = 1"),
             QStringLiteral("DELETE ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP")}}),
    NomeDoCaso());

// Production control: only started orders count.
TEST_F(ResolucaoOrdemTest, ProductionControlTakesStartedOrders)
{
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETROS SET UTILIZA_CONTROLE_PRODUCAO = 1")});
    carrega(Caixa{});
    EXPECT_EQ(w->caixa.vERRO, QString());
    EXPECT_EQ(w->produto.idTabelaPcp.toDouble(), 102);
}

// On reprocessing lines the order of the previous box is kept; a concluded
// item then rejects the box, and the first box has no order.
TEST_F(ResolucaoOrdemTest, ReprocessingLinesKeepThePreviousBoxsOrder)
{
    trabalhador(2);
    recebe(Caixa{});
    w->produto.Operacao = QStringLiteral("RE");
    resolucao.CarregaProduto(*w, w->caixa.FCodigoProduto);
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(6)) << "first box of the line";

    recebe(Caixa{});
    resolucao.CarregaProduto(*w, w->caixa.FCodigoProduto);
    ASSERT_EQ(w->caixa.vERRO, QString());
    execute({QStringLiteral(
        "UPDATE ZAVRA_PCP.TABELA_PCP SET SITUACAO = 'F' WHERE ID_TABELA_PCP = 102")});
    recebe(Caixa{});
    w->produto.Operacao = QStringLiteral("RE");
    resolucao.CarregaProduto(*w, w->caixa.FCodigoProduto);
    EXPECT_EQ(w->caixa.vERRO, QString()) << "the closed order is not looked up again";
    EXPECT_EQ(w->produto.idTabelaPcp.toDouble(), 102);
    EXPECT_NEAR(w->caixa.data_Validade.toDouble(), hoje().days() + 90, 1e-9);

    execute({QStringLiteral(
        "UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'C' WHERE ID_ITEM_TABELA_PCP = 1021")});
    recebe(Caixa{});
    w->produto.Operacao = QStringLiteral("RE");
    resolucao.CarregaProduto(*w, w->caixa.FCodigoProduto);
    EXPECT_EQ(w->caixa.vERRO, ErrosProducao::texto(16));
}

// The first item of the order in its priority, or any item on lines that
// let the operator choose.
TEST_F(ResolucaoOrdemTest, TheOrdersFirstItemOfTheProductIsTaken)
{
    execute({QStringLiteral(
        "INSERT INTO ZAVRA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP,"
        " SEQUENCIAL_PRODUTO, SITUACAO, PRIORIDADE_PRODUCAO, ID_PROCESSO,"
        " QUANTIDADE_PRODUZIR, TIPO_UNIDADE_MEDIDA) VALUES (1020, 102, 1, 'A', 0, 1, 50, 'P')")});
    carrega(Caixa{});
    EXPECT_EQ(w->produto.idItemTabelaPcp.toDouble(), 1020);
    EXPECT_EQ(w->Q_OrdemProducao.recordCount(), 1);
    execute({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET PERMITE_SELECIONAR_OP = 1")});
    carrega(Caixa{});
    EXPECT_EQ(w->Q_OrdemProducao.recordCount(), 2);
    EXPECT_EQ(w->produto.idItemTabelaPcp.toDouble(), 1020);
}

// Piece control follows the slaughter destination of the order's sales
// order (or the domestic market's) unless the line turns it off.
TEST_F(ResolucaoOrdemTest, PieceControlOfTheDestination)
{
    struct Caso {
        const char *nome;
        const char *operacao;
        double controleDestino;
        double desativadoNaLinha;
        bool semOrdemVenda;
        bool esperado;
    };
    const Caso casos[] = {
        {"deboning order with a controlled destination", "P", 1, 0, false, true},
        {"the line turns it off", "P", 1, 1, false, false},
        {"destination without control", "P", 0, 0, false, false},
        {"not a deboning order", "D", 1, 0, false, false},
        {"no sales order: the domestic market's destination", "P", 1, 0, true, true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        execute({QStringLiteral(
                    "UPDATE ZAVRA_PCP.TABELA_PCP SET OPERACAO = :o WHERE ID_TABELA_PCP = 102")},
                {{QStringLiteral("o"), str(QString::fromLatin1(caso.operacao))}});
        execute({QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET UTILIZA_CONTROLE_PECA = :c")},
                {{QStringLiteral("c"), num(caso.controleDestino)}});
        execute({QStringLiteral(
                    "UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET DESATIVAR_CONTROLE_PC_PRODUZ = :d")},
                {{QStringLiteral("d"), num(caso.desativadoNaLinha)}});
        execute({QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET ID_ORDEM_VENDA = :v"
                                " WHERE ID_ITEM_TABELA_PCP = 1021")},
                {{QStringLiteral("v"), caso.semOrdemVenda ? core::Variant() : num(1)}});
        carrega(Caixa{});
        ASSERT_EQ(w->caixa.vERRO, QString());
        EXPECT_EQ(w->produto.utilizaControlePC, caso.esperado);
    }
}

// What the raw material of the order still allows of the product.
TEST_F(ResolucaoOrdemTest, PiecesTheRawMaterialStillAllows)
{
    // A product of the same group and one of another family made of the
    // same raw material, each with its own item in the order; the demo's
    // other product moves to a group of its own.
    execute({QStringLiteral(
        "UPDATE ZAVRA_VEN.PRODUTO SET ID_GRUPO = 2 WHERE CODIGO_PRODUTO = '23456'")});
    execute({QStringLiteral("INSERT INTO ZAVRA_PCP.FAMILIA (ID_FAMILIA) VALUES (2)")});
    execute({QStringLiteral("INSERT INTO ZAVRA_PCP.GRUPO (ID_GRUPO, ID_FAMILIA) VALUES (3, 2)")});
    execute({QStringLiteral("INSERT INTO ZAVRA_PCP.FAMILIA_MATERIA_PRIMA (ID_FAMILIA_MATERIA_PRIMA,"
                            " ID_FAMILIA, CODIGO_MATERIAL) VALUES (2, 2, 900)")});
    execute({QStringLiteral(
        "INSERT INTO ZAVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, ID_GRUPO,"
        " ID_LINHA_PRODUTO) VALUES (8, '88888', 3, 1)")});
    execute(
        {QStringLiteral("INSERT INTO ZAVRA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP,"
                        " SEQUENCIAL_PRODUTO, SITUACAO, FATOR_RASTREABILIDADE_DESOSSA)"
                        " VALUES (1028, 102, 8, 'A', 1)")});
    execute({QStringLiteral(
        "INSERT INTO ZAVRA_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, ID_GRUPO,"
        " ID_LINHA_PRODUTO) VALUES (7, '77777', 1, 1)")});
    execute(
        {QStringLiteral("INSERT INTO ZAVRA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, ID_TABELA_PCP,"
                        " SEQUENCIAL_PRODUTO, SITUACAO, FATOR_RASTREABILIDADE_DESOSSA)"
                        " VALUES (1027, 102, 7, 'A', 2)")});
    auto pesagem = [this](double id, double linha, double diasAtras, double pecas,
                          const core::Variant &ordem) {
        execute({QStringLiteral(
                    "INSERT INTO ZAVRA_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_TABELA_PCP,"
                    " ID_LINHA_PRODUCAO, DATA_PESAGEM, QUANTIDADE_PECAS, PESO)"
                    " VALUES (:id, :ordem, :linha, :dia, :pecas, 100)")},
                {{QStringLiteral("id"), num(id)},
                 {QStringLiteral("ordem"), ordem},
                 {QStringLiteral("linha"), num(linha)},
                 {QStringLiteral("dia"),
                  core::Variant::fromDateTime(core::DateTime(hoje().days() - diasAtras + 0.3))},
                 {QStringLiteral("pecas"), num(pecas)}});
    };
    auto caixa = [this](double id, double sequencial, double item, double pecas, double estorno) {
        execute({QStringLiteral(
                    "INSERT INTO ZAVRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, SEQUENCIAL_PRODUTO,"
                    " QUANTIDADE, ID_TABELA_PCP, ID_ITEM_TABELA_PCP, PRODUCAO, ESTORNO)"
                    " VALUES (:id, :s, :q, 102, :i, 1, :e)")},
                {{QStringLiteral("id"), num(id)},
                 {QStringLiteral("s"), num(sequencial)},
                 {QStringLiteral("q"), num(pecas)},
                 {QStringLiteral("i"), num(item)},
                 {QStringLiteral("e"), num(estorno)}});
    };
    // Without the demo plant's own weighings, so each step below is known.
    execute({QStringLiteral("DELETE ZAVRA_PEC.PESAGEM_DESOSSA")});
    carrega(Caixa{});
    ASSERT_EQ(w->caixa.vERRO, QString());
    EXPECT_EQ(resolucao.pecasRestantes(*w), 0) << "nothing entered yet";

    pesagem(1, 2, 0, 100, num(102));
    pesagem(2, 2, 1, 1000, num(102));    // yesterday
    pesagem(3, 1, 0, 1000, num(101));    // another line
    pesagem(4, 2, 0, 30, core::Variant()); // the line's, for no order
    EXPECT_EQ(resolucao.pecasRestantes(*w), 130);

    caixa(1, 1, 1021, 10, 0);
    caixa(2, 1, 1021, 10, 0);
    caixa(3, 1, 1021, 10, 1); // reversed
    caixa(4, 7, 1027, 10, 0); // the group's other product: worth half a piece each
    caixa(5, 2, 1022, 10, 0); // another group and family
    caixa(6, 8, 1028, 4, 0);  // the same raw material
    EXPECT_EQ(resolucao.pecasRestantes(*w), 130 - 20 - 5 - 4);

    execute(
        {QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET FATOR_RASTREABILIDADE_DESOSSA = 1.5"
                        " WHERE ID_ITEM_TABELA_PCP = 1021")});
    EXPECT_DOUBLE_EQ(resolucao.pecasRestantes(*w), 130 * 1.5 - 20 - 10 * 1.5 / 2 - 4 * 1.5);

    // Traced by order: only the order's own weighings count.
    execute({QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET MODELO_RASTREABILIDADE = 'O'")});
    EXPECT_DOUBLE_EQ(resolucao.pecasRestantes(*w), 100 * 1.5 - 20 - 10 * 1.5 / 2 - 4 * 1.5);

    execute(
        {QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET FATOR_RASTREABILIDADE_DESOSSA = 1 / 3"
                        " WHERE ID_ITEM_TABELA_PCP = 1021")});
    execute({QStringLiteral("DELETE ZAVRA_PCP.LOTE_ENTRADA")});
    EXPECT_DOUBLE_EQ(resolucao.pecasRestantes(*w), 33.33) << "rounded to 2 decimals";
}

} // namespace
