#include "display/graph/core/GraphPrintLayout.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

bool Same(const std::optional<TRect> &a, const std::optional<TRect> &b)
{
    if (a.has_value() != b.has_value()) {
        return false;
    }
    return !a
           || (a->Left == b->Left && a->Top == b->Top && a->Right == b->Right
               && a->Bottom == b->Bottom);
}

TEST(GraphPrintLayoutTest, GridAndPartsFromTheRequiredSizes)
{
    const TRect area{0, 0, 800, 600};
    TPrintChildren all;
    all.Left = {true, 50, 6, 8};
    all.Right = {true, 40, 7, 5};
    all.Bottom = {true, 30, 60, 20};
    all.ScrollBarVisible = true;
    all.ScrollBarSize = 12;

    TPrintChildren sidesHidden = all;
    sidesHidden.Left.Visible = false;
    sidesHidden.Right.Visible = false;
    sidesHidden.ScrollBarSize = 4; // smaller than no labels: u stays 0 + the bar's 4

    TPrintChildren off = all;
    off.ShowControls = false;

    TPrintChildren bigLabels = all;
    bigLabels.ScrollBarVisible = false;

    struct Case
    {
        const char *Name;
        TPrintChildren Children;
        TRect Grid;
        std::int32_t U;
        std::optional<TRect> Left, Right, ScrollBar, Bottom;
    };
    const Case cases[] = {
        {"everything shown",
         all,
         {60, 8, 760, 558},
         12,
         TRect{0, 0, 60, 600},
         TRect{760, 0, 800, 600},
         TRect{60, 558, 760, 570},
         TRect{0, 570, 800, 600}},
        // The bottom labels alone set the side margins; no side container, no top margin.
        {"side containers hidden",
         sidesHidden,
         {60, 0, 780, 566},
         4,
         std::nullopt,
         std::nullopt,
         TRect{60, 566, 780, 570},
         TRect{0, 570, 800, 600}},
        // Without a scroll bar the band below G is the side labels' begin space.
        {"no scroll bar",
         bigLabels,
         {60, 8, 760, 563},
         7,
         TRect{0, 0, 60, 600},
         TRect{760, 0, 800, 600},
         std::nullopt,
         TRect{0, 570, 800, 600}},
        {"controls off", off, area, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const TPrintLayout layout = GraphPrintLayout(area, c.Children);
        EXPECT_TRUE(Same(layout.Grid, c.Grid)) << c.Name;
        EXPECT_EQ(layout.U, c.U) << c.Name;
        EXPECT_TRUE(Same(layout.Left, c.Left)) << c.Name;
        EXPECT_TRUE(Same(layout.Right, c.Right)) << c.Name;
        EXPECT_TRUE(Same(layout.ScrollBar, c.ScrollBar)) << c.Name;
        EXPECT_TRUE(Same(layout.Bottom, c.Bottom)) << c.Name;
        EXPECT_TRUE(layout.DrawsInside) << c.Name;
    }
}

TEST(GraphPrintLayoutTest, AGridOfFivePixelsOrLessDrawsNothingInside)
{
    TPrintChildren children;
    children.Left = {true, 50, 0, 0};
    // G is 6 pixels wide (55 - 50 + 1), then 5.
    EXPECT_TRUE(GraphPrintLayout({0, 0, 55, 100}, children).DrawsInside);
    EXPECT_FALSE(GraphPrintLayout({0, 0, 54, 100}, children).DrawsInside);
    EXPECT_FALSE(GraphPrintLayout({0, 0, 200, 4}, children).DrawsInside);
    EXPECT_FALSE(GraphPrintLayout({0, 0, 20, 100}, children).DrawsInside);
}

TEST(GraphPrintLayoutTest, CursorPositionsOnTheInnerGrid)
{
    const TRect inner = PrintInnerGrid({0, 0, 101, 51});
    EXPECT_EQ(inner.Left, 1);
    EXPECT_EQ(inner.Bottom, 50);
    EXPECT_EQ(PrintLegendPoint(inner, 7).X, 8);
    EXPECT_EQ(PrintLegendPoint(inner, 7).Y, 8);
    // H = 50: rows from the top (value 1) to 48 rows below it (value 0).
    EXPECT_EQ(PrintHCursorRow(inner, 1, {0, 1}), 1);
    EXPECT_EQ(PrintHCursorRow(inner, 0.5, {0, 1}), 25);
    EXPECT_EQ(PrintHCursorRow(inner, 0, {0, 1}), 49);
    EXPECT_EQ(PrintHCursorRow(inner, 5, {-10, 10}), 13);
    // W = 100 over the scroll bar's bounds; halves round to the even column.
    EXPECT_EQ(PrintVCursorColumn(inner, 0.25, {0, 1}), 26);
    EXPECT_EQ(PrintVCursorColumn({0, 0, 4, 4}, 0.125, {0, 1}), 0);
    EXPECT_EQ(PrintVCursorColumn({0, 0, 4, 4}, 0.375, {0, 1}), 2);
    // Outside the range, and without a range, the position lies off the grid.
    EXPECT_LT(PrintVCursorColumn(inner, -3, {0, 1}), inner.Left);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_GT(std::abs(PrintHCursorRow(inner, nan, {0, 1})), 1000);
    EXPECT_GT(std::abs(PrintVCursorColumn(inner, 0.5, {1, 1})), 1000);
}

} // namespace
} // namespace kelvara
