/*
 * Checks the rules behind the template browser as plain functions, without a widget: remembered
 * selections, keyboard stepping and the geometry and texts of tiles. The selections are global
 * state, so the first test clears them at both ends.
 */
#include "files/ui/TemplateBrowserRules.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TemplateBrowserRulesTest, RememberedSelectionsAreSeededOnceAndReplacedPerFolder)
{
    ClearRememberedSelections();
    SeedDefaultSelections(u"/t");
    EXPECT_EQ(RememberedSelection(u"/t"), u"Oscilloscope");
    EXPECT_EQ(RememberedSelection(u"/t/Oscilloscope/2Ch"), u"020PreTrigger");
    EXPECT_EQ(RememberedSelection(u"/t/Oscilloscope/2Ch/020PreTrigger"),
              u"2Ch_020PreTrigger_2usdiv.jxst");
    RememberSelection(u"/t", u"Generator");
    SeedDefaultSelections(u"/other");
    // Seeding for another root neither overwrites the choice made for this one nor adds entries of
    // its own.
    EXPECT_EQ(RememberedSelection(u"/t"), u"Generator");
    EXPECT_FALSE(RememberedSelection(u"/other"));
    // One entry for each folder on the default path, from /t down to 020PreTrigger. Replacing the
    // one of /t did not add a fifth.
    EXPECT_EQ(LastSelectedItems().size(), 4u);
    ClearRememberedSelections();
    EXPECT_TRUE(LastSelectedItems().empty());
}

TEST(TemplateBrowserRulesTest, UpAndDownWrapRound)
{
    struct TCase
    {
        std::int32_t Current, Count;
        bool Down;
        std::int32_t Next;
    };
    // An only tile steps to itself, and an empty column gives -1 instead of an index.
    const TCase cases[] = {
        {4, 5, true, 0}, {0, 5, false, 4}, {1, 5, true, 2}, {2, 5, false, 1}, {0, 1, true, 0}, {0, 0, true, -1},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(NextTileIndex(c.Current, c.Count, c.Down), c.Next)
            << c.Current << " of " << c.Count << (c.Down ? " down" : " up");
    }
}

TEST(TemplateBrowserRulesTest, ColumnsTilesPicturesAndOutlines)
{
    EXPECT_EQ(TileTop(0), 8);
    // Tiles follow each other at a distance of 48: 8 + 2 * 48 = 104.
    EXPECT_EQ(TileTop(2), 104);
    EXPECT_EQ(ColumnWidth(0, true), 191);
    EXPECT_EQ(ColumnWidth(17, false), 203);

    struct TFit
    {
        TPoint In, Out;
    };
    // The longer side is brought down to 32 and the proportions are kept, so 100x50 becomes 32x16.
    // Smaller pictures are not enlarged.
    for (const TFit &f : {TFit{{16, 24}, {16, 24}}, TFit{{64, 128}, {16, 32}}, TFit{{100, 50}, {32, 16}},
                          TFit{{48, 48}, {32, 32}}}) {
        EXPECT_EQ(FitTilePicture(f.In.X, f.In.Y), f.Out) << f.In.X << "x" << f.In.Y;
    }
    const TTileLayout withCaption = LayoutTile(175, 40, {64, 64}, true, 14);
    EXPECT_EQ(withCaption.Picture.Left, 4);
    EXPECT_EQ(withCaption.Picture.Top, 4);
    // The 64x64 picture is drawn 32 wide from 4, and a gap of 4 follows: 4 + 32 + 4 = 40. The
    // caption of height 14 is centred: (40 - 14) / 2 = 13.
    EXPECT_EQ(withCaption.CaptionLeft, 40);
    EXPECT_EQ(withCaption.CaptionTop, 13);
    EXPECT_EQ(withCaption.CaptionMaxWidth, 175 - 40 - 12);
    EXPECT_EQ(LayoutTile(175, 40, {32, 32}, false, 0).Picture.Left, (175 - 32 - 8) / 2);
    // A picture without width takes no room, so the caption starts at the left margin.
    EXPECT_EQ(LayoutTile(175, 40, {0, 32}, true, 14).CaptionLeft, 4);

    // Five points make an arrow whose tip lies at half the height; the plain form below needs just
    // two corners.
    EXPECT_EQ(TileOutline(175, 40, true, false),
              (std::vector<TPoint>{{0, 0}, {167, 0}, {174, 20}, {167, 39}, {0, 39}}));
    EXPECT_EQ(TileOutline(175, 40, true, true),
              (std::vector<TPoint>{{1, 0}, {167, 1}, {174, 20}, {167, 39}, {1, 39}}));
    EXPECT_EQ(TileOutline(175, 40, false, true), (std::vector<TPoint>{{1, 1}, {167, 40}}));

    EXPECT_EQ(ItemInfoDescription(u"Sine", u"", u"More"), u"Sine");
    // A link is added only to an existing description, so an address alone gives an empty text.
    EXPECT_EQ(ItemInfoDescription(u"", u"http://x", u"More"), u"");
    EXPECT_EQ(ItemInfoDescription(u"Sine", u"http://x", u"More"),
              u"Sine\n\r\n\r<a href=\"http://x\">More</a>");
}

} // namespace
} // namespace kelvara
