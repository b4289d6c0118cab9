#include "labels/EtiquetaZPL.h"

#include "platform/db/Error.h"
#include "platform/print/CupsServer.h"
#include "platform/print/LoopbackReceiver.h"
#include "platform/print/PrinterList.h"
#include "platform/print/RawPortPrinter.h"
#include "support/ScopedSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray conteudo(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(EnviarTextoPortaTest, WritesUtf8FollowedByCrLf)
{
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("LPT1"));
    ASSERT_TRUE(QFile(porta).open(QIODevice::WriteOnly));
    ScopedSettings settings;
    settings.set(QStringLiteral("printers/LPT1"), porta);
    EnviarTextoPorta(QString::fromUtf8("^XA^FDAçúcar^FS^XZ"), porta);
    EXPECT_EQ(conteudo(porta), QByteArray("^XA^FDA\xc3\xa7\xc3\xba"
                                          "car^FS^XZ\r\n"));

    LoopbackReceiver impressora;
    EnviarTextoPorta(QStringLiteral("^XA^XZ"), impressora.address());
    ASSERT_TRUE(impressora.waitForJobs(1));
    EXPECT_EQ(impressora.jobs().at(0), QByteArray("^XA^XZ\r\n"));
}

TEST(EnviarTextoPortaTest, ABlankTextSendsNothing)
{
    QTemporaryDir dir;
    const QString porta = dir.filePath(QStringLiteral("LPT1"));
    EXPECT_NO_THROW(EnviarTextoPorta(QStringLiteral(" \r\n "), porta));
    EXPECT_FALSE(QFile::exists(porta));
}

TEST(EnviarTextoPortaTest, EveryFailureIsOneError)
{
    QTemporaryDir dir;
    const QString portas[] = {dir.filePath(QStringLiteral("sem/pasta")),
                              QStringLiteral("socket://127.0.0.1:1"), QStringLiteral("LPT1")};
    for (const QString &porta : portas) {
        try {
            EnviarTextoPorta(QStringLiteral("^XA^XZ"), porta);
            ADD_FAILURE() << porta.toStdString();
        } catch (const db::Error &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8("Problemas ao abrir conexão com a porta ") +
                                       porta + QString::fromUtf8(" da impressora !"));
        }
    }
}

namespace {

// Sends a label; the error it failed with, or an empty text when it printed.
QString erroAoEnviar(const QString &texto, const QString &porta)
{
    try {
        EnviarTextoPorta(texto, porta);
        return QString();
    } catch (const db::Error &e) {
        return e.message();
    }
}

QString falhaDe(const QString &porta)
{
    return QString::fromUtf8("Problemas ao abrir conexão com a porta ") + porta +
           QString::fromUtf8(" da impressora !");
}

} // namespace

// Only the printer's end of the connection tells whether it took the label:
// a reset is the printing failure; a printer that keeps its end open after
// the label has printed it, without holding the label up.
TEST(EnviarTextoPortaTest, APrinterThatResetsFailsAndOneThatStaysOpenPrints)
{
    ScopedSettings settings;
    settings.set(QStringLiteral("printing/timeout_seconds"), QStringLiteral("20"));
    struct Caso {
        const char *como;
        RawPortPrinter::Behaviour comportamento;
        qsizetype parte;
        bool imprime;
    };
    const Caso casos[] = {
        {"resets at once", RawPortPrinter::Behaviour::ResetAtOnce, 0, false},
        {"reads part, then resets", RawPortPrinter::Behaviour::ReadPartThenReset, 8, false},
        {"reads it all, keeps its end open", RawPortPrinter::Behaviour::ReadAllKeepOpen, 0, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.como);
        RawPortPrinter impressora(c.comportamento, c.parte);
        QElapsedTimer tempo;
        tempo.start();
        EXPECT_EQ(erroAoEnviar(QStringLiteral("^XA^FDcaixa 1^FS^XZ"), impressora.address()),
                  c.imprime ? QString() : falhaDe(impressora.address()));
        EXPECT_LT(tempo.elapsed(), 5000);
        if (c.imprime) {
            ASSERT_TRUE(impressora.waitForEndOfData());
            EXPECT_EQ(impressora.received(), QByteArray("^XA^FDcaixa 1^FS^XZ\r\n"));
        }
    }
}

// A printer that takes the connection and never reads fails the label within
// the time-out, once for the whole label.
TEST(EnviarTextoPortaTest, AStalledPrinterFailsTheLabelWithinTheTimeOut)
{
    ScopedSettings settings;
    settings.set(QStringLiteral("printing/timeout_seconds"), QStringLiteral("2"));
    RawPortPrinter impressora(RawPortPrinter::Behaviour::NeverRead);
    const QString grande = QStringLiteral("^XA^FD") + QString(8 * 1024 * 1024, QLatin1Char('Z')) +
                           QStringLiteral("^FS^XZ");
    QElapsedTimer tempo;
    tempo.start();
    EXPECT_EQ(erroAoEnviar(grande, impressora.address()), falhaDe(impressora.address()));
    EXPECT_LT(tempo.elapsed(), 3000);
}

// A printer name from the database that names an ordinary file the settings
// do not name as a printer: refused, the file left byte for byte.
TEST(EnviarTextoPortaTest, AnOrdinaryFileIsNoPrinterUnlessTheSettingsNameIt)
{
    QTemporaryDir dir;
    const QString banco = dir.filePath(QStringLiteral("fabrica.db"));
    const QByteArray antes = QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\x01');
    {
        QFile f(banco);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(antes);
    }
    EXPECT_EQ(erroAoEnviar(QStringLiteral("^XA^XZ"), banco), falhaDe(banco));
    EXPECT_EQ(conteudo(banco), antes);
}

// Raw printing through the spooler, on a private scheduler with a default
// queue and a "generic" one.
class EnviarTextoImpressoraTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        linha = std::make_unique<LoopbackReceiver>();
        generica = std::make_unique<LoopbackReceiver>();
        server = std::make_unique<CupsServer>();
        problem = server->start({{QStringLiteral("linha1"), linha->address(), true},
                                 {QStringLiteral("zebra-generic"), generica->address(), false}});
    }
    static void TearDownTestSuite()
    {
        server.reset();
        linha.reset();
        generica.reset();
    }
    void SetUp() override
    {
        if (!problem.isEmpty())
            GTEST_SKIP() << "CUPS scheduler could not start here: " << problem.toStdString();
        print::PrinterList::instance().setCurrent(QString());
    }
    void TearDown() override { print::PrinterList::instance().setCurrent(QString()); }

    static inline std::unique_ptr<LoopbackReceiver> linha;
    static inline std::unique_ptr<LoopbackReceiver> generica;
    static inline std::unique_ptr<CupsServer> server;
    static inline QString problem;
};

TEST_F(EnviarTextoImpressoraTest, GenericInAnyCaseGoesRawToTheMatchingPrinter)
{
    const qsizetype antes = generica->jobs().size();
    EnviarTextoPorta(QStringLiteral("^XA^FDcaixa^FS^XZ"), QStringLiteral("gEnErIc"));
    ASSERT_TRUE(generica->waitForJobs(static_cast<int>(antes) + 1)) << server->log().toStdString();
    EXPECT_EQ(generica->jobs().at(antes), QByteArray("^XA^FDcaixa^FS^XZ"));
    EXPECT_EQ(print::PrinterList::instance().current(), QStringLiteral("zebra-generic"));
}

TEST_F(EnviarTextoImpressoraTest, WithoutAMatchTheCurrentPrinterPrints)
{
    const qsizetype antes = linha->jobs().size();
    EnviarTextoImpressora(QStringLiteral("GENERICA-INEXISTENTE"), QStringLiteral("^XA^XZ"));
    ASSERT_TRUE(linha->waitForJobs(static_cast<int>(antes) + 1)) << server->log().toStdString();
    EXPECT_EQ(linha->jobs().at(antes), QByteArray("^XA^XZ"));
}

TEST_F(EnviarTextoImpressoraTest, TsprnPrintsThroughTheDefaultPrinter)
{
    const qsizetype antes = linha->jobs().size();
    EnviarTextoPorta(QStringLiteral("linha de texto"), QStringLiteral("TSPRN"));
    ASSERT_TRUE(linha->waitForJobs(static_cast<int>(antes) + 1)) << server->log().toStdString();
    EXPECT_EQ(linha->jobs().at(antes), QByteArray("linha de texto\r\n"));
}
