/*
 * Drives a graph window's commands through their actions, shortcuts and direct calls, then checks
 * the resulting graph state, check marks, images and usage traces. The fixture builds the global
 * tables, a message loop and a shown window before each test and takes them down again afterwards.
 * Commands that clear or delete a graph only post their work, so those tests call
 * Loop.ProcessMessages() before looking at the outcome. Message boxes are answered and recorded by
 * the scripted dialogs, and samples come from sources that the fixture keeps alive.
 */
#include "common/RangeVariant.h"
#include "common/ShortCutRoutines.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/graph/TPanelWithSmartResize.h"
#include "display/graph/TSplitter.h"
#include "display/graph/core/GraphActionTable.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/lines/TSourceFreqScale.h"
#include "display/lines/TSourceTimeScale.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "signals/SignalFlags.h"
#include "support/BlockMarkerFakes.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "support/SignalGraphTestSupport.h"
#include "support/UsageTraces.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TOwnActionManager.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace kelvara {
namespace {

using testing::LastTrace;

// A shown graph window with a manual message loop and usage statistics.
class DXGraphActionsTest : public ::testing::Test
{
protected:
    DXGraphActionsTest()
    {
        // The global state is set up before the window, whose graph creates its commands with
        // captions from the text tables and posts to the current loop.
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        SetCurrentMessageLoop(&Loop);
        CreateUsageStatistics(u"test");
        View = std::make_unique<TDXView>();
        View->resize(400, 300);
        View->show();
    }
    ~DXGraphActionsTest() override
    {
        // The loop takes references so that the assignment empties the stored pointers themselves.
        // Each source drops its sinks while the window with the graph's lines still exists.
        for (TComPtr<graph_test::TSampleSource> &source : Sources) {
            (void)source->DisconnectSinks();
            source = nullptr;
        }
        View.reset();
        FreeUsageStatistics();
        // Scales that ended with their lines go while the loop they posted to is alive.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetCurrentMessageLoop(nullptr);
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
    }

    // A new source of 100 samples, kept until the end of the test.
    ISource *NewSource(TDomain domain = TDomain::dmTime)
    {
        // The returned raw pointer stays valid because Sources keeps a counted reference until the
        // fixture is destroyed.
        TComPtr<graph_test::TSampleSource> source = CreateObject<graph_test::TSampleSource>();
        source->SetDomain(domain);
        source->SetBlock(std::vector<double>(100, 0.5));
        Sources.push_back(source);
        return source.Get();
    }

    // Looked up again on each call, so it gives whichever graph is first at that moment. Tests
    // that delete graphs bind the reference beforehand.
    TDXGraph &Graph() { return *View->GetGraph(0); }

    // Declared ahead of the window, so the dialogs and the loop are destroyed after it.
    testing::TScriptedDialogs Dialogs;
    TManualMessageLoop Loop;
    std::unique_ptr<TDXView> View;
    std::vector<TComPtr<graph_test::TSampleSource>> Sources;
};

// In a narrow graph window the graph toolbar's overflow button opens the list of the buttons
// it has no room for (all of them buttons held as widgets), each as its command.
TEST_F(DXGraphActionsTest, TheToolbarsOverflowButtonListsTheCommandsWithoutRoom)
{
    // The fixture opens the window 400 wide. Halving that leaves the toolbar short of room.
    View->resize(200, 300);
    // Layout requests are posted events. Delivering them here lays the toolbar out again before
    // the visibility of its buttons is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QToolBar &toolbar = Graph().Toolbar();
    // Qt gives its own toolbar extension button this object name, which is the way to reach it
    // from outside the toolbar.
    auto *extension = toolbar.findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(extension, nullptr);
    ASSERT_TRUE(extension->isVisible()) << "the toolbar has room for all its buttons";
    EXPECT_TRUE(extension->isEnabled());
    std::vector<QAction *> hidden;
    for (QToolButton *button : toolbar.findChildren<QToolButton *>()) {
        // Collects the buttons dropped for lack of room. A button whose action is itself invisible
        // is left out, since it would be missing from a wide toolbar too and need not be listed.
        if (button != extension && !button->isVisibleTo(&toolbar) && button->defaultAction()
            && button->defaultAction()->isVisible()) {
            hidden.push_back(button->defaultAction());
        }
    }
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(hidden.empty());
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(2, 2),
                      extension->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers the press synchronously, so the popup can be looked up on the next line.
    // The press alone has to open the list, as no release follows.
    QApplication::sendEvent(extension, &press);
    auto *list = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(list, nullptr) << "the overflow button opens nothing";
    const QList<QAction *> items = list->actions();
    for (QAction *command : hidden) {
        SCOPED_TRACE(command->objectName().toStdString());
        // The command itself, or the sub-menu of a button with a menu, under its name.
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [command](QAction *item) {
            return item == command || (item->menu() != nullptr && item->text() == command->text());
        }));
    }
    // Closes the popup so that it does not stay the active one beyond this test.
    list->hide();
}

TEST_F(DXGraphActionsTest, EveryCommandIsCreatedWithItsTableProperties)
{
    // Qt lists direct children in the order they were added, so the action at index i is compared
    // with table row i. Creating commands in another order than the table's breaks this test.
    const QList<TJXAction *> actions =
        Graph().ActionManager().findChildren<TJXAction *>(Qt::FindDirectChildrenOnly);
    const auto &rows = GraphActionRows();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TGraphActionRow &row = rows[i];
        const TJXAction &action = *actions[static_cast<qsizetype>(i)];
        SCOPED_TRACE(std::string(row.Name) + " tag " + std::to_string(row.Tag));
        // A caption number of 0 means the row carries its text literally; any other number is
        // looked up in the text table. The suffix is appended in both cases.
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
        // The draw-style command shows its state in its image, so the 16 of linear interpolation
        // replaces the table's index.
        EXPECT_EQ(action.ImageIndex, drawStyle ? 16 : row.ImageIndex);
        EXPECT_EQ(action.isChecked(), drawStyle || row.Checked);
        // A graph alone in its window may not leave it; a hidden action is disabled.
        const bool leaving = row.Name != "acDelete" && row.Name != "acOwnWindow";
        // Four conditions must hold together. For example, a row with Enabled and
        // DisableIfNoHandler both set still yields a disabled action when OnExecute is empty, and
        // an invisible action is disabled whatever its row says.
        EXPECT_EQ(action.isEnabled(),
                  leaving && row.Enabled && (action.OnExecute || !row.DisableIfNoHandler)
                      && action.isVisible());
    }
    // The table's examples, and commands whose targets do not exist yet staying disabled.
    EXPECT_EQ(Graph().acFullHorizontalView->text(), QStringLiteral("Full horizontal view"));
    EXPECT_EQ(Graph().acFullHorizontalView->Tag, 6);
    EXPECT_EQ(Graph().acUnZoom->shortcut().toString(), QStringLiteral("U"));
    EXPECT_FALSE(Graph().acUnZoom->isEnabled());
    EXPECT_EQ(Graph().acDelete->shortcut().toString(), QStringLiteral("Shift+Del"));
    EXPECT_TRUE(Graph().acAddComment->isEnabled());
    EXPECT_FALSE(Graph().acRemoveAllComments->isEnabled());
    EXPECT_TRUE(Graph().acShowValueWindow->isEnabled());
    EXPECT_FALSE(Graph().FAcResetCursors->isEnabled());
    EXPECT_FALSE(Graph().acAxisLayout->isEnabled());
    EXPECT_FALSE(Graph().FAcBaseAxisTypeLog->isVisible());
    for (TJXAction *layout : Graph().acAxisLayouts) {
        ASSERT_NE(layout, nullptr);
    }
}

// Shared handlers tell their actions apart by Tag alone: every action of the window, its
// graph and the graph's base scale carries its number there and nowhere else.
TEST_F(DXGraphActionsTest, EveryActionOfTheWindowKeepsItsNumberInItsTag)
{
    TDXGraph &graph = Graph();
    auto *base = new TSourceTimeScale(&graph.BottomScales());
    graph.BottomScales().InsertScale(base);

    // The expected numbers are collected first, from the table and from the accessors. The walk
    // further down then has to find each program action of the window in this map.
    std::map<const TJXAction *, std::int32_t> expected;
    for (std::int32_t i = 0; i < 10; ++i) {
        expected[View->SelectionAction(i)] = i;
    }
    const QList<TJXAction *> commands =
        graph.ActionManager().findChildren<TJXAction *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(commands.size(), static_cast<qsizetype>(GraphActionRows().size()));
    // The commands stand in table order, so the index alone links an action to its row.
    for (qsizetype i = 0; i < commands.size(); ++i) {
        expected[commands[i]] = GraphActionRows()[static_cast<std::size_t>(i)].Tag;
    }
    for (const TJXAction *plain : {base->SetMinMaxAction(),
                                   base->SetMinMaxValAction(),
                                   base->RangeFixedAction(),
                                   base->FollowSourceAction()}) {
        // These four each have a handler of their own and no number to carry, so their Tag stays
        // 0.
        expected[plain] = 0;
    }
    // The axis-type and text-format submenus, known by their captions.
    for (const QAction *item : base->findChildren<QAction *>(Qt::FindDirectChildrenOnly)) {
        if (item->text() == ToQString(UITexts.GetItem(0x1000AF))
            || item->text() == ToQString(UITexts.GetItem(0x100423))) {
            // If such an item were not a TJXAction, the cast would add a null key. The walk never
            // matches that key, so the final count would fail.
            expected[dynamic_cast<const TJXAction *>(item)] = 0;
        }
    }
    expected[base->FollowAutoAction()] = -2;
    expected[base->FollowNothingAction()] = -1;
    expected[base->AxisTypeAction(TAxisType::atLinear)] = 0;
    expected[base->AxisTypeAction(TAxisType::atLog)] = 1;
    for (TTextFormat format : {TTextFormat::tfScaled,
                               TTextFormat::tfTime,
                               TTextFormat::tfDateTime,
                               TTextFormat::tfDegrees}) {
        // The Tag of a text-format action is the numeric value of its enumerator, so reordering
        // TTextFormat changes these numbers along with it.
        expected[base->TextFormatAction(format)] = static_cast<std::int32_t>(format);
    }

    // Menu entries and toolbar items are plain Qt actions; the program's actions are walked.
    std::size_t walked = 0;
    for (const QAction *item : View->findChildren<QAction *>()) {
        const auto *action = dynamic_cast<const TJXAction *>(item);
        if (action == nullptr) {
            continue;
        }
        SCOPED_TRACE(action->text().toStdString());
        const auto found = expected.find(action);
        // An unknown action is reported and skipped, so one run names all of them instead of
        // stopping at the first.
        if (found == expected.end()) {
            ADD_FAILURE() << "an action nobody expects";
            continue;
        }
        ++walked;
        EXPECT_EQ(action->Tag, found->second);
        // The number must not be kept in Qt's user data or in a dynamic property as well, where it
        // could drift away from Tag.
        EXPECT_FALSE(action->data().isValid()) << "a second store";
        EXPECT_FALSE(action->property("tag").isValid()) << "a second store";
    }
    // Covers the opposite gap: an expected action that does not hang below the window is never
    // walked, which leaves the count short.
    EXPECT_EQ(walked, expected.size());

    // The selection actions and the follow actions act on their Tag.
    View->CreateDXGraph();
    // The second graph gives Tag 1 a target, since the selection action with Tag i selects the
    // graph at index i.
    View->SelectionAction(1)->trigger();
    EXPECT_EQ(View->SelectedGraph(), View->GetGraph(1));
    // Tag -1 turns following off and Tag -2 turns it on again, so the pair shows both values
    // taking effect.
    base->FollowNothingAction()->trigger();
    EXPECT_FALSE(base->AutoFollowSource());
    base->FollowAutoAction()->trigger();
    EXPECT_TRUE(base->AutoFollowSource());
}

TEST_F(DXGraphActionsTest, ModeCommandsSwitchTheTypeAndTraceTheNewMode)
{
    TDXGraph &graph = Graph();
    // A new graph is a time graph, so the toggle leads to XY. The toggle and the separate XY
    // command must both show the mode as checked.
    graph.acToggleXY->trigger();
    EXPECT_EQ(graph.GraphType(), gtXY);
    EXPECT_EQ(LastTrace(), u"Graph.Mode = XY");
    EXPECT_TRUE(graph.acXY->isChecked());
    EXPECT_TRUE(graph.acToggleXY->isChecked());
    EXPECT_EQ(graph.acToggleXY->ImageIndex, 19);
    EXPECT_FALSE(graph.acYt->isChecked());
    // Draw style and smooth drawing do not apply to XY: the first command disappears, while the
    // second stays in place but is disabled.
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
    // A spectrum counts as a Yt display for the check marks, although the graph type is
    // gtFrequency and not gtTime.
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
    // The command switches between two styles only. Dots are a possible start but not a stop: from
    // dsDot it goes to no interpolation, from there to linear interpolation and then back.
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
        // The start is set directly for each case, so no row depends on where the previous one
        // ended.
        graph.SetDrawStyle(c.From);
        graph.acDrawStyle->trigger();
        EXPECT_EQ(graph.DrawStyle(), c.To);
        EXPECT_EQ(graph.acDrawStyle->ImageIndex, c.Image);
        EXPECT_EQ(graph.acDrawStyle->isChecked(), c.Checked);
        EXPECT_EQ(LastTrace(), c.Trace);
    }

    // Every line takes the new style.
    const TComPtr<ISink> lines[] = {graph.NewLine(), graph.NewLine()};
    // Starting from dots, the command leads to no interpolation. Both lines must follow the graph
    // instead of keeping the style they were created with.
    graph.SetDrawStyle(dsDot);
    graph.acDrawStyle->trigger();
    for (const TComPtr<ISink> &line : lines) {
        // The downcast relies on NewLine() creating TSinkLine objects.
        EXPECT_EQ(static_cast<TSinkLine *>(line.Get())->DrawStyle, dsNoInterpolation);
    }

    // The starting state is read, not assumed, and everything is checked against its opposite. If
    // the legend starts shown, the trace must be "Graph.ShowLegend = False".
    const bool legend = graph.Settings().ShowLegend();
    graph.acShowLegend->trigger();
    EXPECT_EQ(graph.Settings().ShowLegend(), !legend);
    EXPECT_EQ(graph.acShowLegend->isChecked(), !legend);
    EXPECT_EQ(LastTrace(), legend ? u"Graph.ShowLegend = False" : u"Graph.ShowLegend = True");

    // Smooth drawing and the controls are both on in a new graph, so one trigger turns each of
    // them off.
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
    // Throwing here sends the exception through the zoom command while its trace prefix is still
    // pushed.
    TModalResult MessageBox(TMessageBoxRequest &) override { throw Exception(u"no box"); }
};

TEST_F(DXGraphActionsTest, ZoomHelpTracesUnderThePrefixAndAlwaysPopsIt)
{
    TDXGraph &graph = Graph();
    // Qt ignores trigger() on an explicitly disabled action, so the command is enabled by hand and
    // needs no lines in the graph.
    graph.acZoom->SetEnabled(true);
    graph.acZoom->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Zoom.In");
    ASSERT_EQ(Dialogs.Messages.size(), 1U);
    const TMessageBoxRequest &box = Dialogs.Messages.front();
    EXPECT_EQ(box.DlgType, TMsgDlgType::mtInformation);
    EXPECT_EQ(box.Buttons, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    // The help has two parts, each a heading with a colon followed by its text on a new line. The
    // second part has two lines of text.
    EXPECT_EQ(box.Text,
              UITexts.GetItem(0x1000CE) + u":\n" + UITexts.GetItem(0x1000CA) + u"\n"
                  + UITexts.GetItem(0x100413) + u":\n" + UITexts.GetItem(0x100409) + u"\n"
                  + UITexts.GetItem(0x10040A));

    {
        // The block limits the failing provider's lifetime to the one call that has to throw.
        TFailingDialogs failing;
        EXPECT_THROW(graph.acZoom->Execute(), Exception);
    }
    EXPECT_EQ(LastTrace(), u"Graph.Zoom.In");
    // A prefix left on the stack by the exception would show here and would be put in front of
    // later traces.
    EXPECT_EQ(GlobalUsageStatistics().TracePrefixPath(), u"");
}

TEST_F(DXGraphActionsTest, ShortCutsActOnTheSelectedGraphOnly)
{
    auto *second = View->CreateDXGraph();
    second->show();
    TDXGraph &first = Graph();
    // Creating and showing a second graph leaves the first one selected, which the next checks
    // depend on.
    ASSERT_TRUE(first.Selected());
    const TShortCut l = ShortCutOf('L', 0);
    // IsShortCut does more than look the key up: it runs the matching command and returns whether
    // one took it. L switches the draw style, so the style shows which graph acted.
    EXPECT_TRUE(OwnActionManagers().IsShortCut(l));
    EXPECT_EQ(first.DrawStyle(), dsNoInterpolation);
    EXPECT_EQ(second->DrawStyle(), dsLinearInterpolation);

    second->SetSelected(true);
    EXPECT_TRUE(OwnActionManagers().IsShortCut(l));
    // The first graph keeps the style from the earlier key press. A second run there would have
    // switched it back to linear interpolation.
    EXPECT_EQ(first.DrawStyle(), dsNoInterpolation);
    EXPECT_EQ(second->DrawStyle(), dsNoInterpolation);

    second->setEnabled(false);
    // The selected graph is disabled and the key does not fall through to the other graph, so
    // nobody takes it.
    EXPECT_FALSE(OwnActionManagers().IsShortCut(l));
}

TEST_F(DXGraphActionsTest, ClearIsPostedAndRunsAfterTheCommand)
{
    TDXGraph &graph = Graph();
    graph.acClear->SetEnabled(true);
    graph.acClear->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Clear");
    // The trace is written at once but the clearing is only posted. The command therefore stays
    // enabled until the loop runs, and turns disabled once the graph has been cleared.
    EXPECT_TRUE(graph.acClear->isEnabled());
    Loop.ProcessMessages();
    EXPECT_FALSE(graph.acClear->isEnabled());

    // Without a window the command only traces.
    TDXGraph alone;
    // The command staying enabled is the sign that nothing was cleared, because Clear() would have
    // disabled it.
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
    // Neither colour is given back. Seeing firstColor again after Clear() therefore shows that the
    // pool starts over instead of going on with the next colour.
    graph.LineColors().Get(-1);
    graph.Clear();
    EXPECT_EQ(graph.LineCount(), 0);
    EXPECT_FALSE(graph.acClear->isEnabled());
    EXPECT_EQ(graph.GraphType(), gtFrequency);
    // A depth of 0 means that each update bracket opened while clearing was closed again. A
    // bracket left open would show up as a positive depth.
    EXPECT_EQ(graph.UpdateDepth(), 0);
    EXPECT_EQ(graph.BackBuffer(), nullptr);
    // The pool hands out its first colour again.
    EXPECT_EQ(graph.LineColors().Get(-1), firstColor);
}

TEST_F(DXGraphActionsTest, ResetGivesTheLooksAndModesOfAFreshTimeGraph)
{
    TDXGraph &graph = Graph();
    // Each setting is moved away from the value that Reset() should restore, so a setting that
    // Reset() skips makes a check fail.
    graph.SetGraphType(gtXY);
    graph.SetShowControls(false);
    graph.Settings().SetSmoothDrawing(false);
    // The legend is set to the opposite of the global default, so the test works whichever default
    // is configured.
    graph.Settings().SetShowLegend(!DisplayLooks().ShowLegend());
    graph.acReferencesVisible->setChecked(false);
    graph.Reset();
    // Reset ends with no interpolation, whereas a newly created graph starts with linear
    // interpolation.
    EXPECT_EQ(graph.DrawStyle(), dsNoInterpolation);
    EXPECT_EQ(graph.GraphType(), gtTime);
    EXPECT_TRUE(graph.ReferencesVisible());
    EXPECT_TRUE(graph.ShowControls());
    EXPECT_TRUE(graph.Settings().SmoothDrawing());
    EXPECT_EQ(graph.Settings().ShowLegend(), DisplayLooks().ShowLegend());
    EXPECT_EQ(graph.acShowLegend->isChecked(), DisplayLooks().ShowLegend());
    EXPECT_FALSE(graph.acClear->isEnabled());
}

TEST_F(DXGraphActionsTest, CopyImagePutsTheClientAreaOnTheClipboard)
{
    TDXGraph &graph = Graph();
    ASSERT_EQ(graph.BorderWidth(), 2);
    graph.acCopyImage->trigger();
    const TRect client = graph.ClientRect();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(),
              QSize(client.Right - client.Left, client.Bottom - client.Top));
    // The border of 2 pixels lies on both sides and is not copied, so a graph 400 wide gives an
    // image 396 wide.
    EXPECT_EQ(QGuiApplication::clipboard()->image().width(), graph.width() - 4);
}

TEST_F(DXGraphActionsTest, TheReferencesCommandShowsItsStateInItsImage)
{
    TDXGraph &graph = Graph();
    EXPECT_EQ(graph.acReferencesVisible->ImageIndex, 14);
    // The setter has to update the command as well: the check mark and the image follow the state
    // even though the command was not triggered.
    graph.SetReferencesVisible(false);
    EXPECT_FALSE(graph.acReferencesVisible->isChecked());
    EXPECT_EQ(graph.acReferencesVisible->ImageIndex, 13);
    graph.SetReferencesVisible(true);
    EXPECT_TRUE(graph.acReferencesVisible->isChecked());
    EXPECT_EQ(graph.acReferencesVisible->ImageIndex, 14);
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
    // The shortcut acts on the selected graph, so this choice decides which of the two is deleted.
    second->SetSelected(true);
    ASSERT_TRUE(first.acDelete->isEnabled());
    const TShortCut shiftDel = ShortCutOf(vkDelete, scShift);
    EXPECT_TRUE(OwnActionManagers().IsShortCut(shiftDel));
    EXPECT_EQ(LastTrace(), u"Graph.Delete");
    // The graph is still there right after the command, because its deletion is posted and the
    // action's handler can finish first. Only ProcessMessages() removes it.
    EXPECT_EQ(View->GraphCount(), 2);
    Loop.ProcessMessages();
    ASSERT_EQ(View->GraphCount(), 1);
    EXPECT_EQ(View->GetGraph(0), &first);
    // With its sibling gone, the remaining graph becomes a direct child of the window again, fills
    // the client area and takes over the selection.
    EXPECT_EQ(first.parentWidget(), View.get());
    const TRect client = View->ClientRect();
    EXPECT_EQ(first.width(), client.Width());
    EXPECT_EQ(first.height(), client.Height());
    EXPECT_TRUE(first.Selected());
    // Being the only graph again, it may not be deleted, so its command is disabled once more.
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
    // Three graphs are separated by two splitters. Deleting one graph must remove one splitter
    // with it.
    ASSERT_EQ(count(static_cast<TSplitter *>(nullptr)), 2U);
    first.Delete();
    Loop.ProcessMessages();
    ASSERT_EQ(View->GraphCount(), 2);
    EXPECT_EQ(count(static_cast<TPanelWithSmartResize *>(nullptr)), 1U);
    ASSERT_EQ(count(static_cast<TSplitter *>(nullptr)), 1U);
    const QWidget *splitter = nullptr;
    for (QObject *child : View->findChildren<QObject *>()) {
        if (auto *s = dynamic_cast<TSplitter *>(child)) {
            // The count above was asserted to be exactly 1, so the pointer is set and there is no
            // second match to overwrite it.
            splitter = s;
        }
    }
    const TRect client = View->ClientRect();
    std::int32_t area = splitter->width() * splitter->height();
    for (TDXGraph *graph : {second, third}) {
        area += graph->width() * graph->height();
    }
    // The two graphs and the splitter must add up to the whole client area. A strip left empty by
    // the deleted graph would make the sum smaller.
    EXPECT_EQ(area, client.Width() * client.Height());
}

TEST_F(DXGraphActionsTest, NewGraphArmsTheWindowAndOwnWindowFloatsTheGraph)
{
    TDXGraph &first = Graph();
    first.acNewGraph->trigger();
    // The command creates no graph. It puts the window into a mode that waits for a rectangle to
    // be dragged, and the tooltip explains the steps A and B.
    EXPECT_EQ(View->DragRectFunction(), TDragRectFuction::drNewGraph);
    EXPECT_EQ(LastTrace(), u"Graph.New");
    EXPECT_TRUE(first.toolTip().startsWith(QStringLiteral("A. ")));
    EXPECT_TRUE(first.toolTip().contains(QStringLiteral("\r\nB. ")));

    TDXGraph *second = View->CreateEmptyGraph();
    ASSERT_TRUE(second->acOwnWindow->isEnabled());
    second->acOwnWindow->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.MoveToOwnForm");
    // The graph leaves the window's widget tree but still counts as one of its graphs. Only one
    // graph is left inside, so that one may not leave any more.
    EXPECT_FALSE(View->isAncestorOf(second));
    EXPECT_EQ(View->GraphCount(), 2);
    EXPECT_FALSE(first.acOwnWindow->isEnabled());
}

TEST_F(DXGraphActionsTest, ClearingTheWindowLeavesItsFirstGraphCleared)
{
    TDXGraph *first = &Graph();
    View->CreateDXGraph();
    TDXGraph *floating = View->CreateDXGraph();
    // Takes the third graph out of the widget tree. Clear() must still remove it, so it cannot
    // rely on the window's child widgets alone.
    floating->setParent(nullptr);
    first->acClear->SetEnabled(true);
    first->SetGraphType(gtXY);

    View->Clear();
    ASSERT_EQ(View->GraphCount(), 1);
    EXPECT_EQ(View->GetGraph(0), first);
    EXPECT_TRUE(first->Selected());
    EXPECT_FALSE(first->acClear->isEnabled());
    // Clearing the window keeps the type of the remaining graph; only Reset() takes it back to a
    // time graph.
    EXPECT_EQ(first->GraphType(), gtXY);

    View->Reset();
    EXPECT_EQ(first->GraphType(), gtTime);
}

TEST_F(DXGraphActionsTest, AxisLayoutsSetTheWindowsOfTheLeftThenTheRightScales)
{
    TDXGraph &graph = Graph();
    // Without scales a layout changes nothing and closes its bracket.
    graph.acAxisLayouts[5]->trigger();
    EXPECT_EQ(graph.UpdateDepth(), 0);
    EXPECT_EQ(LastTrace(), u"Graph.AxisLayout = OneToM");

    // The right-hand source is added first on purpose: the layout must go by side, left scales
    // before right ones, and not by the order of adding.
    ASSERT_NE(graph.Add(NewSource(), TAlign::alRight), nullptr);
    ASSERT_NE(graph.Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_NE(graph.Add(NewSource(), TAlign::alLeft), nullptr);
    std::vector<TCoupledScale *> scales = graph.ScalesOn(TObjectPosition::opLeft);
    scales.push_back(graph.ScalesOn(TObjectPosition::opRight).at(0));
    ASSERT_EQ(scales.size(), 3U);
    graph.acAxisLayouts[1]->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.AxisLayout = Automatic");
    EXPECT_EQ(graph.UpdateDepth(), 0);
    // With data from 0 to 1, each range gives its line a separate band of the height. In {-1, 1}
    // the data fills the fractions 0.5 to 1, in {-1, 3} it fills 0.25 to 0.5, and in {0, 4} it
    // fills 0 to 0.25. The bands touch without overlapping.
    const TBounds automatic[] = {{-1, 1}, {-1, 3}, {0, 4}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(scales[i]->Min(), automatic[i].rLow) << i;
        EXPECT_EQ(scales[i]->Max(), automatic[i].rHigh) << i;
    }
    // One to one shows every line's scale whole.
    graph.acAxisLayouts[0]->trigger();
    for (const TCoupledScale *scale : scales) {
        EXPECT_EQ(scale->Min(), 0);
        EXPECT_EQ(scale->Max(), 1);
    }
}

TEST_F(DXGraphActionsTest, TypeSwitchWithLinesAsksWhereLinesWouldBeLost)
{
    const TComPtr<block_test::TFakeMemHold> hold = CreateObject<block_test::TFakeMemHold>();
    struct Case
    {
        const char *Name;
        TGraphType From;
        std::int32_t Lines;
        bool Reference; // the second line shows held data
        TGraphType To;
        std::uint32_t Question; // 0: none asked
        TModalResult Answer;
        std::int32_t LinesAfter;
    };
    // An XY line takes two sources, so two time lines merge without a question. A third line, held
    // data or a spectrum cannot be carried over, so the user is asked. Confirming empties the
    // graph and cancelling keeps everything.
    const Case cases[] = {
        {"two lines to XY", gtTime, 2, false, gtXY, 0, mrOk, 1},
        {"three lines, cancelled", gtTime, 3, false, gtXY, 0x1000DD, mrCancel, 3},
        {"three lines, confirmed", gtTime, 3, false, gtXY, 0x1000DD, mrYes, 0},
        {"a reference would go, cancelled", gtTime, 2, true, gtXY, 0x1000DD, mrCancel, 2},
        {"a reference would go, confirmed", gtTime, 2, true, gtXY, 0x1000DD, mrYes, 0},
        {"spectrum to XY, cancelled", gtFrequency, 1, false, gtXY, 0x1000DE, mrCancel, 1},
        {"spectrum to XY, confirmed", gtFrequency, 1, false, gtXY, 0x1000DE, mrYes, 0},
        {"time to spectrum keeps the lines", gtTime, 2, false, gtFrequency, 0, mrOk, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TDXGraph &graph = *View->GetGraph(0);
        // One graph serves all cases. Its lines go before the type is set, because switching with
        // lines present could raise the very question under test.
        graph.Clear();
        graph.SetGraphType(c.From);
        std::vector<ISource *> shown;
        for (std::int32_t i = 0; i < c.Lines; ++i) {
            shown.push_back(
                NewSource(c.From == gtFrequency ? TDomain::dmFrequency : TDomain::dmTime));
            ASSERT_NE(graph.Add(shown.back(), i == 0 ? TAlign::alLeft : TAlign::alRight), nullptr);
        }
        if (c.Reference) {
            // Giving the last source a container after it was added turns the second line into a
            // reference, which an XY line cannot take over.
            Sources.back()->SetContainer(static_cast<ISink *>(hold.Get()));
        }
        // Counted before the switch, so a cancelled switch can be shown to leave the scales alone
        // as well as the lines.
        const std::size_t scales = graph.ScalesOn(TObjectPosition::opLeft).size()
                                   + graph.ScalesOn(TObjectPosition::opRight).size();
        Dialogs.Messages.clear();
        // An answer is queued even where no question is expected; there the empty message list
        // proves that none was asked. Clearing the queue after the switch keeps an unused answer
        // from reaching the next case.
        Dialogs.Answers.push_back({c.Answer});
        graph.SetGraphType(c.To);
        Dialogs.Answers.clear();
        if (c.Question == 0) {
            EXPECT_TRUE(Dialogs.Messages.empty());
        } else {
            ASSERT_EQ(Dialogs.Messages.size(), 1U);
            EXPECT_EQ(Dialogs.Messages[0].Text, UITexts.GetItem(c.Question));
            EXPECT_EQ(Dialogs.Messages[0].Buttons,
                      (TMsgDlgButtons{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel}));
        }
        ASSERT_EQ(graph.LineCount(), c.LinesAfter);
        const bool cancelled = c.Answer == mrCancel;
        EXPECT_EQ(graph.GraphType(), cancelled ? c.From : c.To);
        if (cancelled) {
            EXPECT_EQ(graph.ScalesOn(TObjectPosition::opLeft).size()
                          + graph.ScalesOn(TObjectPosition::opRight).size(),
                      scales);
        }
        // Two lines of a time graph become one XY line of their first sources, in order.
        if (c.To == gtXY && !cancelled && c.LinesAfter == 1) {
            TSinkLine &xy = *graph.GetLine(0);
            ASSERT_EQ(xy.GetSourceCount(), 2);
            EXPECT_EQ(xy.GetSource(0).Get(), shown[0]);
            EXPECT_EQ(xy.GetSource(1).Get(), shown[1]);
        }
    }
}

TEST_F(DXGraphActionsTest, AnXYLineBackInTimeShowsEachSourceOnItsOwnScale)
{
    TDXGraph &graph = Graph();
    ISource *a = NewSource();
    ISource *b = NewSource();
    // Adding a pair of sources to an empty time graph makes it an XY graph with one line.
    ASSERT_NE(graph.Add(a, b, TAlign::alLeft, nullptr, nullptr), nullptr);
    ASSERT_EQ(graph.GraphType(), gtXY);
    graph.acToggleXY->trigger();
    // Splitting the line loses nothing, so no question is asked. The first source gets the left
    // scale and the second the right one.
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(graph.GraphType(), gtTime);
    ASSERT_EQ(graph.LineCount(), 2);
    EXPECT_EQ(graph.GetLine(0)->GetSource(0).Get(), a);
    EXPECT_EQ(graph.GetLine(1)->GetSource(0).Get(), b);
    EXPECT_EQ(graph.GetLine(0)->CoupledScale(0), graph.ScalesOn(TObjectPosition::opLeft).at(0));
    EXPECT_EQ(graph.GetLine(1)->CoupledScale(0), graph.ScalesOn(TObjectPosition::opRight).at(0));
    // The split lines get side scales only, and no bottom scale may be left over from the XY
    // display.
    EXPECT_TRUE(graph.ScalesOn(TObjectPosition::opBottom).empty());
}

TEST_F(DXGraphActionsTest, TheLastLineLeavingDisablesClear)
{
    TDXGraph &graph = Graph();
    TSinkLine *line = graph.Add(NewSource(), TAlign::alLeft);
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(graph.acClear->isEnabled());
    (void)line->DisconnectSources();
    // A line without sources leaves the graph on its own, without Clear(), and the command must
    // follow that path too. The line pointer is not used after this point.
    EXPECT_EQ(graph.LineCount(), 0);
    EXPECT_FALSE(graph.acClear->isEnabled());
}

TEST_F(DXGraphActionsTest, BaseAxisLogSwitchesTheBottomScaleAndNeedsOne)
{
    TDXGraph &graph = Graph();
    graph.SetGraphType(gtFrequency);
    // The number of traces is compared, since the text of the last trace could not show that
    // nothing was added.
    const std::size_t traces = GlobalUsageStatistics().Traces().size();
    // Without a bottom scale there is nothing to switch, so the command must not trace and its
    // check mark must stay off.
    graph.FAcBaseAxisTypeLog->trigger();
    EXPECT_EQ(GlobalUsageStatistics().Traces().size(), traces);
    EXPECT_FALSE(graph.FAcBaseAxisTypeLog->isChecked());

    auto *base = new TSourceFreqScale(&graph.BottomScales());
    graph.BottomScales().InsertScale(base);
    // With a scale present, the check mark, the image and the trace follow the axis type: image 2
    // for logarithmic and 1 for linear.
    graph.FAcBaseAxisTypeLog->trigger();
    EXPECT_EQ(base->AxisType(), TAxisType::atLog);
    EXPECT_TRUE(graph.FAcBaseAxisTypeLog->isChecked());
    EXPECT_EQ(graph.FAcBaseAxisTypeLog->ImageIndex, 2);
    EXPECT_EQ(LastTrace(), u"Graph.BaseAxisTypeLog = True");
    graph.FAcBaseAxisTypeLog->trigger();
    EXPECT_EQ(base->AxisType(), TAxisType::atLinear);
    EXPECT_FALSE(graph.FAcBaseAxisTypeLog->isChecked());
    EXPECT_EQ(graph.FAcBaseAxisTypeLog->ImageIndex, 1);
    EXPECT_EQ(LastTrace(), u"Graph.BaseAxisTypeLog = False");
}

TEST_F(DXGraphActionsTest, ScrollBarKeysMoveTheShownPartOfTheRecord)
{
    TDXGraph &graph = Graph();
    std::map<std::int32_t, TJXAction *> keys;
    for (TJXAction *action : graph.ActionManager().findChildren<TJXAction *>()) {
        if (action->Category == QStringLiteral("ScrollBar")) {
            keys[action->Tag] = action;
        }
    }
    // The map is keyed by Tag, so two keys sharing a number would collapse into one entry and
    // leave fewer than 11.
    ASSERT_EQ(keys.size(), 11U);
    EXPECT_EQ(keys[6], graph.acFullHorizontalView);
    struct Case
    {
        std::int32_t Command;
        TBounds After;
    };
    // All cases start from 0.25 to 0.75, a width of 0.5. Commands 2 and 5 move one edge outwards
    // by 0.125, to a width of 0.625, which is 1.25 times the old one. Commands 3 and 4 move one
    // edge inwards by 0.1, to 0.4, which is the old width divided by 1.25. Command 6 shows the
    // whole record.
    const Case cases[] = {
        {2, {0.125, 0.75}},
        {3, {0.35, 0.75}},
        {4, {0.25, 0.65}},
        {5, {0.25, 0.875}},
        {6, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Command);
        // Each command changes the range, so it is set back before every case.
        graph.ScrollBar().SetMinMax(0.25, 0.75);
        ASSERT_TRUE(keys[c.Command]->isEnabled());
        keys[c.Command]->trigger();
        EXPECT_DOUBLE_EQ(graph.RecordBounds().rLow, c.After.rLow);
        EXPECT_DOUBLE_EQ(graph.RecordBounds().rHigh, c.After.rHigh);
    }
    // The left track area scrolls towards the start.
    graph.ScrollBar().SetMinMax(0.25, 0.75);
    keys[0]->trigger();
    // Only the direction is checked here, not the size of the step.
    EXPECT_LT(graph.RecordBounds().rLow, 0.25);
}

TEST_F(DXGraphActionsTest, ZoomCommandsUndoAndResetAndClearEndsTheZoom)
{
    TDXGraph &graph = Graph();
    ASSERT_NE(graph.Add(NewSource(), TAlign::alLeft), nullptr);
    ASSERT_NE(graph.Add(NewSource(), TAlign::alRight), nullptr);
    const TRect &r = graph.DrawRect();
    // A copy of the coordinates, unlike r, which refers to the graph's own rectangle. All zooms
    // below therefore use the same pixels even if the drawing area changes.
    const TRect inner{r.Left + 10, r.Top + 10, r.Left + 100, r.Top + 80};
    graph.ZoomRect(inner);
    graph.ZoomRect(inner);
    // Each zoom adds a step. Zooming out takes back only the last one, which leaves a step for the
    // reset command to remove.
    ASSERT_EQ(graph.ZoomFactors().size(), 2U);
    ASSERT_TRUE(graph.acUnZoom->isEnabled());
    graph.acUnZoom->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Zoom.Out");
    EXPECT_EQ(graph.ZoomFactors().size(), 1U);
    ASSERT_TRUE(graph.FAcResetZoom->isEnabled());
    graph.FAcResetZoom->trigger();
    EXPECT_EQ(LastTrace(), u"Graph.Zoom.Reset");
    EXPECT_TRUE(graph.ZoomFactors().empty());
    EXPECT_FALSE(graph.acUnZoom->isEnabled());
    // Each zoom command traces under a prefix and must have removed it by now.
    EXPECT_EQ(GlobalUsageStatistics().TracePrefixPath(), u"");

    // Clearing a zoomed graph leaves no line, no zoom step and nothing to clear; the type
    // and the scale containers stay.
    graph.ZoomRect(inner);
    graph.Clear();
    EXPECT_EQ(graph.LineCount(), 0);
    EXPECT_TRUE(graph.ZoomFactors().empty());
    EXPECT_FALSE(graph.acUnZoom->isEnabled());
    EXPECT_FALSE(graph.acClear->isEnabled());
    EXPECT_EQ(graph.GraphType(), gtTime);
    // Clearing may empty the containers but not replace them, so the graph's lookup by side must
    // still give the same object.
    EXPECT_EQ(&graph.LeftScales(), graph.ContainerOn(TObjectPosition::opLeft));
}

} // namespace
} // namespace kelvara
