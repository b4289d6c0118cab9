#include "peripherals/ParametrosPeriferico.h"

#include "peripherals/EstacaoFixture.h"
#include "plantdb/DemoPlant.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"

#include <QMap>

#include <gtest/gtest.h>

namespace {

class ParametrosTest : public EstacaoFixture {};

TEST_F(ParametrosTest, EstacaoSemItensAindaEParametrizada)
{
    estacao(1, QStringLiteral("EST1"),
            {c("PORTA", s(QStringLiteral("com2"))), c("BITS_SEGUNDOS", n(4800)),
             c("BALANCA", s(QStringLiteral("balança da estação"))),
             c("PORTA_IMPRESSORA_1", s(QStringLiteral("socket://10.0.0.9:9100")))});
    const TParametrizacaoPeriferico p = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 0);
    EXPECT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(p.TamanhoBuffer, 0);
    EXPECT_TRUE(p.balancaComunicacao.isEmpty());
    EXPECT_TRUE(p.balancaIP.isEmpty());
    EXPECT_EQ(p.id_parametro_balanca_item.toDouble(), 0.0);
    EXPECT_EQ(p.id_parametro_balanca.toDouble(), 1.0);
    // The station's own values stand in for the missing item.
    EXPECT_EQ(p.PortaComunicacao, QStringLiteral("COM2"));
    EXPECT_EQ(p.BitsSegundos, 4800);
    EXPECT_EQ(p.Balanca, QStringLiteral("BALANÇA DA ESTAÇÃO"));
    EXPECT_EQ(p.portaImpressora1, QStringLiteral("socket://10.0.0.9:9100"));
}

TEST_F(ParametrosTest, EstacaoSemLinhaDaORegistroInicial)
{
    estacao(1, QStringLiteral("EST1"));
    const TParametrizacaoPeriferico p = CarregaParametrosPeriferico(1, QStringLiteral("OUTRA"), 0);
    EXPECT_FALSE(p.Parametrizado);
    EXPECT_EQ(p.UtilizaEstabilizacaoBalanca, 1);
    EXPECT_EQ(p.UtilizaEstabilizacaoBalancao, 1);
    EXPECT_EQ(p.Paridade, ppNenhum);
    EXPECT_EQ(p.ControleFluxo, cfNenhum);
    EXPECT_TRUE(p.PortaComunicacao.isEmpty());
    EXPECT_FALSE(CarregaParametrosPeriferico(2, QStringLiteral("EST1"), 0).Parametrizado);
}

TEST_F(ParametrosTest, ItemSobreEstacaoEModeloSobreEstacao)
{
    estacao(1, QStringLiteral("EST1"),
            {c("PORTA", s(QStringLiteral("COM1"))), c("BITS_SEGUNDOS", n(4800)),
             c("BITS_DADOS", n(7)), c("BALANCA", s(QStringLiteral("Estação"))), c("SLEEP", n(10))});
    modelo(5, {c("NOME_MODELO_BALANCA", s(QStringLiteral("toledo prix"))),
               c("ROTINA", s(QStringLiteral("p"))), c("FORMA_ENVIO_PESO", n(1)),
               c("POSICAO_INICIO_SEQ_PESAGEM", n(3)), c("TAMANHO_SEQ_PESAGEM", n(4))});
    item(10, 1,
         {c("ID_BALANCA", n(5)), c("PADRAO", n(1)), c("COMUNICACAO", s(QStringLiteral("S"))),
          c("PORTA", s(QStringLiteral("/dev/ttyUSB0"))), c("BITS_SEGUNDOS", n(19200)),
          c("TAMANHO_SEQ_PESAGEM", n(6)), c("TAMANHO_BUFFER", n(12)), c("BITS_PARADA", n(1.5)),
          c("VARIACAO_VERIFICACAO_PESO", n(2.6)), c("CARACTER_ZERADA", s(QStringLiteral("ZZ"))),
          c("PROTOCOLO_CAPTURA_PESO", n(1)), c("DETECTAR_PORTA_SERIAL", n(1)),
          c("IP_PORTA", n(40001))});
    const TParametrizacaoPeriferico p = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 10);
    ASSERT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.PortaComunicacao, QStringLiteral("/DEV/TTYUSB0"));
    EXPECT_EQ(p.BitsSegundos, 19200);
    EXPECT_EQ(p.BitsDados, 7);
    EXPECT_EQ(p.TempoEspera, 10);
    EXPECT_EQ(p.Balanca, QStringLiteral("TOLEDO PRIX"));
    EXPECT_EQ(p.TipoRotinaBalanca, QStringLiteral("P"));
    EXPECT_EQ(p.FormaEnvioPeso, 1);
    EXPECT_EQ(p.PosicaoInicioIndicadorPesagem, 3);
    EXPECT_EQ(p.TamanhoIndicadorPesagem, 6);
    EXPECT_EQ(p.TamanhoBuffer, 12);
    EXPECT_EQ(p.BitsParada, 1.5);
    EXPECT_EQ(p.VariacaoVerificacaoPeso, 3.0);
    EXPECT_EQ(p.CaracterOsc, QStringLiteral("Z"));
    EXPECT_EQ(p.protocoloBalancaPrix, 1);
    EXPECT_EQ(p.protocoloCapturaPeso, 1);
    EXPECT_EQ(p.detectar_porta_serial, 1);
    EXPECT_EQ(p.balancaComunicacao, QStringLiteral("S"));
    EXPECT_EQ(p.id_parametro_balanca_item.toDouble(), 10.0);
    // Kept in 16 bits as the parameter record has it.
    EXPECT_EQ(p.balancaIpPorta, static_cast<qint16>(40001));
}

TEST_F(ParametrosTest, ItemZeroEscolheOPadraoEOInformadoEscolheQualquerUm)
{
    estacao(1, QStringLiteral("EST1"));
    item(10, 1, {c("PADRAO", n(0)), c("PORTA", s(QStringLiteral("COM3")))});
    item(11, 1, {c("PADRAO", n(1)), c("PORTA", s(QStringLiteral("COM4")))});
    EXPECT_EQ(CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 0).PortaComunicacao,
              QStringLiteral("COM4"));
    EXPECT_EQ(CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 10).PortaComunicacao,
              QStringLiteral("COM3"));
    EXPECT_FALSE(CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 99).Parametrizado);
}

TEST_F(ParametrosTest, DoisItensPadraoUsaOPrimeiro)
{
    estacao(1, QStringLiteral("EST1"));
    item(10, 1, {c("PADRAO", n(1)), c("PORTA", s(QStringLiteral("COM3")))});
    item(11, 1, {c("PADRAO", n(1)), c("PORTA", s(QStringLiteral("COM4")))});
    const TParametrizacaoPeriferico p = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 0);
    EXPECT_TRUE(p.Parametrizado);
    EXPECT_TRUE(p.PortaComunicacao == QStringLiteral("COM3") ||
                p.PortaComunicacao == QStringLiteral("COM4"));
}

TEST_F(ParametrosTest, TextosDaLinhaDoBanco)
{
    estacao(1, QStringLiteral("EST1"),
            {c("PARIDADE_LEITOR", s(QStringLiteral("impar"))),
             c("CONTROLE_FLUXO_LEITOR", s(QStringLiteral("software"))),
             c("EQUIP_CLAS_PARIDADE", s(QStringLiteral("Marca"))),
             c("EQUIP_CLAS_CONTROLE_FLUXO", s(QStringLiteral("Hardware"))),
             c("EQUIP_CLAS_BITS_PARADA", n(2))});
    item(10, 1,
         {c("PADRAO", n(1)), c("PARIDADE", s(QStringLiteral("ímpar"))),
          c("CONTROLE_FLUXO", s(QStringLiteral("RTS/CTS"))),
          c("CARACTER_ESTAB", s(QStringLiteral("SE"))), c("COMUNICACAO", s(QStringLiteral("s")))});
    const TParametrizacaoPeriferico p = CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 0);
    EXPECT_EQ(p.Paridade, ppImpar);
    EXPECT_EQ(p.ParidadeLeitor, ppEspaco);
    EXPECT_EQ(p.EquipClasParidade, ppMarca);
    EXPECT_EQ(p.ControleFluxo, cfNenhum);
    EXPECT_EQ(p.ControleFluxoLeitor, cfSoftware);
    EXPECT_EQ(p.EquipClasControleFluxo, cfHardware);
    EXPECT_EQ(p.CaracterEstab, QStringLiteral("S"));
    EXPECT_EQ(p.balancaComunicacao, QStringLiteral("s"));
    EXPECT_EQ(p.EquipClasBitsParada, 2.0);
}

TEST(Parametros, MapeamentoDeParidade)
{
    const std::pair<QString, TParidadePeriferico> casos[] = {
        {QStringLiteral("NENHUM"), ppNenhum},
        {QStringLiteral("nenhum"), ppNenhum},
        {QStringLiteral("Par"), ppPar},
        {QStringLiteral("ímpar"), ppImpar},
        {QStringLiteral("ÍMPAR"), ppImpar},
        {QStringLiteral("impar"), ppEspaco},
        {QStringLiteral("marca"), ppMarca},
        {QStringLiteral("espaço"), ppEspaco},
        {QString(), ppEspaco},
        {QStringLiteral(" PAR"), ppEspaco},
    };
    for (const auto &[texto, esperado] : casos)
        EXPECT_EQ(ParidadeDoTexto(texto), esperado) << texto.toStdString();
}

TEST(Parametros, MapeamentoDeControleDeFluxo)
{
    const std::pair<QString, TControleFluxo> casos[] = {
        {QStringLiteral("Nenhum"), cfNenhum},
        {QStringLiteral("hardware"), cfHardware},
        {QStringLiteral("SOFTWARE"), cfSoftware},
        {QStringLiteral("XON/XOFF"), cfNenhum},
        {QString(), cfNenhum},
    };
    for (const auto &[texto, esperado] : casos)
        EXPECT_EQ(ControleFluxoDoTexto(texto), esperado) << texto.toStdString();
}

TEST_F(ParametrosTest, ErroDoBancoSobeSemMudanca)
{
    estacao(1, QStringLiteral("EST1"), {c("SLEEP", s(QStringLiteral("muito")))});
    EXPECT_THROW(CarregaParametrosPeriferico(1, QStringLiteral("EST1"), 0), db::Error);
}

TEST_F(ParametrosTest, FormasDoFiltroDeItem)
{
    db::Query comItem;
    comItem.setSql(SqlCarregaParametrosPeriferico(7));
    db::Query padrao;
    padrao.setSql(SqlCarregaParametrosPeriferico(0));
    db::Query producao;
    producao.setSql(SqlParametrosProducao());
    EXPECT_TRUE(comItem.sqlText().startsWith(QStringLiteral("SELECT /*ROTINASBALANCA*/")));
    EXPECT_NE(comItem.findParam(QStringLiteral("ITEM_BALANCA")), nullptr);
    EXPECT_NE(padrao.findParam(QStringLiteral("ITEM_BALANCA")), nullptr);
    EXPECT_EQ(producao.findParam(QStringLiteral("ITEM_BALANCA")), nullptr);
    EXPECT_TRUE(comItem.sqlText().contains(QStringLiteral("FORMA_ENVIO_PESO")));
    EXPECT_FALSE(producao.sqlText().contains(QStringLiteral("FORMA_ENVIO_PESO")));
}

TEST_F(ParametrosTest, ParametrosProducaoDoItemPadrao)
{
    estacao(1, QStringLiteral("EST1"),
            {c("PORTA_IMPRESSORA_1", s(QStringLiteral("/dev/usb/lp0"))),
             c("PORTA_IMPRESSORA_2", s(QStringLiteral("ZEBRA2")))});
    item(10, 1, {c("PADRAO", n(0)), c("PORTA", s(QStringLiteral("COM3")))});
    item(11, 1, {c("PADRAO", n(1)), c("PORTA", s(QStringLiteral("COM4")))});
    db::Query q;
    q.setSql(SqlParametrosProducao());
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(QStringLiteral("EST1"));
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("PORTA")).asString(), QStringLiteral("COM4"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("PORTA_IMPRESSORA_1")).asString(),
              QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(q.fieldByName(QStringLiteral("PORTA_IMPRESSORA_2")).asString(),
              QStringLiteral("ZEBRA2"));
    EXPECT_FALSE(q.hasField(QStringLiteral("TAMANHO_SEQ_PESAGEM")));
}

TEST_F(ParametrosTest, ListaDePortasEmOrdemComSemPortaNoFim)
{
    estacao(1, QStringLiteral("EST1"));
    estacao(2, QStringLiteral("EST2"));
    item(12, 1, {c("COMUNICACAO", s(QStringLiteral("I"))), c("IP", s(QStringLiteral("10.0.0.5")))});
    item(11, 1, {c("PORTA", s(QStringLiteral("COM3")))});
    item(10, 1, {c("PORTA", s(QStringLiteral("COM3")))});
    item(13, 1, {c("PORTA", s(QStringLiteral("COM1")))});
    item(14, 1, {c("COMUNICACAO", s(QStringLiteral("I"))), c("IP", s(QStringLiteral("10.0.0.6")))});
    item(20, 2, {c("PORTA", s(QStringLiteral("COM2")))});
    db::Query q;
    q.setSql(SqlListaBalanca());
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(1);
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(QStringLiteral("EST1"));
    q.open();
    QStringList linhas;
    for (; !q.eof(); q.next())
        linhas << QStringLiteral("%1 %2 %3")
                      .arg(q.fieldByName(QStringLiteral("INDICE")).asInteger())
                      .arg(q.fieldByName(QStringLiteral("PORTA")).asString())
                      .arg(q.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger());
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("0 COM1 13"), QStringLiteral("1 COM3 10"),
                                   QStringLiteral("2  12")}));
}

TEST_F(ParametrosTest, BalancaPadraoComIndiceDaPorta)
{
    estacao(1, QStringLiteral("EST1"));
    modelo(5, {c("NOME_MODELO_BALANCA", s(QStringLiteral("GENÉRICA")))});
    item(10, 1,
         {c("ID_BALANCA", n(5)), c("PADRAO", n(1)), c("PORTA", s(QStringLiteral("COM3"))),
          c("DESCRICAO_BALANCA", s(QStringLiteral("Balança 1")))});
    item(11, 1, {c("ID_BALANCA", n(5)), c("PADRAO", n(0)), c("PORTA", s(QStringLiteral("COM1")))});
    item(12, 1,
         {c("ID_BALANCA", n(5)), c("PADRAO", n(1)), c("IP", s(QStringLiteral("10.0.0.5"))),
          c("IP_PORTA", n(4001))});
    item(13, 1, {c("ID_BALANCA", n(5)), c("PADRAO", n(0)), c("IP", s(QStringLiteral("10.0.0.7")))});
    item(14, 1, {c("ID_BALANCA", n(5)), c("PADRAO", n(1)), c("IP_PORTA", n(4002))});
    db::Query q;
    q.setSql(SqlBalanca());
    q.paramByName(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(1);
    q.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(QStringLiteral("EST1"));
    q.open();
    QMap<int, int> indicePorItem;
    for (; !q.eof(); q.next()) {
        EXPECT_EQ(q.fieldByName(QStringLiteral("NOME_MODELO_BALANCA")).asString(),
                  QStringLiteral("GENÉRICA"));
        EXPECT_EQ(q.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger(), 1);
        indicePorItem.insert(q.fieldByName(QStringLiteral("ID_PARAMETRO_BALANCA_ITEM")).asInteger(),
                             q.fieldByName(QStringLiteral("INDICE")).asInteger());
    }
    // Keys ranked by port, TCP port, address: COM1, COM3, 10.0.0.5:4001,
    // :4002 (no address), 10.0.0.7.
    EXPECT_EQ(indicePorItem, (QMap<int, int>{{10, 1}, {12, 2}, {14, 3}}));
}

TEST_F(ParametrosTest, EstacaoDeDemonstracao)
{
    plantdb::DemoPlant::create(*engine);
    const TParametrizacaoPeriferico p =
        CarregaParametrosPeriferico(plantdb::DemoPlant::kCompany, QStringLiteral("DEMO"), 0);
    ASSERT_TRUE(p.Parametrizado);
    EXPECT_EQ(p.balancaComunicacao, QStringLiteral("I"));
    EXPECT_EQ(p.balancaIP, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(p.TipoRotinaBalanca, QStringLiteral("G"));
    EXPECT_EQ(p.CaracterInicio, 2);
    EXPECT_EQ(p.TamanhoBuffer, 8);
    EXPECT_EQ(p.PortaComunicacaoLeitor, QStringLiteral("COM1"));
    EXPECT_EQ(p.StringFimLeitor, QStringLiteral("\r"));
    EXPECT_EQ(p.Paridade, ppNenhum);
}

} // namespace
