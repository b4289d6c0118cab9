#include "platform/print/Spooler.h"
#include "platform/print/PrintError.h"
#include "platform/print/PrinterList.h"
#include "platform/print/TextOutput.h"

#include "CupsServer.h"
#include "LoopbackReceiver.h"
#include "support/ScopedSettings.h"

#include <gtest/gtest.h>

#include <memory>

// One scheduler for the whole program: two raw queues, the default one and a
// "generic" one, each printing to a loopback receiver.
class SpoolerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        linha = std::make_unique<LoopbackReceiver>();
        generica = std::make_unique<LoopbackReceiver>();
        server = std::make_unique<CupsServer>();
        problem =
            server->start({{QStringLiteral("linha1"), linha->address(), true},
                           {QStringLiteral("Zebra_Generic_ZPL"), generica->address(), false}});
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

    static inline std::unique_ptr<LoopbackReceiver> linha;
    static inline std::unique_ptr<LoopbackReceiver> generica;
    static inline std::unique_ptr<CupsServer> server;
    static inline QString problem;
};

TEST_F(SpoolerTest, ListsTheQueuesAndTheDefault)
{
    print::Spooler spooler;
    ASSERT_TRUE(spooler.connect());
    const QStringList printers = spooler.printers();
    EXPECT_TRUE(printers.contains(QStringLiteral("linha1")));
    EXPECT_TRUE(printers.contains(QStringLiteral("Zebra_Generic_ZPL")));
    EXPECT_EQ(spooler.defaultPrinter(), QStringLiteral("linha1"));
    EXPECT_TRUE(spooler.hasPrinter(QStringLiteral("Zebra_Generic_ZPL")));
    EXPECT_FALSE(spooler.hasPrinter(QStringLiteral("nao_existe")));
    EXPECT_NE(spooler.lastError(), 0);
}

TEST_F(SpoolerTest, ARawJobArrivesUnchanged)
{
    const int before = static_cast<int>(generica->jobs().size());
    const QByteArray data("^XA\r\n^FO10,10^FDlinha 1^FS\r\n^XZ\r\n");
    print::Spooler spooler;
    const QString queue = QStringLiteral("Zebra_Generic_ZPL");
    const int job = spooler.createJob(queue, QStringLiteral("teste"));
    ASSERT_GT(job, 0) << spooler.lastErrorText().toStdString();
    ASSERT_TRUE(
        spooler.startDocument(queue, job, QStringLiteral("teste"), print::Spooler::kRawFormat));
    ASSERT_TRUE(spooler.write(data));
    ASSERT_TRUE(spooler.finishDocument(queue));
    ASSERT_TRUE(generica->waitForJobs(before + 1)) << server->log().toStdString();
    EXPECT_EQ(generica->jobs().at(before), data);
}

TEST_F(SpoolerTest, AJobForAnUnknownQueueIsRefused)
{
    print::Spooler spooler;
    EXPECT_EQ(spooler.createJob(QStringLiteral("nao_existe"), QStringLiteral("teste")), 0);
    EXPECT_NE(spooler.lastError(), 0);
}

TEST_F(SpoolerTest, TheCurrentPrinterStartsAsTheDefaultAndFollowsASelection)
{
    print::PrinterList &list = print::PrinterList::instance();
    EXPECT_EQ(list.current(), QStringLiteral("linha1"));
    EXPECT_TRUE(list.selectContaining(QStringLiteral("GENERIC")));
    EXPECT_EQ(list.current(), QStringLiteral("Zebra_Generic_ZPL"));
    EXPECT_FALSE(list.selectContaining(QStringLiteral("nenhuma")));
    EXPECT_EQ(list.current(), QStringLiteral("Zebra_Generic_ZPL"));
    list.setCurrent(QString());
    EXPECT_EQ(list.current(), QStringLiteral("linha1"));
}

TEST_F(SpoolerTest, TextForTheDefaultPrinterGoesToItsQueue)
{
    const int before = static_cast<int>(linha->jobs().size());
    print::TextOutput out = print::TextOutput::defaultPrinterText(QStringLiteral("Etiqueta"));
    out.open();
    out.write("linha A\r\n");
    out.write("linha B\r\n");
    out.close();
    ASSERT_TRUE(linha->waitForJobs(before + 1)) << server->log().toStdString();
    // The queue has no driver here, so the text arrives as it was sent.
    EXPECT_EQ(linha->jobs().at(before), QByteArray("linha A\r\nlinha B\r\n"));
}

TEST_F(SpoolerTest, APrinterNameThatIsAQueueGetsARawJob)
{
    ScopedSettings settings;
    settings.set(QStringLiteral("printers/servidor/zebra"), QStringLiteral("Zebra_Generic_ZPL"));
    for (const char *name : {"Zebra_Generic_ZPL", "\\\\servidor\\zebra"}) {
        SCOPED_TRACE(name);
        const int before = static_cast<int>(generica->jobs().size());
        print::TextOutput out =
            print::TextOutput::printer(QLatin1String(name), QStringLiteral("Etiqueta"));
        out.open();
        out.write("^XA^FDum^FS");
        out.write("^XZ\r\n");
        out.close();
        ASSERT_TRUE(generica->waitForJobs(before + 1)) << server->log().toStdString();
        EXPECT_EQ(generica->jobs().at(before), QByteArray("^XA^FDum^FS^XZ\r\n"));
    }
}
