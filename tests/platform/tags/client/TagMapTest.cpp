#include "platform/tags/client/TagMap.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

using tags::ItemType;
using tags::TagMap;

namespace {

TEST(TagMapTest, ReadsItemsInFileOrderWithTheirLayout)
{
    const TagMap map = TagMap::parse("\xEF\xBB\xBF; demo\r\n"
                                     "[controller]\r\n"
                                     "unit_id = 7\n"
                                     "timeout_ms = 250\n"
                                     "\n"
                                     "# the line's items\n"
                                     "[Items]\n"
                                     "ESTEIRA.LEITURA_OK = 98, int16\n"
                                     "  ESTEIRA.DADOS[0]=0x10,UINT16  \n"
                                     "Contador = 300, int32\n"
                                     "Total = 302, uint32\n"
                                     "Peso = 304, float32\n"
                                     "Codigo = 400, text, 5\n",
                                     "demo.ini");
    EXPECT_EQ(map.unitId(), 7);
    EXPECT_EQ(map.timeoutMs(), 250);
    ASSERT_EQ(map.items().size(), 6u);
    const struct {
        const char *name;
        int address;
        ItemType type;
        int registers;
    } expected[] = {
        {"ESTEIRA.LEITURA_OK", 98, ItemType::Int16, 1},
        {"ESTEIRA.DADOS[0]", 16, ItemType::UInt16, 1},
        {"Contador", 300, ItemType::Int32, 2},
        {"Total", 302, ItemType::UInt32, 2},
        {"Peso", 304, ItemType::Float32, 2},
        {"Codigo", 400, ItemType::Text, 3},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        const tags::TagItem &item = map.items()[i];
        EXPECT_EQ(item.name, expected[i].name);
        EXPECT_EQ(item.address, expected[i].address);
        EXPECT_EQ(item.type, expected[i].type);
        EXPECT_EQ(item.registerCount(), expected[i].registers);
    }
    EXPECT_EQ(map.find("Codigo"), &map.items()[5]);
    EXPECT_EQ(map.find("codigo"), nullptr) << "names are taken as written";
    EXPECT_EQ(map.registerSpan(), 403);
}

TEST(TagMapTest, ControllerSettingsHaveDefaults)
{
    const TagMap map = TagMap::parse("[items]\nA = 0, int16\n", "x");
    EXPECT_EQ(map.unitId(), TagMap::kDefaultUnitId);
    EXPECT_EQ(map.timeoutMs(), TagMap::kDefaultTimeoutMs);
}

TEST(TagMapTest, MistakesNameTheLine)
{
    const struct {
        const char *text;
        const char *line;
    } cases[] = {
        {"A = 0, int16\n", "m.ini:1:"},
        {"[items]\nA = 0, int16\n[coils]\n", "m.ini:3:"},
        {"[items\n", "m.ini:1:"},
        {"[items]\nA 0 int16\n", "m.ini:2:"},
        {"[items]\n = 0, int16\n", "m.ini:2:"},
        {"[items]\nA = 0\n", "m.ini:2:"},
        {"[items]\nA = 0, int16, 1, 2\n", "m.ini:2:"},
        {"[items]\nA = 0, int64\n", "m.ini:2:"},
        {"[items]\nA = 65536, int16\n", "m.ini:2:"},
        {"[items]\nA = -1, int16\n", "m.ini:2:"},
        {"[items]\nA = 12a, int16\n", "m.ini:2:"},
        {"[items]\nA = 65535, int32\n", "m.ini:2:"},
        {"[items]\nA = 0, text\n", "m.ini:2:"},
        {"[items]\nA = 0, text, 0\n", "m.ini:2:"},
        {"[items]\nA = 0, text, 241\n", "m.ini:2:"},
        {"[items]\nA = 0, int16, 2\n", "m.ini:2:"},
        {"[items]\nA = 0, int16\n\nA = 1, int16\n", "m.ini:4:"},
        {"[controller]\nunit_id = 248\n", "m.ini:2:"},
        {"[controller]\nunit_id = x\n", "m.ini:2:"},
        {"[controller]\ntimeout_ms = 0\n", "m.ini:2:"},
        {"[controller]\nport = 502\n", "m.ini:2:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        try {
            TagMap::parse(c.text, "m.ini");
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.line, 0), 0u) << e.what();
        }
    }
}

TEST(TagMapTest, LoadsAFileAndNamesAMissingOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath(QStringLiteral("tags.ini")).toStdString();
    std::ofstream(path) << "[items]\nX = 5, int16\n";
    EXPECT_EQ(TagMap::load(path).items().at(0).address, 5);
    EXPECT_THROW(TagMap::load(path + ".missing"), std::runtime_error);
}

// The default map sits beside the settings unless named outright.
TEST(TagMapTest, DefaultPathFollowsTheSettings)
{
    const QByteArray saved[] = {qgetenv("PRODUCAO_TAG_MAP"), qgetenv("PRODUCAO_SETTINGS"),
                                qgetenv("XDG_CONFIG_HOME"), qgetenv("HOME")};
    const struct {
        const char *tagMap;
        const char *settings;
        const char *xdg;
        const char *expected;
    } cases[] = {
        {"/etc/line3.ini", "/opt/p/producao.ini", "/x", "/etc/line3.ini"},
        {"", "/opt/p/producao.ini", "/x", "/opt/p/asuan-tags.ini"},
        {"", "", "/x", "/x/producao/asuan-tags.ini"},
        {"", "", "", "/home/op/.config/producao/asuan-tags.ini"},
    };
    qputenv("HOME", "/home/op");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        qputenv("PRODUCAO_TAG_MAP", c.tagMap);
        qputenv("PRODUCAO_SETTINGS", c.settings);
        qputenv("XDG_CONFIG_HOME", c.xdg);
        EXPECT_EQ(TagMap::defaultPath(), c.expected);
    }
    const char *names[] = {"PRODUCAO_TAG_MAP", "PRODUCAO_SETTINGS", "XDG_CONFIG_HOME", "HOME"};
    for (int i = 0; i < 4; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

} // namespace
