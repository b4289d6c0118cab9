#include "platform/print/TextOutput.h"
#include "platform/print/PrintError.h"

#include "LoopbackReceiver.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using print::TextOutput;

TEST(TextOutputTest, RecognisesNetworkPrinterAddresses)
{
    struct Case {
        const char *name;
        bool socket;
        const char *host;
        quint16 port;
    };
    const Case cases[] = {
        {"socket://127.0.0.1:9100", true, "127.0.0.1", 9100},
        {"SOCKET://printer-7:6101", true, "printer-7", 6101},
        {"socket://10.1.1.5", true, "10.1.1.5", 9100},
        {"socket://", false, "", 0},
        {"LPT1", false, "", 0},
        {"/dev/usb/lp0", false, "", 0},
    };
    for (const Case &c : cases) {
        QString host;
        quint16 port = 0;
        EXPECT_EQ(TextOutput::isSocketAddress(QLatin1String(c.name), &host, &port), c.socket)
            << c.name;
        if (c.socket) {
            EXPECT_EQ(host, QLatin1String(c.host)) << c.name;
            EXPECT_EQ(port, c.port) << c.name;
        }
    }
}

TEST(TextOutputTest, WritesAFileFromTheStart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("porta"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier job that is longer");
    }
    TextOutput out = TextOutput::device(path);
    out.open();
    out.write("^XA^XZ\r\n");
    out.close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("^XA^XZ\r\n"));
}

TEST(TextOutputTest, SendsAJobToANetworkPrinter)
{
    LoopbackReceiver printer;
    TextOutput out = TextOutput::device(printer.address());
    out.open();
    out.write("^XA^FDum^FS");
    out.write("^XZ\r\n");
    out.close();
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs().at(0), QByteArray("^XA^FDum^FS^XZ\r\n"));
}

TEST(TextOutputTest, FailuresToOpenSayWhere)
{
    QTemporaryDir dir;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // A FIFO nobody reads is a printer that is not there: no waiting for one.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString targets[] = {dir.filePath(QStringLiteral("no/such/folder/porta")),
                               dir.filePath(QStringLiteral("nova")), fifo, QString(),
                               QStringLiteral("socket://127.0.0.1:%1").arg(closedPort)};
    for (const QString &target : targets) {
        TextOutput out = TextOutput::device(target);
        try {
            out.open();
            ADD_FAILURE() << "opened " << target.toStdString();
        } catch (const print::Error &e) {
            EXPECT_EQ(e.stage(), print::Error::Stage::Open) << target.toStdString();
        }
        EXPECT_FALSE(out.isOpen());
    }
    // Nothing is created for a name that does not exist.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nova"))));
}

TEST(TextOutputTest, ADeviceThatStopsTakingDataFailsWithinItsTimeOut)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("impressora"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A reader that never reads: the pipe fills and then takes nothing more.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TextOutput out = TextOutput::device(fifo);
    out.setTimeoutMs(200);
    out.open();
    try {
        out.write(QByteArray(1024 * 1024, 'Z'));
        ADD_FAILURE() << "the write returned";
    } catch (const print::Error &e) {
        EXPECT_EQ(e.stage(), print::Error::Stage::Write);
    }
    EXPECT_NO_THROW(out.close());
    ::close(reader);
}

TEST(TextOutputTest, WritingAClosedOutputFails)
{
    TextOutput out = TextOutput::device(QStringLiteral("/dev/null"));
    EXPECT_THROW(out.write("x"), print::Error);
}
