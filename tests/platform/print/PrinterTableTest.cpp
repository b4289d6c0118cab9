#include "platform/print/PrinterTable.h"
#include "platform/print/PrintError.h"
#include "platform/print/TextOutput.h"

#include "LoopbackReceiver.h"
#include "platform/serial/DeviceTable.h"
#include "support/ScopedSettings.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using print::PrinterTable;
using Kind = print::PrinterTable::Destination::Kind;

namespace {

// No spooler answers: a name is a CUPS destination only where a test starts one.
class SemSpooler {
public:
    SemSpooler() : m_before(qgetenv("CUPS_SERVER"))
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(probe.serverPort()));
    }
    ~SemSpooler()
    {
        if (m_before.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", m_before);
    }
    SemSpooler(const SemSpooler &) = delete;
    SemSpooler &operator=(const SemSpooler &) = delete;

private:
    QByteArray m_before;
};

class PrinterTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        serialBefore = serial::deviceTable().overrides();
        cwdBefore = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override
    {
        QDir::setCurrent(cwdBefore);
        serial::deviceTable().setOverrides(serialBefore);
    }

    QString existing(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
    SemSpooler semSpooler;
    QHash<QString, QString> serialBefore;
    QString cwdBefore;
};

TEST_F(PrinterTableTest, NamesOfTheOriginalInstallationMapThroughTheSettings)
{
    const QString zebra = existing(QStringLiteral("zebra"));
    const QString expedicao = existing(QStringLiteral("expedicao"));
    const QString com = existing(QStringLiteral("ttyS9"));
    existing(QStringLiteral("AQUI"));
    const QString fifo = dir.filePath(QStringLiteral("fila"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    serial::deviceTable().setOverrides({{QStringLiteral("COM3"), QStringLiteral("/dev/null")},
                                        {QStringLiteral("COM4"), dir.filePath(QStringLiteral("x"))},
                                        {QStringLiteral("COM5"), com}});
    ScopedSettings settings;
    settings.set(QStringLiteral("printers/LPT1"), zebra);
    settings.set(QStringLiteral("printers/lpt2"), QStringLiteral(" socket://10.0.0.9:9100 "));
    settings.set(QStringLiteral("printers/servidor/expedicao"), expedicao);
    settings.set(QStringLiteral("printers/COM4"), zebra);
    settings.set(QStringLiteral("printers/LPT3"), dir.filePath(QStringLiteral("sumiu")));
    const PrinterTable table = PrinterTable::fromSettings();

    struct Case {
        QString name;
        Kind kind;
        QString target;
    };
    const Case cases[] = {
        {QStringLiteral("LPT1"), Kind::Path, zebra},
        {QStringLiteral("lpt1:"), Kind::Path, zebra},
        {QStringLiteral("\\\\.\\LPT1"), Kind::Path, zebra},
        {QStringLiteral("LPT2"), Kind::Socket, QStringLiteral("socket://10.0.0.9:9100")},
        {QStringLiteral("\\\\servidor\\expedicao"), Kind::Path, expedicao},
        {QStringLiteral("\\\\SERVIDOR\\Expedicao"), Kind::Path, expedicao},
        // Through the table only, and only to something that is there.
        {QStringLiteral("LPT3"), Kind::None, QString()},
        {QStringLiteral("LPT9"), Kind::None, QString()},
        {QStringLiteral("\\\\servidor\\outra"), Kind::None, QString()},
        // COMn through the serial device table, as the scales' ports.
        {QStringLiteral("COM3"), Kind::Path, QStringLiteral("/dev/null")},
        {QStringLiteral("COM4"), Kind::None, QString()},
        {QStringLiteral("COM5"), Kind::None, QString()},
        {QStringLiteral("socket://127.0.0.1:6101"), Kind::Socket,
         QStringLiteral("socket://127.0.0.1:6101")},
        // Devices as they are; an ordinary file only where the table names it.
        {QStringLiteral("/dev/null"), Kind::Path, QStringLiteral("/dev/null")},
        {fifo, Kind::Path, fifo},
        {zebra, Kind::Path, zebra},
        {QStringLiteral("AQUI"), Kind::None, QString()},
        {dir.filePath(QStringLiteral("nova")), Kind::None, QString()},
        {QStringLiteral("ZEBRA2"), Kind::None, QString()},
        {QString(), Kind::None, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const PrinterTable::Destination d = table.resolve(c.name);
        EXPECT_EQ(d.kind, c.kind);
        EXPECT_EQ(d.target, c.target);
    }
}

TEST_F(PrinterTableTest, TheTimeOutComesFromTheSettings)
{
    struct Case {
        const char *value;
        int ms;
    };
    const Case cases[] = {{nullptr, 30000}, {"5", 5000}, {"0", 30000}, {"dez", 30000}};
    for (const Case &c : cases) {
        ScopedSettings settings;
        if (c.value)
            settings.set(QStringLiteral("printing/timeout_seconds"), QLatin1String(c.value));
        EXPECT_EQ(PrinterTable::fromSettings().timeoutMs(), c.ms) << (c.value ? c.value : "unset");
        EXPECT_EQ(
            print::TextOutput::printer(QStringLiteral("socket://127.0.0.1:1"), {}).timeoutMs(),
            c.ms);
    }
}

TEST_F(PrinterTableTest, AnUnknownNameFailsToOpenAndCreatesNothing)
{
    serial::deviceTable().setOverrides(
        {{QStringLiteral("COM4"), dir.filePath(QStringLiteral("x"))}});
    for (const char *name : {"LPT1", "ZEBRA2", "\\\\servidor\\zebra", "COM4"}) {
        SCOPED_TRACE(name);
        print::TextOutput out = print::TextOutput::printer(QLatin1String(name), {});
        try {
            out.open();
            ADD_FAILURE() << "opened";
        } catch (const print::Error &e) {
            EXPECT_EQ(e.stage(), print::Error::Stage::Open);
        }
        EXPECT_FALSE(out.isOpen());
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// A printer name comes from the plant database: one that happens to name a
// file (the plant database itself, say) must not overwrite it. Files print
// only where the settings name them as a printer.
TEST_F(PrinterTableTest, AnOrdinaryFileIsAPrinterOnlyWhereTheSettingsNameIt)
{
    const QByteArray antes = QByteArray("SQLite format 3\0", 16) + QByteArray(4096, '\x5a');
    const QString banco = dir.filePath(QStringLiteral("fabrica.db"));
    {
        QFile f(banco);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(antes);
    }
    auto conteudo = [&] {
        QFile f(banco);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    serial::deviceTable().setOverrides({{QStringLiteral("COM6"), banco}});
    for (const QString &name : {banco, QStringLiteral("fabrica.db"), QStringLiteral("COM6")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(PrinterTable::fromSettings().resolve(name).kind, Kind::None);
        print::TextOutput out = print::TextOutput::printer(name, {});
        try {
            out.open();
            ADD_FAILURE() << "opened";
        } catch (const print::Error &e) {
            EXPECT_EQ(e.stage(), print::Error::Stage::Open);
        }
        EXPECT_EQ(conteudo(), antes);
    }

    // Named by the settings, it is a printer like any other.
    ScopedSettings settings;
    settings.set(QStringLiteral("printers/ETIQUETAS"), banco);
    for (const QString &name : {QStringLiteral("etiquetas"), banco}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(PrinterTable::fromSettings().resolve(name).kind, Kind::Path);
        print::TextOutput out = print::TextOutput::printer(name, {});
        out.open();
        out.write("^XA^XZ\r\n");
        out.close();
        EXPECT_EQ(conteudo(), QByteArray("^XA^XZ\r\n"));
    }
}

// What counts is what is opened: a device that became an ordinary file
// between the look-up and the job is not written.
TEST_F(PrinterTableTest, ADeviceReplacedByAFileIsNotWritten)
{
    const QString path = dir.filePath(QStringLiteral("impressora"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    print::TextOutput out = print::TextOutput::printer(path, {});
    ASSERT_TRUE(QFile::remove(path));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("dados da fabrica");
    }
    EXPECT_THROW(out.open(), print::Error);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("dados da fabrica"));
}

// A disk is storage, not a printer: a block device goes through the table too.
TEST_F(PrinterTableTest, ABlockDeviceIsNoPrinterByItsOwnName)
{
    QString disco;
    for (const QFileInfo &f : QDir(QStringLiteral("/dev")).entryInfoList(QDir::System)) {
        struct stat st {};
        if (::stat(QFile::encodeName(f.filePath()).constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
            disco = f.filePath();
            break;
        }
    }
    if (disco.isEmpty())
        GTEST_SKIP() << "no block device on this machine";
    EXPECT_EQ(PrinterTable::fromSettings().resolve(disco).kind, Kind::None) << disco.toStdString();
}

TEST_F(PrinterTableTest, AMappedNameReachesItsPrinter)
{
    LoopbackReceiver printer;
    ScopedSettings settings;
    settings.set(QStringLiteral("printers/LPT1"), printer.address());
    print::TextOutput out = print::TextOutput::printer(QStringLiteral("LPT1"), {});
    out.open();
    out.write("^XA^XZ\r\n");
    out.close();
    ASSERT_TRUE(printer.waitForJobs(1));
    EXPECT_EQ(printer.jobs().at(0), QByteArray("^XA^XZ\r\n"));
}

} // namespace
