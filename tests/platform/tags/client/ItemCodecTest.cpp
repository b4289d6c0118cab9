#include "platform/tags/client/ItemCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using tags::ItemCodec;
using tags::ItemType;
using tags::TagItem;

namespace {

TagItem item(ItemType type, int length = 1)
{
    TagItem i;
    i.name = "x";
    i.type = type;
    i.length = length;
    return i;
}

std::string describe(const TagValue &v)
{
    switch (v.type) {
    case TAG_VALUE_INTEGER:
        return "integer " + std::to_string(v.integer);
    case TAG_VALUE_REAL:
        return "real " + std::to_string(v.real);
    case TAG_VALUE_TEXT:
        return std::string("text \"") + v.text + "\"";
    default:
        return "empty";
    }
}

TEST(ItemCodecTest, ValuesBecomeTheRegistersOfTheItemsType)
{
    using R = std::vector<std::uint16_t>;
    const struct {
        TagItem item;
        TagValue value;
        R registers;
    } cases[] = {
        {item(ItemType::Int16), ItemCodec::integer(-2), R{0xFFFE}},
        {item(ItemType::Int16), ItemCodec::text(" 1 "), R{1}},
        {item(ItemType::Int16), ItemCodec::text("+42"), R{42}},
        {item(ItemType::Int16), ItemCodec::real(2.5), R{2}},
        {item(ItemType::Int16), ItemCodec::real(3.5), R{4}},
        {item(ItemType::Int16), ItemCodec::integer(-32768), R{0x8000}},
        {item(ItemType::UInt16), ItemCodec::integer(65535), R{0xFFFF}},
        {item(ItemType::Int32), ItemCodec::integer(-2), R{0xFFFF, 0xFFFE}},
        {item(ItemType::Int32), ItemCodec::integer(0x12345678), R{0x1234, 0x5678}},
        {item(ItemType::UInt32), ItemCodec::text("4294967295"), R{0xFFFF, 0xFFFF}},
        {item(ItemType::Float32), ItemCodec::real(1.5), R{0x3FC0, 0x0000}},
        {item(ItemType::Float32), ItemCodec::text("-2"), R{0xC000, 0x0000}},
        {item(ItemType::Text, 5), ItemCodec::text("ABC"), R{0x4142, 0x4300, 0x0000}},
        {item(ItemType::Text, 5), ItemCodec::text("ABCDE"), R{0x4142, 0x4344, 0x4500}},
        {item(ItemType::Text, 4), ItemCodec::integer(-12), R{0x2D31, 0x3200}},
        {item(ItemType::Text, 4), ItemCodec::real(0.5), R{0x302E, 0x3500}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(TagItem::typeName(c.item.type)) + " <- " + describe(c.value));
        R registers;
        ASSERT_TRUE(ItemCodec::encode(c.item, c.value, registers));
        EXPECT_EQ(registers, c.registers);
        ASSERT_EQ(static_cast<int>(registers.size()), c.item.registerCount());
    }
}

TEST(ItemCodecTest, ValuesThatDoNotFitAreRefused)
{
    const struct {
        TagItem item;
        TagValue value;
    } cases[] = {
        {item(ItemType::Int16), TagValue{}},
        {item(ItemType::Int16), ItemCodec::integer(32768)},
        {item(ItemType::Int16), ItemCodec::integer(-32769)},
        {item(ItemType::Int16), ItemCodec::text("")},
        {item(ItemType::Int16), ItemCodec::text("1.5")},
        {item(ItemType::Int16), ItemCodec::text("1x")},
        {item(ItemType::Int16), ItemCodec::real(1e30)},
        {item(ItemType::UInt16), ItemCodec::integer(-1)},
        {item(ItemType::Int32), ItemCodec::integer(0x80000000LL)},
        {item(ItemType::UInt32), ItemCodec::integer(0x100000000LL)},
        {item(ItemType::Float32), ItemCodec::real(1e300)},
        {item(ItemType::Float32), ItemCodec::text("abc")},
        {item(ItemType::Text, 2), ItemCodec::text("ABC")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(TagItem::typeName(c.item.type)) + " <- " + describe(c.value));
        std::vector<std::uint16_t> registers;
        EXPECT_FALSE(ItemCodec::encode(c.item, c.value, registers));
    }
}

TEST(ItemCodecTest, RegistersReadBackAsTheItemsType)
{
    const struct {
        TagItem item;
        std::vector<std::uint16_t> registers;
        std::string value;
    } cases[] = {
        {item(ItemType::Int16), {0xFFFE}, "integer -2"},
        {item(ItemType::UInt16), {0xFFFE}, "integer 65534"},
        {item(ItemType::Int32), {0xFFFF, 0xFFFE}, "integer -2"},
        {item(ItemType::UInt32), {0xFFFF, 0xFFFE}, "integer 4294967294"},
        {item(ItemType::Float32), {0x3FC0, 0x0000}, "real 1.500000"},
        {item(ItemType::Text, 5), {0x4142, 0x4300, 0x0000}, "text \"ABC\""},
        {item(ItemType::Text, 3), {0x4142, 0x4344}, "text \"ABC\""},
        {item(ItemType::Text, 4), {0x0041, 0x4243}, "text \"\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(describe(ItemCodec::decode(c.item, c.registers.data())), c.value);
    }
}

TEST(ItemCodecTest, TextValuesAreCutToTheLongestItem)
{
    const std::string longText(300, 'a');
    const TagValue v = ItemCodec::text(longText.c_str());
    EXPECT_EQ(std::strlen(v.text), static_cast<std::size_t>(TAG_TEXT_MAX));
    EXPECT_EQ(ItemCodec::text(nullptr).type, TAG_VALUE_TEXT);
}

} // namespace
