// A running line fed bad input through its real sources: each bad message
// leaves an error row with its code (and, on "Torfresma" lines, a "400"
// reply), nothing bad is recorded as a box, what the links hold for the line
// stays bounded, and the next good box is recorded.

#include "EntradaFixture.h"

#include "platform/serial/PtyPair.h"
#include "support/AsuanSim.h"
#include "support/NomeDoCaso.h"
#include "support/QtPrinters.h"

#include <QTcpServer>
#include <QTimer>

#include <QLoggingCategory>
#include <QScopeGuard>

using namespace entrada::test;

namespace {

class TorfresmaEntradaTest : public LinhaFixture {
protected:
    void SetUp() override
    {
        LinhaFixture::SetUp();
        inicia(kLinhaTorfresma);
    }
};

// Every kind of bad box string, each followed on the same connection by a
// good box: the bad one is refused with its code, the good one recorded.
TEST_F(TorfresmaEntradaTest, BadBoxStringsAreRefusedAndTheNextGoodBoxIsRecorded)
{
    struct Mensagem {
        // The message as the line takes it; none: the text sent, without the
        // blanks and line end around it.
        std::optional<QString> caixa;
        // The pre-label id the error row keeps; empty for none.
        QString preEtiqueta;
        int codigo;
    };
    struct Caso {
        const char *nome;
        QByteArray enviado;
        // What the line takes from it, in order: good boxes (code 0) and
        // refused messages.
        QList<Mensagem> mensagens;
    };
    // The bad boxes name a pre-label of their own, which the last case
    // then uses for a good box; the good box after each case takes the next
    // of the demo's.
    execute({QStringLiteral("INSERT INTO ZAVRA_PCP.PRE_ETIQUETA (ID_PRE_ETIQUETA, ID_ALFA, "
                            "ID_LINHA_PRODUCAO, SEQUENCIAL_PRODUTO, AMOSTRA, AMOSTRA_AUTOMATICA, "
                            "ULTIMA_ETIQUETA_LOTE) VALUES (2099, 'PL02099', 2, 1, 'N', 0, 0)")});
    const QByteArray peso40 = "0000123450000002099R1010%" + QByteArray(40, '9') + 'g';
    const QByteArray utf8Invalido = "\xc3\x28\xa0\xa1\xe2\x82\x28\xf0\x90\x28\xbc\xed\xa0\x80"
                                    "\xc0\xaf\xfe\xfe\xff\xff\xc3\x28\xa0\xa1\xe2\x82g";
    const QString pl2001 = QStringLiteral("2001");
    const QString pl2099 = QStringLiteral("2099");
    const auto comoEnviado = std::nullopt;
    const QList<Caso> casos = {
        {"too short, ended by a line end",
         "0000123450000002001R10\r\n",
         {{comoEnviado, pl2001, 2}}},
        {"product only", "000012345\n", {{comoEnviado, {}, 1}}},
        {"a 'g' before the weight does not end it", "000012345g\r\n", {{comoEnviado, {}, 4}}},
        {"only separators", "%%%%%%%%%%%%\r\n", {{comoEnviado, {}, 1}}},
        {"empty lines and blanks are no message", "\r\n\r\n  \t \n", {}},
        {"a weight of forty digits", peso40, {{comoEnviado, pl2099, 9}}},
        {"product not a number", "ABCDEFGHI0000002099R1010%21000g", {{comoEnviado, pl2099, 1}}},
        {"pre-label not a number", "00001234500000ABCDER1010%21000g", {{comoEnviado, {}, 4}}},
        {"pieces not a number", "0000123450000002099R10XX%21000g", {{comoEnviado, pl2099, 10}}},
        {"blank pieces", "0000123450000002099R10  %21000g", {{comoEnviado, pl2099, 10}}},
        {"weight not a number", "0000123450000002099R1010%21x00g", {{comoEnviado, pl2099, 2}}},
        {"weight below zero", "0000123450000002099R1010%-21000g", {{comoEnviado, pl2099, 2}}},
        {"weight 'nan'", "0000123450000002099R1010%nang", {{comoEnviado, pl2099, 2}}},
        {"weight 'inf'", "0000123450000002099R1010%infg", {{comoEnviado, pl2099, 2}}},
        {"NULs for the pre-label",
         QByteArray("000012345") + QByteArray(10, '\0') + "R1010%21000g",
         {{comoEnviado, {}, 4}}},
        {"a control character in the weight",
         "0000123450000002099R1010%21\x01"
         "000g",
         {{comoEnviado, pl2099, 2}}},
        {"0xFF bytes", QByteArray(40, '\xff') + "\r\n", {{comoEnviado, {}, 1}}},
        {"invalid UTF-8 up to a 'g'", utf8Invalido, {{comoEnviado, {}, 1}}},
        // Blanks and control characters around a message are no part of it.
        {"NULs and control characters around a line of garbage",
         QByteArray("\0\0\x01\x1b\x7f", 5) + QByteArray("lixo\0\r\n\0\x02", 10),
         {{QStringLiteral("\x7flixo"), {}, 1}}},
        // A box ends at its weight's "g": what follows up to the line end is
        // a message of its own.
        {"a good box with text after its weight",
         "0000123450000002099R1010%21000gEXTRA\r\n",
         {{QStringLiteral("0000123450000002099R1010%21000g"), pl2099, 0},
          {QStringLiteral("EXTRA"), {}, 1}}},
    };

    const int antes =
        scalar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\"")).toInt();
    ControladorTorfresma controlador(portaTorfresma());
    ASSERT_TRUE(controlador.conectado());
    QStringList respostas;
    QList<Evento> esperados;
    int boas = 0;
    for (qsizetype i = 0; i < casos.size(); ++i) {
        const Caso &c = casos[i];
        SCOPED_TRACE(c.nome);
        const QString seguinte = caixaBoa(static_cast<int>(i));
        for (const Mensagem &m : c.mensagens) {
            respostas << (m.codigo == 0 ? aceite() : recusa(m.codigo));
            esperados << Evento{
                m.preEtiqueta, m.caixa.value_or(QString::fromLatin1(c.enviado).trimmed()),
                m.codigo == 0 ? QStringLiteral("Gerado Lote Entrada") : erro(m.codigo)};
            boas += m.codigo == 0;
        }
        respostas << aceite();
        esperados << Evento{QString::number(2001 + i), seguinte,
                            QStringLiteral("Gerado Lote Entrada")};
        ++boas;
        controlador.envia(c.enviado + seguinte.toLatin1());
        EXPECT_EQ(controlador.aguardaRespostas(respostas.size()), respostas);
        EXPECT_EQ(aguardaEventos(esperados.size()), esperados);
        ASSERT_TRUE(rodando()) << diagnosticos().toStdString();
    }
    // Only the good boxes became boxes, each with its label.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\"")).toInt(),
              antes + boas);
    EXPECT_TRUE(impressora.waitForJobs(boas));
    EXPECT_EQ(errosDaInterface, QStringList());
}

// A peer that sends a megabyte without ending a box string is dropped once
// it has sent more than a box could hold; nothing it sent reaches the line,
// and the controller's next box is recorded.
TEST_F(TorfresmaEntradaTest, AMegabyteWithoutABoxEndDropsItsPeerAndTheLineGoesOn)
{
    QByteArray binario(1 << 20, '\0');
    for (qsizetype i = 0; i < binario.size(); ++i) {
        const char c = static_cast<char>(i % 256);
        binario[i] = c == 'g' || c == '\r' || c == '\n' ? '\xff' : c;
    }
    const struct {
        const char *nome;
        QByteArray dados;
    } envios[] = {
        {"letters", QByteArray(1 << 20, 'x')},
        {"digits", QByteArray(1 << 20, '7')},
        {"every byte but the ends", binario},
    };
    ControladorTorfresma controlador(portaTorfresma());
    ASSERT_TRUE(controlador.conectado());
    int caixa = 0;
    for (const auto &envio : envios) {
        SCOPED_TRACE(envio.nome);
        ControladorTorfresma intruso(portaTorfresma());
        ASSERT_TRUE(intruso.conectado());
        qsizetype maiorPendente = 0;
        std::size_t maiorFila = 0;
        qsizetype maiorTexto = 0;
        intruso.socket().write(envio.dados);
        EXPECT_TRUE(esperar([&] {
            maiorPendente = std::max(maiorPendente, aquisicao().textoSemFimTorfresma());
            maiorFila = std::max(maiorFila, aquisicao().mensagensEmEspera());
            maiorTexto =
                std::max(maiorTexto, console->vRetornossServerAutomatizacao.texto().size());
            return intruso.socket().state() == QAbstractSocket::UnconnectedState;
        })) << "the peer was not dropped";
        EXPECT_LE(maiorPendente, SeparadorMensagens::kMaximoPadrao);
        EXPECT_EQ(maiorFila, 0u);
        EXPECT_LE(maiorTexto, SeparadorMensagens::kMaximoPadrao);
        EXPECT_EQ(aquisicao().textoSemFimTorfresma(), 0);

        const QString boa = caixaBoa(caixa++);
        controlador.envia(boa.toLatin1());
        EXPECT_EQ(controlador.aguardaRespostas(caixa).value(caixa - 1), aceite());
        EXPECT_EQ(
            aguardaEventos(caixa).value(caixa - 1),
            (Evento{QString::number(2000 + caixa), boa, QStringLiteral("Gerado Lote Entrada")}));
        ASSERT_TRUE(rodando()) << diagnosticos().toStdString();
    }
    EXPECT_EQ(eventos().size(), caixa) << "nothing of the peers became an event";
}

namespace {

// A box the cycle refuses for a reason of the demo plant's own data (or
// records), as each box of the case comes through the running line.
struct CaixaDoCaso {
    QString texto;
    // 0: recorded; else the code (or the whole text, for composed ones).
    int codigo;
    QString mensagem;
};

struct CasoPlanta {
    const char *nome;
    QStringList preparo;
    QList<CaixaDoCaso> caixas;
};

void PrintTo(const CasoPlanta &c, std::ostream *os)
{
    *os << c.nome;
}

QList<CasoPlanta> casosPlanta()
{
    const QString hoje = QString::number(plantdb::test::testNow().wholeDay().days(), 'f', 0);
    auto produto12345 = [](int preEtiqueta, const char *pecas, int gramas) {
        return QStringLiteral("000012345%1R10%2%%3g")
            .arg(preEtiqueta, 10, 10, QLatin1Char('0'))
            .arg(QLatin1String(pecas))
            .arg(gramas);
    };
    return {
        {"NetWeightBelowTheProductsMinimum", {}, {{produto12345(2001, "10", 5000), 8, {}}}},
        {"NoPieces", {}, {{produto12345(2001, "00", 21000), 11, {}}}},
        {"PiecesAboveTheProductsMaximum", {}, {{produto12345(2001, "21", 21000), 12, {}}}},
        {"StandardWeightOutOfItsRange",
         {},
         {{QStringLiteral("0000234560000002011R1005%12000g"), 15, {}}}},
        {"PiecesTheRawMaterialDoesNotAllow",
         {QStringLiteral(
              "UPDATE ZAVRA_PCP.TABELA_PCP SET OPERACAO = 'P' WHERE ID_TABELA_PCP = 102"),
          QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET UTILIZA_CONTROLE_PECA = 1"),
          QStringLiteral("DELETE ZAVRA_PEC.PESAGEM_DESOSSA")},
         {{produto12345(2001, "10", 21000), 17, {}}}},
        {"SamplingWithoutARule",
         {QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET UTILIZA_COLETA_LOTE = 1, "
                         "QTDE_CAIXA_COLETA_LOTE = 2 WHERE ID_DESTINO_ABATE = 1")},
         {{produto12345(2001, "10", 21000), 18, {}}}},
        {"TheLotsFirstBoxIsASample",
         {QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET UTILIZA_COLETA_LOTE = 1, "
                         "COLETA_PRIMEIRA_CAIXA_LOTE = 1 WHERE ID_DESTINO_ABATE = 1")},
         {{produto12345(2001, "10", 21000), 20, {}}, {produto12345(2002, "10", 21000), 18, {}}}},
        {"TheOrdersWeightIsReached",
         {QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET CONTROLE_LOTE_POR_OP = 1 "
                         "WHERE ID_DESTINO_ABATE = 1"),
          QStringLiteral("UPDATE ZAVRA_PCP.ITEM_TABELA_PCP SET QUANTIDADE_PRODUZIR = 30 "
                         "WHERE ID_ITEM_TABELA_PCP = 1021")},
         {{produto12345(2001, "10", 21000), 0, {}}, {produto12345(2002, "10", 21000), 21, {}}}},
        {"AnotherOrderOfTheDayIsStillOpen",
         {QStringLiteral("UPDATE ZAVRA_PEC.DESTINO_ABATE SET CONTROLE_LOTE_POR_OP = 1, "
                         "QTDE_MAXIMA_KG_LOTE = 1254.5 WHERE ID_DESTINO_ABATE = 1"),
          QStringLiteral("INSERT INTO ZAVRA_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, "
                         "ID_LINHA_PRODUCAO, DATA_PROGRAMACAO, PRIORIDADE, SITUACAO, "
                         "SITUACAO_HISTORICO) VALUES (500, 1, 2, %1, 9, 'A', 'S')")
              .arg(hoje),
          QStringLiteral("INSERT INTO ZAVRA_PCP.ITEM_TABELA_PCP (ID_ITEM_TABELA_PCP, "
                         "ID_TABELA_PCP, SEQUENCIAL_PRODUTO, SITUACAO, ID_ORDEM_VENDA) "
                         "VALUES (5001, 500, 1, 'A', 1)"),
          QStringLiteral("UPDATE ZAVRA_PCP.PRE_ETIQUETA SET ID_TABELA_PCP = 500, "
                         "ID_LOTE_SEPARACAO = 77, PESO_LIQUIDO = 20 WHERE ID_PRE_ETIQUETA = 2010")},
         {{produto12345(2001, "10", 21000), 22,
           QStringLiteral("ERROR_0022: Operação não permitida! A O.P ( 500 ), falta pesar "
                          "1.234,50 Kg, é necessário concluir a mesma!")}}},
    };
}

class CodigoDaPlantaTest : public LinhaFixture, public ::testing::WithParamInterface<CasoPlanta> {};

} // namespace

// Each code the cycle gives on the demo plant's own data, through the
// running line: the reply, the error row, and nothing recorded for it.
TEST_P(CodigoDaPlantaTest, GivesItsCodeThroughTheRunningLine)
{
    const CasoPlanta &c = GetParam();
    for (const QString &sql : c.preparo)
        execute({sql});
    inicia(kLinhaTorfresma);
    const int antes =
        scalar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\"")).toInt();
    ControladorTorfresma controlador(portaTorfresma());
    ASSERT_TRUE(controlador.conectado());
    QStringList respostas;
    QList<Evento> esperados;
    int gravadas = 0;
    for (const CaixaDoCaso &cx : c.caixas) {
        const QString mensagem = cx.codigo == 0          ? QStringLiteral("Gerado Lote Entrada")
                                 : cx.mensagem.isEmpty() ? erro(cx.codigo)
                                                         : cx.mensagem;
        respostas << (cx.codigo == 0 ? aceite() : QStringLiteral("400: ") + mensagem);
        esperados << Evento{QString::number(cx.texto.mid(9, 10).toInt()), cx.texto, mensagem};
        gravadas += cx.codigo == 0;
        controlador.envia(cx.texto.toLatin1());
        EXPECT_EQ(controlador.aguardaRespostas(respostas.size()), respostas);
    }
    EXPECT_EQ(aguardaEventos(esperados.size()), esperados);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM \"ZAVRA_PCP.LOTE_ENTRADA\"")).toInt(),
              antes + gravadas);
    EXPECT_TRUE(rodando()) << diagnosticos().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachCodeOfThePlantsChecks, CodigoDaPlantaTest,
                         ::testing::ValuesIn(casosPlanta()), NomeDoCaso());

// An "Aplipack" controller whose stream carries a megabyte without a line
// end, or a flood of short messages: the line keeps at most what its bounds
// allow, refuses what it takes, and records the next good message.
class AplipackEntradaTest : public LinhaFixture {
protected:
    void SetUp() override
    {
        LinhaFixture::SetUp();
        servidor.setAddress(QHostAddress::LocalHost);
        ASSERT_TRUE(servidor.open());
        portaAutomacao(kLinhaAplipack, servidor.serverPort());
        inicia(kLinhaAplipack);
        ASSERT_TRUE(esperar([this] { return !servidor.connections().isEmpty(); }));
    }
    void TearDown() override
    {
        LinhaFixture::TearDown();
        servidor.close();
    }

    void escreve(const QByteArray &dados)
    {
        QTcpSocket *s = servidor.connections().value(0);
        ASSERT_NE(s, nullptr);
        s->write(dados);
        EXPECT_TRUE(esperar([s] { return s->bytesToWrite() == 0; }));
    }

    // Runs the event loop until the condition holds, noting the largest
    // amounts the link held for the line meanwhile.
    bool observa(const std::function<bool()> &condicao, int ms = 20000)
    {
        return esperar(
            [&] {
                maiorPendente =
                    std::max(maiorPendente, aquisicao().separadorAplipack().tamanhoPendente());
                maiorFila = std::max(maiorFila, aquisicao().mensagensEmEspera());
                maiorTexto =
                    std::max(maiorTexto, console->vRetornossClientAutomatizacao.texto().size());
                return condicao();
            },
            ms);
    }

    net::TcpServer servidor;
    qsizetype maiorPendente = 0;
    std::size_t maiorFila = 0;
    qsizetype maiorTexto = 0;
};

const QString kMensagemAplipack = QStringLiteral("01PL01001 012345010 21.00");
const QString kCaixaAplipack = QStringLiteral("0000123450000001001R1010%21000g");
// The event of the good message: its box recorded.
const Evento kGravadaAplipack{QStringLiteral("1001"), kCaixaAplipack,
                              QStringLiteral("Gerado Lote Entrada")};

TEST_F(AplipackEntradaTest, AMegabyteWithoutALineEndIsDroppedAndTheNextMessageRecorded)
{
    const SeparadorMensagens &separador = aquisicao().separadorAplipack();
    escreve(QByteArray(1 << 20, 'x'));
    // Dropped up to the next line end, or until the link has been quiet.
    EXPECT_TRUE(observa([&] { return separador.descartes() > 0 && !separador.pendente(); }));
    EXPECT_LE(maiorPendente, SeparadorMensagens::kMaximoPadrao);
    EXPECT_EQ(maiorFila, 0u);
    EXPECT_LE(maiorTexto, SeparadorMensagens::kMaximoPadrao);

    // A megabyte ended by a line end, right before a good message.
    escreve(QByteArray(1 << 20, '\xff') + "\r\n" + kMensagemAplipack.toLatin1() + "\r\n");
    EXPECT_EQ(aguardaEventos(1), QList<Evento>{kGravadaAplipack});
    EXPECT_LE(maiorPendente, SeparadorMensagens::kMaximoPadrao);
    EXPECT_TRUE(rodando()) << diagnosticos().toStdString();
}

TEST_F(AplipackEntradaTest, BadMessagesAreRefusedAndTheNextGoodOneRecorded)
{
    const QString naoLido = erro(23);
    const struct {
        QByteArray enviado;
        Evento evento;
    } casos[] = {
        {"NO LEIDO\r\n", {{}, QStringLiteral("NO LEIDO"), naoLido}},
        {QByteArray("\0\0\x01NO LEIDO\0\xff\r\n", 15), {{}, {}, naoLido}},
        {"01PL01\r\n", {{}, QStringLiteral("01PL01"), erro(2)}},
        {"\xff\xfe\xfd\xfc\xfb\xfa\xf9\xf8\xf7\xf6\xf5\xf4\xf3\xf2\xf1\xf0\xef\xee\xed\xec\xeb\xea"
         "\xe9\xe8\r\n",
         {{}, {}, erro(2)}},
        {"01PL01002 0123X5010 21.00\n", {{}, QStringLiteral("01PL01002 0123X5010 21.00"), erro(1)}},
        {"01PL01002 012345010 nan.0\n", {{}, QStringLiteral("01PL01002 012345010 nan.0"), erro(2)}},
    };
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(n);
        escreve(c.enviado);
        const QList<Evento> vistos = aguardaEventos(++n);
        ASSERT_EQ(vistos.size(), n);
        EXPECT_EQ(vistos.last().mensagem, c.evento.mensagem);
        if (!c.evento.caixa.isEmpty()) {
            EXPECT_EQ(vistos.last().caixa, c.evento.caixa);
        }
        EXPECT_TRUE(rodando()) << diagnosticos().toStdString();
    }
    escreve(kMensagemAplipack.toLatin1() + "\r\n");
    EXPECT_EQ(aguardaEventos(n + 1).value(n), kGravadaAplipack);
}

TEST_F(AplipackEntradaTest, AFloodOfMessagesWaitsInABoundedQueue)
{
    // The dropped messages are logged one by one.
    QLoggingCategory::setFilterRules(QStringLiteral("producao.worker.acquisition.warning=false"));
    const auto registro = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    const int quantas = 2000;
    QByteArray inundacao;
    for (int i = 0; i < quantas; ++i)
        inundacao += "NO LEIDO " + QByteArray::number(i) + "\r\n";
    escreve(inundacao + kMensagemAplipack.toLatin1() + "\r\n");
    EXPECT_TRUE(observa([&] {
        const QList<Evento> e = eventos();
        return !e.isEmpty() && e.last().mensagem == QLatin1String("Gerado Lote Entrada");
    }));
    EXPECT_LE(maiorFila, AquisicaoCaixa::kMaximoFila);
    const QList<Evento> e = eventos();
    // The oldest were dropped unread (how many the line took before the
    // queue filled depends on the timing); what the line took it refused.
    EXPECT_LT(e.size(), quantas / 2);
    for (qsizetype i = 0; i + 1 < e.size(); ++i)
        EXPECT_EQ(e[i].mensagem, erro(23)) << e[i];
    EXPECT_EQ(e.last(), kGravadaAplipack);
    EXPECT_TRUE(rodando()) << diagnosticos().toStdString();
}

// An "Asuan" controller's box strings, read from its tags.
TEST_F(LinhaFixture, AsuanBoxesWithoutPiecesOrWeightAreRefused)
{
    AsuanSim controlador;
    const QString boa = QStringLiteral("0000234560000003012R1005%10500g");
    ASSERT_TRUE(controlador.start(
        {QStringLiteral("--box"), QStringLiteral("0000234560000003011R10"), QStringLiteral("--box"),
         QStringLiteral("0000234560000003011R1000%10500g"), QStringLiteral("--box"), boa}));
    qputenv("PRODUCAO_TAG_MAP", AsuanSim::defaultMap().toLocal8Bit());
    qputenv("PRODUCAO_TAG_LIBRARY", QByteArray(PRODUCAO_TAG_LIBRARY_PATH));
    const auto semAmbiente = qScopeGuard([] {
        qunsetenv("PRODUCAO_TAG_MAP");
        qunsetenv("PRODUCAO_TAG_LIBRARY");
    });
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PLC_TAG_SERVER = :s")},
            {{QStringLiteral("s"), str(controlador.serverName())}});
    inicia(kLinhaAsuan);
    EXPECT_EQ(
        aguardaEventos(3),
        (QList<Evento>{
            {QStringLiteral("3011"), QStringLiteral("0000234560000003011R10"), erro(2)},
            {QStringLiteral("3011"), QStringLiteral("0000234560000003011R1000%10500g"), erro(10)},
            {QStringLiteral("3012"), boa, QStringLiteral("Gerado Lote Entrada")},
        }));
    EXPECT_TRUE(rodando()) << diagnosticos().toStdString();
}

// A scale on TCP written by the test: it sends its current frame every 20 ms
// to the line, which connects to it.
class BalancaTcp {
public:
    BalancaTcp()
    {
        m_servidor.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_relogio, &QTimer::timeout, &m_relogio, [this] {
            if (!m_quadro.isEmpty() && socket())
                socket()->write(m_quadro);
        });
        m_relogio.start(20);
    }
    quint16 porta() const { return m_servidor.serverPort(); }
    QTcpSocket *socket()
    {
        while (QTcpSocket *novo = m_servidor.nextPendingConnection())
            m_conexao.reset(novo);
        return m_conexao.get();
    }
    void quadro(const QByteArray &q) { m_quadro = q; }
    static QByteArray peso(int gramas)
    {
        return "\x02S" + QByteArray::number(gramas).rightJustified(6, '0') + "\r";
    }

private:
    QTcpServer m_servidor;
    std::unique_ptr<QTcpSocket> m_conexao;
    QTimer m_relogio;
    QByteArray m_quadro;
};

// The reader-and-scale line: its bar-code reader on a pseudo-terminal, its
// scale on TCP. Bar codes of the wrong length or of garbage, and a scale
// that sends garbage or a megabyte without a frame, are refused with their
// codes; the next good box is weighed and recorded.
TEST_F(LinhaFixture, TheReaderAndScaleLineRefusesBadCodesAndBadWeights)
{
    PtyPair leitor;
    ASSERT_TRUE(leitor.ok());
    BalancaTcp balanca;
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA SET PORTA_LEITOR = :p")},
            {{QStringLiteral("p"), str(leitor.slavePath())}});
    execute({QStringLiteral("UPDATE ZAVRA_PCP.PARAMETRO_BALANCA_ITEM SET COMUNICACAO = 'I', "
                            "IP = '127.0.0.1', IP_PORTA = :p")},
            {{QStringLiteral("p"), num(balanca.porta())}});
    execute({QStringLiteral("UPDATE ZAVRA_PCP.LINHA_PRODUCAO SET TIMEOUT_PESAGEM = 300 "
                            "WHERE ID_LINHA_PRODUCAO = 4")});
    inicia(kLinhaLeitor);
    ASSERT_TRUE(esperar([&] { return balanca.socket() != nullptr; }));
    balanca.quadro(BalancaTcp::peso(21000));
    // Each box starts by clearing what the reader read, so a code is read
    // once the worker waits: first once it has said so and begun its cycle,
    // then once it has cleared the code of the box before.
    ASSERT_TRUE(esperar(
        [&] { return diagnosticos().contains(QStringLiteral("ERP Disponível - Aguardando...")); }));
    QTest::qWait(200);
    auto aguardaLeitor = [&] {
        EXPECT_TRUE(esperar([&] { return console->vRetornoComPortLeitor.texto().isEmpty(); }));
    };

    const QString invalida = QString(29, QLatin1Char('0')) + QLatin1Char('g');
    const QString codigo = QStringLiteral("0000123450000004001R1010%");
    const QString erro19 = erro(19) + QStringLiteral(": ");
    const QByteArray megabyte(1 << 20, '\x05');
    const struct {
        const char *nome;
        QByteArray lido;
        // The scale's frame meanwhile, and a blob it sends first.
        QByteArray quadro;
        QByteArray antes;
        Evento evento;
    } casos[] = {
        // The invalid box string names no pre-label: its row has none, so
        // the grid shows it among the unidentified ones.
        {"24 characters",
         codigo.chopped(1).toLatin1(),
         {},
         {},
         {{}, invalida, erro19 + codigo.chopped(1)}},
        {"26 characters",
         codigo.toLatin1() + "9",
         {},
         {},
         {{}, invalida, erro19 + codigo + QLatin1Char('9')}},
        {"25 bytes 0xFF", QByteArray(25, '\xff'), {}, {}, {{}, QString(25, QChar(0xff)), erro(4)}},
        {"25 NULs", QByteArray(25, '\0'), {}, {}, {{}, QString(25, QChar(0)), erro(4)}},
        {"control characters and NULs of the wrong length",
         QByteArray("\x01\x02\0\x1b[2J", 7),
         {},
         {},
         {{}, invalida, erro19 + QStringLiteral("\x01\x02\0\x1b[2J").left(7)}},
        // Bytes without a frame's start give no weight. (A frame of the right
        // shape whose weight cannot be read gives the parser's previous
        // weight, by the frame parser's rules.)
        {"a scale sending 0xFF",
         codigo.toLatin1(),
         QByteArray(9, '\xff'),
         {},
         {QStringLiteral("4001"), codigo, erro(2)}},
        {"a scale that sent a megabyte without a frame",
         codigo.toLatin1(),
         QByteArray(),
         megabyte,
         {QStringLiteral("4001"), codigo, erro(2)}},
    };
    QList<Evento> esperados;
    int boas = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        balanca.quadro(c.quadro);
        if (!c.antes.isEmpty()) {
            balanca.socket()->write(c.antes);
            qsizetype maior = 0;
            EXPECT_TRUE(esperar([&] {
                maior = std::max(maior, console->vRetornossClientBalanca.texto().size());
                return balanca.socket()->bytesToWrite() == 0;
            }));
            EXPECT_LE(maior, AquisicaoCaixa::kMaximoBlocoBalanca);
        }
        // The scale's latest text is its bad one before the box comes.
        const QString ultimo =
            QString::fromLatin1(c.quadro.isEmpty() ? c.antes.right(1) : c.quadro);
        EXPECT_TRUE(ultimo.isEmpty() || esperar([&] {
                        return console->vRetornossClientBalanca.texto().endsWith(ultimo);
                    }));
        leitor.send(c.lido + "\r");
        esperados << c.evento;
        EXPECT_EQ(aguardaEventos(esperados.size()), esperados);
        ASSERT_TRUE(rodando()) << diagnosticos().toStdString();
        aguardaLeitor();

        // The next good box: the scale's frames again, and a new pre-label.
        balanca.quadro(BalancaTcp::peso(21000));
        const QString boa =
            QStringLiteral("000012345%1R1010%").arg(4002 + boas, 10, 10, QLatin1Char('0'));
        leitor.send(boa.toLatin1() + "\r");
        esperados << Evento{QString::number(4002 + boas), boa + QStringLiteral("21000g"),
                            QStringLiteral("Gerado Lote Entrada")};
        ++boas;
        EXPECT_EQ(aguardaEventos(esperados.size()), esperados);
        ASSERT_TRUE(rodando()) << diagnosticos().toStdString();
        aguardaLeitor();
    }
    EXPECT_LE(console->vRetornossClientBalanca.texto().size(), AquisicaoCaixa::kMaximoBlocoBalanca);
}

} // namespace
