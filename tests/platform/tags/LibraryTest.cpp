#include "platform/tags/Library.h"
#include "platform/tags/LibraryError.h"

#include "support/AsuanSim.h"
#include "support/PlantFixture.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using tags::Client;
using tags::Library;
using tags::LibraryError;

namespace {

QString libraryPath()
{
    return QStringLiteral(PRODUCAO_TAG_LIBRARY_PATH);
}

TEST(LibraryTest, LoadingFailuresSayWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString garbage = dir.filePath(QStringLiteral("libgarbage.so"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a library");
    }
    const struct {
        QString path;
        LibraryError::Kind kind;
        QString mentions;
    } cases[] = {
        {dir.filePath(QStringLiteral("libproducao_tags.so")), LibraryError::Kind::FileMissing,
         QStringLiteral("libproducao_tags.so")},
        {dir.path(), LibraryError::Kind::FileMissing, dir.path()},
        {garbage, LibraryError::Kind::NotLoadable, QStringLiteral("libgarbage.so")},
        // A real library without the tag client's entry points.
        {QStringLiteral(PRODUCAO_CORE_PATH), LibraryError::Kind::EntryPointMissing,
         QStringLiteral("ConnectOPC")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        try {
            Library library(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const LibraryError &e) {
            EXPECT_EQ(e.kind(), c.kind) << e.what();
            EXPECT_TRUE(e.message().contains(c.mentions)) << e.what();
        }
    }
}

TEST(LibraryTest, DefaultPathIsBesideTheProgramOrFromTheEnvironment)
{
    const QByteArray saved = qgetenv("PRODUCAO_TAG_LIBRARY");
    qunsetenv("PRODUCAO_TAG_LIBRARY");
    // Test programs live in the build's bin/, as the host does.
    EXPECT_EQ(Library::defaultPath(), libraryPath());
    qputenv("PRODUCAO_TAG_LIBRARY", "/opt/tags/libother.so");
    EXPECT_EQ(Library::defaultPath(), QStringLiteral("/opt/tags/libother.so"));
    if (saved.isNull())
        qunsetenv("PRODUCAO_TAG_LIBRARY");
    else
        qputenv("PRODUCAO_TAG_LIBRARY", saved);
}

// The worker's use of the library, against the stand-in controller.
class LibraryRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({QStringLiteral("--box"), QStringLiteral("ABC")}));
        library = std::make_unique<Library>(libraryPath());
        client = library.get();
        connection = client->connect(AsuanSim::defaultMap(), sim.serverName(), true);
        ASSERT_GT(connection, 0) << library->lastError().toStdString();
        group = client->addGroup(connection, QString(), 0, 0.0f);
        ASSERT_GT(group, 0);
    }

    AsuanSim sim;
    std::unique_ptr<Library> library;
    Client *client = nullptr;
    int connection = Client::kFailed;
    int group = Client::kFailed;
};

TEST_F(LibraryRoundTrip, RegistersReadsAndWritesItems)
{
    EXPECT_EQ(client->itemCount(connection), 34);
    EXPECT_EQ(client->itemName(connection, 1), QStringLiteral("ESTEIRA.IDENTIFICADOR"));
    EXPECT_EQ(client->itemName(connection, 34), std::nullopt);

    const int write = client->addItem(connection, group, QStringLiteral("ESTEIRA.LEITURA_OK"));
    const int ident = client->addItem(connection, group, QStringLiteral("ESTEIRA.IDENTIFICADOR"));
    const int first = client->addItem(connection, group, QStringLiteral("ESTEIRA.DADOS[0]"));
    const int fourth = client->addItem(connection, group, QStringLiteral("ESTEIRA.DADOS[3]"));
    ASSERT_GT(write, 0);
    ASSERT_GT(ident, 0);
    EXPECT_EQ(client->addItem(connection, group, QStringLiteral("ESTEIRA.DADOS")), Client::kFailed);
    EXPECT_FALSE(library->lastError().isEmpty());

    EXPECT_TRUE(
        client->writeItem(connection, group, write, core::Variant::fromString(QStringLiteral("1"))));
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 1: ABC")));

    const Client::Reading flag = client->readItem(connection, group, ident);
    ASSERT_TRUE(flag.ok);
    EXPECT_EQ(flag.quality, TAG_QUALITY_GOOD);
    EXPECT_EQ(flag.value.type(), core::VarType::Integer);
    EXPECT_EQ(flag.value.toString(), QStringLiteral("1"));
    EXPECT_EQ(client->readItem(connection, group, first).value.toInt(), 'A');
    EXPECT_EQ(client->readItem(connection, group, fourth).value.toInt(), 0);

    // The read's time, in days since 1899-12-30 (UTC), is now.
    const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const double now = epoch.msecsTo(QDateTime::currentDateTimeUtc()) / 86400000.0;
    EXPECT_NEAR(client->fileTimeToDate(flag.fileTime).days(), now, 1.0 / 1440);

    EXPECT_FALSE(client->writeItem(connection, group, write, core::Variant::null()));
    EXPECT_FALSE(
        client->writeItem(connection, group, write, core::Variant::fromString(QStringLiteral("x"))));
    EXPECT_TRUE(client->writeItem(connection, group, write, core::Variant::fromInt(0)));
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("taken 1")));

    EXPECT_TRUE(client->removeItem(connection, group, fourth));
    EXPECT_FALSE(client->removeItem(connection, group, fourth));
    EXPECT_TRUE(client->removeGroup(connection, group));
    EXPECT_FALSE(client->readItem(connection, group, ident).ok);
    EXPECT_TRUE(client->disconnect(connection));
    EXPECT_FALSE(client->disconnect(connection));
}

TEST_F(LibraryRoundTrip, FailedReadsHoldNull)
{
    const int ident = client->addItem(connection, group, QStringLiteral("ESTEIRA.IDENTIFICADOR"));
    sim.stop();
    const Client::Reading r = client->readItem(connection, group, ident);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.value.isNull());
    EXPECT_EQ(r.quality, TAG_QUALITY_COMM_FAILURE);
    EXPECT_TRUE(client->disconnect(connection));
}

// The shipped map offers what the demo plant's workstation registers.
class DemoTagMap : public PlantFixture {
protected:
    bool withDemo() const override { return true; }
};

TEST_F(DemoTagMap, OffersTheItemsTheDemoWorkstationRegisters)
{
    db::Query q(QStringLiteral("Data_Base"));
    q.setSql({QStringLiteral("select plc_tag_server, plc_tag_identificador, plc_tag_read_item1, "
                             "plc_tag_write_item1 from ZAVRA_PCP.PARAMETRO_BALANCA "
                             "where plc_tag_server is not null")});
    q.open();
    ASSERT_FALSE(q.isEmpty());
    const QString ident = q.field(1).value().toString();
    const QString read = q.field(2).value().toString();
    const QString write = q.field(3).value().toString();

    AsuanSim sim;
    ASSERT_TRUE(sim.start());
    Library library(libraryPath());
    const int c = library.connect(AsuanSim::defaultMap(), sim.serverName(), true);
    ASSERT_GT(c, 0) << library.lastError().toStdString();
    QStringList offered;
    for (int i = 0; i < library.itemCount(c); ++i)
        offered.append(library.itemName(c, i).value_or(QString()));
    QStringList registered{write, ident};
    for (int i = 0; i <= 31; ++i)
        registered.append(read + QStringLiteral("[%1]").arg(i));
    EXPECT_EQ(offered, registered);
    // The demo names the controller as host:port.
    EXPECT_TRUE(q.field(0).value().toString().startsWith(QStringLiteral("127.0.0.1:")));
    library.disconnect(c);
}

} // namespace
