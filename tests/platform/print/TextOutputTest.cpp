#include "platform/print/TextOutput.h"
#include "platform/print/PrintError.h"

#include "LoopbackReceiver.h"
#include "RawPortPrinter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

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

// One time-out for the whole job: a device that keeps taking a little now
// and then does not hold its label past it.
TEST(TextOutputTest, ADeviceThatTakesTheJobTooSlowlyFailsWithinItsTimeOut)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("impressora"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // Takes 4 KB every 100 ms until told to stop.
    std::thread slow([&] {
        char buf[4096];
        for (;;) {
            pollfd wake{stop[0], POLLIN, 0};
            if (::poll(&wake, 1, 100) != 0)
                return;
            [[maybe_unused]] const auto n = ::read(reader, buf, sizeof buf);
        }
    });
    TextOutput out = TextOutput::device(fifo);
    out.setTimeoutMs(1000);
    QElapsedTimer elapsed;
    elapsed.start();
    out.open();
    EXPECT_THROW(out.write(QByteArray(1024 * 1024, 'Z')), print::Error);
    EXPECT_LT(elapsed.elapsed(), 2000);
    EXPECT_NO_THROW(out.close());
    [[maybe_unused]] const auto n = ::write(stop[1], "x", 1);
    slow.join();
    ::close(stop[0]);
    ::close(stop[1]);
    ::close(reader);
}

TEST(TextOutputTest, WritingAClosedOutputFails)
{
    TextOutput out = TextOutput::device(QStringLiteral("/dev/null"));
    EXPECT_THROW(out.write("x"), print::Error);
}

namespace {

using Behaviour = RawPortPrinter::Behaviour;

// One job as the label routines deliver it: open, write, close (the close
// attempted after a failed write too). Whether it counts as printed.
bool imprimir(TextOutput &out, const QByteArray &job)
{
    try {
        out.open();
        try {
            out.write(job);
        } catch (const print::Error &) {
            try {
                out.close();
            } catch (const print::Error &) {
            }
            throw;
        }
        out.close();
        return true;
    } catch (const print::Error &) {
        return false;
    }
}

QByteArray etiqueta(qsizetype bytes)
{
    QByteArray job = "^XA^FD" + QByteArray(bytes, 'Z') + "^FS^XZ\r\n";
    return job;
}

} // namespace

// A network printer takes a job only when its end saw all of it: a reset at
// any point fails the label, while a printer that keeps its end open after
// reading everything has printed, and does not hold the job.
TEST(TextOutputNetworkTest, AResetPrinterFailsTheJobAndAnOpenEndDoesNotHoldIt)
{
    struct Case {
        const char *what;
        Behaviour behaviour;
        qsizetype part;
        qsizetype size;
        bool printed;
    };
    const Case cases[] = {
        {"resets at once", Behaviour::ResetAtOnce, 0, 100, false},
        {"reads part of a small job, then resets", Behaviour::ReadPartThenReset, 10, 100, false},
        {"reads part of a large job, then resets", Behaviour::ReadPartThenReset, 64 * 1024,
         4 * 1024 * 1024, false},
        {"reads everything and closes", Behaviour::ReadAllThenClose, 0, 2 * 1024 * 1024, true},
        {"reads everything and keeps its end open", Behaviour::ReadAllKeepOpen, 0, 100, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawPortPrinter printer(c.behaviour, c.part);
        TextOutput out = TextOutput::device(printer.address());
        out.setTimeoutMs(20000);
        const QByteArray job = etiqueta(c.size);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(imprimir(out, job), c.printed);
        // Decided by the printer, long before the time-out.
        EXPECT_LT(elapsed.elapsed(), 5000);
        EXPECT_FALSE(out.isOpen());
        if (c.printed) {
            ASSERT_TRUE(printer.waitForEndOfData());
            EXPECT_EQ(printer.received(), job);
        }
    }
}

// A printer that does not take the job fails it within one time-out for the
// whole job, whichever step it holds up: the data still on its way, or a
// printer that takes some now and then.
TEST(TextOutputNetworkTest, APrinterThatDoesNotTakeTheJobFailsItWithinTheTimeOut)
{
    constexpr int kTimeoutMs = 2000;
    struct Case {
        const char *what;
        Behaviour behaviour;
        qsizetype part;
        qsizetype size;
    };
    const Case cases[] = {
        {"never reads a label larger than the socket buffers", Behaviour::NeverRead, 0,
         16 * 1024 * 1024},
        {"never reads a label larger than its receive window", Behaviour::NeverRead, 0,
         1024 * 1024},
        {"reads a little now and then", Behaviour::Trickle, 64 * 1024, 8 * 1024 * 1024},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        RawPortPrinter printer(c.behaviour, c.part);
        TextOutput out = TextOutput::device(printer.address());
        out.setTimeoutMs(kTimeoutMs);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_FALSE(imprimir(out, etiqueta(c.size)));
        EXPECT_LT(elapsed.elapsed(), kTimeoutMs + 1000);
        EXPECT_FALSE(out.isOpen());
    }
}
