/*
 * Checks the rules behind a container of scales: the area left for the scales, the rectangles of
 * their tabs, the tab a click hits, the stripes on a tab and the stored fields. End means the top
 * of a vertical container and the right of a horizontal one; begin means the bottom or the left.
 * The tab rectangles and the click test have to agree on how tabs are split between the two sides,
 * with the end side taking the larger part.
 */
#include "display/lines/ScaleContainerRules.h"

#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFRoutines.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using chunk_test::Chunk;
using chunk_test::LE;
using chunk_test::Riff;
using chunk_test::TOpenIFF;

constexpr auto V = TObjectOrientation::ooVertical;
constexpr auto H = TObjectOrientation::ooHorizontal;
// A set holding tpNone is not equal to an empty set. NormalTabPosition keeps each of them as it
// is, and both give no tabs.
const TTabPosSet None{TTabPos::tpNone};
const TTabPosSet Begin{TTabPos::tpBegin};
const TTabPosSet End{TTabPos::tpEnd};
const TTabPosSet Both{TTabPos::tpBegin, TTabPos::tpEnd};

TEST(ScaleContainerRulesTest, ClientAreaAndSpacesFollowTheTabSides)
{
    struct TCase
    {
        const char *name;
        TObjectOrientation orientation;
        TTabPosSet tabs;
        TRect client; // of (0, 0, 100, 200)
        TScaleSpaceInsets insets;
    };
    // A side with tabs takes 15 pixels. The first inset belongs to the begin side: for vertical
    // end tabs it is 200 - 198 = 2 at the bottom, and the second is 15 at the top. The insets
    // cannot simply be derived from the client area: without horizontal end tabs the area stops 1
    // pixel from the right edge, while the inset there is 2.
    const TCase cases[] = {
        {"vertical end", V, End, {1, 15, 98, 198}, {2, 15}},
        {"vertical begin", V, Begin, {1, 1, 98, 185}, {15, 1}},
        {"vertical both", V, Both, {1, 15, 98, 185}, {15, 15}},
        {"vertical none", V, None, {1, 1, 98, 198}, {2, 1}},
        {"horizontal end", H, End, {1, 1, 85, 198}, {1, 15}},
        {"horizontal begin", H, Begin, {15, 1, 99, 198}, {15, 2}},
        {"horizontal both", H, Both, {15, 1, 85, 198}, {15, 15}},
        {"horizontal none", H, None, {1, 1, 99, 198}, {1, 2}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.client, ScaleContainerClientRect({0, 0, 100, 200}, c.orientation, c.tabs));
        EXPECT_EQ(c.insets, ScaleSpaceInsets(c.orientation, c.tabs));
    }
}

TEST(ScaleContainerRulesTest, NoneIsDroppedFromAnyOtherSet)
{
    EXPECT_EQ(End, NormalTabPosition(TTabPosSet{TTabPos::tpNone, TTabPos::tpEnd}));
    EXPECT_EQ(None, NormalTabPosition(None));
    EXPECT_EQ(TTabPosSet{}, NormalTabPosition(TTabPosSet{}));
}

TEST(ScaleContainerRulesTest, TabbedRowsSplitBetweenBothSidesAndTheShownTabStandsOut)
{
    std::vector<TScaleBox> scales(5);
    for (std::size_t i = 0; i < scales.size(); ++i) {
        // Only scale 1 is shown, so its tab alone gets the full 16 pixels; the others lose 2 at
        // the top and 2 at the bottom.
        scales[i].Visible = i == 1;
    }
    const std::vector<TTabRect> tabs = ScaleContainerTabs({V, true, Both, scales, 60, 300});
    ASSERT_EQ(5u, tabs.size());
    // Three tabs of 20 pixels at the top, two of 30 at the bottom.
    EXPECT_EQ((TTabRect{0, {0, 2, 20, 14}, TTabSide::tsTop}), tabs[0]);
    EXPECT_EQ((TTabRect{1, {20, 0, 40, 16}, TTabSide::tsTop}), tabs[1]);
    EXPECT_EQ((TTabRect{2, {40, 2, 60, 14}, TTabSide::tsTop}), tabs[2]);
    // Bottom tabs are measured from the height: the strip starts at 300 - 16 = 284, and 2 pixels
    // off each edge leave 286 to 298.
    EXPECT_EQ((TTabRect{3, {0, 286, 30, 298}, TTabSide::tsBottom}), tabs[3]);
    EXPECT_EQ((TTabRect{4, {30, 286, 60, 298}, TTabSide::tsBottom}), tabs[4]);

    // Five tabs share the height of 40, so each gets 8 pixels and tab 1 runs from 8 to 16.
    const std::vector<TTabRect> right = ScaleContainerTabs({H, true, End, scales, 300, 40});
    ASSERT_EQ(5u, right.size());
    EXPECT_EQ((TTabRect{1, {284, 8, 300, 16}, TTabSide::tsRight}), right[1]);
    EXPECT_TRUE(ScaleContainerTabs({V, true, None, scales, 60, 300}).empty());
    EXPECT_TRUE(ScaleContainerTabs({V, true, TTabPosSet{}, scales, 60, 300}).empty());
}

TEST(ScaleContainerRulesTest, UntabbedTabsStandBesideTheirScalesOnTheEndSide)
{
    // Scales of 40, 35 and 50 pixels in a container 128 wide: stretched by 131 / 128.
    const std::vector<TScaleBox> scales = {
        {{1, 15, 41, 198}, true}, {{41, 15, 76, 198}, false}, {{76, 15, 126, 198}, true}};
    // The widths stretch to about 40.9, 35.8 and 51.2 and come out as 41, 36 and 51, which fill
    // the 128 pixels exactly. The hidden middle scale keeps its tab, and none is inset. The tabs
    // stand at the top even though the set names the begin side.
    const std::vector<TTabRect> tabs = ScaleContainerTabs({V, false, Begin, scales, 128, 200});
    ASSERT_EQ(3u, tabs.size());
    EXPECT_EQ((TTabRect{0, {0, 0, 41, 16}, TTabSide::tsTop}), tabs[0]);
    EXPECT_EQ((TTabRect{1, {41, 0, 77, 16}, TTabSide::tsTop}), tabs[1]);
    EXPECT_EQ((TTabRect{2, {77, 0, 128, 16}, TTabSide::tsTop}), tabs[2]);
}

TEST(ScaleContainerRulesTest, ClicksHitTheTabUnderThem)
{
    std::vector<TScaleBox> five(5);
    const std::vector<TScaleBox> untabbed = {
        {{1, 15, 41, 198}, true}, {{41, 15, 76, 198}, true}, {{76, 15, 126, 198}, true}};
    struct TCase
    {
        const char *name;
        TObjectOrientation orientation;
        bool tabbed;
        TTabPosSet tabs;
        const std::vector<TScaleBox> *scales;
        std::int32_t width, height, x, y;
        std::optional<std::int32_t> hit;
    };
    // With five tabs in a width of 100 each is 20 wide, so x = 45 falls in tab 2. With tabs on
    // both sides of a width of 90, the end side has three of 30 and the begin side two of 45.
    // There x = 60 and x = 45 are left edges and belong to the tab that starts at them, and begin
    // tabs are numbered on from 3.
    const TCase cases[] = {
        {"end row, top half", V, true, End, &five, 100, 300, 45, 10, 2},
        {"end row, bottom half", V, true, End, &five, 100, 300, 45, 290, std::nullopt},
        {"begin row, bottom half", V, true, Begin, &five, 100, 300, 99, 290, 4},
        {"both: end side has three", V, true, Both, &five, 90, 300, 60, 5, 2},
        {"both: begin side has two", V, true, Both, &five, 90, 300, 45, 295, 4},
        {"both: begin side first", V, true, Both, &five, 90, 300, 0, 295, 3},
        {"horizontal end is the right", H, true, End, &five, 300, 100, 290, 21, 1},
        {"horizontal begin is the left", H, true, Begin, &five, 300, 100, 10, 99, 4},
        {"untabbed in the second scale", V, false, End, &untabbed, 128, 200, 50, 5, 1},
        {"untabbed beside all", V, false, End, &untabbed, 128, 200, 130, 5, std::nullopt},
        {"untabbed with begin tabs", V, false, Both, &untabbed, 128, 200, 50, 5, std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.hit,
                  ScaleContainerTabAt(
                      {c.orientation, c.tabbed, c.tabs, *c.scales, c.width, c.height}, c.x, c.y));
    }
    // A single scale gives no tab to hit, although the point lies in the end strip.
    const std::vector<TScaleBox> one(1);
    EXPECT_EQ(std::nullopt, ScaleContainerTabAt({V, true, End, one, 100, 300}, 5, 5));
}

TEST(ScaleContainerRulesTest, StripesShareTheTabAndStopAtTheCutCorners)
{
    // Each stripe ends where the next begins, so no gap shows: 9 pixels each, from 1 to 28. A
    // count of 0 must give an empty list.
    EXPECT_EQ((std::vector<TTabStripe>{{1, 10}, {10, 19}, {19, 28}}), TabStripes(30, 3));
    EXPECT_TRUE(TabStripes(30, 0).empty());
    // The cut is not symmetric: it takes 3, 2 and 1 pixels at the start, but only 1 and 2 at the
    // end.
    const std::int32_t insets[] = {3, 2, 1, 0, 0, 0, 0, 1, 2};
    for (std::int32_t o = 0; o < 9; ++o) {
        EXPECT_EQ(insets[o], TabStripeInset(o, 9)) << o;
    }
}

TEST(ScaleContainerRulesTest, FieldsReadWithTheirDefaultsAndWriteOnlyWhatDiffers)
{
    struct TCase
    {
        const char *name;
        std::string fields;
        TContainerSide side;
        bool tabbed;
        std::int32_t tab;
    };
    // Any field that is missing, too short or out of range falls back to its default. A one-byte
    // ALIG of 1 therefore gives left, although a full value of 1 means bottom.
    const TCase cases[] = {
        {"empty", "", TContainerSide::csLeft, false, 0},
        {"bottom, tabbed, tab 2",
         Chunk("ALIG", LE(1)) + Chunk("SCLA", LE(1)) + Chunk("FOCI", LE(2)),
         TContainerSide::csBottom,
         true,
         2},
        {"right", Chunk("ALIG", LE(3)), TContainerSide::csRight, false, 0},
        {"unknown side", Chunk("ALIG", LE(7)), TContainerSide::csLeft, false, 0},
        {"tabbed only for 1", Chunk("SCLA", LE(2)), TContainerSide::csLeft, false, 0},
        {"short fields",
         Chunk("ALIG", "\x01") + Chunk("SCLA", "\x01\0"),
         TContainerSide::csLeft,
         false,
         0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TOpenIFF file(Riff("AXCO", c.fields));
        const TScaleContainerFields fields =
            ReadScaleContainerFields(file.IFF, file.IFF->Root()->pDeeper);
        EXPECT_EQ(c.side, fields.Side);
        EXPECT_EQ(c.tabbed, fields.Tabbed);
        EXPECT_EQ(c.tab, fields.CurrentTab);
    }

    TOpenIFF out;
    PChunkItem group =
        out.IFF->AddStdChunkIn(out.IFF->Root(), kIFFRiffID, ScaleContainerGroupTypeID);
    // Only the side differs from its default, so neither call may add SCLA or FOCI. Reading stays
    // correct because a missing field means its default.
    const TScaleContainerFields fields{TContainerSide::csBottom, false, 0};
    WriteScaleContainerHead(out.IFF, group, fields);
    WriteScaleContainerTail(out.IFF, group, fields);
    EXPECT_EQ(Riff("AXCO", Chunk("ALIG", LE(1))), out.Bytes());
}

} // namespace
} // namespace kelvara
