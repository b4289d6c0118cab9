/*
 * Checks the rules that decide whether a label may be printed, and the message shown when one
 * refuses it. SetUp stores a small plant in which the label from base() passes every check; each
 * test then spoils the label or the rows and validates again. Messages reach the avisos list
 * through a callback, and validar doesn't empty it, so a test that validates after a refusal
 * clears it first. A table of failing cases drives the parameterised test, which also proves the
 * order of the checks. The remaining tests cover exemptions, generic orders and the balances of
 * pieces and weight.
 */
#include "labels/ValidacaoEtiqueta.h"
#include "labels/TEtiqueta.h"

#include "platform/core/ValueError.h"

#include "support/PlantFixture.h"

#include <QList>

#include <functional>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace {

core::Variant N(double v)
{
    return core::Variant::fromDouble(v);
}

// Reads UTF-8 text. Tests also use it to put a word into an id field that should hold a number,
// which makes the statements using it fail.
core::Variant S(const char *v)
{
    return core::Variant::fromString(QString::fromUtf8(v));
}

QString U(const char *v)
{
    return QString::fromUtf8(v);
}

struct Aviso {
    QString texto;
    qint32 fonte;
};

} // namespace

// One order of a deboning line with two items of the same product group
// (factors 2 and 1), 10 heads entered, the yield chain of the products'
// family, traced receipt items 1 (100 kg received, 50 kg produced) and 2
// (30 kg received, 25 kg produced). The server's clock is 15/12/2026 10:00.
class ValidacaoEtiquetaTest : public PlantFixture {
public:
    // The server's current day as a number of days, so offsets are plain sums: hoje + 0.25 is
    // 06:00 today and hoje - 5 is 10/12/2026.
    double hoje = 0;

protected:
    void SetUp() override
    {
        // The base fixture goes first, because the rows below use its engine and its clock.
        PlantFixture::SetUp();
        hoje = serverNow.wholeDay().days();
        inserir("ZAVRA_FIS.EMPRESA", {{"CODIGO_EMPRESA", N(1)}});
        inserir("ZAVRA_MAT.ALMOXARIFADO",
                {{"CODIGO_ALMOXARIFADO", N(20)}, {"CODIGO_EMPRESA", N(1)}});
        // Production may be dated up to 30 days ahead: from 15/12/2026 the last accepted day is
        // 14/01/2027, and hoje + 31 is refused.
        inserir("ZAVRA_MAT.PARAMETRO_MATERIAIS",
                {{"CODIGO_EMPRESA", N(1)}, {"DIAS_FUTUROS_ESTOQUE", N(30)}});
        inserir("ZAVRA_MAT.MATERIAL", {{"CODIGO_MATERIAL", N(501)}});
        inserir("ZAVRA_MAT.MATERIAL", {{"CODIGO_MATERIAL", N(900)}});
        inserir("ZAVRA_PCP.FAMILIA", {{"ID_FAMILIA", N(1)}});
        inserir("ZAVRA_PCP.GRUPO", {{"ID_GRUPO", N(1)}, {"ID_FAMILIA", N(1)}});
        // This row ends the chain from product through group and family to raw material 900.
        // Deleting it leaves products 1 and 2 without a yield parameter.
        inserir("ZAVRA_PCP.FAMILIA_MATERIA_PRIMA", {{"ID_FAMILIA_MATERIA_PRIMA", N(1)},
                                                    {"ID_FAMILIA", N(1)},
                                                    {"CODIGO_MATERIAL", N(900)}});
        produto(1, "12345", 1, 501);
        produto(2, "23456", 1, 502);
        // Group 0 is stored as null. This product is the received raw material: both traced
        // receipt items point to it, and its unit decides whether their balance is checked.
        produto(3, "90000", 0, 900);
        // Language 14 is the only one registered for product 1, so another id such as 99 is
        // refused.
        inserir("ZAVRA_VEN.PRODUTO_PCP",
                {{"SEQUENCIAL_PRODUTO", N(1)}, {"ID_IDIOMA", N(14)}, {"DESCRICAO", S("ALCATRA")}});
        inserir("ZAVRA_PCP.LINHA_PRODUCAO",
                {{"ID_LINHA_PRODUCAO", N(1)}, {"CODIGO_EMPRESA", N(1)}, {"TIPO_PROCESSO", S("D")}});
        inserir("ZAVRA_PCP.LINHA_PRODUCAO",
                {{"ID_LINHA_PRODUCAO", N(2)}, {"CODIGO_EMPRESA", N(1)}, {"TIPO_PROCESSO", S("M")}});
        inserir("ZAVRA_PCP.PARAMETRO_LOTE", {{"ID_PARAMETRO_LOTE", N(1)}, {"NUMERO_LOTE", N(7)}});
        ordem(101, 1);
        // The factor is the number of pieces one head gives: with 10 heads, item 1011 may reach 20
        // pieces and item 1012, with factor 1, may reach 10.
        item(1011, 101, 1, 2);
        item(1012, 101, 2, 1);
        // The order was started at 06:00, before the clock's 10:00. A test that adds a row at
        // SYSDATE therefore gives the order a newer state than this one.
        inserir("ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP", {{"ID_HISTORICO_HORAS_TABELA_PCP", N(1)},
                                                         {"ID_TABELA_PCP", N(101)},
                                                         {"DATA_HORA", N(hoje + 0.25)},
                                                         {"SITUACAO", S("I")}});
        pesagem(1, 101, 1, 10);

        for (int r : {1, 2}) {
            inserir("ZAVRA_VEN.RECEPCAO_PRODUTO",
                    {{"ID_ORDEM_RECEBIMENTO", N(60 + r)}, {"DATA_RECEPCAO", N(hoje - 5)}});
            inserir("ZAVRA_PCP.RECEPCAO_ITEM_RASTREADO", {{"ID_RECEPCAO_ITEM_RASTREADO", N(r)},
                                                          {"ID_ORDEM_RECEBIMENTO", N(60 + r)},
                                                          {"SEQUENCIAL_PRODUTO", N(3)}});
        }
        // A box with ID_ITEM_RECEPCAO counts as received and one with ID_TABELA_PCP as produced.
        // Item 1 has 100 - 50 = 50 kg left, enough for the base label's 20 kg; item 2 has 30 - 25
        // = 5 kg, which is not. The produced boxes belong to order 900 so that they take no pieces
        // from order 101.
        caixa(801, {{"ID_RASTREIO_ORIGEM", N(1)}, {"ID_ITEM_RECEPCAO", N(1)}, {"PESO", N(100)}});
        caixa(802, {{"ID_RASTREIO_ORIGEM", N(1)}, {"ID_TABELA_PCP", N(900)}, {"PESO", N(50)}});
        caixa(803, {{"ID_RASTREIO_ORIGEM", N(2)}, {"ID_ITEM_RECEPCAO", N(2)}, {"PESO", N(30)}});
        caixa(804, {{"ID_RASTREIO_ORIGEM", N(2)}, {"ID_TABELA_PCP", N(900)}, {"PESO", N(25)}});
    }

    // Names and values are collected in the same order, since each value binds to its "?" by
    // position. The dotted table name is quoted as one identifier. Table and column names are
    // pasted into the text, so pass only fixed names.
    void inserir(const char *tabela,
                 std::initializer_list<std::pair<const char *, core::Variant>> cols)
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
    // A grupo of 0 or less is stored as null, for a product that belongs to no group.
    void produto(double seq, const char *codigo, double grupo, double material)
    {
        inserir("ZAVRA_VEN.PRODUTO", {{"SEQUENCIAL_PRODUTO", N(seq)},
                                      {"CODIGO_PRODUTO", S(codigo)},
                                      {"ID_GRUPO", grupo > 0 ? N(grupo) : core::Variant()},
                                      {"CODIGO_MATERIAL", N(material)},
                                      {"CODIGO_ALMOXARIFADO", N(20)},
                                      {"CODIGO_UNIDADE_MEDIDA", S("KG")}});
    }
    void ordem(double id, double linha)
    {
        inserir("ZAVRA_PCP.TABELA_PCP", {{"ID_TABELA_PCP", N(id)},
                                         {"CODIGO_EMPRESA", N(1)},
                                         {"ID_LINHA_PRODUCAO", N(linha)},
                                         {"DATA_PROGRAMACAO", N(hoje)}});
    }
    // The defaults keep the item out of the way: 1000 to produce is far above the fixture's boxes,
    // so none concludes it, and a produced quantity of 0 means that no manual entry exists.
    // Without ordemVenda the sales order stays null.
    void item(double id, double ordemId, double produtoId, double fator,
              core::Variant ordemVenda = core::Variant())
    {
        inserir("ZAVRA_PCP.ITEM_TABELA_PCP", {{"ID_ITEM_TABELA_PCP", N(id)},
                                              {"ID_TABELA_PCP", N(ordemId)},
                                              {"SEQUENCIAL_PRODUTO", N(produtoId)},
                                              {"SITUACAO", S("A")},
                                              {"QUANTIDADE_PRODUZIR", N(1000)},
                                              {"QUANTIDADE_PRODUZIDA", N(0)},
                                              {"TOLERANCIA", N(10)},
                                              {"ID_ORDEM_VENDA", ordemVenda},
                                              {"FATOR_RASTREABILIDADE_DESOSSA", N(fator)}});
    }
    // The line is passed separately from the order, so a test can weigh heads for an order on a
    // line other than its own.
    void pesagem(double id, double ordemId, double linha, double cabecas)
    {
        inserir("ZAVRA_PEC.PESAGEM_DESOSSA", {{"ID_PESAGEM_DESOSSA", N(id)},
                                              {"ID_TABELA_PCP", N(ordemId)},
                                              {"ID_LINHA_PRODUCAO", N(linha)},
                                              {"QUANTIDADE_PECAS", N(cabecas)}});
    }
    // A box of the order's item, with its pieces and weight.
    void caixaDoItem(double id, double itemId, double produtoId, double pecas, double peso = 10)
    {
        // The order is fixed at 101, so itemId must be an item of that order.
        caixa(id, {{"ID_TABELA_PCP", N(101)},
                   {"ID_ITEM_TABELA_PCP", N(itemId)},
                   {"SEQUENCIAL_PRODUTO", N(produtoId)},
                   {"QUANTIDADE", N(pecas)},
                   {"PESO", N(peso)}});
    }
    // Adds the box id and then only the columns given. The ones left out matter as well: with
    // neither a receipt item nor an order, a box counts as neither received nor produced.
    void caixa(double id, std::initializer_list<std::pair<const char *, core::Variant>> cols)
    {
        QStringList nomes{QStringLiteral("ID_LOTE_ENTRADA")};
        QStringList marcas{QStringLiteral("?")};
        QList<core::Variant> valores{N(id)};
        for (const auto &c : cols) {
            nomes.append(QLatin1String(c.first));
            marcas.append(QStringLiteral("?"));
            valores.append(c.second);
        }
        engine->queryNative(
            QStringLiteral("INSERT INTO \"ZAVRA_PCP.LOTE_ENTRADA\" (%1) VALUES (%2)")
                .arg(nomes.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
            valores);
    }
    QString situacaoItem(int id)
    {
        return scalar(QStringLiteral("SELECT SITUACAO FROM ZAVRA_PCP.ITEM_TABELA_PCP "
                                     "WHERE ID_ITEM_TABELA_PCP = %1")
                          .arg(id))
            .toString();
    }

    // A label of item 1011 that meets every check, with every check on.
    TEtiqueta base() const
    {
        // The values lie inside their limits with room to spare: 4 pieces between 2 and 10 and
        // below the 20 possible, 20 kg between 5 and 30 and below the 50 kg balance. Tests rely on
        // this margin when they move one limit past a value. A change here can turn several of
        // them into failures for another reason.
        TEtiqueta e;
        e.validaPcPrdRastreabilidade = true;
        e.idItemTabelaPcp = N(1011);
        e.codigoProduto = QStringLiteral("12345");
        e.sequencialProduto = 1;
        e.qtdPC = 4;
        e.origemProcessoLinha = QStringLiteral("D");
        e.operacaoProcessoTela = QStringLiteral("PR");
        e.idLinhaProducao = 1;
        e.idTabelaPcp = N(101);
        e.numeroLote = 7;
        e.validaTara = true;
        e.tara = 1;
        e.validaPeso = true;
        e.pesoLiquido = 20;
        e.validaQtdMinima = true;
        e.qtdPcMinima = 2;
        e.validaQtdMaxima = true;
        e.qtdPcMaxima = 10;
        e.validaIdiomaProduto = true;
        e.idIdioma = N(14);
        e.validaPesoMinimoMaximo = true;
        e.pesoMinimo = 5;
        e.pesoMaximo = 30;
        e.validarDataValidade = true;
        e.dataProducao = core::DateTime(hoje);
        e.dataValidade = core::DateTime(hoje + 60);
        e.utilizaRendimento = true;
        // The yield check needs this entry together with utilizaRendimento and line origin "D";
        // with any of the three changed it is passed over.
        e.producao = 1;
        e.idRastreioOrigem = N(1);
        return e;
    }

    bool validar(const TEtiqueta &e)
    {
        // A new validator is made for each call, so nothing it read earlier carries over; only
        // avisos lasts between calls.
        ValidacaoEtiqueta v(e, QStringLiteral("Data_Base"),
                            [this](const QString &texto, qint32 fonte) {
                                avisos.append({texto, fonte});
                            });
        return v.ValidarEtiqueta();
    }

    QList<Aviso> avisos;
};

namespace {

using Alteracao = std::function<void(ValidacaoEtiquetaTest &, TEtiqueta &)>;

// How each check is made to fail, and what it tells the operator.
struct Checagem {
    // The position of the check in the validation order, not a unique key: 12 appears three times
    // and 14 twice. The table must stay in ascending order, because the test picks its later
    // checks in one pass.
    int numero;
    // Becomes part of the generated test name, so it may hold only ASCII letters, digits and
    // underscores.
    const char *nome;
    // Spoils the label, the stored rows or both. It runs inside a test, once the fixture has been
    // set up.
    Alteracao reprovar;
    QString mensagem;
    qint32 fonte;
    // Later checks whose failure would change this check's own inputs.
    QList<int> semTestemunha;
};

// Runs a statement of the fixture's database from a table row.
void sql(ValidacaoEtiquetaTest &, const QString &texto);

// Builds the list anew on each call. It is also called while the tests are being registered,
// before a fixture exists, so building it must not touch the database; only the lambdas do, later.
// The first case leaves out checks 6 and 7 because a blank product or zero pieces would change its
// own calculation of remaining pieces.
QList<Checagem> checagens()
{
    return {
        {1,
         "pecas_rastreadas",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &) {
             // 17 pieces boxed of the item's 20: 3 left for a box of 4.
             sql(f, QStringLiteral("INSERT INTO ZAVRA_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, "
                                   "ID_TABELA_PCP, ID_ITEM_TABELA_PCP, SEQUENCIAL_PRODUTO, "
                                   "QUANTIDADE, PESO) VALUES (1, 101, 1011, 1, 17, 30)"));
         },
         U("Rastreabilidade Ativada para esta OP!\n\nQuantidade de Peças informada (4) ultrapassou "
           "a quantidade restante possível(3) em Relação a Matéria Prima que Entrou na Produção!"),
         18,
         {6, 7}},
        {2,
         "codigo_fabrica",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) {
             // The factory code is demanded for origin "T" when it is to be printed. The same
             // origin also exempts the label from the order's own checks, so for this case the
             // later date and traceability checks are what would reveal a validation that went on.
             e.origemProcessoLinha = QStringLiteral("T");
             e.imprimeCodigoFabricaCodBar = true;
             e.codigoFabricaCodBar.clear();
         },
         U("É necessário parametrizar o Código de Fábrica no Cadastro de Linhas de Produção! "
           "Linha código => 1"),
         20,
         {}},
        {4,
         "ordem",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.idTabelaPcp = N(555); },
         U("Ordem de Produção não informada!\nÉ necessário Informar!"),
         24,
         {}},
        {5,
         "lote",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.numeroLote = 8; },
         U("Informe o Lote!"),
         35,
         {}},
        {6,
         "produto",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.codigoProduto = QStringLiteral("  "); },
         U("Informe o Produto!"),
         35,
         {}},
        {7,
         "pecas",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.qtdPC = 0; },
         U("Informe a Quantidade de Peças!"),
         35,
         {}},
        {8,
         "tara",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.tara = -0.5; },
         U("Tara inválida, não pode ser negativa!"),
         30,
         {}},
        {9,
         "peso_zerado",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.pesoLiquido = 0; },
         U("Peso inválido!\nPeso 0(zerado)!"),
         30,
         {}},
        {10,
         "minimo",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.qtdPcMinima = 5; },
         U("Quantidade inferior à quantidade mínima exigida para cada caixa!\n( Mínimo: 5 )"),
         20,
         {}},
        {11,
         "maximo",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.qtdPcMaxima = 3; },
         U("Quantidade superior à quantidade máxima permitida para cada caixa! ( Máximo: 3 )"),
         20,
         {}},
        {12,
         "producao_manual",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &) {
             // A produced quantity on the item itself, rather than in boxes, is taken as a manual
             // entry. The fixture stores 0, which passes.
             sql(f, QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIDA = 5 "
                                   "WHERE ID_ITEM_TABELA_PCP = 1011"));
         },
         U("Operação não permitida! Já existe lançamento de produção manual para este produto "
           "12345 e OP 101 !"),
         18,
         {}},
        {12,
         "item_em_pausa",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &) {
             // The three cases numbered 12 are alternatives on the same item row, so they are
             // never combined: a case numbered below 12 gets only the manual entry as its later
             // failure.
             sql(f, QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'P' "
                                   "WHERE ID_ITEM_TABELA_PCP = 1011"));
         },
         U("Item em Pausa!"),
         35,
         {}},
        {12,
         "item_concluido",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &) {
             sql(f, QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'C' "
                                   "WHERE ID_ITEM_TABELA_PCP = 1011"));
         },
         U("Item já concluído!"),
         35,
         {}},
        {14,
         "idioma",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.idIdioma = N(99); },
         U("Idioma não cadastrado para o produto selecionado!"),
         20,
         {}},
        {14,
         "faixa_de_peso",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.pesoMinimo = 25; },
         U("Peso inválido!\nDeve estar entre 25,000 Kg e 30,000 Kg"),
         23,
         {}},
        {15,
         "data_de_producao",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &e) { e.dataProducao = core::DateTime(f.hoje + 31); },
         U("Data de Produção(15/01/2027) inválida!!\nA maior data possível setada nos parâmetros "
           "de Materiais (parâmetro \"Dias Futuro Estoque\") é 14/01/2027.\nAltere o parâmetro ou "
           "modifique a data de produção na Ordem de Produção."),
         20,
         {}},
        {16,
         "validade",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &e) { e.dataValidade = core::DateTime(f.hoje - 1); },
         U("Data de Validade(14/12/2026) inválida!!"),
         20,
         {}},
        {17,
         "ordem_nao_iniciada",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &) {
             // SYSDATE is 10:00, later than the start at 06:00, so the order's last state is now
             // "P" and it no longer counts as started.
             sql(f, QStringLiteral("INSERT INTO ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP "
                                   "(ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, DATA_HORA, "
                                   "SITUACAO) VALUES (2, 101, SYSDATE, 'P')"));
         },
         U("Ordem de Produção não Iniciada pelo Controle de Produção!"),
         25,
         {}},
        {18,
         "rendimento",
         [](ValidacaoEtiquetaTest &f, TEtiqueta &) {
             sql(f, QStringLiteral("DELETE FROM ZAVRA_PCP.FAMILIA_MATERIA_PRIMA"));
         },
         U("Rendimento ativado!!!\nProduto 12345 não possui \"parâmetro de rendimento\" "
           "cadastrado.\nProcesso abortado!"),
         25,
         {}},
        {19,
         "saldo_do_rastreio",
         [](ValidacaoEtiquetaTest &, TEtiqueta &e) { e.idRastreioOrigem = N(2); },
         U("Atenção! Saldo a produzir insuficiente! Quantidade recepcionada: 30,00 Kg, Quantidade "
           "Produzida 25,00 Kg. Ordem de Recebimento 62 de 10/12/2026 ID. Rastreio: 2"),
         18,
         {}},
    };
}

// Unlike inserir, this uses a db::Query on the same connection name as the validator, so
// statements can name tables as SCHEMA.TABLE and use SYSDATE. The fixture argument isn't used.
void sql(ValidacaoEtiquetaTest &, const QString &texto)
{
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql(texto);
    q.execSql();
}

// The parameter is an index into checagens(), not the number of a check.
class ChecagemTest : public ValidacaoEtiquetaTest, public ::testing::WithParamInterface<int> {};

} // namespace

// The baseline for the other tests: if the unspoiled label were refused, their failures would
// prove nothing about the check they aim at. The first message is printed to show which check
// refused it.
TEST_F(ValidacaoEtiquetaTest, ALabelThatMeetsEveryCheckPasses)
{
    EXPECT_TRUE(validar(base()));
    EXPECT_TRUE(avisos.isEmpty()) << avisos.value(0).texto.toStdString();
}

// Each check fails alone: its message and font size, and nothing after it
// runs. Every later check is set up to fail too (a box that a generic order
// would conclude the item with stands for the check that never fails), so
// any that ran would show.
TEST_P(ChecagemTest, FailsWithItsMessageAndSkipsTheRest)
{
    const QList<Checagem> todas = checagens();
    const Checagem &caso = todas.at(GetParam());
    TEtiqueta e = base();
    // Keeps at most one entry for each later number. For case 11 the loop applies the manual entry
    // of 12 and skips the other two, then takes the language of 14 and skips its weight range.
    int anterior = caso.numero;
    for (const Checagem &depois : todas) {
        if (depois.numero <= anterior || caso.semTestemunha.contains(depois.numero))
            continue;
        anterior = depois.numero;
        depois.reprovar(*this, e);
    }
    // Check 13 gives no message, so its only trace would be a changed SITUACAO. Cases numbered
    // above 13 leave this out, because there it runs before the failing check and would rightly
    // conclude the item.
    if (caso.numero < 13) {
        e.OrdemProducaoGenerica = true;
        sql(*this, QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 10 "
                                  "WHERE ID_ITEM_TABELA_PCP = 1011"));
    }
    // Applied last, so the set-up of a later check can't overwrite the failure under test.
    caso.reprovar(*this, e);
    // Read after the case's own change, because two of the cases set SITUACAO themselves; only a
    // change made by the validation may count.
    const QString situacao = situacaoItem(1011);

    EXPECT_FALSE(validar(e));
    // Exactly one message proves both that the check spoke and that nothing after it did. It must
    // hold before at(0) is read.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos.at(0).texto, caso.mensagem);
    EXPECT_EQ(avisos.at(0).fonte, caso.fonte);
    EXPECT_EQ(situacaoItem(1011), situacao);
}

// The upper bound of Range is exclusive, so the indexes run over the whole table and a new entry
// is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(Checagens, ChecagemTest,
                         ::testing::Range(0, static_cast<int>(checagens().size())),
                         [](const ::testing::TestParamInfo<int> &p) {
                             const Checagem c = checagens().at(p.param);
                             // Gives names such as c01_pecas_rastreadas. The name part is needed
                             // because the numbers repeat and test names must be unique.
                             return QStringLiteral("c%1_%2")
                                 .arg(c.numero, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(c.nome))
                                 .toStdString();
                         });

TEST_F(ValidacaoEtiquetaTest, TheServerClockIsReadOncePerValidation)
{
    int leituras = 0;
    // The counting clock returns the same time as before, so only the number of readings is under
    // test. With a single reading, all the date checks of one validation judge by the same moment,
    // even around midnight.
    engine->setClock([this, &leituras] {
        ++leituras;
        return serverNow;
    });
    EXPECT_TRUE(validar(base()));
    EXPECT_EQ(leituras, 1);
}

TEST_F(ValidacaoEtiquetaTest, AnExpiryOfYesterdayFailsWithTheDateCheckOff)
{
    TEtiqueta e = base();
    e.validarDataValidade = false;
    // A production date a year ahead is beyond the 30 days allowed, but it passes with the check
    // off. The expiry check doesn't depend on that switch.
    e.dataProducao = core::DateTime(hoje + 365);
    // This is about 23:45 yesterday: even an expiry late in the previous day is already past.
    e.dataValidade = core::DateTime(hoje - 1 + 0.99);
    EXPECT_FALSE(validar(e));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos.at(0).texto, U("Data de Validade(14/12/2026) inválida!!"));
}

// Generic orders: the box that takes the item past its quantity plus
// tolerance concludes it, and passes.
TEST_F(ValidacaoEtiquetaTest, TheBoxThatFillsAGenericOrdersItemConcludesIt)
{
    sql(*this, QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 100 "
                              "WHERE ID_ITEM_TABELA_PCP = 1011"));
    // These two boxes make 105 kg. With 100 to produce and a tolerance of 10, the limit is 110.
    caixaDoItem(1, 1011, 1, 4, 50);
    caixaDoItem(2, 1011, 1, 4, 55);
    struct Caso {
        const char *unidade;
        double peso;
        const char *situacao;
    };
    // The label's own weight is added to the stored boxes: 105 + 4 = 109 leaves the item open, and
    // 105 + 6 = 111 passes 110 and concludes it. The lighter box must come first, because a
    // concluded item refuses further labels.
    for (const Caso &c : {Caso{"KG", 4, "A"}, Caso{"KG", 6, "C"}}) {
        SCOPED_TRACE(c.peso);
        TEtiqueta e = base();
        e.validaPcPrdRastreabilidade = false;
        e.OrdemProducaoGenerica = true;
        e.unidadeMedidaProduto = QLatin1String(c.unidade);
        e.pesoLiquido = c.peso;
        // The base minimum of 5 kg would refuse the 4 kg box before its effect on the item could
        // be seen.
        e.pesoMinimo = 1;
        EXPECT_TRUE(validar(e));
        EXPECT_TRUE(avisos.isEmpty());
        EXPECT_EQ(situacaoItem(1011), QLatin1String(c.situacao));
    }
}

TEST_F(ValidacaoEtiquetaTest, ItemsCountedInUnitsAreConcludedByTheirBoxCount)
{
    // A null tolerance adds nothing to the limit, so it stays at exactly 2 boxes.
    sql(*this, QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 2, "
                              "TOLERANCIA = NULL WHERE ID_ITEM_TABELA_PCP = 1011"));
    caixaDoItem(1, 1011, 1, 4, 500);
    TEtiqueta e = base();
    e.validaPcPrdRastreabilidade = false;
    e.OrdemProducaoGenerica = true;
    e.unidadeMedidaProduto = QStringLiteral("U");
    // One stored box plus this one makes 2, which reaches the limit without passing it. The item
    // stays open, and the 500 kg on the box play no part.
    EXPECT_TRUE(validar(e));
    EXPECT_EQ(situacaoItem(1011), QStringLiteral("A"));
    caixaDoItem(2, 1011, 1, 4, 500);
    // Now two stored boxes plus this one make 3, which is past 2, so the item is concluded and the
    // label still passes.
    EXPECT_TRUE(validar(e));
    EXPECT_EQ(situacaoItem(1011), QStringLiteral("C"));
}

// Lines of origin "T" with their factory code: the order's data are not
// checked, the dates and the traced raw material are.
TEST_F(ValidacaoEtiquetaTest, OriginTSkipsTheOrdersChecksButNotDatesOrTraceability)
{
    // Spoils nearly everything the order's checks look at: order, lot, pieces, tare, weight,
    // limits and language. The factory code is filled in, since origin "T" demands it. Dates and
    // traceability stay valid, for each use below to spoil in turn.
    auto semOrdem = [this] {
        TEtiqueta e = base();
        e.origemProcessoLinha = QStringLiteral("T");
        e.imprimeCodigoFabricaCodBar = true;
        e.codigoFabricaCodBar = QStringLiteral("7");
        e.idTabelaPcp = N(555);
        e.numeroLote = 8;
        e.qtdPC = 0;
        e.tara = -1;
        e.pesoLiquido = 0;
        e.qtdPcMinima = 5;
        e.qtdPcMaxima = -1;
        e.idIdioma = N(99);
        e.pesoMinimo = 25;
        return e;
    };
    // The paused item belongs to the order's data too, so it must not stop these labels either.
    sql(*this, QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET SITUACAO = 'P' "
                              "WHERE ID_ITEM_TABELA_PCP = 1011"));
    // Traceability is switched off here because its count of remaining pieces depends on the
    // product code, which is cleared next.
    TEtiqueta semProduto = semOrdem();
    semProduto.validaPcPrdRastreabilidade = false;
    semProduto.codigoProduto.clear();
    EXPECT_TRUE(validar(semProduto));
    EXPECT_TRUE(avisos.isEmpty()) << avisos.value(0).texto.toStdString();

    TEtiqueta vencida = semOrdem();
    vencida.dataValidade = core::DateTime(hoje - 1);
    EXPECT_FALSE(validar(vencida));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos.at(0).texto, U("Data de Validade(14/12/2026) inválida!!"));

    avisos.clear();
    TEtiqueta rastreada = semOrdem();
    // One more than the 20 pieces that 10 heads at factor 2 allow.
    rastreada.qtdPC = 21;
    EXPECT_FALSE(validar(rastreada));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.at(0).texto.startsWith(U("Rastreabilidade Ativada para esta OP!")));

    avisos.clear();
    TEtiqueta saldo = semOrdem();
    saldo.idRastreioOrigem = N(2);
    // Receipt item 2 has 30 - 25 = 5 kg left, so 6 kg is refused; the zero weight set by semOrdem
    // would have fitted.
    saldo.pesoLiquido = 6;
    EXPECT_FALSE(validar(saldo));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.at(0).texto.startsWith(U("Atenção! Saldo a produzir insuficiente!")));
}

// Reprocessing and reprocessed-box screens: the order's data are not theirs
// either; "RE" also skips the order's start, "RP" does not.
TEST_F(ValidacaoEtiquetaTest, ReprocessingSkipsTheOrdersChecks)
{
    // The state "F" at 10:00 is newer than the start at 06:00, so a screen that checks the order's
    // start must refuse it.
    sql(*this, QStringLiteral("INSERT INTO ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP "
                              "(ID_HISTORICO_HORAS_TABELA_PCP, ID_TABELA_PCP, DATA_HORA, SITUACAO) "
                              "VALUES (2, 101, SYSDATE, 'F')"));
    TEtiqueta e = base();
    e.idTabelaPcp = N(101);
    // The wrong lot and the zero pieces would each be refused on the "PR" screen of the base
    // label.
    e.numeroLote = 8;
    e.qtdPC = 0;
    e.operacaoProcessoTela = QStringLiteral("RE");
    EXPECT_TRUE(validar(e));
    EXPECT_TRUE(avisos.isEmpty()) << avisos.value(0).texto.toStdString();

    // Only the screen code changes, so the refusal that follows comes from the order's start
    // alone.
    e.operacaoProcessoTela = QStringLiteral("RP");
    EXPECT_FALSE(validar(e));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos.at(0).texto, U("Ordem de Produção não Iniciada pelo Controle de Produção!"));
}

TEST_F(ValidacaoEtiquetaTest, TheYieldCheckWaitsForAProductionEntry)
{
    // Without this row the yield check refuses the base label, so each pass below shows that the
    // check didn't run.
    sql(*this, QStringLiteral("DELETE FROM ZAVRA_PCP.FAMILIA_MATERIA_PRIMA"));
    TEtiqueta e = base();
    e.producao = 0;
    EXPECT_TRUE(validar(e));
    e.producao = 1;
    e.origemProcessoLinha = QStringLiteral("M");
    EXPECT_TRUE(validar(e));
    // Origin "D" is restored so that the last pass depends on utilizaRendimento alone.
    e.origemProcessoLinha = QStringLiteral("D");
    e.utilizaRendimento = false;
    EXPECT_TRUE(validar(e));
    EXPECT_TRUE(avisos.isEmpty());
}

TEST_F(ValidacaoEtiquetaTest, AFailingTraceabilityStatementFailsTheLabelSilently)
{
    TEtiqueta e = base();
    // The word can't serve as a numeric id, so the first check's calculation of remaining pieces
    // fails. The label is refused, but no message reaches the operator.
    e.idItemTabelaPcp = S("item");
    EXPECT_FALSE(validar(e));
    EXPECT_TRUE(avisos.isEmpty());
}

TEST_F(ValidacaoEtiquetaTest, AFailingItemStatementShowsItsError)
{
    QString erro;
    try {
        // The expected text is taken from the same failed conversion, so the test doesn't depend
        // on its wording. The check for an empty text below makes sure the conversion really did
        // throw.
        S("item").toDouble();
    } catch (const core::ValueError &e) {
        erro = e.message();
    }
    ASSERT_FALSE(erro.isEmpty());
    TEtiqueta e = base();
    // With traceability on, the first check would fail on the same id without a message and the
    // item check would never be reached.
    e.validaPcPrdRastreabilidade = false;
    e.idItemTabelaPcp = S("item");
    EXPECT_FALSE(validar(e));
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_EQ(avisos.at(0).texto, erro);
    EXPECT_EQ(avisos.at(0).fonte, 12);
}

TEST_F(ValidacaoEtiquetaTest, TheTracedReceiptSeparatesReceivedFromProducedBoxes)
{
    // A returned box and a box without an order count as neither.
    caixa(805, {{"ID_RASTREIO_ORIGEM", N(1)},
                {"ID_TABELA_PCP", N(900)},
                {"ID_ITEM_DEVOLUCAO", N(1)},
                {"PESO", N(7)}});
    // With the returned 7 kg and these 9 kg left out, the sums must stay at 100 kg received and 50
    // kg produced.
    caixa(806, {{"ID_RASTREIO_ORIGEM", N(1)}, {"PESO", N(9)}});
    ValidacaoEtiqueta v(base(), QStringLiteral("Data_Base"), [](const QString &, qint32) {});
    // The lookup uses the id passed in, not the label's, and can be called without validating. An
    // empty optional means that no usable receipt item was found.
    const std::optional<TRastreioOrigem> r = v.BuscarRastreioOrigem(N(1));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->idOrdemRecebimento, 61);
    EXPECT_EQ(r->idRastreioOrigem, 1);
    EXPECT_EQ(r->dataRecebimento, core::DateTime(hoje - 5));
    EXPECT_EQ(r->pesoRecepcionado, 100);
    EXPECT_EQ(r->pesoProduzido, 50);
    // The balance is received minus produced: 100 - 50 = 50.
    EXPECT_EQ(r->saldoProduzir, 50);
    EXPECT_EQ(r->unidadeMedida, QStringLiteral("KG"));

    // A receipt item marked to be ignored gives no result, just as id 3 below, which isn't stored
    // at all.
    sql(*this, QStringLiteral("UPDATE ZAVRA_PCP.RECEPCAO_ITEM_RASTREADO SET IGNORAR_RECEPCAO = 1 "
                              "WHERE ID_RECEPCAO_ITEM_RASTREADO = 1"));
    EXPECT_FALSE(v.BuscarRastreioOrigem(N(1)));
    EXPECT_FALSE(v.BuscarRastreioOrigem(N(3)));
}

TEST_F(ValidacaoEtiquetaTest, AnItemOutsideKilogramsHasNoBalanceToKeep)
{
    // The unit is compared without regard to case: "kg" still keeps the balance, so 20 kg against
    // the 5 kg left is refused.
    sql(*this, QStringLiteral("UPDATE ZAVRA_VEN.PRODUTO SET CODIGO_UNIDADE_MEDIDA = 'kg' "
                              "WHERE SEQUENCIAL_PRODUTO = 3"));
    TEtiqueta e = base();
    e.idRastreioOrigem = N(2);
    EXPECT_FALSE(validar(e));
    // Once the unit is "UN" the same label passes, since a balance in kilograms no longer applies
    // to it.
    sql(*this, QStringLiteral("UPDATE ZAVRA_VEN.PRODUTO SET CODIGO_UNIDADE_MEDIDA = 'UN' "
                              "WHERE SEQUENCIAL_PRODUTO = 3"));
    avisos.clear();
    EXPECT_TRUE(validar(e));
    EXPECT_TRUE(avisos.isEmpty());
}

// Heads in: deboning weighings on deboning lines; carcasses of the day for
// an order of a slaughter line, by the destination's traceability model.
// Pieces out: the group's boxes of the order, each product by its factor.
TEST_F(ValidacaoEtiquetaTest, RemainingPiecesFollowTheRawMaterialOfTheOrder)
{
    // Asks for the remaining pieces directly, without a validation. The item and the product code
    // are given separately, so a pair that doesn't match can be tried too.
    auto restante = [this](double itemId, const char *codigo) {
        TEtiqueta e = base();
        e.idItemTabelaPcp = N(itemId);
        e.codigoProduto = QLatin1String(codigo);
        return ValidacaoEtiqueta(e, QStringLiteral("Data_Base"), [](const QString &, qint32) {})
            .QuantidadePcRestante();
    };
    // If these 1000 heads counted, item 1011 would have 2020 pieces instead of 20.
    pesagem(2, 101, 2, 1000); // on the slaughter line: not deboning
    EXPECT_DOUBLE_EQ(restante(1011, "12345"), 20);
    EXPECT_DOUBLE_EQ(restante(1012, "23456"), 10);
    caixaDoItem(1, 1011, 1, 7);
    caixaDoItem(2, 1012, 2, 5);
    // 7 / 2 + 5 / 1 = 8.5 heads used of 10.
    EXPECT_DOUBLE_EQ(restante(1011, "12345"), 3);
    // The 1.5 heads left give 1.5 × 2 = 3 pieces of the first product and 1.5 × 1 = 1.5 of the
    // second. The result isn't rounded to whole pieces, and boxes of either item reduce both.
    EXPECT_DOUBLE_EQ(restante(1012, "23456"), 1.5);
    // The product code isn't the one of the item, so nothing remains to be produced.
    EXPECT_DOUBLE_EQ(restante(1011, "23456"), 0);

    // Destination 1 is reached only through the sales order. Destination 2 has the domestic flag
    // and type "D", which is how an item without a sales order finds it.
    inserir("ZAVRA_PEC.DESTINO_ABATE", {{"ID_DESTINO_ABATE", N(1)},
                                        {"MODELO_RASTREABILIDADE", S("N")},
                                        {"MERCADO_INTERNO", N(0)},
                                        {"TIPO_DESTINO", S("E")}});
    inserir("ZAVRA_PEC.DESTINO_ABATE", {{"ID_DESTINO_ABATE", N(2)},
                                        {"MODELO_RASTREABILIDADE", S("S")},
                                        {"MERCADO_INTERNO", N(1)},
                                        {"TIPO_DESTINO", S("D")}});
    inserir("ZAVRA_VEN.ORDEM_VENDA", {{"ID_ORDEM_VENDA", N(1)}, {"ID_DESTINO_ABATE", N(1)}});
    ordem(102, 2);
    // Both items have factor 1, so the expected pieces equal the carcasses counted. The first is
    // tied to sales order 1 and the second has none.
    item(1021, 102, 1, 1, N(1));
    item(1022, 102, 2, 1);
    int id = 0;
    // Only the first three carcasses are of company 1 and of today; the fourth has another company
    // and the fifth is from yesterday. "ME" is accepted by neither destination, which leaves "EX"
    // and "NR" to tell the two models apart.
    for (const auto &[resultado, empresa, dia] :
         {std::tuple{"EX", 1, 0}, std::tuple{"NR", 1, 0}, std::tuple{"ME", 1, 0},
          std::tuple{"EX", 2, 0}, std::tuple{"EX", 1, -1}})
        inserir("ZAVRA_PEC.REGISTRO_ABATE", {{"ID_REGISTRO_ABATE", N(++id)},
                                             {"CODIGO_EMPRESA", N(empresa)},
                                             {"DATA_ABATE", N(hoje + dia)},
                                             {"RESULTADO_CLASSIFICACAO", S(resultado)}});
    // Destination "N" takes "EX" and "NR"; without a sales order, the
    // domestic deboning destination "S" takes only "EX".
    EXPECT_DOUBLE_EQ(restante(1021, "12345"), 2);
    // One carcass at factor 1 gives one piece. A result of 2 would mean that "NR" had been
    // accepted for model "S" as well.
    EXPECT_DOUBLE_EQ(restante(1022, "23456"), 1);
}
