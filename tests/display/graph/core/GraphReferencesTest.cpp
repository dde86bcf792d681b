/*
 * Checks the rules for copying graph lines as references: when the menu is one plain command or a
 * submenu, how holds are counted among other sub-objects, how picture indices shift after a
 * removal, and which colours a picture takes. The functions under test get plain values and return
 * plain results, so the tests need no window and no order among them. Menu tags and positions are
 * indices into the caller's list, with -1 for none.
 */
#include "display/graph/core/GraphReferences.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

TEST(GraphReferencesTest, TheMenuIsAPlainCommandForAtMostOneLineToCopy)
{
    struct TCase
    {
        std::vector<TReferenceMenuLine> Lines;
        bool Enabled;
        // Index in Lines of the line that the plain command copies, or -1 if there is none. With a
        // reference first and B second it is 1, because references keep their place in the count.
        std::int32_t PlainTag;
    };
    const TCase cases[] = {
        {{}, false, -1},
        {{{false, u"A", 3}}, true, 0},
        // Line A and a reference of it: the command copies A.
        {{{false, u"A", 3}, {true, u"Ref", 4}}, true, 0},
        {{{true, u"Ref", 4}, {false, u"B", 5}}, true, 1},
        {{{true, u"Ref", 4}}, false, -1},
    };
    for (const TCase &c : cases) {
        const TReferenceMenu menu = BuildReferenceMenu(c.Lines);
        EXPECT_FALSE(menu.Submenu);
        EXPECT_TRUE(menu.Entries.empty());
        EXPECT_EQ(menu.CaptionText, TextMakeReference);
        EXPECT_EQ(menu.Enabled, c.Enabled);
        EXPECT_EQ(menu.PlainTag, c.PlainTag);
    }
}

TEST(GraphReferencesTest, TwoLinesToCopyMakeASubmenuWithAnEntryForAll)
{
    const std::vector<TReferenceMenuLine> lines = {
        {false, u"A", 3}, {true, u"Ref", 4}, {false, u"B vs C", 5}};
    const TReferenceMenu menu = BuildReferenceMenu(lines);
    EXPECT_TRUE(menu.Submenu);
    EXPECT_TRUE(menu.Enabled);
    EXPECT_EQ(menu.CaptionText, TextReferenceOf);
    ASSERT_EQ(menu.Entries.size(), 3u);
    EXPECT_EQ(menu.Entries[0].Caption, u"A");
    EXPECT_EQ(menu.Entries[0].Tag, 0);
    EXPECT_EQ(menu.Entries[0].ImageIndex, 3);
    // The tag is the line's index, also past a reference line.
    EXPECT_EQ(menu.Entries[1].Caption, u"B vs C");
    EXPECT_EQ(menu.Entries[1].Tag, 2);
    EXPECT_FALSE(menu.Entries[1].SeparatorBefore);
    EXPECT_EQ(menu.Entries[2].Tag, ReferenceAllTag);
    EXPECT_TRUE(menu.Entries[2].SeparatorBefore);
}

TEST(GraphReferencesTest, HoldsAreCountedAmongTheOtherSubObjects)
{
    // A logarithm block, two holds, a logarithm block, a hold.
    const std::vector<bool> isHold = {false, true, true, false, true};
    struct TCase
    {
        std::int32_t Position;
        std::int32_t IndexAt;
        std::int32_t Before;
    };
    // Position 4 is the third hold, so its index is 2, and two holds lie before it. Position 5 is
    // one past the end and still counts all three holds, while -1 counts none.
    const TCase cases[] = {
        {0, -1, 0}, {1, 0, 0}, {2, 1, 1}, {3, -1, 2}, {4, 2, 2}, {5, -1, 3}, {-1, -1, 0}};
    for (const TCase &c : cases) {
        EXPECT_EQ(ReferenceIndexAt(isHold, c.Position), c.IndexAt) << c.Position;
        EXPECT_EQ(HoldsBefore(isHold, c.Position), c.Before) << c.Position;
    }
    // This goes the other way from ReferenceIndexAt: the holds sit at 1, 2 and 4, so index 2 gives
    // position 4. An index outside 0 to 2 gives -1.
    EXPECT_EQ(NthReferencePosition(isHold, 0), 1);
    EXPECT_EQ(NthReferencePosition(isHold, 2), 4);
    EXPECT_EQ(NthReferencePosition(isHold, 3), -1);
    EXPECT_EQ(NthReferencePosition(isHold, -1), -1);
}

TEST(GraphReferencesTest, RemovingAPictureMovesTheLaterOnesDown)
{
    std::vector<std::int32_t> images = {0, 1, 2, 3};
    RemoveReferenceImage(images, 1);
    EXPECT_EQ(images, (std::vector<std::int32_t>{0, -1, 1, 2}));
    // Picture 2 is now the one that began as 3. The entry that is already -1 must stay so and not
    // be shifted again.
    RemoveReferenceImage(images, 2);
    EXPECT_EQ(images, (std::vector<std::int32_t>{0, -1, 1, -1}));
}

TEST(GraphReferencesTest, ThePictureTakesTheCopiedAndTheShowingLinesColours)
{
    struct TCase
    {
        TReferenceColorInput Input;
        // An empty result means that the key colour in the picture is left alone. In the input a
        // colour of -1 likewise stands for unknown, so it never appears as a result.
        std::optional<TColor> Primary;
        std::optional<TColor> Secondary;
    };
    const TCase cases[] = {
        // Nothing known: both keys stay.
        {{-1, false, {}, {}, -1}, {}, {}},
        // Without an output only the copied line's colour counts.
        {{0x0000FF, false, TColor{0xFF00}, {}, 0x123456}, TColor{0x0000FF}, {}},
        // The showing line wins over a logarithm's line and the output's colour.
        {{0x0000FF, true, TColor{0xFF00}, TColor{0xAA}, 0x123456},
         TColor{0x0000FF},
         TColor{0xFF00}},
        {{-1, true, {}, TColor{0xAA}, 0x123456}, {}, TColor{0xAA}},
        {{-1, true, {}, {}, 0x123456}, {}, TColor{0x123456}},
        {{-1, true, {}, {}, -1}, {}, {}},
    };
    for (const TCase &c : cases) {
        const TReferenceColors colors = ReferenceImageColors(c.Input);
        EXPECT_EQ(colors.Primary, c.Primary);
        EXPECT_EQ(colors.Secondary, c.Secondary);
    }
}

} // namespace
} // namespace kelvara
