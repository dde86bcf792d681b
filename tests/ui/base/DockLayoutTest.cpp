/*
 * Checks the arithmetic that places toolbars in a dock, table by table and without any widget. A
 * slot lists row, wanted position, width and height, then whether it takes room and its least
 * width. ArrangeDockBars turns slots and a dock width into places, widths and a total height,
 * DockBarsWidth tells how much width they need, and DockDropTarget turns a drop point into a row
 * and a position. Places and widths come back in the order of the list, whatever the order within
 * the row.
 */
#include "ui/base/DockLayout.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {
namespace {

TEST(DockLayoutTest, RowsStackAndToolbarsGoLeftToRightWithoutOverlap)
{
    struct Case
    {
        std::string name;
        std::vector<TDockBarSlot> bars;
        std::int32_t dockWidth;
        std::vector<TDockBarPlace> places;
        std::int32_t height;
    };
    // A position is a wish. In a dock of 600 a bar 100 wide asking for 10000 lands at 600 - 100 =
    // 500, but behind a bar ending at 550 it goes to 550, since not overlapping comes before
    // staying inside. Rows are laid out by number: row 1 takes 26 from its highest bar, row 3
    // starts at y 26 and adds 22, so the height is 48.
    const Case cases[] = {
        {"equal positions keep list order, the second after the first",
         {{1, 0, 100, 20}, {1, 0, 80, 20}},
         600,
         {{0, 0}, {100, 0}},
         20},
        {"a position beyond the room ends at the right edge",
         {{1, 10000, 100, 20}},
         600,
         {{500, 0}},
         20},
        {"beyond the room, still after the one before it",
         {{1, 0, 550, 20}, {1, 10000, 100, 20}},
         600,
         {{0, 0}, {550, 0}},
         20},
        {"positions order the row, not the list",
         {{0, 300, 50, 20}, {0, 20, 50, 20}},
         600,
         {{300, 0}, {20, 0}},
         20},
        {"rows 1 and 3 stack without a gap; a row is as high as its highest",
         {{3, 0, 50, 22}, {1, 0, 50, 20}, {1, 60, 50, 26}},
         600,
         {{0, 26}, {0, 0}, {60, 0}},
         48},
        {"a toolbar taking no room leaves no row and no gap",
         {{0, 0, 50, 20}, {1, 0, 50, 20, false}, {2, 0, 50, 20}},
         600,
         {{0, 0}, {0, 20}, {0, 20}},
         40},
        {"a negative position is the left edge", {{0, -5, 50, 20}}, 600, {{0, 0}}, 20},
        {"nothing shown takes no height", {{0, 0, 50, 20, false}}, 600, {{0, 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TDockArrangement arrangement = ArrangeDockBars(c.bars, c.dockWidth);
        EXPECT_EQ(arrangement.Places, c.places);
        EXPECT_EQ(arrangement.Height, c.height);
    }
}

// A row too wide for the dock narrows its bars from the right, each down to its least width,
// so that the bars behind show in the dock (their items behind the extension buttons).
TEST(DockLayoutTest, ARowTooWideNarrowsItsBarsFromTheRightDownToTheirLeastWidth)
{
    struct Case
    {
        std::string name;
        std::vector<TDockBarSlot> bars;
        std::vector<TDockBarPlace> places;
        std::vector<std::int32_t> widths;
    };
    // The excess is taken from the last bar first. 300 + 400 in 600 is 100 too much: with a least
    // width of 350 the last bar gives 50 and the first gives the other 50, leaving 250 and 350. In
    // the row of 700 and 100 the last gives 90, down to 10, and the first gives 110, down to 590.
    const Case cases[] = {
        {"a row that fits keeps its widths",
         {{0, 0, 300, 20, true, 50}, {0, 0, 300, 20, true, 50}},
         {{0, 0}, {300, 0}},
         {300, 300}},
        {"the last bar gives what the row is too wide",
         {{0, 0, 300, 20, true, 100}, {0, 10000, 400, 20, true, 150}},
         {{0, 0}, {300, 0}},
         {300, 300}},
        {"then the one before it",
         {{0, 0, 300, 20, true, 100}, {0, 0, 400, 20, true, 350}},
         {{0, 0}, {250, 0}},
         {250, 350}},
        {"no bar narrower than its least width",
         {{0, 0, 400, 20, true, 350}, {0, 0, 400, 20, true, 350}},
         {{0, 0}, {350, 0}},
         {350, 350}},
        {"a bar without a least width keeps its width",
         {{0, 0, 300, 20}, {0, 0, 400, 20}},
         {{0, 0}, {300, 0}},
         {300, 400}},
        {"each row on its own",
         {{0, 0, 500, 20, true, 10}, {1, 0, 700, 20, true, 10}, {1, 0, 100, 20, true, 10}},
         {{0, 0}, {0, 20}, {590, 20}},
         {500, 590, 10}},
        {"a bar taking no room gives nothing",
         {{0, 0, 700, 20, true, 10}, {0, 0, 300, 20, false, 10}},
         {{0, 0}, {0, 0}},
         {600, 300}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The dock is 600 wide throughout, so shown bars that still add up to 700 are ones that
        // could give no more.
        const TDockArrangement arrangement = ArrangeDockBars(c.bars, 600);
        EXPECT_EQ(arrangement.Places, c.places);
        EXPECT_EQ(arrangement.Widths, c.widths);
    }
}

TEST(DockLayoutTest, TheBarsNeedTheirWidestRowSideBySide)
{
    struct Case
    {
        std::string name;
        std::vector<TDockBarSlot> bars;
        std::int32_t width;
    };
    // Widths are added per row and the largest sum wins: rows of 100 and of 150 + 10 give 160. A
    // wanted position of 10000 does not count, as bars can always be pushed together.
    const Case cases[] = {
        {"one row: the sum of its bars", {{0, 0, 100, 20}, {0, 1, 250, 20}, {0, 2, 40, 20}}, 390},
        {"positions leave no gap in the need", {{0, 0, 100, 20}, {0, 10000, 80, 20}}, 180},
        {"the widest row counts", {{0, 0, 100, 20}, {1, 0, 150, 20}, {1, 5, 10, 20}}, 160},
        {"a bar taking no room adds nothing", {{0, 0, 100, 20}, {0, 1, 300, 20, false}}, 100},
        {"nothing shown needs nothing", {{0, 0, 100, 20, false}}, 0},
        {"no bars", {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockBarsWidth(c.bars), c.width);
    }
}

TEST(DockLayoutTest, ADropGoesIntoTheRowUnderItOrANewRowBelowTheLast)
{
    // Rows 1 (20 high) and 4 (30 high); the toolbar moved is the third.
    const std::vector<TDockBarSlot> bars = {{1, 0, 100, 20}, {4, 0, 100, 30}, {4, 120, 80, 30}};
    struct Case
    {
        std::string name;
        // Index of the dragged toolbar in the list; its own slot does not keep a row open.
        std::size_t moved;
        std::int32_t x;
        std::int32_t y;
        TDockDropTarget target;
    };
    // The bands are y 0 to 20 for row 1 and 20 to 50 for row 4, so y 35 hits row 4 and y 60 gives
    // a new row 4 + 1 = 5. When toolbar 0 moves, row 1 is empty and has no band; row 4 then starts
    // at 0 and takes the drop at y 5, keeping its number.
    const Case cases[] = {
        {"into the first row", 2, 40, 5, {1, 40}},
        {"into the second row's band", 2, 250, 35, {4, 250}},
        {"above the dock is the first row", 2, 10, -10, {1, 10}},
        {"below the last row makes a new one", 2, 0, 60, {5, 0}},
        {"left of the dock is position 0; its own row left empty is no band", 0, -30, 5, {4, 0}},
        {"alone in its row and dropped below the last one", 0, 0, 100, {5, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DockDropTarget(bars, c.moved, c.x, c.y), c.target);
    }
}

} // namespace
} // namespace kelvara
