// The demo's endless boxes: their layout for each kind of source, the
// limits they respect or break, and the pre-labels the database gets for
// them.

#include "PlantFixture.h"

#include "plantdb/DemoBoxGenerator.h"
#include "plantdb/DemoPlant.h"

#include <QSet>

#include <cmath>

using namespace plantdb::test;
using plantdb::DemoBoxGenerator;
using plantdb::DemoPlant;

namespace {

// Net kilograms of a box of the demo's products (the box and, for 12345, 20 g
// a piece are tare).
double liquido(const DemoBoxGenerator::Box &b)
{
    // A 21 kg box of 10 pieces nets 21 - 0.8 - 0.2 = 20 kg. For 23456 the piece count plays no
    // part, so 10.5 kg nets 10 kg. The tests hold this net weight, not kilograms(), against the
    // limits.
    return b.productCode == QLatin1String("23456") ? b.kilograms() - 0.5
                                                   : b.kilograms() - 0.8 - 0.02 * b.pieces;
}

TEST(DemoBoxGenerator, GoodBoxesEachTakeAFreshPreLabelWithinTheProductsLimits)
{
    DemoBoxGenerator gerador(2, 41, 0);
    QSet<qint64> usadas;
    for (int i = 0; i < 300; ++i) {
        const DemoBoxGenerator::Box b = gerador.next();
        SCOPED_TRACE(b.boxString().toStdString());
        ASSERT_EQ(b.kind, DemoBoxGenerator::Kind::Good);
        EXPECT_EQ(b.preLabel, DemoPlant::extraPreLabelId(2, 41 + i));
        // The set would catch a repeated id even if extraPreLabelId gave one id for two numbers,
        // which the comparison above lets through.
        EXPECT_FALSE(usadas.contains(b.preLabel));
        usadas.insert(b.preLabel);
        EXPECT_EQ(b.productCode, DemoPlant::extraPreLabelProduct(41 + i));
        EXPECT_TRUE(b.expectedError().isEmpty());
        EXPECT_GE(b.pieces, 1);
        EXPECT_LE(b.pieces, 20);
        if (b.productCode == QLatin1String("23456")) {
            // The net weight may be off the standard 10 kg by 0.5 kg either way. The 1e-9 absorbs
            // binary rounding for a box right on the limit.
            EXPECT_LE(std::abs(liquido(b) - 10), 0.5 + 1e-9);
        } else {
            EXPECT_GE(liquido(b), 5);
            EXPECT_LE(liquido(b), 30);
        }
    }
    // The 300 boxes use numbers 41 to 340, so lastExtra() is the last number taken, not the next
    // free one.
    EXPECT_EQ(gerador.lastExtra(), 340);
    EXPECT_EQ(gerador.boxes(), 300);
}

TEST(DemoBoxGenerator, EachSourceGetsTheBoxInItsOwnLayout)
{
    DemoBoxGenerator gerador(1, 7, 0);
    const DemoBoxGenerator::Box b = gerador.next();
    const QString s = b.boxString();
    // Product (9), pre-label (10), temperature and line type, pieces at 23-24,
    // "%", grams and "g".
    EXPECT_EQ(s.left(9), b.productCode.rightJustified(9, QLatin1Char('0')));
    EXPECT_EQ(s.mid(9, 10), QStringLiteral("0100000007"));
    EXPECT_EQ(s.mid(19, 2), QStringLiteral("R1"));
    EXPECT_EQ(s.mid(22, 2).toInt(), b.pieces);
    EXPECT_EQ(s.at(24), QLatin1Char('%'));
    EXPECT_EQ(s.mid(25), QString::number(b.grams) + QLatin1Char('g'));
    // The bar code ends with the "%": its 25 characters hold everything but the weight.
    EXPECT_EQ(b.barCode(), s.left(25));

    // The "Aplipack" message: alphanumeric id at 3-9, product at 11-16,
    // pieces at 18-19, kilograms at 21-25.
    const QString m = b.aplipackMessage();
    EXPECT_EQ(m.size(), 25) << m.toStdString();
    EXPECT_EQ(m.mid(2, 7), DemoPlant::extraPreLabelAlfa(1, 7));
    EXPECT_EQ(m.mid(10, 6).toInt(), b.productCode.toInt());
    // Three characters are compared, one more than the piece count, because the whole group has to
    // agree in both layouts.
    EXPECT_EQ(m.mid(16, 3), s.mid(21, 3));
    EXPECT_EQ(std::lround(m.mid(20, 5).toDouble() * 1000), b.grams);
}

TEST(DemoBoxGenerator, EveryNthBoxIsRejectedForEachReasonInTurn)
{
    DemoBoxGenerator gerador(3, 1, 4);
    QStringList codigos;
    QSet<qint64> boas;
    for (int i = 1; i <= 4 * 7; ++i) {
        const DemoBoxGenerator::Box b = gerador.next();
        SCOPED_TRACE(b.boxString().toStdString());
        if (i % 4 != 0) {
            EXPECT_EQ(b.kind, DemoBoxGenerator::Kind::Good);
            boas.insert(b.preLabel);
            continue;
        }
        // Taken before the switch, so that a kind without a case of its own still has its code
        // counted at the end.
        codigos.append(b.expectedError());
        switch (b.kind) {
        case DemoBoxGenerator::Kind::UsedPreLabel:
            // An id enters the set only once a good box has carried it, so the reused pre-label
            // must come from an earlier box. Boxes 1 to 3 are good, so there is one to reuse from
            // the first reject on.
            EXPECT_TRUE(boas.contains(b.preLabel));
            break;
        case DemoBoxGenerator::Kind::UnknownPreLabel:
            // Above the highest number the line can be given, so the id stays unknown however many
            // pre-labels are added up to that maximum.
            EXPECT_GT(b.preLabel, DemoPlant::extraPreLabelId(3, DemoPlant::kMaxExtraPreLabels));
            break;
        case DemoBoxGenerator::Kind::Overweight:
            EXPECT_GT(liquido(b), 30);
            break;
        case DemoBoxGenerator::Kind::Underweight:
            EXPECT_LT(liquido(b), 5);
            break;
        case DemoBoxGenerator::Kind::TooManyPieces:
            EXPECT_GT(b.pieces, 20);
            break;
        case DemoBoxGenerator::Kind::StandardWeightOff:
            EXPECT_GT(std::abs(liquido(b) - 10), 0.5);
            break;
        default:
            break;
        }
    }
    // Sorting leaves the order of the reasons free, while a reason that came twice or not at all
    // would still change the list.
    codigos.sort();
    EXPECT_EQ(codigos, (QStringList{QStringLiteral("ERROR_0004"), QStringLiteral("ERROR_0005"),
                                    QStringLiteral("ERROR_0006"), QStringLiteral("ERROR_0008"),
                                    QStringLiteral("ERROR_0009"), QStringLiteral("ERROR_0012"),
                                    QStringLiteral("ERROR_0015")}));
}

class DemoPreLabels : public PlantFixture {};

TEST_F(DemoPreLabels, AddedPreLabelsFollowTheLinesFirstWithTheirOwnIdsAndProducts)
{
    // 0 means that the line has no extra pre-labels yet, so numbering begins at 1.
    EXPECT_EQ(DemoPlant::lastExtraPreLabel(*engine, 1), 0);
    // After the engine come the line, the first number and the count: numbers 1 to 5 here, then 6
    // alone, continuing where the first call stopped.
    DemoPlant::addPreLabels(*engine, 1, 1, 5);
    DemoPlant::addPreLabels(*engine, 1, 6, 1);
    EXPECT_EQ(DemoPlant::lastExtraPreLabel(*engine, 1), 6);
    EXPECT_EQ(DemoPlant::lastExtraPreLabel(*engine, 2), 0);
    const auto rows = engine->queryNative(
        QStringLiteral("SELECT p.ID_PRE_ETIQUETA, p.ID_ALFA, p.ID_LINHA_PRODUCAO, pr.CODIGO_PRODUTO "
                       "FROM \"ZAVRA_PCP.PRE_ETIQUETA\" p JOIN \"ZAVRA_VEN.PRODUTO\" pr "
                       "ON pr.SEQUENCIAL_PRODUTO = p.SEQUENCIAL_PRODUTO "
                       "WHERE p.ID_PRE_ETIQUETA > 100000000 ORDER BY 1"));
    ASSERT_EQ(rows.size(), 6);
    for (int k = 1; k <= 6; ++k) {
        const auto &r = rows.at(k - 1);
        EXPECT_EQ(static_cast<qint64>(r.at(0).toDouble()), DemoPlant::extraPreLabelId(1, k));
        EXPECT_EQ(r.at(1).toString(), DemoPlant::extraPreLabelAlfa(1, k));
        EXPECT_EQ(r.at(2).toDouble(), 1);
        EXPECT_EQ(r.at(3).toString(), DemoPlant::extraPreLabelProduct(k));
    }
}

TEST_F(DemoPreLabels, DevicePortsAreSetOnTheDemoPlant)
{
    DemoPlant::DevicePorts portas;
    portas.printer = 20100;
    portas.aplipack = 20101;
    portas.torfresma = 20102;
    portas.asuan = 20103;
    portas.scale = 20105;
    DemoPlant::setDevicePorts(*engine, portas);
    const auto linhas = engine->queryNative(QStringLiteral(
        "SELECT PORT_AUTOMATIZACAO FROM \"ZAVRA_PCP.LINHA_PRODUCAO\" ORDER BY ID_LINHA_PRODUCAO"));
    ASSERT_EQ(linhas.size(), 4);
    EXPECT_EQ(linhas.at(0).at(0).toDouble(), 20101);
    EXPECT_EQ(linhas.at(1).at(0).toDouble(), 20102);
    EXPECT_EQ(linhas.at(2).at(0).toDouble(), 20103);
    const auto estacao = engine->queryNative(QStringLiteral(
        "SELECT b.PORTA_IMPRESSORA_1, b.PLC_TAG_SERVER, i.IP_PORTA FROM \"ZAVRA_PCP.PARAMETRO_BALANCA\" b "
        "JOIN \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\" i ON i.ID_PARAMETRO_BALANCA = b.ID_PARAMETRO_BALANCA"));
    ASSERT_EQ(estacao.size(), 1);
    EXPECT_EQ(estacao.at(0).at(0).toString(), QStringLiteral("socket://127.0.0.1:20100"));
    EXPECT_EQ(estacao.at(0).at(1).toString(), QStringLiteral("127.0.0.1:20103"));
    EXPECT_EQ(estacao.at(0).at(2).toDouble(), 20105);
}

// Each day the demo runs has orders of its own: a copy of each line's
// newest order, with its items, deboning weighings and start moved to the
// day, so that no order gathers every day's boxes; the same day twice makes
// no second copy.
TEST_F(DemoPreLabels, EachDayTheDemoRunsGetsOrdersOfItsOwn)
{
    // Dates are day counts with the time as the fraction, so floor gives midnight of the test day.
    const double hoje = std::floor(testNow().days());
    // Reads the first column of the first row, so it is meant for statements that return a row
    // even when nothing matches, such as COUNT and MAX.
    auto numero = [this](const char *sql, const QList<core::Variant> &args = {}) {
        return engine->queryNative(QString::fromLatin1(sql), args).at(0).at(0).toDouble();
    };
    auto dia = [](double d) { return core::Variant::fromDouble(d); };
    const char *ordensDoDia =
        "SELECT COUNT(*) FROM \"ZAVRA_PCP.TABELA_PCP\" WHERE DATA_PROGRAMACAO = ?";

    DemoPlant::prepareForToday(*engine);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM \"ZAVRA_PCP.TABELA_PCP\""), 4);
    EXPECT_EQ(numero(ordensDoDia, {dia(hoje)}), 4);
    EXPECT_EQ(numero("SELECT MIN(QUANTIDADE_PRODUZIR) FROM \"ZAVRA_PCP.ITEM_TABELA_PCP\""), 1e8);

    // The clock moves to 09:36 of the next day (0.4 of a day), and the second pass repeats the
    // call on that same day. A second copy would make 12 orders instead of 8.
    for (int passo = 0; passo < 2; ++passo) {
        engine->setClock([hoje] { return core::DateTime(hoje + 1.4); });
        DemoPlant::prepareForToday(*engine);
    }
    EXPECT_EQ(numero("SELECT COUNT(*) FROM \"ZAVRA_PCP.TABELA_PCP\""), 8);
    EXPECT_EQ(numero(ordensDoDia, {dia(hoje + 1)}), 4);
    EXPECT_EQ(numero(ordensDoDia, {dia(hoje)}), 4);
    // The new order of the "Torfresma" line: its items are the old ones'
    // products, layout and process under new numbers, and it started the
    // day it is for, with its deboning weighed that day.
    const double nova = numero("SELECT MAX(ID_TABELA_PCP) FROM \"ZAVRA_PCP.TABELA_PCP\" "
                               "WHERE ID_LINHA_PRODUCAO = 2");
    // The plant's first orders are 101 to 104, 100 plus the line, so a higher number shows a new
    // row.
    EXPECT_GT(nova, 104);
    const char *itens = "SELECT SEQUENCIAL_PRODUTO, ID_LAYOUT_EXP, ID_PROCESSO, SITUACAO, "
                        "QUANTIDADE_PRODUZIR FROM \"ZAVRA_PCP.ITEM_TABELA_PCP\" "
                        "WHERE ID_TABELA_PCP = ? ORDER BY PRIORIDADE_PRODUCAO";
    const auto antigos = engine->queryNative(QString::fromLatin1(itens), {dia(102)});
    const auto novos = engine->queryNative(QString::fromLatin1(itens), {dia(nova)});
    // Without this check two empty results would compare equal below.
    ASSERT_EQ(novos.size(), 2);
    EXPECT_EQ(novos, antigos);
    // Copies that kept the old item numbers would lower the distinct count below 16.
    EXPECT_EQ(numero("SELECT COUNT(DISTINCT ID_ITEM_TABELA_PCP) FROM \"ZAVRA_PCP.ITEM_TABELA_PCP\""),
              16);
    // The range is half open, so a weighing at midnight of the following day would not count.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM \"ZAVRA_PEC.PESAGEM_DESOSSA\" WHERE ID_TABELA_PCP = ? "
                     "AND DATA_PESAGEM >= ? AND DATA_PESAGEM < ?",
                     {dia(nova), dia(hoje + 1), dia(hoje + 2)}),
              3);
    // The start is stamped at midnight of the day, not at the 09:36 the clock shows.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM \"ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP\" "
                     "WHERE ID_TABELA_PCP = ? AND DATA_HORA = ?",
                     {dia(nova), dia(hoje + 1)}),
              1);
}

} // namespace
