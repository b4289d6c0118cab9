#include "platform/serial/PortSettings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using serial::PortSettings;

namespace {

struct CasoTaxa {
    const char *nome;
    bool leitor;
    qint32 valor;
    qint32 esperado;
};

class TaxaTest : public ::testing::TestWithParam<CasoTaxa> {};

TEST_P(TaxaTest, SoTaxasDaListaMudamAPorta)
{
    const CasoTaxa &c = GetParam();
    PortSettings s;
    const auto &lista = c.leitor ? PortSettings::readerBaudRates() : PortSettings::scaleBaudRates();
    EXPECT_EQ(s.setBaudRateFrom(c.valor, lista), c.valor == c.esperado);
    EXPECT_EQ(s.baudRate, c.esperado);
}

INSTANTIATE_TEST_SUITE_P(Serial, TaxaTest,
                         ::testing::Values(CasoTaxa{"BalancaForaDaLista", false, 31250, 9600},
                                           CasoTaxa{"BalancaMaisLenta", false, 110, 110},
                                           CasoTaxa{"BalancaMaisRapida", false, 256000, 256000},
                                           CasoTaxa{"Balanca14400", false, 14400, 14400},
                                           CasoTaxa{"LeitorNaoAceita57600", true, 57600, 9600},
                                           CasoTaxa{"LeitorNaoAceita1200", true, 1200, 9600},
                                           CasoTaxa{"Leitor38400", true, 38400, 38400},
                                           CasoTaxa{"Zero", false, 0, 9600}),
                         [](const auto &p) { return std::string(p.param.nome); });

TEST(PortSettings, BitsDeDadosForaDe5a8NaoMudam)
{
    PortSettings s;
    EXPECT_FALSE(s.setDataBitsFrom(4));
    EXPECT_FALSE(s.setDataBitsFrom(9));
    EXPECT_EQ(s.dataBits, serial::DataBits::Eight);
    EXPECT_TRUE(s.setDataBitsFrom(5));
    EXPECT_EQ(s.dataBits, serial::DataBits::Five);
    EXPECT_TRUE(s.setDataBitsFrom(7));
    EXPECT_EQ(s.dataBits, serial::DataBits::Seven);
}

TEST(PortSettings, BitsDeParadaUmUmEMeioOuDois)
{
    const std::pair<double, serial::StopBits> casos[] = {
        {1.0, serial::StopBits::One}, {1.5, serial::StopBits::OneAndHalf},
        {2.0, serial::StopBits::Two}, {0.0, serial::StopBits::Two},
        {3.0, serial::StopBits::Two}, {1.25, serial::StopBits::Two},
    };
    for (const auto &[valor, esperado] : casos) {
        PortSettings s;
        s.setStopBitsFrom(valor);
        EXPECT_EQ(s.stopBits, esperado) << valor;
    }
}

TEST(PortSettings, IniGuardaERestauraTudo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString arquivo = dir.filePath(QStringLiteral("PORT.INI"));
    PortSettings gravada;
    gravada.portName = QStringLiteral("\\\\.\\COM12");
    gravada.baudRate = 19200;
    gravada.dataBits = serial::DataBits::Seven;
    gravada.stopBits = serial::StopBits::OneAndHalf;
    gravada.parity = serial::Parity::Mark;
    gravada.flowControl = serial::FlowControl::Software;
    ASSERT_TRUE(gravada.saveToIni(arquivo));

    PortSettings lida;
    ASSERT_TRUE(lida.loadFromIni(arquivo));
    EXPECT_EQ(lida, gravada);
}

TEST(PortSettings, IniSemChavesOuComLixoMantemOValorAtual)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("PORT.INI"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[ComPort]\nBaudRate=abc\nDataBits=12\nStopBits=7\nParity=Strange\nFlowControl=hardware\n");
    f.close();

    PortSettings s;
    s.portName = QStringLiteral("COM4");
    ASSERT_TRUE(s.loadFromIni(arquivo));
    EXPECT_EQ(s.portName, QStringLiteral("COM4"));
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.dataBits, serial::DataBits::Eight);
    EXPECT_EQ(s.stopBits, serial::StopBits::One);
    EXPECT_EQ(s.parity, serial::Parity::None);
    EXPECT_EQ(s.flowControl, serial::FlowControl::Hardware);
}

TEST(PortSettings, ArquivoAusenteOuPastaInexistente)
{
    QTemporaryDir dir;
    PortSettings s;
    EXPECT_FALSE(s.loadFromIni(dir.filePath(QStringLiteral("nada.ini"))));
    EXPECT_EQ(s, PortSettings{});
    QFile arquivo(dir.filePath(QStringLiteral("arquivo")));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    EXPECT_FALSE(s.saveToIni(dir.filePath(QStringLiteral("arquivo/PORT.INI"))));
}

} // namespace
