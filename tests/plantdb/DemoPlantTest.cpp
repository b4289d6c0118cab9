// Each demo line's sample box, taken through the look-ups the line cycle
// makes for a box, as plain statements on the demo plant.

#include "PlantFixture.h"

#include "plantdb/DemoPlant.h"

#include <QRegularExpression>

#include <cmath>

using namespace plantdb::test;

namespace {

using Sample = plantdb::DemoPlant::SampleBox;

// Fixture for the tests of the demo plant. Its two helpers hold the statements that need the line
// and the day's orders; the other look-ups stand in the tests, where the result of one feeds the
// next.
class DemoPlant : public PlantFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the two statements after it already run on
        // the plant. They set the session's NLS parameters and choose company 1 before a test
        // reads anything.
        PlantFixture::SetUp();
        execute({QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;")});
        execute({QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;")}, {{QStringLiteral("empresa"), num(1)}});
    }

    // The line row the worker reads (the user's active automated lines).
    std::unique_ptr<db::Query> lineRow(double line)
    {
        // The line must be active, automated and of a company the session may see, and the user
        // must have a row in usuario_linha_producao. The last condition picks the one line, so a
        // line that fails a condition gives an empty result rather than an error.
        return select({QStringLiteral("select l.id_linha_producao, l.codigo_empresa, l.descricao, "
                                      "l.fornecedor_esteira_automat, l.tipo_processo, l.timeout_pesagem, "
                                      "l.imprime_etiqueta_erro, l.id_layout_pre_etq_erro, l.host_automatizacao, "
                                      "l.port_automatizacao, l.codigo_fabrica, l.permite_selecionar_op, "
                                      "l.desativar_controle_pc_produz, l.codigo_almoxarifado_producao"),
                       QStringLiteral("from ZAVRA_PCP.linha_producao l, ZAVRA_FIS.empresa e"),
                       QStringLiteral("where e.codigo_empresa = l.codigo_empresa"),
                       QStringLiteral("and e.codigo_empresa in (select codigo_empresa from zavra.empresas_permitidas)"),
                       QStringLiteral("and l.ativa = 1 and l.utiliza_esteira_automatizada = 1"),
                       QStringLiteral("and exists (select 1 from ZAVRA_PCP.usuario_linha_producao u "
                                      "where u.usuario = trim(user))"),
                       QStringLiteral("and l.id_linha_producao = :id_linha_producao")},
                      {{QStringLiteral("id_linha_producao"), num(line)}});
    }

    // The orders of the day for the product on the line, in priority order
    // (the second set of the default-order statement).
    std::unique_ptr<db::Query> ordersOfTheDay(const QString &product, double line)
    {
        // Two parameters have a value that switches their filter off: product '0' matches every
        // product, and process 0 makes the decode compare i.id_processo with itself. With
        // production control on, an order counts only once it is started ('Iniciada'). Orders
        // without a date never match, since data_programacao must equal the test day at midnight.
        return select(
            {QStringLiteral("select to_char(t.id_tabela_pcp, '000000000') id_tabela_pcp, i.id_item_tabela_pcp,"),
             QStringLiteral("       decode(t.data_programacao, null, 1, 0) generica, t.id_linha_producao, t.data_etiqueta"),
             QStringLiteral("  from zavra_pcp.tabela_pcp t, zavra_pcp.item_tabela_pcp i, zavra_ven.produto pr,"),
             QStringLiteral("       zavra_pcp.parametros p"),
             QStringLiteral(" where i.id_tabela_pcp = t.id_tabela_pcp and pr.sequencial_produto = i.sequencial_produto"),
             QStringLiteral("   and p.codigo_empresa = t.codigo_empresa"),
             QStringLiteral("   and (pr.codigo_produto = :codigo_produto or :codigo_produto = '0')"),
             QStringLiteral("   and t.id_linha_producao = :id_linha_producao"),
             QStringLiteral("   and t.situacao = 'A' and i.situacao = 'A' and i.situacao not in ('C', 'P')"),
             QStringLiteral("   and nvl(i.id_processo,0) = decode(:id_processo,0,nvl( i.id_processo,0) , :id_processo )"),
             QStringLiteral("   and (p.utiliza_controle_producao = 0 or (p.utiliza_controle_producao = 1"),
             QStringLiteral("        and zavra_pcp.pkg_historico_horas_tabela_pcp.situacao_tabela_pcp(t.id_tabela_pcp) "
                            "= 'Iniciada'"),
             QStringLiteral("        and t.situacao_historico in ('A', 'S')))"),
             QStringLiteral("   and t.data_programacao = :data"),
             QStringLiteral(" order by t.prioridade, i.prioridade_producao")},
            {{QStringLiteral("codigo_produto"), str(product)},
             {QStringLiteral("id_linha_producao"), num(line)},
             {QStringLiteral("id_processo"), num(0)},
             {QStringLiteral("data"), core::Variant::fromDateTime(testNow().wholeDay())}});
    }
};

// The box string cut as the cycle cuts it.
struct Fields {
    // Going through a number drops the leading zeros, so "000012345" becomes "12345", the form the
    // product table uses.
    QString product;   // 1-9, as a number and back
    // A double holds a ten-digit id exactly, so it can be compared with == and bound as a number.
    double preLabel;   // 10-19
    // Kept as text so that the check for "00" sees the characters as they were sent.
    QString pieces;    // 23-24
    double grams;      // 26.. without "g"
};

// The positions in the struct count from 1, those of mid from 0. For
// "0000123450000002999R1010%21000g" the result is product 12345, pre-label 2999, pieces "10" and
// 21000 grams. The "R1", the character before the pieces and the "%" are skipped.
Fields cut(const QString &box)
{
    Fields f;
    f.product = QString::number(box.mid(0, 9).toLongLong());
    f.preLabel = box.mid(9, 10).toDouble();
    f.pieces = box.mid(22, 2);
    QString weight = box.mid(25);
    weight.remove(weight.indexOf(QLatin1Char('g')), 1);
    f.grams = weight.toDouble();
    return f;
}

} // namespace

// Rebuilds each box string from what the line's equipment sends, in one of three ways chosen by
// the supplier: translate a message, join a bar code with a scale reading, or take the text as it
// is.
TEST_F(DemoPlant, SourcesOfEachLineGiveTheSampleBox)
{
    for (const Sample &s : plantdb::DemoPlant::sampleBoxes()) {
        SCOPED_TRACE(s.boxString.toStdString());
        // 9 for the product, 10 for the pre-label, 2 for "R1", 3 for the pieces, 1 for "%" and 6
        // for the weight make 31, so the sample weights have five digits of grams.
        ASSERT_EQ(s.boxString.size(), 31);
        if (s.supplier == QLatin1String("Aplipack")) {
            // Positions 3-9 id, 11-16 product, 17-19 to 22-24, 21-25 weight in kg.
            const QString m = s.sourceText;
            ASSERT_EQ(m.size(), 25);
            // The message carries only the alphanumeric id, while the box string needs the numeric
            // one, so the pre-label table has to translate it.
            auto pre = select({QStringLiteral("select pe.id_pre_etiqueta from ZAVRA_PCP.pre_Etiqueta pe"),
                               QStringLiteral("where  pe.id_alfa    = :vIdAlfanumerico")},
                              {{QStringLiteral("vIdAlfanumerico"), str(m.mid(2, 7))}});
            // Exactly one row: field(0) below takes the first, and a shared id would leave the
            // choice of pre-label open.
            ASSERT_EQ(pre->recordCount(), 1);
            // Rounding matters because a decimal number of kilograms is seldom exact in binary;
            // cutting off the fraction could lose a gram.
            const QString grams = QString::number(std::lround(m.mid(20, 5).toDouble() * 1000));
            // The six-digit product is widened to nine and the id to ten digits. The three
            // characters from index 16 are copied as one group, so the pieces keep their leading
            // character.
            const QString built = QString::number(m.mid(10, 6).toLongLong()).rightJustified(9, QLatin1Char('0'))
                + pre->field(0).asString().rightJustified(10, QLatin1Char('0')) + QStringLiteral("R1") + m.mid(16, 3)
                + QLatin1Char('%') + grams + QLatin1Char('g');
            EXPECT_EQ(built, s.boxString);
        } else if (s.supplier.isEmpty()) {
            // The bar code alone stops after the "%", so the weight must come from the scale
            // frame.
            ASSERT_EQ(s.sourceText.size(), 25);
            // Frame: STX, stability "S" at 1, six digits with three decimals from 2.
            ASSERT_TRUE(s.scaleFrame.startsWith(QLatin1Char('\x02')));
            // Without the STX the indexes below start at the stability flag: the flag, six digits
            // and one more character make the 8.
            const QString frame = s.scaleFrame.mid(1);
            EXPECT_EQ(frame.size(), 8);
            EXPECT_EQ(frame.at(0), QLatin1Char('S'));
            // The digits carry no decimal point, so "021000" stands for 21.000 kg, and the line
            // below writes it as "21000g" without the leading zero.
            const double kg = frame.mid(1, 6).toDouble() / 1000;
            EXPECT_EQ(s.sourceText + QString::number(std::lround(kg * 1000)) + QLatin1Char('g'), s.boxString);
        } else {
            // The other suppliers send the finished box string, so nothing is converted.
            EXPECT_EQ(s.sourceText, s.boxString);
        }
    }
}

// Walks each sample box through the checks in the order of a cycle. The pre-label gives the line,
// line and product give the order, and the order gives the item that the tare, lot and layout
// look-ups need. The ASSERTs guard results whose first row is read next; the EXPECTs let the
// remaining checks run.
TEST_F(DemoPlant, SampleBoxOfEachLinePassesTheCycleChecks)
{
    for (const Sample &s : plantdb::DemoPlant::sampleBoxes()) {
        SCOPED_TRACE(s.boxString.toStdString());
        const Fields f = cut(s.boxString);
        EXPECT_EQ(f.product, s.productCode);
        EXPECT_EQ(f.preLabel, s.preLabel);

        // Pre-label not used yet, present, on an active automated line of the user.
        EXPECT_EQ(select({QStringLiteral("select id_lote_entrada from zavra_pcp.producao_automatica "
                                         "where id_pre_etiqueta = :id_pre_etiqueta and id_lote_entrada is not null")},
                         {{QStringLiteral("id_pre_etiqueta"), num(f.preLabel)}})
                      ->recordCount(),
                  0);
        // The inner join with the line means that a pre-label on a line that does not exist gives
        // no row, just like an unknown pre-label.
        auto pre = select({QStringLiteral("select pe.id_pre_etiqueta, pe.id_linha_producao, pe.amostra, "
                                          "pe.data_coleta_amostra, l.codigo_empresa"),
                           QStringLiteral("from zavra_pcp.pre_Etiqueta pe, zavra_pcp.linha_producao l"),
                           QStringLiteral("where l.id_linha_producao = pe.id_linha_producao"),
                           QStringLiteral("and pe.id_pre_etiqueta = :id_pre_etiqueta")},
                          {{QStringLiteral("id_pre_etiqueta"), num(f.preLabel)}});
        ASSERT_EQ(pre->recordCount(), 1);
        // From here on the line comes from the database, and the sample's own line number only
        // serves to check it.
        const double line = pre->fieldByName(QStringLiteral("id_linha_producao")).asFloat();
        EXPECT_EQ(line, s.line);
        // A pre-label marked "S" is a sample; a null reads as empty text and passes.
        EXPECT_NE(pre->fieldByName(QStringLiteral("amostra")).asString(), QStringLiteral("S"));
        auto l = lineRow(line);
        ASSERT_EQ(l->recordCount(), 1);
        EXPECT_EQ(l->fieldByName(QStringLiteral("fornecedor_esteira_automat")).asString(), s.supplier);
        EXPECT_EQ(l->fieldByName(QStringLiteral("port_automatizacao")).asInteger(), s.automationPort);
        EXPECT_EQ(l->fieldByName(QStringLiteral("host_automatizacao")).asString(), QStringLiteral("127.0.0.1"));
        EXPECT_GT(l->fieldByName(QStringLiteral("timeout_pesagem")).asInteger(), 0);
        EXPECT_EQ(l->fieldByName(QStringLiteral("tipo_processo")).asString(), QStringLiteral("D")); // origin "P"

        // Weight and pieces present.
        EXPECT_GT(f.grams, 0);
        // A count of zero would still have the right length, so the text itself is compared.
        EXPECT_NE(f.pieces, QStringLiteral("00"));

        // The order of the day, through key list 9.
        auto orders = ordersOfTheDay(f.product, line);
        ASSERT_GE(orders->recordCount(), 1);
        // The key list outlives one turn of the loop. Without the delete, the orders of the
        // previous sample box would stay under key 9 and be offered for this one too.
        execute({QStringLiteral("DELETE ZAVRA.CLAUSULA_IN WHERE CHAVE = :Chave")}, {{QStringLiteral("Chave"), core::Variant::fromInt(9)}});
        // The order number arrives through to_char with a blank for the sign and leading zeros,
        // such as " 000000101". Trimming and converting turn it into "101", which is bound as a
        // string.
        for (orders->first(); !orders->eof(); orders->next())
            execute({QStringLiteral("INSERT INTO ZAVRA.CLAUSULA_IN ( CHAVE , "), QStringLiteral("NUMERO ) "),
                     QStringLiteral("VALUES ( :CHAVE , :DADOS )")},
                    {{QStringLiteral("CHAVE"), core::Variant::fromInt(9)},
                     {QStringLiteral("DADOS"), core::Variant::fromString(
                                                   QString::number(orders->fieldByName(QStringLiteral("id_tabela_pcp"))
                                                                       .asString().trimmed().toLongLong()),
                                                   core::VarType::String)}});
        // Takes the candidates from key list 9 and repeats the priority order, so the first row is
        // the order the box goes to. A null from visualizaOpTurno counts as 1, meaning visible.
        // The inner join with material leaves out a product that has none.
        auto order = select(
            {QStringLiteral("select t.id_tabela_pcp, i.id_item_tabela_pcp, m.codigo_almoxarifado"),
             QStringLiteral("from zavra_pcp.tabela_pcp t, zavra_pcp.item_tabela_pcp i, zavra_ven.produto pr,"),
             QStringLiteral("     zavra_mat.material m"),
             QStringLiteral("where t.id_tabela_pcp in (select numero from zavra.clausula_in where chave = 9)"),
             QStringLiteral("and nvl(zavra_pcp.pkg_linha_producao.visualizaOpTurno(t.id_tabela_pcp, "
                            "t.id_linha_producao, 'I'), 1) = 1"),
             QStringLiteral("and i.id_tabela_pcp = t.id_tabela_pcp and i.situacao <> 'C'"),
             QStringLiteral("and pr.sequencial_produto = i.sequencial_produto and pr.codigo_produto = :CODIGO_PRODUTO"),
             QStringLiteral("and m.codigo_material = pr.codigo_material"),
             QStringLiteral("order by t.prioridade, i.prioridade_producao")},
            {{QStringLiteral("CODIGO_PRODUTO"), str(f.product)}});
        ASSERT_GE(order->recordCount(), 1);
        EXPECT_EQ(order->fieldByName(QStringLiteral("id_tabela_pcp")).asInteger(), 100 + s.line);
        // The details, tare, lot and layout look-ups below all use this item.
        const double item = order->fieldByName(QStringLiteral("id_item_tabela_pcp")).asFloat();
        EXPECT_GT(order->fieldByName(QStringLiteral("codigo_almoxarifado")).asFloat(), 0);

        // Product and item details for the line's origin.
        auto details = select(
            {QStringLiteral("select pr.sequencial_produto, pr.permite_peso_padrao, pr.tipo_peso_padrao,"),
             QStringLiteral("  nvl(pr.peso_liquido,0) peso_liquido, nvl(pr.peso_bruto,0) peso_bruto,"),
             QStringLiteral("  pr.variacao_peso_padrao_minimo, pr.variacao_peso_padrao_maximo,"),
             QStringLiteral("  nvl(pr.qtd_minima_pecas,0) qtd_minima_pecas, nvl(pr.qtd_maxima_pecas,0) qtd_maxima_pecas,"),
             QStringLiteral("  nvl(pr.limite_minimo_peso,0) limite_minimo_peso, nvl(pr.limite_maximo_peso,0) limite_maximo_peso,"),
             QStringLiteral("  nvl(i.dias_validade, pr.dias_validade) dias_validade, i.situacao, i.id_parametro_lote,"),
             QStringLiteral("  nvl(t.id_ordem_venda, i.id_ordem_venda) id_ordem_venda, t.operacao"),
             QStringLiteral("from zavra_ven.produto pr"),
             QStringLiteral("join zavra_ven.linha_produto lp on lp.id_linha_produto = pr.id_linha_produto"),
             QStringLiteral("left join zavra_pcp.item_tabela_pcp i on i.id_item_tabela_pcp = :id_item_tabela_pcp"),
             QStringLiteral("  and i.sequencial_produto = pr.sequencial_produto"),
             QStringLiteral("left join zavra_pcp.tabela_pcp t on t.id_tabela_pcp = i.id_tabela_pcp"),
             QStringLiteral("where pr.codigo_produto = :codigo_produto and nvl(t.origem, lp.origem) = :origem")},
            {{QStringLiteral("id_item_tabela_pcp"), num(item)},
             {QStringLiteral("codigo_produto"), str(f.product)},
             {QStringLiteral("origem"), str(QStringLiteral("P"))}});
        // The checks below read this single row, and a second one would mean that the product code
        // is not unique for the origin.
        ASSERT_EQ(details->recordCount(), 1);
        EXPECT_NE(details->fieldByName(QStringLiteral("situacao")).asString(), QStringLiteral("C"));
        EXPECT_GT(details->fieldByName(QStringLiteral("dias_validade")).asInteger(), 0);
        EXPECT_FALSE(details->fieldByName(QStringLiteral("id_parametro_lote")).isNull());
        EXPECT_NE(details->fieldByName(QStringLiteral("operacao")).asString(), QStringLiteral("P")); // no piece control

        // Pieces within the product's limits.
        const double pieces = f.pieces.toDouble();
        // Both limits are inclusive. A missing maximum reads as 0 and would fail any box with
        // pieces, so each sample product needs one.
        EXPECT_GE(pieces, details->fieldByName(QStringLiteral("qtd_minima_pecas")).asFloat());
        EXPECT_LE(pieces, details->fieldByName(QStringLiteral("qtd_maxima_pecas")).asFloat());

        // Tare of the box and the net weight against the limits.
        auto tare = select({QStringLiteral("select nvl(i.tara_embalagem,0) + nvl(i.tara_ordem_producao,0) tara_embalagem_prg,"),
                            QStringLiteral("  zavra_ven.peso_bruto_produto(pr.codigo_produto, :p_qtd_pc) tara_total"),
                            QStringLiteral("from zavra_ven.produto pr left join zavra_pcp.item_tabela_pcp i"),
                            QStringLiteral("  on i.id_item_tabela_pcp = :ID_ITEM_TABELA_PCP"),
                            QStringLiteral("where pr.codigo_produto = :codigo_produto")},
                           {{QStringLiteral("p_qtd_pc"), num(pieces)},
                            {QStringLiteral("ID_ITEM_TABELA_PCP"), num(item)},
                            {QStringLiteral("codigo_produto"), str(f.product)}});
        ASSERT_EQ(tare->recordCount(), 1);
        const double prg = tare->fieldByName(QStringLiteral("tara_embalagem_prg")).asFloat();
        // The tares entered on the order item win when their sum is above zero. Otherwise the
        // product's own packaging tare applies, which is asked for with the piece count because it
        // can depend on it.
        const double pTara = prg > 0 ? prg : tare->fieldByName(QStringLiteral("tara_total")).asFloat();
        // A tare of 0 would let the gross weight pass as net, so it counts as missing data.
        EXPECT_GT(pTara, 0);
        // For example, 21000 g with a tare of 1 kg leaves 20 kg. The value is not const because a
        // standard weight replaces it below.
        double net = f.grams / 1000 - pTara;
        // Products of type "V" are weighed only to see that they lie within the allowed variation.
        // Both conditions are needed, since the type has no effect while permite_peso_padrao is
        // off.
        if (details->fieldByName(QStringLiteral("permite_peso_padrao")).asInteger() == 1
            && details->fieldByName(QStringLiteral("tipo_peso_padrao")).asString() == QLatin1String("V")) {
            const double standard = details->fieldByName(QStringLiteral("peso_liquido")).asFloat();
            EXPECT_GE(net, standard - details->fieldByName(QStringLiteral("variacao_peso_padrao_minimo")).asFloat());
            EXPECT_LE(net, standard + details->fieldByName(QStringLiteral("variacao_peso_padrao_maximo")).asFloat());
            // From here on the box counts with its standard weight: with a standard of 10 kg, a
            // box measured at 10.3 kg is booked as 10 kg.
            net = standard;
        } else {
            const double gross = details->fieldByName(QStringLiteral("peso_bruto")).asFloat();
            const double minimo = details->fieldByName(QStringLiteral("limite_minimo_peso")).asFloat();
            const double maximo = details->fieldByName(QStringLiteral("limite_maximo_peso")).asFloat();
            // A limit of 0 means none is set, and then a share of the product's gross weight
            // stands in: for 21 kg that is 14.7 kg at least and 35.7 kg at most.
            EXPECT_GE(net, minimo > 0 ? minimo : gross * 0.7);
            EXPECT_LE(net, maximo > 0 ? maximo : gross * 1.7);
        }
        // Compared only after the branch, so that a standard-weight product is checked against its
        // standard and not the measured value.
        EXPECT_NEAR(net, s.netWeight, 1e-9);

        // Separation lot: either none, or a destination that keeps lots without sampling.
        auto destination = select({QStringLiteral("select d.utiliza_separacao_lote, d.utiliza_coleta_lote, "
                                                  "d.controle_lote_por_op, d.qtde_maxima_kg_lote"),
                                   QStringLiteral("from zavra_pcp.item_tabela_pcp i, zavra_ven.ordem_venda ov, "
                                                  "zavra_pec.destino_abate d"),
                                   QStringLiteral("where i.id_tabela_pcp = :id_tabela_pcp and i.id_item_tabela_pcp = :item"),
                                   QStringLiteral("and ov.id_ordem_venda = i.id_ordem_venda "
                                                  "and d.id_destino_abate = ov.id_destino_abate")},
                                  {{QStringLiteral("id_tabela_pcp"), num(100 + s.line)}, {QStringLiteral("item"), num(item)}});
        // An item without a sales order gives no row because of the inner joins, and that counts
        // as no separation lot. The empty result has to be tested first, before a field is read.
        if (!destination->isEmpty() && destination->fieldByName(QStringLiteral("utiliza_separacao_lote")).asInteger() == 1) {
            EXPECT_EQ(destination->fieldByName(QStringLiteral("utiliza_coleta_lote")).asInteger(), 0);
            EXPECT_EQ(destination->fieldByName(QStringLiteral("controle_lote_por_op")).asInteger(), 0);
            // The lot must have room for at least this one box.
            EXPECT_GE(destination->fieldByName(QStringLiteral("qtde_maxima_kg_lote")).asFloat(), net);
        }

        // Movement kind and box numbering parameters of the company.
        auto movement = select({QStringLiteral("select m.codigo_especie from zavra_pcp.parametros p, "
                                               "zavra_mat.tipo_movimentacao m where m.codigo_tipo_movimentacao = p.producao "
                                               "and p.codigo_empresa = 1")});
        // The company's parameters name the movement type used for production, and its kind has to
        // be PRD.
        EXPECT_EQ(movement->field(0).asString(), QStringLiteral("PRD"));
        auto numbering = select({QStringLiteral("select p.formato_numero_caixa, p.imprime_empresa, e.sif "
                                                "from zavra_pcp.parametro_numero_etiqueta p, zavra_fis.empresa e "
                                                "where e.codigo_empresa = p.codigo_empresa and p.codigo_empresa = :codigo_empresa")},
                                {{QStringLiteral("codigo_empresa"), num(1)}});
        // Exactly one numbering row for the company, otherwise the format would depend on which
        // row comes first.
        ASSERT_EQ(numbering->recordCount(), 1);
        EXPECT_EQ(numbering->fieldByName(QStringLiteral("formato_numero_caixa")).asString(), QStringLiteral("00000000"));

        // Label layout of the order item, active and a ZPL template.
        auto layout = select({QStringLiteral("select i.id_layout_exp, l.ativo, l.novo_layout from zavra_pcp.item_tabela_pcp i, "
                                             "zavra_ven.layout_exp l where l.id_layout_exp = i.id_layout_exp "
                                             "and i.id_item_tabela_pcp = :item")},
                             {{QStringLiteral("item"), num(item)}});
        ASSERT_EQ(layout->recordCount(), 1);
        // The layout hangs on the order item, not on the product, so a new order needs it copied
        // along with its items.
        EXPECT_EQ(layout->fieldByName(QStringLiteral("id_layout_exp")).asInteger(), plantdb::DemoPlant::kBoxLayout);
        EXPECT_EQ(layout->fieldByName(QStringLiteral("ativo")).asInteger(), 1);
        EXPECT_EQ(layout->fieldByName(QStringLiteral("novo_layout")).asInteger(), 1);
        // The error layout belongs to the line, so it is read from the line row fetched at the
        // start of the turn.
        EXPECT_EQ(l->fieldByName(QStringLiteral("id_layout_pre_etq_erro")).asInteger(), plantdb::DemoPlant::kErrorLayout);
    }
}

// A label layout is a pair: a query that supplies the values and a ZPL template with a <<COLUMN>>
// mark for each. The test binds the query, replaces the marks with its columns and checks that
// both halves fit together.
TEST_F(DemoPlant, BoxLabelTemplateIsFilledFromItsDataQuery)
{
    auto layout = select({QStringLiteral("select sql, layout_etiqueta from zavra_ven.layout_exp where id_layout_exp = 1 "
                                         "and novo_layout = 1")});
    const QString data = layout->fieldByName(QStringLiteral("sql")).asString();
    QString zpl = layout->fieldByName(QStringLiteral("layout_etiqueta")).asString();

    db::Query q;
    // Setting the text is what makes the parameters known, so params() can be read before the
    // query is opened.
    q.setSql(data);
    // Only names of the label parameter catalogue.
    const QStringList catalogue{QStringLiteral("NUMERO_CAIXA"),  QStringLiteral("PESO_LIQUIDO"),
                                QStringLiteral("PESO_BRUTO"),    QStringLiteral("TARA_CAIXA"),
                                QStringLiteral("DATA_PRODUCAO"), QStringLiteral("DATA_VALIDADE"),
                                QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("CODIGO_EMPRESA")};
    // A name outside the catalogue would be left without a value by the bindings below.
    for (const db::Param &p : q.params())
        EXPECT_TRUE(catalogue.contains(p.name().toUpper())) << p.name().toStdString();
    q.paramByName(QStringLiteral("NUMERO_CAIXA")).setAsString(QStringLiteral("00000001007"));
    q.paramByName(QStringLiteral("PESO_LIQUIDO")).setAsFloat(20);
    q.paramByName(QStringLiteral("PESO_BRUTO")).setAsFloat(21);
    q.paramByName(QStringLiteral("TARA_CAIXA")).setAsFloat(0.8);
    q.paramByName(QStringLiteral("DATA_PRODUCAO")).setAsDateTime(testNow().wholeDay());
    // 90 days after 15/03/2024 is 13/06/2024, the expiry date expected on the label.
    q.paramByName(QStringLiteral("DATA_VALIDADE")).setAsDateTime(core::DateTime(testNow().wholeDay().days() + 90));
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(QStringLiteral("12345"));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
    q.open();
    // One row, because each mark takes a single value.
    ASSERT_EQ(q.recordCount(), 1);
    for (int c = 0; c < q.fieldCount(); ++c) {
        const QString placeholder = QStringLiteral("<<") + q.field(c).fieldName() + QStringLiteral(">>");
        // The search minds upper and lower case although the replacement does not, so each column
        // name must stand in the template at least once exactly as the query returns it.
        EXPECT_TRUE(zpl.contains(placeholder)) << placeholder.toStdString();
        zpl.replace(placeholder, q.field(c).asString(), Qt::CaseInsensitive);
    }
    // The loop shows that no column is unused; this shows the reverse, that the template has no
    // mark without a column.
    EXPECT_FALSE(zpl.contains(QStringLiteral("<<")));
    // The bound 20 and 0.8 must appear with three decimals and a decimal comma.
    EXPECT_TRUE(zpl.contains(QStringLiteral("^FDPeso líquido: 20,000 kg  Tara: 0,800 kg^FS")));
    EXPECT_TRUE(zpl.contains(QStringLiteral("Produção: 15/03/2024  Validade: 13/06/2024")));
    EXPECT_TRUE(zpl.contains(QStringLiteral("^FD00000001007^FS")));
    EXPECT_TRUE(zpl.contains(QStringLiteral("ALCATRA BOVINA RESFRIADA CX 20 KG")));
}

// Here the label is not one template but a set of registers, each a row of fields. The test turns
// the fields into the columns of one SELECT around the data query, runs it and joins the columns
// back into lines, one for each register.
TEST_F(DemoPlant, ExportLayoutBuildsTheSameLabelFromRegisters)
{
    auto layout = select({QStringLiteral("select sql, ativo, nvl(novo_layout, 0) novo_layout from zavra_ven.layout_exp "
                                         "where id_layout_exp = :id")},
                         {{QStringLiteral("id"), num(plantdb::DemoPlant::kExportLayout)}});
    ASSERT_EQ(layout->recordCount(), 1);
    // This flag sets the register form apart from the template form; a null reads as 0 and so also
    // means registers.
    EXPECT_EQ(layout->fieldByName(QStringLiteral("novo_layout")).asInteger(), 0);
    EXPECT_EQ(layout->fieldByName(QStringLiteral("ativo")).asInteger(), 1);
    const QString data = layout->fieldByName(QStringLiteral("sql")).asString();

    // Free-width registers without trimming: constants as literals, columns by name.
    auto fields = select({QStringLiteral("select r.ordem ordem_registro, l.TIPO, l.CONTEUDO, l.ELIMINA_ESPACO_VAZIO, r.FIXO"),
                          QStringLiteral("from ZAVRA_VEN.LAYOUT_EXP_CAMPO l, zavra_ven.layout_exp_registro r"),
                          QStringLiteral("where l.id_layout_exp_registro = r.id_layout_exp_registro "
                                         "and r.id_layout_exp = :id_layout_exp"),
                          QStringLiteral("order by r.ordem, l.ordem")},
                         {{QStringLiteral("id_layout_exp"), num(plantdb::DemoPlant::kExportLayout)}});
    QStringList expressions;
    for (; !fields->eof(); fields->next()) {
        // The joining below neither pads to a fixed width nor removes blanks inside a line, so the
        // layout must not ask for either.
        EXPECT_NE(fields->fieldByName(QStringLiteral("FIXO")).asInteger(), 1);
        EXPECT_NE(fields->fieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).asInteger(), 1);
        // The fields of one register share an alias, for example X5 for each field of register 5,
        // which is how they are recognised again after the query has run.
        const QString alias = QStringLiteral(" AS X") + fields->fieldByName(QStringLiteral("ordem_registro")).asString();
        QString content = fields->fieldByName(QStringLiteral("CONTEUDO")).asString();
        // Type "V" names a column of the data query and goes in double quotes, which keep its
        // exact spelling. Anything else is a constant in single quotes, with inner quotes doubled
        // so that they do not end the literal.
        if (fields->fieldByName(QStringLiteral("TIPO")).asString() == QLatin1String("V"))
            expressions.append(QStringLiteral(" \"") + content + QStringLiteral("\"") + alias);
        else
            expressions.append(QLatin1Char('\'') + content.replace(QLatin1Char('\''), QStringLiteral("''"))
                               + QLatin1Char('\'') + alias);
    }
    db::Query q;
    // The data query becomes the inner query. Its parameters keep their names in the longer text,
    // so they are bound only after this call.
    q.setSql(QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", \r")) + QStringLiteral("   FROM (") + data
             + QLatin1Char(')'));
    q.paramByName(QStringLiteral("NUMERO_CAIXA")).setAsString(QStringLiteral("00000001007"));
    q.paramByName(QStringLiteral("PESO_LIQUIDO")).setAsFloat(20);
    q.paramByName(QStringLiteral("PESO_BRUTO")).setAsFloat(21);
    q.paramByName(QStringLiteral("TARA_CAIXA")).setAsFloat(0.8);
    q.paramByName(QStringLiteral("DATA_PRODUCAO")).setAsDateTime(testNow().wholeDay());
    q.paramByName(QStringLiteral("DATA_VALIDADE")).setAsDateTime(core::DateTime(testNow().wholeDay().days() + 90));
    q.paramByName(QStringLiteral("CODIGO_PRODUTO")).setAsString(QStringLiteral("12345"));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
    q.open();
    // One box gives one row; more rows would be ignored by the joining, which reads only the
    // current one.
    ASSERT_EQ(q.recordCount(), 1);
    // Consecutive columns of one register make one line.
    QStringList lines;
    QString key, line;
    for (int c = 0; c < q.fieldCount(); ++c) {
        const QString name = q.field(c).fieldName();
        // What follows an underscore is cut off, so that X5 and a name such as X5_1 count as the
        // same register. A name without an underscore is taken whole.
        const QString k = name.left(name.indexOf(QLatin1Char('_')) < 0 ? name.size() : name.indexOf(QLatin1Char('_')));
        // The first column has no line before it, and without the test for c > 0 an empty line
        // would lead the label.
        if (c > 0 && k != key) {
            lines.append(line.trimmed());
            line.clear();
        }
        key = k;
        line += q.field(c).asString();
    }
    // No further change of register follows the last one, so its line has to be added after the
    // loop.
    lines.append(line.trimmed());
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.first(), QStringLiteral("^XA^CI28"));
    // The index counts from 0, so this is the fifth register. Its text and weight must join
    // without a gap or a break.
    EXPECT_EQ(lines[4], QStringLiteral("^FO30,170^A0N,28,28^FDPeso líquido: 20,000 kg^FS"));
    // The box number keeps its leading zeros in the Code 128 bar code.
    EXPECT_EQ(lines[6], QStringLiteral("^FO30,260^BY3^BCN,120,Y,N,N^FD00000001007^FS"));
    EXPECT_EQ(lines.last(), QStringLiteral("^XZ"));
}

// A rejected box has no box number, so its label is drawn from the record of the attempt. The test
// writes such a record and fills the error template from it.
TEST_F(DemoPlant, ErrorLabelShowsTheRejectedBox)
{
    execute({QStringLiteral("insert into zavra_pcp.producao_automatica (id_producao_automatica, id_linha_producao, "
                            "data_criacao, usuario_criacao, string_plc, mensagem_erro) values (57, 2, sysdate, user, "
                            "'0000123450000002999R1010%21000g', "
                            "'ERROR_0004: Código não gerado no encaixotamento (Caixa não existe)')")});
    auto layout = select({QStringLiteral("select sql, layout_etiqueta from zavra_ven.layout_exp where id_layout_exp = 2")});
    db::Query q;
    q.setSql(layout->fieldByName(QStringLiteral("sql")).asString());
    // The error query takes a single parameter. It is called NUMERO_CAIXA as in the box label, but
    // here it carries the id of the production record, 57.
    ASSERT_EQ(q.params().size(), 1);
    q.paramByName(QStringLiteral("NUMERO_CAIXA")).setAsString(QStringLiteral("57"));
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    QString zpl = layout->fieldByName(QStringLiteral("layout_etiqueta")).asString();
    // A column without a mark is not reported here, unlike in the box label test; only leftover
    // marks fail, in the check below.
    for (int c = 0; c < q.fieldCount(); ++c)
        zpl.replace(QStringLiteral("<<") + q.field(c).fieldName() + QStringLiteral(">>"), q.field(c).asString(),
                    Qt::CaseInsensitive);
    EXPECT_FALSE(zpl.contains(QStringLiteral("<<")));
    // The record holds only the line's number, while the label has to show its description.
    EXPECT_TRUE(zpl.contains(QStringLiteral("LINHA 2 - ESTEIRA TORFRESMA")));
    // Only the start of the message is checked, so the template may shorten or wrap the rest.
    EXPECT_TRUE(zpl.contains(QStringLiteral("ERROR_0004: Código não gerado")));
    // The time is that of the fixed test clock, so the text can be compared in full.
    EXPECT_TRUE(zpl.contains(QStringLiteral("15/03/2024 10:30:00  Registro 57")));
}

TEST_F(DemoPlant, LinesOfTheConsoleAndWorkstationParameters)
{
    // The console's list: every demo line for the demo user and "TODAS", by description.
    auto lines = select({QStringLiteral("select 0 id_linha_producao, 'TODAS' descricao, null fornecedor_esteira_automat from dual"),
                         QStringLiteral("union"),
                         QStringLiteral("select l.id_linha_producao, l.descricao, l.fornecedor_esteira_automat"),
                         QStringLiteral("from ZAVRA_PCP.linha_producao l, ZAVRA_FIS.empresa e, ZAVRA_PCP.usuario_linha_producao u"),
                         QStringLiteral("where e.codigo_empresa = l.codigo_empresa"),
                         QStringLiteral("and e.codigo_empresa in (select codigo_empresa from zavra.empresas_permitidas)"),
                         QStringLiteral("and l.ativa = 1 and l.utiliza_esteira_automatizada = 1"),
                         QStringLiteral("and u.id_linha_producao = l.id_linha_producao and u.usuario = trim(user)"),
                         QStringLiteral("order by 2")});
    // The suppliers stand in for the lines, since their order shows the sorting by description.
    QStringList suppliers;
    for (; !lines->eof(); lines->next())
        suppliers.append(lines->fieldByName(QStringLiteral("fornecedor_esteira_automat")).asString());
    // The last two are empty for different reasons: the fourth line has no supplier, and "TODAS"
    // selects null. "TODAS" comes last because it sorts after the descriptions that begin with
    // "LINHA".
    EXPECT_EQ(suppliers, (QStringList{QStringLiteral("Aplipack"), QStringLiteral("Torfresma"), QStringLiteral("Asuan"),
                                      QString(), QString()}));

    // Another database user sees no company and so no line.
    engine->setUser(QStringLiteral("OUTRO"));
    EXPECT_EQ(select({QStringLiteral("select codigo_empresa from zavra.empresas_permitidas")})->recordCount(), 0);
    // The user is put back before the next statement, so that the station parameters are read as
    // the demo user.
    engine->setUser(QStringLiteral("ZAVRA"));

    // The parameters are kept by company and station, so exactly one row must match the station
    // "DEMO".
    auto tags = select({QStringLiteral("select plc_comunicacao, plc_tag_server, plc_tag_identificador, "
                                       "plc_tag_read_item1, plc_tag_write_item1 from ZAVRA_PCP.PARAMETRO_BALANCA "
                                       "where codigo_empresa = :codigo_empresa and estacao = :estacao")},
                       {{QStringLiteral("codigo_empresa"), num(1)}, {QStringLiteral("estacao"), str(QStringLiteral("DEMO"))}});
    ASSERT_EQ(tags->recordCount(), 1);
    // A null reads as empty text, so this covers both unset and blank parameters, and a failure
    // prints the column's name.
    for (int c = 0; c < tags->fieldCount(); ++c)
        EXPECT_FALSE(tags->field(c).asString().isEmpty()) << tags->field(c).fieldName().toStdString();
}
