/*
 * Checks the arithmetic behind the setting menus and the trigger source dialog: packing times into
 * menu tags, turning a tag into source masks and input flags, and placing the dialog's boxes and
 * lines. The geometry tests share numbers: the heights at which a mask selector takes its inputs
 * are the positions where the port panel ends its lines.
 */
#include "ui/instrument/core/SettingMenuRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(MenuTimeTag, MantissaAndSignedExponent)
{
    struct TCase
    {
        std::int64_t Tag;
        double Seconds;
    };
    // The low 16 bits hold the exponent as a signed number and the bits above hold the mantissa:
    // 0xFFFA reads as -6, so the first row is 5e-6.
    const TCase cases[] = {
        {(5 << 16) | 0xFFFA, 5e-6},
        {(2 << 16) | 0, 2.0},
        {(1 << 16) | 0xFFF9, 1e-7},
        {(5 << 16) | 1, 50.0},
    };
    for (const TCase &c : cases) {
        EXPECT_DOUBLE_EQ(MenuTimeTagValue(c.Tag), c.Seconds) << c.Tag;
    }
    EXPECT_EQ(MenuTimeTag(5, -6), (5 << 16) | 0xFFFA);
    EXPECT_DOUBLE_EQ(MenuTimeTagValue(MenuTimeTag(2, -9)), 2e-9);
}

TEST(TriggerSourceWrite, MasksAndInputsPerTag)
{
    struct TCase
    {
        const char *Name;
        std::int64_t Tag;
        std::int32_t Inputs;
        std::int64_t OR;
        std::int64_t AND;
        std::vector<bool> Used;
    };
    // Each present mask has bits both at the top and at the bottom, so a row shows which part
    // survives. An input tag clears the low ones and keeps the high ones: 0x0300000000000005
    // becomes 0x0300000000000000.
    constexpr std::int64_t presentOR = 0x0300000000000005;
    constexpr std::int64_t presentAND = 0x0400000000000002;
    // Tag 7 sets bit 7, which is 0x80, and tag 202 sets input flag 2. The flag list has one
    // element per input and is empty for a count of 0 or -1. Tag 205 with two inputs still writes,
    // but sets no flag.
    const TCase cases[] = {
        {"one channel", 7, 3, 0x80, 0, {false, false, false}},
        {"external source", 57, 0, std::int64_t{1} << 57, 0, {}},
        {"none", 100, 2, 0, 0, {false, false}},
        {"all channels AND", 101, -1, 0, 0xFFFFFFFF, {}},
        {"all channels OR", 102, -1, 0xFFFFFFFF, 0, {}},
        {"everything AND", 103, 2, 0, -1, {false, false}},
        {"everything OR", 104, 2, -1, 0, {true, true}},
        {"third input keeps the upper bits",
         202,
         3,
         0x0300000000000000,
         0x0400000000000000,
         {false, false, true}},
        {"input beyond the inputs", 205, 2, 0x0300000000000000, 0x0400000000000000, {false, false}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto write = TriggerSourceWrite(c.Tag, c.Inputs, presentOR, presentAND);
        ASSERT_TRUE(write);
        EXPECT_EQ(write->SourceOR, c.OR);
        EXPECT_EQ(write->SourceAND, c.AND);
        EXPECT_EQ(write->InputsUsed, c.Used);
    }
    // The dialog entry, bits that do not exist and inputs of a trigger without any.
    for (const std::int64_t tag : {-1, -5, 64, 99}) {
        EXPECT_FALSE(TriggerSourceWrite(tag, 0, 0, 0)) << tag;
    }
    EXPECT_FALSE(TriggerSourceWrite(200, -1, 0, 0));
}

TEST(MaskSelectorGeometry, BoxesSizeAndCorners)
{
    EXPECT_EQ(SourceBits((std::uint64_t{1} << 57) | 8), (std::vector<int>{3, 57}));
    EXPECT_TRUE(SourceBits(0).empty());
    // Rows start at 3 and are 16 apart, so row 2 is at 3 + 2 * 16 = 35. An input's line meets its
    // row 6 lower, at 25 for input 1; an index outside the count gives -1.
    EXPECT_EQ(MaskSelectorCheckTop(0), 3);
    EXPECT_EQ(MaskSelectorCheckTop(2), 35);
    EXPECT_EQ(MaskSelectorInputHeight(1, 2), 25);
    EXPECT_EQ(MaskSelectorInputHeight(2, 2), -1);
    EXPECT_EQ(MaskSelectorInputHeight(-1, 2), -1);
    EXPECT_EQ(MaskSelectorHeight(2), 35);
    EXPECT_FALSE(MaskSelectorHeight(0));
    // Content against one and a half times the height.
    EXPECT_EQ(MaskSelectorWidth(40, 0, 35), 13 + 40 + 16);
    EXPECT_EQ(MaskSelectorWidth(0, 0, 100), 150);
    EXPECT_EQ(MaskSelectorWidth(40, 30, 35), 30 + 13 + 40 + 16);
    struct TCase
    {
        int Height;
        int Diameter;
    };
    // The diameter is three quarters of the height, but at least 60 unless the box itself is
    // lower: 90 gives 67.5, rounded to 68, while 70 gives 60 and 40 gives 40.
    for (const TCase c :
         {TCase{40, 40}, TCase{100, 75}, TCase{60, 60}, TCase{70, 60}, TCase{90, 68}}) {
        EXPECT_EQ(MaskSelectorCornerDiameter(c.Height), c.Diameter) << c.Height;
    }
}

TEST(PortPanelGeometry, PlacesAndLines)
{
    const TPanelRect orSize{0, 0, 80, 51};
    const TPanelRect andSize{0, 0, 60, 35};
    const TPanelRect combine{0, 0, 53, 35};
    const TPortPanelLayout both = PortPanelLayout(orSize, andSize, combine);
    // The OR box ends at 10 + 51 = 61 and the AND box follows after a gap of 10. The combining box
    // is centred on that gap: (10 - 35) / 2 truncates to -12, so its top is 49.
    ASSERT_TRUE(both.OrRect && both.AndRect && both.CombineRect);
    EXPECT_EQ(both.OrRect->Left, 10);
    EXPECT_EQ(both.OrRect->Top, 10);
    EXPECT_EQ(both.AndRect->Top, 71);
    EXPECT_EQ(both.CombineRect->Left, 120);
    EXPECT_EQ(both.CombineRect->Top, (10 - 35) / 2 + 61);
    EXPECT_EQ(both.RequiredWidth, 183);
    EXPECT_EQ(both.RequiredHeight, 116);
    const auto lines = PortPanelLines(both, {9, 25, 41}, {9, 25}, {9, 25});
    ASSERT_EQ(lines.size(), 3U + 2U + 1U + 6U);
    EXPECT_EQ(lines[0], (TPanelLine{10, 19, 0, 19}));
    EXPECT_EQ(lines[5], (TPanelLine{173, 49 + 17, 183, 49 + 17}));
    // From the OR selector's middle to x = (90 + 120) / 2, down to input 0, into the box.
    EXPECT_EQ(lines[6], (TPanelLine{90, 35, 105, 35}));
    EXPECT_EQ(lines[7], (TPanelLine{105, 35, 105, 58}));
    EXPECT_EQ(lines[8], (TPanelLine{105, 58, 120, 58}));
    EXPECT_EQ(lines[11], (TPanelLine{105, 74, 120, 74}));

    // Only the AND group: no combining selector, one output stub.
    const TPortPanelLayout single = PortPanelLayout(std::nullopt, andSize, combine);
    ASSERT_TRUE(single.AndRect);
    EXPECT_FALSE(single.OrRect || single.CombineRect);
    EXPECT_EQ(single.AndRect->Top, 10);
    EXPECT_EQ(single.RequiredWidth, 80);
    EXPECT_EQ(single.RequiredHeight, 55);
    EXPECT_EQ(PortPanelLines(single, {}, {9, 25}, {}),
              (std::vector<TPanelLine>{{10, 19, 0, 19}, {10, 35, 0, 35}, {70, 27, 80, 27}}));
}

TEST(TriggerSourceOk, GroupsSwitchedOffWriteNothing)
{
    struct TCase
    {
        const char *Name;
        std::optional<std::int64_t> OR;
        std::optional<std::int64_t> AND;
        std::optional<std::int64_t> Combine;
        std::int64_t ExpectedOR;
        std::int64_t ExpectedAND;
    };
    // Bit 0 of the combining mask stands for the OR group and bit 1 for the AND group; a cleared
    // bit writes that group as 0. Without a combining mask nothing is switched off.
    const TCase cases[] = {
        {"both on", 5, 2, 3, 5, 2},
        {"OR switched off", 5, 2, 2, 0, 2},
        {"AND switched off", 5, 2, 1, 5, 0},
        {"only AND", std::nullopt, 6, std::nullopt, 0, 6},
        {"only OR", 4, std::nullopt, std::nullopt, 4, 0},
    };
    for (const TCase &c : cases) {
        const TSourceMasks masks = TriggerSourceOkMasks(c.OR, c.AND, c.Combine);
        EXPECT_EQ(masks.SourceOR, c.ExpectedOR) << c.Name;
        EXPECT_EQ(masks.SourceAND, c.ExpectedAND) << c.Name;
    }
}

} // namespace
} // namespace kelvara
