/*
 * Compares the graph's action table, and the rules its commands follow, with literal expected
 * values. The table tests find a row by name or walk the rows in order, and turn key codes into
 * text before comparing them. The rule tests pass plain numbers to free functions, so no graph or
 * window is built. The tests only read the table, so they do not depend on the order they run in.
 * Where a test has a list of cases, one loop runs them all, and a new case is one more line in
 * that list.
 */
#include "display/graph/core/GraphActionTable.h"

#include "common/ShortCutRoutines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// Returns the first row with this name, so it suits only names that occur once: the axis layouts
// share one name and ten scroll-bar rows have an empty one. A miss records a failure without
// stopping the test, and the caller goes on comparing against a default row.
const TGraphActionRow &FindRow(std::string_view name)
{
    for (const TGraphActionRow &row : GraphActionRows()) {
        if (row.Name == name) {
            return row;
        }
    }
    ADD_FAILURE() << "no row " << name;
    // Static because the function returns a reference, which must outlive the call.
    static const TGraphActionRow none;
    return none;
}

// Lets the expected keys be written as readable text such as Shift+Del. A row without a key gives
// empty text.
std::u16string ShortCutText(TShortCut shortCut)
{
    return std::u16string(ShortCutToText(shortCut));
}

TEST(GraphActionRows, PropertiesOfTheCommands)
{
    // The cases fill these fields by position. Enabled and Checked are neighbours of the same
    // type, so swapping them would still compile.
    struct Case
    {
        std::string_view Name;
        std::uint32_t Caption;
        std::u16string_view Category;
        std::int32_t Tag;
        std::u16string_view ShortCut;
        std::int32_t Image;
        bool Enabled;
        bool Checked;
        TGraphTraceKind Trace;
        std::u16string_view TraceName;
    };
    using K = TGraphTraceKind;
    // Some rows differ in little: the three mode rows share category and trace name and are told
    // apart by tags 1, 2 and 3, and acXY and acToggleXY even share a caption number.
    const Case cases[] = {
        {"acOwnWindow",
         0x1000C5,
         u"Window",
         0,
         u"",
         21,
         true,
         false,
         K::Plain,
         u"Graph.MoveToOwnForm"},
        {"acDelete", 0x1000D2, u"", 0, u"Shift+Del", 23, true, false, K::Plain, u"Graph.Delete"},
        {"acClear", 0x1000D7, u"", 0, u"Ctrl+Del", 12, false, false, K::Plain, u"Graph.Clear"},
        {"acYt", 0x1000D4, u"Yt/XY-Mode", 1, u"Y", -1, true, true, K::Value, u"Graph.Mode"},
        {"acXY", 0x1000D3, u"Yt/XY-Mode", 2, u"X", -1, true, false, K::Value, u"Graph.Mode"},
        {"acToggleXY", 0x1000D3, u"Yt/XY-Mode", 3, u"", 20, true, false, K::Value, u"Graph.Mode"},
        {"acZoom", 0x1000CE, u"Zoom", 1, u"", 4, false, false, K::ZoomStep, u"In"},
        {"acUnZoom", 0x1000CF, u"Zoom", 2, u"U", 5, false, false, K::ZoomStep, u"Out"},
        {"FAcResetZoom", 0x10040F, u"Zoom", 3, u"Shift+U", 6, false, false, K::ZoomStep, u"Reset"},
        {"acDrawStyle", 0x1000CB, u"Draw", 0, u"L", 17, true, false, K::Value, u"Graph.DrawStyle"},
        {"FAcResetCursors",
         0x10041E,
         u"Cursor",
         4,
         u"",
         10,
         false,
         false,
         K::Plain,
         u"Graph.Cursors.Reset"},
        {"acSaveDataBetweenVCursors", 0x1001C9, u"", 0, u"", -1, true, false, K::None, u""},
        {"acSmoothDrawing",
         0x1000DA,
         u"Draw",
         0,
         u"",
         17,
         true,
         true,
         K::Value,
         u"Graph.SmoothDrawing"},
        {"acCopyImage",
         0x1001A5,
         u"ClipBoard",
         0,
         u"",
         -1,
         true,
         false,
         K::Plain,
         u"Graph.CopyImageToClipboard"},
        {"acRemoveAllComments",
         0x1001C6,
         u"Comments",
         0,
         u"",
         8,
         false,
         false,
         K::Value,
         u"Graph.Comments.RemoveAll"},
        {"acFullHorizontalView", 0, u"ScrollBar", 6, u"T", -1, true, false, K::None, u""},
        {"acReferencesVisible",
         0x10026D,
         u"References",
         0,
         u"",
         14,
         false,
         true,
         K::Value,
         u"Graph.ReferencesVisible"},
    };
    for (const Case &c : cases) {
        // Adds the row's name to any failure below, since the checks themselves read the same for
        // every case.
        SCOPED_TRACE(std::string(c.Name));
        const TGraphActionRow &row = FindRow(c.Name);
        EXPECT_EQ(row.Caption, c.Caption);
        EXPECT_EQ(row.Category, c.Category);
        EXPECT_EQ(row.Tag, c.Tag);
        EXPECT_EQ(ShortCutText(row.ShortCut), c.ShortCut);
        EXPECT_EQ(row.ImageIndex, c.Image);
        EXPECT_EQ(row.Enabled, c.Enabled);
        EXPECT_EQ(row.Checked, c.Checked);
        EXPECT_EQ(row.TraceKind, c.Trace);
        EXPECT_EQ(row.Trace, c.TraceName);
        // True for every row listed above, so it has no field in Case.
        EXPECT_TRUE(row.DisableIfNoHandler);
    }
    // This row's caption number is 0 and its text is held as a literal instead. The next row has a
    // caption number and keeps only the dots as a suffix.
    EXPECT_EQ(FindRow("acFullHorizontalView").CaptionLiteral, u"Full horizontal view");
    EXPECT_EQ(FindRow("acSaveDataBetweenVCursors").CaptionSuffix, u"...");
    // The layouts' parent stays as set although it never gets a handler.
    EXPECT_FALSE(FindRow("acAxisLayout").DisableIfNoHandler);
    EXPECT_FALSE(FindRow("acAxisLayout").Enabled);
}

TEST(GraphActionRows, OrderLayoutsAndScrollBarKeys)
{
    const std::vector<TGraphActionRow> &rows = GraphActionRows();
    // Stops the test on a short table, because the fixed indexes below would read past its end.
    // Ten rows allow 3 + i up to i = 6.
    ASSERT_GE(rows.size(), 10u);
    EXPECT_EQ(rows.front().Name, "acOwnWindow");
    EXPECT_EQ(rows.back().Name, "acReferencesVisible");
    EXPECT_EQ(rows[2].Name, "acAxisLayout");
    // The layouts follow their parent directly, so layout i sits at index 3 + i and carries tag i.
    for (std::int32_t i = 0; i < AxisLayoutCount; ++i) {
        const TGraphActionRow &layout = rows[static_cast<std::size_t>(3 + i)];
        EXPECT_EQ(layout.Name, "acAxisLayouts");
        EXPECT_EQ(layout.Tag, i);
        EXPECT_EQ(layout.Caption, AxisLayoutCaption(i));
        EXPECT_EQ(layout.Trace, u"Graph.AxisLayout");
    }
    // The eleven scroll-bar keys in tag order with their keys; the full view alone has a
    // field.
    const std::u16string_view keys[] = {u"Left",
                                        u"Right",
                                        u"Ctrl+Left",
                                        u"Ctrl+Right",
                                        u"Up",
                                        u"Down",
                                        u"T",
                                        u"Home",
                                        u"End",
                                        u"Ctrl+Home",
                                        u"Ctrl+End"};
    std::vector<const TGraphActionRow *> scroll;
    for (const TGraphActionRow &row : rows) {
        if (row.Category == u"ScrollBar") {
            scroll.push_back(&row);
        }
    }
    // Must stop the test on a mismatch, as the loop below uses the number of rows found to index
    // keys.
    ASSERT_EQ(scroll.size(), std::size(keys));
    for (std::size_t i = 0; i < scroll.size(); ++i) {
        EXPECT_EQ(scroll[i]->Tag, static_cast<std::int32_t>(i));
        EXPECT_EQ(ShortCutText(scroll[i]->ShortCut), keys[i]);
        // Only index 6, the T key, expects a name; for the others both sides are true.
        EXPECT_EQ(scroll[i]->Name.empty(), i != 6);
    }
}

// A window {low, high} decides which share of itself the range 0 to 1 fills. In {-2, 1} that is
// the upper third, in {-1, 2} the middle and in {0, 3} the lower, so layout 3 puts three scales
// one below the other without overlap.
TEST(AxisLayoutWindows, StackedWindowsPerLayout)
{
    struct Case
    {
        std::int32_t Kind;
        std::int32_t Count;
        std::vector<TBounds> Windows;
    };
    // Layout 4 overlaps: 0 to 1 fills the upper two thirds of {-0.5, 1} and the lower two thirds
    // of {0, 1.5}. Layout 5 with three scales uses windows 4 wide and leaves the lowest quarter
    // free.
    const Case cases[] = {
        {1, 3, {{-1, 1}, {-1, 3}, {0, 4}}},
        {1, 5, {{-3, 1}, {-2, 2}, {-1, 3}, {-1, 7}, {0, 8}}},
        {2, 6, {{-3, 1}, {-2, 2}, {-1.5, 2.5}, {-1, 3}, {-0.5, 3.5}, {0, 4}}},
        {3, 3, {{-2, 1}, {-1, 2}, {0, 3}}},
        {4, 2, {{-0.5, 1}, {0, 1.5}}},
        {5, 3, {{-3, 1}, {-2, 2}, {-1, 3}}},
        {1, 1, {{0, 1}}},
        // No scales, and layout 0 (which acts on the lines) and unknown layouts: nothing.
        {1, 0, {}},
        {0, 3, {}},
        {7, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(AxisLayoutName(c.Kind).begin(), AxisLayoutName(c.Kind).end()) + " "
                     + std::to_string(c.Count));
        // Exact comparison works because the expected bounds are multiples of 0.5, which a double
        // holds exactly.
        EXPECT_EQ(AxisLayoutWindows(c.Kind, c.Count), c.Windows);
    }
}

TEST(GraphCommandRules, DrawStyleCycleModesAndNames)
{
    EXPECT_EQ(NextDrawStyle(dsNoInterpolation), dsLinearInterpolation);
    EXPECT_EQ(NextDrawStyle(dsLinearInterpolation), dsNoInterpolation);
    // Dots go back to no interpolation, never to linear interpolation.
    EXPECT_EQ(NextDrawStyle(dsDot), dsNoInterpolation);
    EXPECT_EQ(DrawStyleName(dsDot), u"Dot");
    EXPECT_EQ(DrawStyleImage(dsLinearInterpolation), 16);
    EXPECT_EQ(DrawStyleImage(dsDot), 15);
    // Types 0 and 1 both switch to 2, but 2 goes back to 0, so toggling twice from 1 does not
    // return to it.
    EXPECT_EQ(ToggledGraphType(0), 2);
    EXPECT_EQ(ToggledGraphType(1), 2);
    EXPECT_EQ(ToggledGraphType(2), 0);
    EXPECT_EQ(GraphModeName(ToggledGraphType(0)), u"XY");
    EXPECT_EQ(GraphModeName(1), u"Frequency");
    EXPECT_EQ(AxisLayoutName(6), u"OneToMOverlap");
    EXPECT_EQ(AxisLayoutName(7), u"");
}

TEST(GraphCommandRules, ScrollBarKeyCommands)
{
    using K = TScrollBarKeyCommand::TKind;
    using W = TWhichButton;
    // A Press case fills Element and the two flags and leaves Step at 0; an edge case fills only
    // Step.
    struct Case
    {
        std::int32_t Command;
        TBounds Bounds;
        double AbsMax;
        K Kind;
        W Element;
        bool Ctrl;
        bool DoubleClick;
        double Step;
    };
    const TBounds window{0.25, 0.75};
    // The window is 0.5 wide. An edge moves outward by a quarter of the width, 0.125, and inward
    // by a fifth, 0.1. The two cancel out: widened to 0.625, a fifth is 0.125 again.
    const Case cases[] = {
        {0, window, 1, K::Press, W::wbLeftBar, false, false, 0},
        {1, window, 1, K::Press, W::wbRightBar, false, false, 0},
        {2, window, 1, K::LeftEdge, W::wbNone, false, false, -0.125},
        {3, window, 1, K::LeftEdge, W::wbNone, false, false, 0.1},
        {4, window, 1, K::RightEdge, W::wbNone, false, false, -0.1},
        {5, window, 1, K::RightEdge, W::wbNone, false, false, 0.125},
        {6, window, 1, K::Press, W::wbSliderMidSection, false, true, 0},
        {7, window, 1, K::Press, W::wbLeftEndBtn, false, false, 0},
        {8, window, 1, K::Press, W::wbRightEndBtn, false, false, 0},
        {9, window, 1, K::Press, W::wbLeftEndBtn, true, false, 0},
        {10, window, 1, K::Press, W::wbRightEndBtn, true, false, 0},
        // An empty part still widens outward by the floor of the larger range limit.
        {2, {0.5, 0.5}, 1e6, K::LeftEdge, W::wbNone, false, false, -1e-9},
        {5, {0.5, 0.5}, 1e6, K::RightEdge, W::wbNone, false, false, 1e-9},
        {11, window, 1, K::None, W::wbNone, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Command);
        // The lower range limit is 0 here, so AbsMax is the larger one. With 1e6 the smallest
        // outward step is 1e-9; a quarter of an empty window's width would be 0 and the edge could
        // not move.
        const TScrollBarKeyCommand key = ScrollBarKeyCommand(c.Command, c.Bounds, 0, c.AbsMax);
        EXPECT_EQ(key.Kind, c.Kind);
        EXPECT_EQ(key.Element, c.Element);
        EXPECT_EQ(key.Ctrl, c.Ctrl);
        EXPECT_EQ(key.DoubleClick, c.DoubleClick);
        // Allows for rounding, since a step such as 0.1 has no exact binary form.
        EXPECT_DOUBLE_EQ(key.Step, c.Step);
    }
}

} // namespace
} // namespace kelvara
