/*
 * Tests the colour and display settings of a graph in three forms: as named schemes, bound to a
 * graph, and standing alone. A fake graph stands in for the real one; bound settings pass their
 * changes to it, and it logs the calls and keeps copies for the tests to compare. The fixture
 * starts the display graph module before each test and ends it afterwards, because a scheme can be
 * looked up only between those two calls. Tests clear the log before a step whose exact calls they
 * compare.
 */
#include "display/graph/TGraphSettings.h"

#include "display/graph/TCommentSettings.h"
#include "display/graph/TGridSettings.h"
#include "display/graph/core/TColorPool.h"
#include "display/lines/TScaleSettings.h"
#include "platform/gui/TCanvas.h"

#include <QImage>

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

// A graph that logs what its bound settings ask of it, and keeps copies of the scale and
// comment settings as its scales and comments would.
class TFakeGraph : public TGraphLooksTarget
{
public:
    // Handed out by reference, so bound settings change this very grid object and no apply call is
    // logged for it.
    TGridSettings &GridSettings() override { return Grid; }
    void RedrawAll() override { Log.push_back("redraw"); }
    void SetLegendChecked(bool checked) override { Legend = checked; }
    void SetMarkersChecked(bool checked) override { Markers = checked; }
    // The graph has to store the state back into the settings: a bound SetSmoothDrawing only asks
    // the graph, and SmoothDrawing reads what was stored here.
    void SetSmoothDrawingState(bool on) override
    {
        Log.push_back(on ? "smooth on" : "smooth off");
        Settings->StoreSmoothDrawing(on);
    }
    void ApplyScaleSettings(const TScaleSettings &settings) override
    {
        Scale.Assign(settings);
        Log.push_back("scales");
    }
    void ApplyCommentSettings(const TCommentSettings &settings) override
    {
        Comment.Assign(settings);
        Log.push_back("comments");
    }

    TGridSettings Grid;
    TScaleSettings Scale;
    TCommentSettings Comment;
    bool Legend = false;
    bool Markers = false;
    std::vector<std::string> Log;
    // Not owned. It must be set before smooth drawing is switched, since SetSmoothDrawingState
    // uses it unchecked.
    TGraphSettings *Settings = nullptr;
};

class GraphSettingsTest : public ::testing::Test
{
protected:
    GraphSettingsTest()
    {
        InitializeDisplayGraph();
        // Closes the loop between the two: FBound already points at FGraph from its initializer.
        FGraph.Settings = &FBound;
    }
    ~GraphSettingsTest() override { FinalizeDisplayGraph(); }

    TFakeGraph FGraph;
    // Declared after FGraph, whose address it takes, and so destroyed before it.
    TGraphSettings FBound{&FGraph};
};

TEST_F(GraphSettingsTest, SchemesCarryTheirColours)
{
    // One expected scheme. LegendAndMarkers is a single flag because each scheme listed has both
    // on or both off.
    struct TRow
    {
        const char16_t *Name;
        TColor BackGnd, Cursor, Grid, ScaleBackGnd, ScaleText;
        bool AlwaysDefault;
        TColor CommentBackGnd, CommentText;
        bool LegendAndMarkers;
    };
    // In the order of GraphSchemeNames, as the loop compares by index. Colours hold blue in the
    // high byte and red in the low one: 0x600000 is dark blue, 0x000060 dark red.
    const TRow rows[] = {
        {u"Display: Night",
         0x000000,
         0xFFFFFF,
         0xC0C0C0,
         0x000000,
         0xFFFFFF,
         false,
         0x60FFFF,
         0,
         false},
        {u"Display: Arctic", 0xFFFFFF, 0, 0, 0xFFFFFF, 0, false, 0x60FFFF, 0, false},
        {u"Display: Ocean",
         0x600000,
         0xFFDDDD,
         0xFFDDDD,
         0x600000,
         0xFFDDDD,
         false,
         0xFF8F8F,
         0x600000,
         false},
        {u"Display: Forest",
         0x004000,
         0xDDFDDD,
         0xDDFDDD,
         0x004000,
         0xDDFDDD,
         false,
         0x8FFF8F,
         0x004000,
         false},
        {u"Display: Fog",
         0xF1F1F1,
         0x7F7F7F,
         0x7F7F7F,
         0xF1F1F1,
         0x404040,
         false,
         0xA0A0A0,
         0,
         false},
        {u"Display: Bordeaux",
         0x000060,
         0xDDDDFF,
         0xDDDDFF,
         0x000060,
         0xDDDDFF,
         false,
         0x8F8FFF,
         0x000060,
         false},
        {u"Print standard Color", 0xFFFFFF, 0, 0, 0xEEEEEE, 0, false, 0x60FFFF, 0, false},
        {u"Print standard B/W", 0xFFFFFF, 0, 0, 0xEEEEEE, 0, true, 0xFFFFFF, 0, true},
        {u"Image standard",
         0x000000,
         0xFFFFFF,
         0xC0C0C0,
         0x06600000,
         0xFFFFFF,
         false,
         0x60FFFF,
         0,
         false},
    };
    // Stops the test on a different count, so the loop cannot index past the names.
    ASSERT_EQ(GraphSchemeNames().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const TRow &row = rows[i];
        SCOPED_TRACE(WideToUtf8(row.Name));
        EXPECT_EQ(GraphSchemeNames()[i], row.Name);
        const TGraphSettings *s = GraphScheme(row.Name);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->BackGndColor(), row.BackGnd);
        EXPECT_EQ(s->CursorColor(), row.Cursor);
        EXPECT_EQ(s->GridSettings().Color(), row.Grid);
        EXPECT_EQ(s->ScaleSettings().BackGndColor(), row.ScaleBackGnd);
        EXPECT_EQ(s->ScaleSettings().DefaultTextColor(), row.ScaleText);
        EXPECT_EQ(s->ScaleSettings().AlwaysUseDefaultColor(), row.AlwaysDefault);
        EXPECT_EQ(s->CommentSettings().BackGndColor(), row.CommentBackGnd);
        EXPECT_EQ(s->CommentSettings().TextColor(), row.CommentText);
        EXPECT_EQ(s->ShowLegend(), row.LegendAndMarkers);
        EXPECT_EQ(s->ShowMarkers(), row.LegendAndMarkers);
        EXPECT_TRUE(s->SmoothDrawing());
    }
    // Names are matched with their case: a small n finds nothing.
    EXPECT_EQ(GraphScheme(u"Display: night"), nullptr);
    // The working looks are copies, not the schemes themselves.
    EXPECT_NE(&DisplayLooks(), GraphScheme(u"Display: Night"));
    EXPECT_EQ(PrintLooks().ScaleSettings().BackGndColor(), 0xEEEEEEu);
    // Tells the two print schemes apart: both have the scale background 0xEEEEEE, but only the B/W
    // one shows markers.
    EXPECT_TRUE(PrintLooks().ShowMarkers());
    EXPECT_EQ(ImageLooks().ScaleSettings().BackGndColor(), 0x06600000u);
    // Kept as stored, drawn with its low 24 bits: dark blue.
    QImage scale(4, 4, QImage::Format_RGB32);
    TCanvas canvas(scale);
    canvas.Brush.Color = ImageLooks().ScaleSettings().BackGndColor();
    canvas.FillRect({0, 0, 4, 4});
    // 0x06600000 without its top byte is 0x600000: blue 0x60, green 0, red 0.
    EXPECT_EQ(scale.pixel(1, 1), qRgb(0, 0, 0x60));
    EXPECT_EQ(DisplayLooks().GridSettings().Color(), 0xC0C0C0u);
}

TEST_F(GraphSettingsTest, AssigningASchemeToBoundSettingsReachesTheGraph)
{
    // Every scheme has smooth drawing on, so switching it off first shows that Assign leaves the
    // current state alone.
    FGraph.Settings->SetSmoothDrawing(false);
    FGraph.Log.clear();
    FBound.Assign(*GraphScheme(u"Print standard B/W"));
    EXPECT_TRUE(FGraph.Legend);
    EXPECT_TRUE(FGraph.Markers);
    EXPECT_FALSE(FBound.SmoothDrawing());
    EXPECT_EQ(FGraph.Grid.Color(), 0u); // shared with the grid
    EXPECT_EQ(FGraph.Scale.BackGndColor(), 0xEEEEEEu);
    EXPECT_TRUE(FGraph.Scale.AlwaysUseDefaultColor());
    EXPECT_EQ(FGraph.Comment.BackGndColor(), 0xFFFFFFu);
    // Asks only that a redraw happened, not how often or in which order.
    EXPECT_NE(std::find(FGraph.Log.begin(), FGraph.Log.end(), "redraw"), FGraph.Log.end());

    // Setters change nothing for an equal value; smooth drawing goes through the graph.
    FGraph.Log.clear();
    // Both values equal what the B/W scheme has just set, so nothing may reach the graph.
    FBound.SetBackGndColor(0xFFFFFF);
    FBound.SetShowLegend(true);
    EXPECT_TRUE(FGraph.Log.empty());
    FBound.SetSmoothDrawing(true);
    // Comparing the whole log also rules out a second call or an extra redraw from the settings.
    EXPECT_EQ(FGraph.Log, std::vector<std::string>{"smooth on"});
    EXPECT_TRUE(FBound.SmoothDrawing());

    FGraph.Log.clear();
    TCommentSettings comments;
    comments.SetBackGndColor(0x123456);
    FBound.SetCommentSettings(comments);
    EXPECT_EQ(FGraph.Log, std::vector<std::string>{"comments"});
    EXPECT_EQ(FGraph.Comment.BackGndColor(), 0x123456u);
}

TEST_F(GraphSettingsTest, FreeSettingsKeepToThemselves)
{
    TGraphSettings free;
    // With no graph to ask, the settings store the value themselves.
    free.SetSmoothDrawing(false);
    EXPECT_FALSE(free.SmoothDrawing());
    free.Assign(*GraphScheme(u"Display: Ocean"));
    EXPECT_EQ(free.GridSettings().Color(), 0xFFDDDDu);
    EXPECT_EQ(free.GridSettings().Grid(), nullptr);
    EXPECT_NE(&free.GridSettings(), &FGraph.Grid);
    EXPECT_FALSE(free.SmoothDrawing());

    // The end routine frees the global colour pool as well.
    TColorPool *pool = &GraphColorPool();
    // Emptied so that the count of 8 below can only come from a newly filled pool; the old one
    // would still count 0. The pointer must not be used after FinalizeDisplayGraph.
    pool->Clear();
    FinalizeDisplayGraph();
    EXPECT_EQ(GraphScheme(u"Display: Ocean"), nullptr);
    EXPECT_EQ(GraphColorPool().Count(), 8);
    // Started again because the fixture's destructor ends the module once more.
    InitializeDisplayGraph();
}

} // namespace
} // namespace kelvara
