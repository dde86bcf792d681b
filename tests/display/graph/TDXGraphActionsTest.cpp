#include "common/ShortCutRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TPanelWithSmartResize.h"
#include "display/graph/TSplitter.h"
#include "display/graph/core/GraphActionTable.h"
#include "display/lines/TSinkLine.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TOwnActionManager.h"

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

// A shown graph window with a manual message loop and usage statistics.
class DXGraphActionsTest : public ::testing::Test
{
protected:
    DXGraphActionsTest()
    {
        test::FillTextTablesFromCatalogue();
        InitializeDisplayGraph();
        SetCurrentMessageLoop(&Loop);
        CreateUsageStatistics(u"test");
        View = std::make_unique<TDXView>();
        View->resize(400, 300);
        View->show();
    }
    ~DXGraphActionsTest() override
    {
        View.reset();
        FreeUsageStatistics();
        SetCurrentMessageLoop(nullptr);
        FinalizeDisplayGraph();
    }

    TDXGraph &Graph() { return *View->GetGraph(0); }
    // The path of the latest trace ("<number>|<seconds>|<path>").
    static std::u16string LastTrace()
    {
        const auto &traces = GlobalUsageStatistics().Traces();
        if (traces.empty()) {
            return {};
        }
        const std::u16string &line = traces.back();
        return line.substr(line.rfind(u'|') + 1);
    }

    testing::TScriptedDialogs Dialogs;
    TManualMessageLoop Loop;
    std::unique_ptr<TDXView> View;
};

TEST_F(DXGraphActionsTest, EveryCommandIsCreatedWithItsTableProperties)
{
    const QList<TJXAction *> actions =
        Graph().ActionManager().findChildren<TJXAction *>(Qt::FindDirectChildrenOnly);
    const auto &rows = GraphActionRows();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TGraphActionRow &row = rows[i];
        const TJXAction &action = *actions[static_cast<qsizetype>(i)];
        SCOPED_TRACE(std::string(row.Name) + " tag " + std::to_string(row.Tag));
        const WideString caption =
            (row.Caption != 0 ? UITexts.GetItem(row.Caption) : WideString(row.CaptionLiteral))
            + WideString(row.CaptionSuffix);
        EXPECT_EQ(action.text(), ToQString(caption));
        EXPECT_EQ(action.Category, ToQString(WideString(row.Category)));
        EXPECT_EQ(action.Tag, row.Tag);
        EXPECT_EQ(action.shortcut().toString(),
                  row.ShortCut == 0 ? QString() : ToQString(ShortCutToText(row.ShortCut)));
        // A new graph draws with linear interpolation, which checks the draw-style command.
        const bool drawStyle = row.Name == "acDrawStyle";
        EXPECT_EQ(action.ImageIndex, drawStyle ? 16 : row.ImageIndex);
        EXPECT_EQ(action.isChecked(), drawStyle || row.Checked);
        // A graph alone in its window may not leave it.
        const bool leaving = row.Name != "acDelete" && row.Name != "acOwnWindow";
        EXPECT_EQ(action.isEnabled(),
                  leaving && row.Enabled && (action.OnExecute || !row.DisableIfNoHandler));
    }
    // The table's examples, and commands whose targets do not exist yet staying disabled.
    EXPECT_EQ(Graph().acFullHorizontalView->text(), QStringLiteral("Full horizontal view"));
    EXPECT_EQ(Graph().acFullHorizontalView->Tag, 6);
    EXPECT_EQ(Graph().acUnZoom->shortcut().toString(), QStringLiteral("U"));
    EXPECT_FALSE(Graph().acUnZoom->isEnabled());
    EXPECT_EQ(Graph().acDelete->shortcut().toString(), QStringLiteral("Shift+Del"));
    EXPECT_FALSE(Graph().acAddComment->isEnabled());
    EXPECT_FALSE(Graph().acShowValueWindow->isEnabled());
    EXPECT_FALSE(Graph().acAxisLayout->isEnabled());
    EXPECT_FALSE(Graph().FAcBaseAxisTypeLog->isVisible());
    for (TJXAction *layout : Graph().acAxisLayouts) {
        ASSERT_NE(layout, nullptr);
    }
}

TEST_F(DXGraphActionsTest, ModeCommandsSwitchTheTypeAndTraceTheNewMode)
{
    TDXGraph &graph = Graph();
    graph.acToggleXY->trigger();
    EXPECT_EQ(graph.GraphType(), gtXY);
    EXPECT_EQ(LastTrace(), u"Graph.Mode = XY");
    EXPECT_TRUE(graph.acXY->isChecked());
    EXPECT_TRUE(graph.acToggleXY->isChecked());
    EXPECT_EQ(graph.acToggleXY->ImageIndex, 19);
    EXPECT_FALSE(graph.acYt->isChecked());
    EXPECT_FALSE(graph.acDrawStyle->isVisible());
    EXPECT_FALSE(graph.acSmoothDrawing->isEnabled());

    // Choosing the mode the graph already has keeps its check mark.
    graph.acXY->trigger();
    EXPECT_TRUE(graph.acXY->isChecked());
    graph.acYt->trigger();
    EXPECT_EQ(graph.GraphType(), gtTime);
    EXPECT_EQ(LastTrace(), u"Graph.Mode = Yt");
    EXPECT_TRUE(graph.acYt->isChecked());
    EXPECT_TRUE(graph.acSmoothDrawing->isEnabled());

    graph.SetGraphType(gtFrequency);
    EXPECT_TRUE(graph.FAcBaseAxisTypeLog->isVisible());
    EXPECT_TRUE(graph.acYt->isChecked());
    EXPECT_FALSE(graph.acShowZeroH->isVisible());
}

TEST_F(DXGraphActionsTest, DrawStyleCycleAndToggleTraces)
{
    TDXGraph &graph = Graph();
    EXPECT_EQ(graph.DrawStyle(), dsLinearInterpolation);
    struct Case
    {
        TDrawStyle From;
        TDrawStyle To;
        std::int32_t Image;
        bool Checked;
        const char16_t *Trace;
    };
    const Case cases[] = {
        {dsDot, dsNoInterpolation, 17, false, u"Graph.DrawStyle = NoInterpolation"},
        {dsNoInterpolation,
         dsLinearInterpolation,
         16,
         true,
         u"Graph.DrawStyle = LinearInterpolation"},
        {dsLinearInterpolation, dsNoInterpolation, 17, false, u"Graph.DrawStyle = NoInterpolation"},
    };
    for (const Case &c : cases) {
        graph.SetDrawStyle(c.From);
        graph.acDrawStyle->trigger();
        EXPECT_EQ(graph.DrawStyle(), c.To);
        EXPECT_EQ(graph.acDrawStyle->ImageIndex, c.Image);
        EXPECT_EQ(graph.acDrawStyle->isChecked(), c.Checked);
        EXPECT_EQ(LastTrace(), c.Trace);
    }

    // Every line takes the new style.
    const TComPtr<ISink> lines[] = {graph.NewLine(), graph.NewLine()};
    graph.SetDrawStyle(dsDot);
    graph.acDrawStyle->trigger();
    for (const TComPtr<ISink> &line : lines) {
        EXPECT_EQ(static_cast<TSinkLine *>(line.Get())->DrawStyle, dsNoInterpolation);
    }

    const bool legend = graph.Settings().ShowLegend();
    graph.acShowLegend->trigger();
    EXPECT_EQ(graph.Settings().ShowLegend(), !legend);
    EXPECT_EQ(graph.acShowLegend->isChecked(), !legend);
    EXPECT_EQ(LastTrace(), legend ? u"Graph.ShowLegend = False" : u"Graph.ShowLegend = True");

    graph.acSmoothDrawing->trigger();
    EXPECT_FALSE(graph.Settings().SmoothDrawing());
    EXPECT_FALSE(graph.acSmoothDrawing->isChecked());
    EXPECT_EQ(graph.acSmoothDrawing->ImageIndex, 17);
    EXPECT_EQ(LastTrace(), u"Graph.SmoothDrawing = False");

    graph.acShowControls->trigger();
    EXPECT_FALSE(graph.ShowControls());
    EXPECT_FALSE(graph.acShowControls->isChecked());
    EXPECT_EQ(LastTrace(), u"Graph.ShowControls = False");
}

// A dialog provider whose message boxes fail.
class TFailingDialogs : public testing::TScriptedDialogs
{
public:
    TModalResult MessageBox(TMessageBoxRequest &) override { throw Exception(u"no box"); }
};

TEST_F(DXGraphActionsTest, ZoomHelpTracesUnderThePrefixAndAlwaysPopsIt)
{
    TDXGraph &graph = Graph();
    graph.acZoom->SetEnabled(true);
    graph.acZoom->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Zoom.In");
    ASSERT_EQ(Dialogs.Messages.size(), 1U);
    const TMessageBoxRequest &box = Dialogs.Messages.front();
    EXPECT_EQ(box.DlgType, TMsgDlgType::mtInformation);
    EXPECT_EQ(box.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    EXPECT_EQ(box.Text,
              UITexts.GetItem(0x1000CE) + u":\n" + UITexts.GetItem(0x1000CA) + u"\n"
                  + UITexts.GetItem(0x100413) + u":\n" + UITexts.GetItem(0x100409) + u"\n"
                  + UITexts.GetItem(0x10040A));

    {
        TFailingDialogs failing;
        EXPECT_THROW(graph.acZoom->Execute(), Exception);
    }
    EXPECT_EQ(LastTrace(), u"Graph.Zoom.In");
    EXPECT_EQ(GlobalUsageStatistics().TracePrefixPath(), u"");
}

TEST_F(DXGraphActionsTest, ShortCutsActOnTheSelectedGraphOnly)
{
    auto *second = View->CreateDXGraph();
    second->show();
    TDXGraph &first = Graph();
    ASSERT_TRUE(first.Selected());
    const TShortCut l = ShortCutOf('L', 0);
    EXPECT_TRUE(OwnActionManagers().IsShortCut(l));
    EXPECT_EQ(first.DrawStyle(), dsNoInterpolation);
    EXPECT_EQ(second->DrawStyle(), dsLinearInterpolation);

    second->SetSelected(true);
    EXPECT_TRUE(OwnActionManagers().IsShortCut(l));
    EXPECT_EQ(first.DrawStyle(), dsNoInterpolation);
    EXPECT_EQ(second->DrawStyle(), dsNoInterpolation);

    second->setEnabled(false);
    EXPECT_FALSE(OwnActionManagers().IsShortCut(l));
}

TEST_F(DXGraphActionsTest, ClearIsPostedAndRunsAfterTheCommand)
{
    TDXGraph &graph = Graph();
    graph.acClear->SetEnabled(true);
    graph.acClear->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Clear");
    EXPECT_TRUE(graph.acClear->isEnabled());
    Loop.ProcessMessages();
    EXPECT_FALSE(graph.acClear->isEnabled());

    // Without a window the command only traces.
    TDXGraph alone;
    alone.acClear->SetEnabled(true);
    alone.acClear->trigger();
    Loop.ProcessMessages();
    EXPECT_TRUE(alone.acClear->isEnabled());
}

TEST_F(DXGraphActionsTest, ClearFreesTheLinesAndKeepsTypeAndLooks)
{
    TDXGraph &graph = Graph();
    graph.SetGraphType(gtFrequency);
    const TComPtr<ISink> lines[] = {graph.NewLine(), graph.NewLine()};
    ASSERT_EQ(graph.LineCount(), 2);
    graph.acClear->SetEnabled(true);
    const TColor firstColor = graph.LineColors().Get(-1);
    graph.LineColors().Get(-1);
    graph.Clear();
    EXPECT_EQ(graph.LineCount(), 0);
    EXPECT_FALSE(graph.acClear->isEnabled());
    EXPECT_EQ(graph.GraphType(), gtFrequency);
    EXPECT_EQ(graph.UpdateDepth(), 0);
    EXPECT_EQ(graph.BackBuffer(), nullptr);
    // The pool hands out its first colour again.
    EXPECT_EQ(graph.LineColors().Get(-1), firstColor);
}

TEST_F(DXGraphActionsTest, ResetGivesTheLooksAndModesOfAFreshTimeGraph)
{
    TDXGraph &graph = Graph();
    graph.SetGraphType(gtXY);
    graph.SetShowControls(false);
    graph.Settings().SetSmoothDrawing(false);
    graph.Settings().SetShowLegend(!DisplayLooks().ShowLegend());
    graph.acReferencesVisible->setChecked(false);
    graph.Reset();
    EXPECT_EQ(graph.DrawStyle(), dsNoInterpolation);
    EXPECT_EQ(graph.GraphType(), gtTime);
    EXPECT_TRUE(graph.ReferencesVisible());
    EXPECT_TRUE(graph.ShowControls());
    EXPECT_TRUE(graph.Settings().SmoothDrawing());
    EXPECT_EQ(graph.Settings().ShowLegend(), DisplayLooks().ShowLegend());
    EXPECT_EQ(graph.acShowLegend->isChecked(), DisplayLooks().ShowLegend());
    EXPECT_FALSE(graph.acClear->isEnabled());
}

TEST_F(DXGraphActionsTest, DeleteRunsAfterTheCommandOnTheSelectedGraphOnly)
{
    TDXGraph &first = Graph();
    // The only graph of the window stays.
    first.Delete();
    Loop.ProcessMessages();
    ASSERT_EQ(View->GraphCount(), 1);

    TDXGraph *second = View->CreateEmptyGraph();
    ASSERT_NE(second, nullptr);
    second->SetSelected(true);
    ASSERT_TRUE(first.acDelete->isEnabled());
    const TShortCut shiftDel = ShortCutOf(vkDelete, scShift);
    EXPECT_TRUE(OwnActionManagers().IsShortCut(shiftDel));
    EXPECT_EQ(LastTrace(), u"Graph.Delete");
    EXPECT_EQ(View->GraphCount(), 2);
    Loop.ProcessMessages();
    ASSERT_EQ(View->GraphCount(), 1);
    EXPECT_EQ(View->GetGraph(0), &first);
    EXPECT_EQ(first.parentWidget(), View.get());
    const TRect client = View->ClientRect();
    EXPECT_EQ(first.width(), client.Width());
    EXPECT_EQ(first.height(), client.Height());
    EXPECT_TRUE(first.Selected());
    EXPECT_FALSE(first.acDelete->isEnabled());
}

TEST_F(DXGraphActionsTest, DeletedGraphsSiblingPanelTakesTheFreedArea)
{
    TDXGraph &first = Graph();
    TDXGraph *second = View->CreateEmptyGraph();
    TDXGraph *third = View->CreateEmptyGraph();
    ASSERT_NE(third, nullptr);
    // The largest graph was split again, so the first graph's sibling is a split panel of
    // two graphs. Deleting the first graph leaves that panel's parts and one splitter
    // covering the window.
    const auto count = [this]<class T>(T *) {
        std::size_t n = 0;
        for (QObject *child : View->findChildren<QObject *>()) {
            n += dynamic_cast<T *>(child) != nullptr ? 1 : 0;
        }
        return n;
    };
    ASSERT_EQ(count(static_cast<TSplitter *>(nullptr)), 2U);
    first.Delete();
    Loop.ProcessMessages();
    ASSERT_EQ(View->GraphCount(), 2);
    EXPECT_EQ(count(static_cast<TPanelWithSmartResize *>(nullptr)), 1U);
    ASSERT_EQ(count(static_cast<TSplitter *>(nullptr)), 1U);
    const QWidget *splitter = nullptr;
    for (QObject *child : View->findChildren<QObject *>()) {
        if (auto *s = dynamic_cast<TSplitter *>(child)) {
            splitter = s;
        }
    }
    const TRect client = View->ClientRect();
    std::int32_t area = splitter->width() * splitter->height();
    for (TDXGraph *graph : {second, third}) {
        area += graph->width() * graph->height();
    }
    EXPECT_EQ(area, client.Width() * client.Height());
}

TEST_F(DXGraphActionsTest, NewGraphArmsTheWindowAndOwnWindowFloatsTheGraph)
{
    TDXGraph &first = Graph();
    first.acNewGraph->trigger();
    EXPECT_EQ(View->DragRectFunction(), TDragRectFuction::drNewGraph);
    EXPECT_EQ(LastTrace(), u"Graph.New");
    EXPECT_TRUE(first.toolTip().startsWith(QStringLiteral("A. ")));
    EXPECT_TRUE(first.toolTip().contains(QStringLiteral("\r\nB. ")));

    TDXGraph *second = View->CreateEmptyGraph();
    ASSERT_TRUE(second->acOwnWindow->isEnabled());
    second->acOwnWindow->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.MoveToOwnForm");
    EXPECT_FALSE(View->isAncestorOf(second));
    EXPECT_EQ(View->GraphCount(), 2);
    EXPECT_FALSE(first.acOwnWindow->isEnabled());
}

TEST_F(DXGraphActionsTest, ClearingTheWindowLeavesItsFirstGraphCleared)
{
    TDXGraph *first = &Graph();
    View->CreateDXGraph();
    TDXGraph *floating = View->CreateDXGraph();
    floating->setParent(nullptr);
    first->acClear->SetEnabled(true);
    first->SetGraphType(gtXY);

    View->Clear();
    ASSERT_EQ(View->GraphCount(), 1);
    EXPECT_EQ(View->GetGraph(0), first);
    EXPECT_TRUE(first->Selected());
    EXPECT_FALSE(first->acClear->isEnabled());
    EXPECT_EQ(first->GraphType(), gtXY);

    View->Reset();
    EXPECT_EQ(first->GraphType(), gtTime);
}

} // namespace
} // namespace kelvara
