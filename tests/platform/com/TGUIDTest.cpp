/*
 * Checks TGUID's conversions between text, fields and bytes, its strict parsing, and its ordering
 * and hashing. One constant parsed at compile time serves as the reference value for the tests,
 * which convert it in both directions or compare it with a near neighbour.
 */
#include "platform/com/TGUID.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace kelvara {
namespace {

constexpr TGUID kHide = TGUID::FromText("{5CBFD880-AC37-4286-A48A-D5B4CE01DFE9}");

TEST(TGUIDTest, TextRoundTripAndFields)
{
    EXPECT_EQ(kHide.D1, 0x5CBFD880u);
    EXPECT_EQ(kHide.D2, 0xAC37u);
    EXPECT_EQ(kHide.D3, 0x4286u);
    // D4 takes the last two text groups byte by byte: A48A gives its first two bytes, and the
    // closing E9 is byte 7.
    EXPECT_EQ(kHide.D4[0], 0xA4u);
    EXPECT_EQ(kHide.D4[7], 0xE9u);
    EXPECT_EQ(kHide.ToText(), "{5CBFD880-AC37-4286-A48A-D5B4CE01DFE9}");

    auto lower = TGUID::TryParse("{5cbfd880-ac37-4286-a48a-d5b4ce01dfe9}");
    ASSERT_TRUE(lower);
    EXPECT_EQ(*lower, kHide);
}

TEST(TGUIDTest, RejectsMalformedText)
{
    // Among these are missing braces, a digit too few, a plus sign for a dash, a G among the hex
    // digits, and a dash moved one place in text of the right length.
    const char *bad[] = {
        "",
        "5CBFD880-AC37-4286-A48A-D5B4CE01DFE9",
        "{5CBFD880-AC37-4286-A48A-D5B4CE01DFE}",
        "{5CBFD880-AC37-4286-A48A-D5B4CE01DFE9",
        "{5CBFD880+AC37-4286-A48A-D5B4CE01DFE9}",
        "{5CBFD88G-AC37-4286-A48A-D5B4CE01DFE9}",
        "{5CBFD880-AC37-4286-A48AD-5B4CE01DFE9}",
    };
    for (const char *text : bad) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(TGUID::TryParse(text));
    }
}

TEST(TGUIDTest, ByteLayoutIsLittleEndian)
{
    // The first three fields are stored with their low byte first, so 5CBFD880 becomes 80 D8 BF 5C
    // and AC37 becomes 37 AC. The D4 bytes keep their text order.
    const std::array<std::uint8_t, 16> expected = {0x80, 0xD8, 0xBF, 0x5C, 0x37, 0xAC, 0x86, 0x42,
                                                   0xA4, 0x8A, 0xD5, 0xB4, 0xCE, 0x01, 0xDF, 0xE9};
    EXPECT_EQ(kHide.ToBytes(), expected);
    EXPECT_EQ(TGUID::FromBytes(expected.data()), kHide);
}

TEST(TGUIDTest, CompareAndHash)
{
    // Differs from kHide in the last byte alone, EA against E9, so the comparison has to reach the
    // end of D4 to order them.
    constexpr TGUID other = TGUID::FromText("{5CBFD880-AC37-4286-A48A-D5B4CE01DFEA}");
    EXPECT_NE(kHide, other);
    EXPECT_LT(kHide, other);
    EXPECT_TRUE(GUID_NULL.IsEmpty());
    EXPECT_FALSE(kHide.IsEmpty());
    std::unordered_set<TGUID> set{kHide, other, kHide};
    EXPECT_EQ(set.size(), 2u);
}

} // namespace
} // namespace kelvara
