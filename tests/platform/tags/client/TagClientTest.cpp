#include "platform/tags/TagApi.h"

#include "support/AsuanSim.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

namespace {

const char *const kBox1 = "0000234560000003011R1005%10500g";
const char *const kBox2 = "0000123450000002002C1002%08250g";

std::string lastError()
{
    char buffer[512];
    return GetOPCLastError(buffer, sizeof buffer) >= 0 ? std::string(buffer) : std::string("?");
}

TagValue textValue(const char *text)
{
    TagValue v{};
    v.type = TAG_VALUE_TEXT;
    std::snprintf(v.text, sizeof v.text, "%s", text);
    return v;
}

// A connection to a running stand-in with the demo line's items registered.
class TagClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.start({QStringLiteral("--box"), QString::fromLatin1(kBox1),
                               QStringLiteral("--box"), QString::fromLatin1(kBox2)}));
        connectAll();
    }

    void TearDown() override
    {
        if (connection > 0)
            DisconnectOPC(connection);
    }

    void connectAll()
    {
        connection = ConnectOPC(mapPath.c_str(), sim.serverName().toLatin1().constData(), -1);
        ASSERT_GT(connection, 0) << lastError();
        std::int32_t rate = 0;
        float deadBand = 0;
        group = AddOPCGroup(connection, "", &rate, &deadBand);
        ASSERT_GT(group, 0) << lastError();
        handshake = AddOPCItem(connection, group, "ESTEIRA.LEITURA_OK");
        ident = AddOPCItem(connection, group, "ESTEIRA.IDENTIFICADOR");
        ASSERT_GT(handshake, 0) << lastError();
        ASSERT_GT(ident, 0) << lastError();
        for (int i = 0; i < 32; ++i) {
            const std::string name = "ESTEIRA.DADOS[" + std::to_string(i) + "]";
            data[i] = AddOPCItem(connection, group, name.c_str());
            ASSERT_GT(data[i], 0) << name << ": " << lastError();
        }
    }

    std::int64_t readInteger(std::int32_t item)
    {
        TagValue v{};
        std::uint64_t fileTime = 0;
        std::int32_t quality = 0;
        EXPECT_EQ(ReadOPCItem(connection, group, item, &v, &fileTime, &quality), 0) << lastError();
        EXPECT_EQ(quality, TAG_QUALITY_GOOD);
        EXPECT_EQ(v.type, TAG_VALUE_INTEGER);
        return v.integer;
    }

    // The box string as the line puts it together: one character per data
    // item, up to the first code 0.
    std::string readBox()
    {
        std::string box;
        for (std::int32_t item : data) {
            const std::int64_t code = readInteger(item);
            if (code == 0)
                break;
            box += static_cast<char>(code);
        }
        return box;
    }

    bool writeHandshake(const char *value)
    {
        const TagValue v = textValue(value);
        return WriteOPCItem(connection, group, handshake, &v, 0) == 0;
    }

    AsuanSim sim;
    std::string mapPath = AsuanSim::defaultMap().toStdString();
    std::int32_t connection = -1;
    std::int32_t group = -1;
    std::int32_t handshake = -1;
    std::int32_t ident = -1;
    std::int32_t data[32] = {};
};

TEST_F(TagClientTest, ListsTheMapsItemsInOrder)
{
    ASSERT_EQ(NumberOfOPCItems(connection), 34);
    char name[101];
    EXPECT_EQ(GetOPCItemName(connection, 0, name, sizeof name), 18);
    EXPECT_STREQ(name, "ESTEIRA.LEITURA_OK");
    GetOPCItemName(connection, 1, name, sizeof name);
    EXPECT_STREQ(name, "ESTEIRA.IDENTIFICADOR");
    GetOPCItemName(connection, 33, name, sizeof name);
    EXPECT_STREQ(name, "ESTEIRA.DADOS[31]");

    // A short buffer gets the start of the name and the full length.
    char small[8];
    EXPECT_EQ(GetOPCItemName(connection, 0, small, sizeof small), 18);
    EXPECT_STREQ(small, "ESTEIRA");
    EXPECT_EQ(GetOPCItemName(connection, 34, name, sizeof name), -1);
    EXPECT_EQ(GetOPCItemName(connection, -1, name, sizeof name), -1);
}

// The hand-over as the line drives it: ready (1), box taken (0), done (1).
TEST_F(TagClientTest, BoxesAreHandedOverOnTheHandshake)
{
    EXPECT_EQ(readInteger(ident), 0) << "no box before the line says it is ready";
    ASSERT_TRUE(writeHandshake("1")) << lastError();
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 1: %1").arg(QString::fromLatin1(kBox1))));
    EXPECT_EQ(readInteger(ident), 1);
    EXPECT_EQ(readBox(), kBox1);
    EXPECT_EQ(readInteger(handshake), 1);

    ASSERT_TRUE(writeHandshake("0"));
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("taken 1")));
    EXPECT_EQ(readInteger(ident), 0);

    ASSERT_TRUE(writeHandshake("1"));
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("done 1")));
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 2: %1").arg(QString::fromLatin1(kBox2))));
    EXPECT_EQ(readInteger(ident), 1);
    EXPECT_EQ(readBox(), kBox2);
}

TEST_F(TagClientTest, ReadsCarryTheTimeOfTheRead)
{
    using namespace std::chrono;
    const auto unixTicks = [] {
        return static_cast<std::uint64_t>(
            duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() * 10);
    };
    const std::uint64_t before = unixTicks() + 116444736000000000ULL;
    TagValue v{};
    std::uint64_t fileTime = 0;
    std::int32_t quality = 0;
    ASSERT_EQ(ReadOPCItem(connection, group, ident, &v, &fileTime, &quality), 0);
    const std::uint64_t after = unixTicks() + 116444736000000000ULL;
    EXPECT_GE(fileTime + 10, before);
    EXPECT_LE(fileTime, after + 10);
    // Time and quality are optional.
    EXPECT_EQ(ReadOPCItem(connection, group, ident, &v, nullptr, nullptr), 0);
}

TEST_F(TagClientTest, UnknownItemsAndStaleHandlesFail)
{
    EXPECT_EQ(AddOPCItem(connection, group, "ESTEIRA.DADOS[32]"), -1);
    EXPECT_NE(lastError().find("ESTEIRA.DADOS[32]"), std::string::npos) << lastError();
    EXPECT_EQ(AddOPCItem(connection, group, "esteira.identificador"), -1);
    EXPECT_EQ(AddOPCItem(connection, group, nullptr), -1);
    EXPECT_EQ(AddOPCItem(connection, group + 100, "ESTEIRA.IDENTIFICADOR"), -1);

    TagValue v{};
    const TagValue one = textValue("1");
    const std::int32_t bad[] = {0, -1, connection + 1000};
    for (std::int32_t c : bad) {
        SCOPED_TRACE(c);
        std::int32_t quality = -5;
        EXPECT_EQ(AddOPCGroup(c, "", nullptr, nullptr), -1);
        EXPECT_EQ(NumberOfOPCItems(c), -1);
        char name[32];
        EXPECT_EQ(GetOPCItemName(c, 0, name, sizeof name), -1);
        EXPECT_EQ(AddOPCItem(c, group, "ESTEIRA.IDENTIFICADOR"), -1);
        EXPECT_EQ(ReadOPCItem(c, group, ident, &v, nullptr, &quality), -1);
        EXPECT_EQ(v.type, TAG_VALUE_EMPTY);
        EXPECT_EQ(quality, TAG_QUALITY_BAD);
        EXPECT_EQ(WriteOPCItem(c, group, handshake, &one, 0), -1);
        EXPECT_EQ(RemoveOPCItem(c, group, ident), -1);
        EXPECT_EQ(RemoveOPCGroup(c, group), -1);
        EXPECT_EQ(DisconnectOPC(c), -1);
    }
    // Items belong to their group.
    const std::int32_t other = AddOPCGroup(connection, "", nullptr, nullptr);
    ASSERT_GT(other, group);
    EXPECT_EQ(ReadOPCItem(connection, other, ident, &v, nullptr, nullptr), -1);
    EXPECT_EQ(ReadOPCItem(connection, group, 0, &v, nullptr, nullptr), -1);
    EXPECT_EQ(RemoveOPCItem(connection, other, ident), -1);

    // A removed item, a removed group's items and a closed connection's
    // handles are gone.
    EXPECT_EQ(RemoveOPCItem(connection, group, data[0]), 0);
    EXPECT_EQ(ReadOPCItem(connection, group, data[0], &v, nullptr, nullptr), -1);
    EXPECT_EQ(RemoveOPCItem(connection, group, data[0]), -1);
    EXPECT_EQ(RemoveOPCGroup(connection, group), 0);
    EXPECT_EQ(ReadOPCItem(connection, group, ident, &v, nullptr, nullptr), -1);
    EXPECT_EQ(RemoveOPCGroup(connection, group), -1);
    EXPECT_EQ(DisconnectOPC(connection), 0);
    EXPECT_EQ(NumberOfOPCItems(connection), -1);
    EXPECT_EQ(DisconnectOPC(connection), -1);
    connection = -1;
}

TEST_F(TagClientTest, NullPointersFail)
{
    const TagValue one = textValue("1");
    EXPECT_EQ(ReadOPCItem(connection, group, ident, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(WriteOPCItem(connection, group, handshake, nullptr, 0), -1);
    EXPECT_EQ(GetOPCItemName(connection, 0, nullptr, 100), -1);
    char name[4];
    EXPECT_EQ(GetOPCItemName(connection, 0, name, 0), -1);
    EXPECT_EQ(GetOPCLastError(nullptr, 10), -1);
    double date = 0;
    const std::uint64_t fileTime = 0;
    EXPECT_EQ(ConvertFileTimeToVBDate(nullptr, &date), -1);
    EXPECT_EQ(ConvertFileTimeToVBDate(&fileTime, nullptr), -1);
    EXPECT_EQ(ConnectOPC(mapPath.c_str(), nullptr, -1), -1);
    EXPECT_EQ(ConnectOPC(nullptr, nullptr, -1), -1);
    EXPECT_EQ(WriteOPCItem(connection, group, handshake, &one, 0), 0) << "still usable";
}

TEST_F(TagClientTest, ValuesThatDoNotFitTheItemAreNotWritten)
{
    ASSERT_TRUE(writeHandshake("1"));
    const TagValue refused[] = {TagValue{}, textValue(""), textValue("sim"), textValue("70000")};
    for (const TagValue &v : refused) {
        EXPECT_EQ(WriteOPCItem(connection, group, handshake, &v, 0), -1) << v.text;
        EXPECT_FALSE(lastError().empty());
    }
    EXPECT_EQ(readInteger(handshake), 1);
}

// Reads from the worker's thread and writes from the user-interface thread
// share one connection.
TEST_F(TagClientTest, ThreadsShareAConnection)
{
    std::atomic<int> failures{0};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            const TagValue v = textValue(i % 2 ? "1" : "0");
            if (WriteOPCItem(connection, group, handshake, &v, 0) != 0)
                ++failures;
        }
    });
    for (int i = 0; i < 200; ++i) {
        TagValue v{};
        if (ReadOPCItem(connection, group, data[i % 32], &v, nullptr, nullptr) != 0 ||
            v.type != TAG_VALUE_INTEGER)
            ++failures;
    }
    writer.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(TagClientTest, ALostControllerFailsUntilItIsBack)
{
    ASSERT_EQ(readInteger(ident), 0);
    const quint16 port = sim.port();
    sim.stop();

    TagValue v{};
    std::int32_t quality = 0;
    EXPECT_EQ(ReadOPCItem(connection, group, ident, &v, nullptr, &quality), -1);
    EXPECT_EQ(quality, TAG_QUALITY_COMM_FAILURE);
    EXPECT_EQ(v.type, TAG_VALUE_EMPTY);
    EXPECT_FALSE(writeHandshake("1"));
    EXPECT_EQ(ReadOPCItem(connection, group, ident, &v, nullptr, &quality), -1);
    EXPECT_EQ(quality, TAG_QUALITY_COMM_FAILURE);
    EXPECT_EQ(NumberOfOPCItems(connection), 34) << "the registrations outlive the link";

    ASSERT_TRUE(sim.start({QStringLiteral("--box"), QString::fromLatin1(kBox2)},
                          AsuanSim::defaultMap(), port));
    ASSERT_TRUE(writeHandshake("1")) << lastError();
    ASSERT_TRUE(sim.waitForLine(QStringLiteral("presented 1: %1").arg(QString::fromLatin1(kBox2))));
    EXPECT_EQ(readBox(), kBox2);
}

class TagConnectTest : public ::testing::Test {
protected:
    std::string mapPath = AsuanSim::defaultMap().toStdString();
};

TEST_F(TagConnectTest, AClosedPortRefusesTheConnection)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const std::string server = "127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    EXPECT_EQ(ConnectOPC(mapPath.c_str(), server.c_str(), -1), -1);
    EXPECT_NE(lastError().find(server), std::string::npos) << lastError();
}

TEST_F(TagConnectTest, BadServerNamesAndMapsRefuseTheConnection)
{
    AsuanSim sim;
    ASSERT_TRUE(sim.start());
    const std::string good = sim.serverName().toStdString();
    const std::string port = std::to_string(sim.port());
    QTemporaryDir dir;
    const std::string broken = dir.filePath(QStringLiteral("broken.ini")).toStdString();
    std::ofstream(broken) << "[items]\nA = 0, int64\n";

    const struct {
        std::string map;
        std::string server;
    } cases[] = {
        {mapPath, ""},
        {mapPath, ":" + port},
        {mapPath, "127.0.0.1:"},
        {mapPath, "127.0.0.1:0"},
        {mapPath, "127.0.0.1:70000"},
        {mapPath, "127.0.0.1:50x"},
        {mapPath, "[127.0.0.1" + port},
        {mapPath, "::1:" + port},
        {mapPath + ".missing", good},
        {broken, good},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.map + " " + c.server);
        EXPECT_EQ(ConnectOPC(c.map.c_str(), c.server.c_str(), -1), -1);
        EXPECT_FALSE(lastError().empty());
    }
    // The forms that name the same controller.
    const std::string same[] = {good, "localhost:" + port, "[127.0.0.1]:" + port};
    for (const std::string &server : same) {
        SCOPED_TRACE(server);
        const std::int32_t c = ConnectOPC(mapPath.c_str(), server.c_str(), 0);
        EXPECT_GT(c, 0) << lastError();
        EXPECT_EQ(DisconnectOPC(c), 0);
    }
}

TEST_F(TagConnectTest, TheMapComesFromTheEnvironmentWhenNotNamed)
{
    AsuanSim sim;
    ASSERT_TRUE(sim.start());
    const QByteArray saved = qgetenv("PRODUCAO_TAG_MAP");
    qputenv("PRODUCAO_TAG_MAP", QByteArray::fromStdString(mapPath));
    const std::int32_t c = ConnectOPC("", sim.serverName().toLatin1().constData(), -1);
    qputenv("PRODUCAO_TAG_MAP", QByteArray::fromStdString(mapPath + ".missing"));
    const std::int32_t missing = ConnectOPC(nullptr, sim.serverName().toLatin1().constData(), -1);
    if (saved.isNull())
        qunsetenv("PRODUCAO_TAG_MAP");
    else
        qputenv("PRODUCAO_TAG_MAP", saved);
    EXPECT_GT(c, 0) << lastError();
    EXPECT_EQ(NumberOfOPCItems(c), 34);
    EXPECT_EQ(DisconnectOPC(c), 0);
    EXPECT_EQ(missing, -1);
}

// Items of every type, written and read back through a controller.
TEST_F(TagConnectTest, EveryItemTypeRoundTrips)
{
    QTemporaryDir dir;
    const QString map = dir.filePath(QStringLiteral("types.ini"));
    {
        std::ifstream demo(mapPath);
        std::ofstream out(map.toStdString());
        out << demo.rdbuf()
            << "Codigo = 200, text, 11\nContador = 210, int32\nTotal = 212, uint32\n"
            << "Peso = 214, float32\nAjuste = 216, uint16\n";
    }
    AsuanSim sim;
    ASSERT_TRUE(sim.start({}, map));
    const std::int32_t c =
        ConnectOPC(map.toLatin1().constData(), sim.serverName().toLatin1().constData(), -1);
    ASSERT_GT(c, 0) << lastError();
    const std::int32_t g = AddOPCGroup(c, "", nullptr, nullptr);

    const auto integer = [](std::int64_t n) {
        TagValue v{};
        v.type = TAG_VALUE_INTEGER;
        v.integer = n;
        return v;
    };
    const auto real = [](double d) {
        TagValue v{};
        v.type = TAG_VALUE_REAL;
        v.real = d;
        return v;
    };
    const struct {
        const char *item;
        TagValue written;
        int type;
        std::int64_t integer;
        double real;
        const char *text;
    } cases[] = {
        {"Codigo", textValue("ABC-123"), TAG_VALUE_TEXT, 0, 0, "ABC-123"},
        {"Codigo", textValue("ABCDEFGHIJK"), TAG_VALUE_TEXT, 0, 0, "ABCDEFGHIJK"},
        {"Codigo", integer(42), TAG_VALUE_TEXT, 0, 0, "42"},
        {"Contador", integer(-100000), TAG_VALUE_INTEGER, -100000, 0, ""},
        {"Contador", textValue("2147483647"), TAG_VALUE_INTEGER, 2147483647, 0, ""},
        {"Total", integer(4000000000LL), TAG_VALUE_INTEGER, 4000000000LL, 0, ""},
        {"Peso", real(10.5), TAG_VALUE_REAL, 0, 10.5, ""},
        {"Peso", textValue("0.25"), TAG_VALUE_REAL, 0, 0.25, ""},
        {"Ajuste", real(65535.0), TAG_VALUE_INTEGER, 65535, 0, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.item) + " " + std::to_string(k.integer) + k.text);
        const std::int32_t item = AddOPCItem(c, g, k.item);
        ASSERT_GT(item, 0);
        ASSERT_EQ(WriteOPCItem(c, g, item, &k.written, 0), 0) << lastError();
        TagValue v{};
        ASSERT_EQ(ReadOPCItem(c, g, item, &v, nullptr, nullptr), 0) << lastError();
        EXPECT_EQ(v.type, k.type);
        EXPECT_EQ(v.integer, k.integer);
        EXPECT_EQ(v.real, k.real);
        EXPECT_STREQ(v.text, k.text);
    }
    // Too long for the item: refused, the stored value stays.
    const std::int32_t code = AddOPCItem(c, g, "Codigo");
    const TagValue tooLong = textValue("ABCDEFGHIJKL");
    EXPECT_EQ(WriteOPCItem(c, g, code, &tooLong, 0), -1);
    TagValue v{};
    ReadOPCItem(c, g, code, &v, nullptr, nullptr);
    EXPECT_STREQ(v.text, "42");
    EXPECT_EQ(DisconnectOPC(c), 0);
}

TEST(TagDateTest, FileTimesBecomeDaysSince1899)
{
    constexpr std::uint64_t day = 864000000000ULL;
    constexpr std::uint64_t epoch1899 = 109205 * day;
    const struct {
        std::uint64_t fileTime;
        double date;
        const char *when;
    } cases[] = {
        {epoch1899, 0.0, "1899-12-30 00:00"},
        {epoch1899 + day / 4, 0.25, "1899-12-30 06:00"},
        {116444736000000000ULL, 25569.0, "1970-01-01 00:00 UTC"},
        {116444736000000000ULL + day / 2, 25569.5, "1970-01-01 12:00"},
        {epoch1899 + 36526 * day + day / 4, 36526.25, "2000-01-01 06:00"},
        {epoch1899 + 45351 * day + 3 * day / 4, 45351.75, "2024-02-29 18:00"},
        {epoch1899 - day + day / 4, -1.25, "1899-12-29 06:00 (time stays positive)"},
        {epoch1899 - 2 * day, -2.0, "1899-12-28 00:00"},
        {0, -109205.0, "1601-01-01"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.when);
        double date = 99;
        ASSERT_EQ(ConvertFileTimeToVBDate(&c.fileTime, &date), 0);
        EXPECT_NEAR(date, c.date, 1e-9);
    }
    // A second's worth of ticks is kept.
    const std::uint64_t second = epoch1899 + 45000 * day + 10'000'000ULL;
    double date = 0;
    ConvertFileTimeToVBDate(&second, &date);
    EXPECT_NEAR((date - 45000.0) * 86400.0, 1.0, 1e-4);
}

} // namespace
