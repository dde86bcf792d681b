/*
 * Checks the layout of aligned items, the hold that defers layout passes, and the size arithmetic
 * of a splitter. AlignItems rewrites the bounds in place, so results are read by the item's
 * original index although items are placed in another order: top, bottom, left, right, then
 * client. TAlignHold gathers requests until its outermost hold ends. The splitter functions find
 * the neighbouring item and limit its new size.
 */
#include "platform/gui/Alignment.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>
#include <vector>

namespace kelvara {
namespace {

TEST(AlignmentTest, EdgesInOrderThenTheClientArea)
{
    std::vector<TAlignItem> items = {
        {TAlign::alClient, {0, 0, 10, 10}},      // D
        {TAlign::alTop, {0, 60, 10, 90}},        // B, below A
        {TAlign::alLeft, {0, 0, 100, 10}},       // C
        {TAlign::alBottom, {0, 0, 10, 20}},      // E
        {TAlign::alTop, {0, 0, 10, 50}},         // A
        {TAlign::alNone, {5, 6, 7, 8}},          // stays
        {TAlign::alLeft, {0, 0, 70, 10}, false}, // hidden: no room
    };
    AlignItems({0, 0, 400, 300}, items);
    // A starts at 0 and B at 60, so A is placed first despite coming later in the list. A keeps
    // its height of 50, and B its height of 30 directly below, from 50 to 80.
    EXPECT_EQ(items[4].Bounds, (TRect{0, 0, 400, 50}));
    EXPECT_EQ(items[1].Bounds, (TRect{0, 50, 400, 80}));
    EXPECT_EQ(items[3].Bounds, (TRect{0, 280, 400, 300}));
    // Top items used 80 and the bottom item 20, which leaves 80 to 280 for the left item. The
    // client then gets what remains to the right of 100.
    EXPECT_EQ(items[2].Bounds, (TRect{0, 80, 100, 280}));
    EXPECT_EQ(items[0].Bounds, (TRect{100, 80, 400, 280}));
    EXPECT_EQ(items[5].Bounds, (TRect{5, 6, 7, 8}));
    EXPECT_EQ(items[6].Bounds, (TRect{0, 0, 70, 10}));
}

TEST(AlignmentTest, OrderWithinOneEdgeTiesAndMinimumSizes)
{
    struct Case
    {
        const char *Name;
        std::vector<TAlignItem> Items;
        std::vector<TRect> Expected;
    };
    // Position decides who gets the edge. In the first case the item ending at 100 takes 80 to
    // 100, and the other, 10 high, lands above it at 70 to 80. In the last case the top item
    // leaves 10 of height, but the client's minimum is 30, so it runs past the area to 120.
    const std::vector<Case> cases = {
        {"bottom: lowest first",
         {{TAlign::alBottom, {0, 50, 1, 60}}, {TAlign::alBottom, {0, 80, 1, 100}}},
         {{0, 70, 100, 80}, {0, 80, 100, 100}}},
        {"right: rightmost first",
         {{TAlign::alRight, {10, 0, 20, 1}}, {TAlign::alRight, {60, 0, 90, 1}}},
         {{60, 0, 70, 100}, {70, 0, 100, 100}}},
        {"ties in creation order",
         {{TAlign::alLeft, {0, 0, 10, 1}}, {TAlign::alLeft, {0, 0, 20, 1}}},
         {{0, 0, 10, 100}, {10, 0, 30, 100}}},
        {"minimum sizes hold when room runs out",
         {{TAlign::alTop, {0, 0, 1, 90}}, {TAlign::alClient, {}, true, 40, 30}},
         {{0, 0, 100, 90}, {0, 90, 100, 120}}},
    };
    // Taken by value because AlignItems overwrites the items and the table is const.
    for (Case c : cases) {
        AlignItems({0, 0, 100, 100}, c.Items);
        for (std::size_t i = 0; i < c.Items.size(); ++i) {
            EXPECT_EQ(c.Items[i].Bounds, c.Expected[i]) << c.Name << " item " << i;
        }
    }
    std::vector<TAlignItem> inset = {{TAlign::alClient, {}}};
    AlignItems({4, 6, 50, 30}, inset);
    EXPECT_EQ(inset[0].Bounds, (TRect{4, 6, 50, 30}));
}

TEST(AlignmentTest, AHoldRunsOnePassWhenTheOutermostHoldEnds)
{
    int passes = 0;
    TAlignHold hold([&] { ++passes; });
    // With no hold active, a request runs its pass at once.
    hold.Request();
    EXPECT_EQ(passes, 1);
    hold.Hold();
    hold.Hold();
    hold.Request();
    hold.Request();
    // Ends the inner hold only. The two requests stay pending and become a single pass at the next
    // release.
    hold.Release();
    EXPECT_EQ(passes, 1);
    hold.Release();
    EXPECT_EQ(passes, 2);
    hold.Hold();
    hold.Release(); // nothing requested
    EXPECT_EQ(passes, 2);
    // Releases must match holds; one too many throws.
    EXPECT_THROW(hold.Release(), EArgumentException);
}

TEST(AlignmentTest, SplitterResizesItsSiblingKeepingTheMinimumForItAndTheClient)
{
    std::vector<TAlignItem> items = {
        {TAlign::alLeft, {0, 0, 100, 300}},   // sibling
        {TAlign::alLeft, {100, 0, 103, 300}}, // splitter
        {TAlign::alClient, {103, 0, 400, 300}},
        {TAlign::alTop, {0, 0, 400, 20}},
    };
    EXPECT_EQ(SplitterSibling(items, 1), 0u);
    // The list's size means that no sibling was found: this top item has no other top item beside
    // it.
    EXPECT_EQ(SplitterSibling(items, 3), items.size());
    const struct
    {
        TAlign Align;
        // Left and right read X, top and bottom read Y, so the 7 in the first row has no effect.
        // Dragging right by 25 grows a left sibling from 100 to 125 but shrinks a right one to 75.
        // The upper limit is 100 + 297 - 30 = 367.
        TPoint Delta;
        std::int32_t Expected;
    } moves[] = {
        {TAlign::alLeft, {25, 7}, 125},
        {TAlign::alLeft, {-90, 0}, 30},  // the sibling keeps 30
        {TAlign::alLeft, {500, 0}, 367}, // the client keeps 30 of its 297
        {TAlign::alRight, {25, 0}, 75},
        {TAlign::alTop, {0, -10}, 90},
        {TAlign::alBottom, {0, -10}, 110},
        {TAlign::alClient, {0, -10}, 100},
    };
    for (const auto &m : moves) {
        EXPECT_EQ(SplitterNewSize(m.Align, m.Delta, 100, 297), m.Expected)
            << static_cast<int>(m.Align) << " " << m.Delta.X << "," << m.Delta.Y;
    }
    EXPECT_EQ(SplitterNewSize(TAlign::alLeft, {-5, 0}, 20, 297),
              20); // already below: never shrinks
}

} // namespace
} // namespace kelvara
