// The whole program walked with the pointer and the keyboard of an X server, in this process:
// the input goes through the server's test extension and the window manager, as a user's
// does, so that grabs, focus and stacking are those a user meets. Runs on an X display with
// a window manager (scripts/test starts one on a virtual display); elsewhere every test is
// skipped, or fails where KELVARA_REQUIRE_X_WALK=1 says the walk must run (scripts/test).

#include "app/program/ProgramXWalk.h"

#include "app/mainwindow/TVTObjectTree.h"
#include "display/graph/TCursorWindow.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TMeterCaption.h"
#include "foundation/InterfaceRoutines.h"
#include "generator/ui/TAWGForm.h"
#include "platform/gui/TPaintedControl.h"
#include "processing/blocks/TIOGainOffset.h"
#include "protocols/decoders/CanReferenceSignal.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TIOJ1939.h"
#include "protocols/decoders/TIOSPI.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "protocols/elements/ui/TDataGridWindow.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/SignalFlags.h"
#include "support/SpiEncoder.h"
#include "ui/base/TOwnForm.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace kelvara {
namespace {

// The program started on the X server with its main window shown and active.
class ProgramXWalkTest : public ProgramOnXServerTest
{
protected:
    // The screen position of the centre of `rect` of `widget`.
    static QPoint Centre(const QWidget &widget, const QRect &rect)
    {
        return widget.mapToGlobal(rect.center());
    }

    // A click on the File menu of the menu bar opens it; Escape closes it again.
    void ExpectTheFileMenuOpens()
    {
        auto *bar = Form().findChild<QMenuBar *>();
        ASSERT_NE(bar, nullptr);
        ASSERT_FALSE(bar->actions().isEmpty());
        QAction *file = bar->actions().front();
        FInput->Click(Centre(*bar, bar->actionGeometry(file)));
        EXPECT_TRUE(WaitUntil([file] {
            auto *open = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return open != nullptr && open == file->menu() && open->isVisible();
        })) << "a click on the File menu does not open it";
        FInput->Key("Escape");
        EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }

    // Opens the window of the quick function `kind` as the user's command does and answers it
    // once it is on the screen, moved onto `over` where it opened beside it; nil when none
    // opened.
    QWidget *OpenQuickWindow(TQuickFunctionKind kind, const QWidget &over);
    // The object tree shown in the side panel, after a second of measuring.
    TVTObjectTree &ShownTree();
    // The centre of the object's node on the screen, scrolled into view.
    QPoint NodeOnScreen(TVTObjectTree &tree, IInterface *object);
    // The node's centre, with a window that opened over it moved to the screen's far corner.
    QPoint UncoveredNode(TVTObjectTree &tree, IInterface *object);
    // Presses the left button at `from` and moves to `to` with it held, in steps.
    void Drag(QPoint from, QPoint to);
    // A point of the screen where `widget` shows, on a grid over it from its centre out;
    // none where other windows cover it whole.
    static std::optional<QPoint> ShownPointOf(QWidget &widget);
    // Whether no drag is in progress and no widget holds the mouse.
    static bool NoDragPending();
    // Channel 1 of a second demonstration scope, opened as the user's command does: it has
    // not measured, so its node shows greyed. Nil, with a failure, where that did not happen.
    TComPtr<ISource> GreyedChannel(TVTObjectTree &tree);
    // Whether the object's node is the one node selected.
    static bool SelectedIs(TVTObjectTree &tree, IInterface *object)
    {
        const std::vector<TComPtr<IInterface>> selected = tree.GetSelectedObjects();
        return selected.size() == 1 && Identity(selected.front().Get()) == Identity(object);
    }
};

// The object tree shown in the side panel, with a first measurement done.
TVTObjectTree &ProgramXWalkTest::ShownTree()
{
    Measure(1000);
    TJXAction *view = Form().Actions().Find("FAcViewObjectTree");
    EXPECT_NE(view, nullptr);
    if (view != nullptr && !view->isChecked()) {
        view->trigger();
    }
    TVTObjectTree &tree = Form().SignalTree();
    EXPECT_TRUE(WaitUntil([&tree] { return tree.isVisible(); }));
    return tree;
}

QPoint ProgramXWalkTest::NodeOnScreen(TVTObjectTree &tree, IInterface *object)
{
    TObjectTreeNode *node = tree.FindNodeOf(object);
    EXPECT_NE(node, nullptr);
    const QModelIndex index = tree.IndexOf(node);
    tree.scrollTo(index);
    Settle();
    return tree.viewport()->mapToGlobal(tree.visualRect(index).center());
}

QPoint ProgramXWalkTest::UncoveredNode(TVTObjectTree &tree, IInterface *object)
{
    QPoint at = NodeOnScreen(tree, object);
    for (int tries = 0; tries < 3; ++tries) {
        QWidget *shown = QApplication::widgetAt(at);
        if (shown == nullptr || shown->window() == tree.window()) {
            break;
        }
        QWidget *cover = shown->window();
        const QRect screen = cover->screen()->availableGeometry();
        cover->move(screen.bottomRight()
                    - QPoint(cover->frameGeometry().width(), cover->frameGeometry().height()));
        WaitUntil([&] { return QApplication::widgetAt(at) != shown; });
        at = NodeOnScreen(tree, object);
    }
    EXPECT_EQ(QApplication::widgetAt(at), tree.viewport()) << "a window covers the node";
    return at;
}

void ProgramXWalkTest::Drag(QPoint from, QPoint to)
{
    FInput->MoveTo(from);
    Settle();
    FInput->Press();
    Settle();
    FInput->MoveInSteps(to, 12, [this] { Settle(); });
}

std::optional<QPoint> ProgramXWalkTest::ShownPointOf(QWidget &widget)
{
    const QRect area = widget.rect();
    for (int ring = 0; ring <= 4; ++ring) {
        for (int dx = -ring; dx <= ring; ++dx) {
            for (int dy = -ring; dy <= ring; ++dy) {
                const QPoint local =
                    area.center() + QPoint(dx * area.width() / 10, dy * area.height() / 10);
                const QPoint screen = widget.mapToGlobal(local);
                QWidget *shown = QApplication::widgetAt(screen);
                if (shown != nullptr && (shown == &widget || widget.isAncestorOf(shown))) {
                    return screen;
                }
            }
        }
    }
    return std::nullopt;
}

TComPtr<ISource> ProgramXWalkTest::GreyedChannel(TVTObjectTree &tree)
{
    const auto scopes = [] { return GetDeviceList().GetOpenDevices({TDeviceKind::dkScope}); };
    const std::size_t opened = scopes().size();
    TJXAction *open = nullptr;
    for (TJXAction *action : Form().findChildren<TJXAction *>()) {
        if (open == nullptr && action->objectName().startsWith("FAcCreateDemoInstrument")
            && action->Tag > 0 && action->isEnabled()) {
            open = action;
        }
    }
    if (open == nullptr) {
        ADD_FAILURE() << "no command opens a demonstration scope";
        return nullptr;
    }
    open->trigger();
    if (!WaitUntil([&] { return scopes().size() == opened + 1; })) {
        ADD_FAILURE() << "no second scope opened";
        return nullptr;
    }
    const TComPtr<IInstrument> second = Query<IInstrument>(scopes().back().Get());
    const TComPtr<ISource> channel =
        second ? Query<ISource>(second->GetChannel(0).Get()) : TComPtr<ISource>();
    if (!channel || !WaitUntil([&] {
            const TObjectTreeNode *node = tree.FindNodeOf(channel.Get());
            return node != nullptr && node->Disabled;
        })) {
        ADD_FAILURE() << "the second scope's channel is not greyed";
        return nullptr;
    }
    return channel;
}

bool ProgramXWalkTest::NoDragPending()
{
    return TPaintedControl::DragMachine().Phase() == TDragMachine::TPhase::None
           && QWidget::mouseGrabber() == nullptr;
}

// Whether a shown meter window has a column whose caption holds `name`.
bool AMeterWindowReads(const std::string &name)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) {
            continue;
        }
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            const auto *caption = dynamic_cast<const TMeterCaption *>(widget);
            if (caption != nullptr && caption->isVisible()
                && WideToUtf8(caption->Caption()).find(name) != std::string::npos) {
                return true;
            }
        }
    }
    return false;
}

// The user drags channel 1 from the object tree onto a meter's node and lets go: the meter
// takes the channel, its window opens and reads it, and the program takes clicks again.
TEST_F(ProgramXWalkTest, ChannelDraggedOntoAMetersNodeFeedsTheMeter)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
    ASSERT_TRUE(meter);
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(channel);
    const QPoint from = NodeOnScreen(tree, channel.Get());
    const QPoint onto = NodeOnScreen(tree, meter.Get());
    Drag(from, onto);
    EXPECT_TRUE(TPaintedControl::DragMachine().Accepted()) << "the meter refuses the channel";
    FInput->Release();
    EXPECT_TRUE(WaitUntil([&] { return meter->GetSourceCount() == 1 && NoDragPending(); }))
        << "the drop did not connect the meter, or the drag did not end";
    ASSERT_EQ(meter->GetSourceCount(), 1);
    EXPECT_EQ(Identity(meter->GetSource(0).Get()), Identity(channel.Get()));
    EXPECT_TRUE(WaitUntil([&] { return AMeterWindowReads("Ch1"); }))
        << "no meter window reads the channel";
    ExpectTheFileMenuOpens();
}

// The one window of `now` that is not among `before`; nil while there is none or its window is
// not on the screen yet.
QWidget *NewWindow(const std::set<QWidget *> &before, const std::set<QWidget *> &now)
{
    QWidget *found = nullptr;
    for (QWidget *window : now) {
        if (before.count(window) == 0) {
            if (found != nullptr) {
                return nullptr;
            }
            found = window;
        }
    }
    return found != nullptr && found->windowHandle() != nullptr
                   && found->windowHandle()->isExposed()
               ? found
               : nullptr;
}

// Whether `window` shows in the middle of where it overlaps `under`: the X server names it at
// that point, no other window covers it there.
bool ShowsOver(const QWidget &window, const QWidget &under)
{
    const QRect common = window.geometry() & under.geometry();
    if (common.isEmpty()) {
        return false;
    }
    const QWidget *shown = QApplication::widgetAt(common.center());
    return shown != nullptr && shown->window() == &window;
}

QWidget *ProgramXWalkTest::OpenQuickWindow(TQuickFunctionKind kind, const QWidget &over)
{
    TJXAction *command = QuickFunction(kind);
    if (command == nullptr || !command->isEnabled()) {
        ADD_FAILURE() << "the quick function cannot be chosen";
        return nullptr;
    }
    const std::set<QWidget *> before = OtherWindows(Form());
    command->trigger();
    QWidget *window = nullptr;
    if (!WaitUntil([&] {
            window = NewWindow(before, OtherWindows(Form()));
            return window != nullptr;
        })) {
        return nullptr;
    }
    if ((window->geometry() & over.geometry()).isEmpty()) {
        window->move(over.geometry().center() - window->rect().center());
        WaitUntil([window, &over] { return !(window->geometry() & over.geometry()).isEmpty(); });
    }
    Settle();
    return window;
}

// A meter stays on top of the main window when the user clicks in the main window, but not
// above the whole desktop: an analyser opened after it comes in front of it.
TEST_F(ProgramXWalkTest, AMeterStaysAboveTheMainWindowAndAWindowOpenedLaterComesInFront)
{
    Measure(500);
    QWidget *meter = OpenQuickWindow(TQuickFunctionKind::qkMeter, Form());
    ASSERT_NE(meter, nullptr) << "no meter window opened";
    ASSERT_TRUE(ShowsOver(*meter, Form())) << "the meter opened behind the main window";
    // The window manager framed it where it was placed: frame and title bar on the screen,
    // around the window's own area.
    const QRect frame = meter->frameGeometry();
    EXPECT_TRUE(meter->screen()->availableGeometry().contains(frame));
    EXPECT_TRUE(frame.contains(meter->geometry()));
    EXPECT_LT(frame.top(), meter->geometry().top()) << "the meter shows no title bar";

    const std::optional<QPoint> inMain = ShownPointOf(Form());
    ASSERT_TRUE(inMain.has_value());
    FInput->Click(*inMain);
    ASSERT_TRUE(WaitUntil([this] { return Form().isActiveWindow(); }));
    Settle();
    EXPECT_TRUE(ShowsOver(*meter, Form())) << "the meter fell behind the main window";

    QWidget *analyser = OpenQuickWindow(TQuickFunctionKind::qkSerial, *meter);
    ASSERT_NE(analyser, nullptr) << "no analyser window opened";
    EXPECT_TRUE(ShowsOver(*analyser, *meter)) << "the analyser opened behind the meter";
}

// The generator window, on top of the main window since the first start, does not cover an
// analyser that opens after it.
TEST_F(ProgramXWalkTest, AnAnalyserThatOpensIsNotCoveredByTheGeneratorWindow)
{
    QWidget *generator = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *form = dynamic_cast<TAWGForm *>(widget); form != nullptr && form->isVisible()) {
            generator = form;
        }
    }
    ASSERT_NE(generator, nullptr) << "the generator window is not open";
    ASSERT_TRUE(static_cast<TAWGForm *>(generator)->AlwaysOnTop());
    for (const TQuickFunctionKind kind :
         {TQuickFunctionKind::qkSerial, TQuickFunctionKind::qkI2C}) {
        SCOPED_TRACE(static_cast<int>(kind));
        QWidget *analyser = OpenQuickWindow(kind, *generator);
        ASSERT_NE(analyser, nullptr) << "no analyser window opened";
        EXPECT_TRUE(ShowsOver(*analyser, *generator)) << "the generator window covers the analyser";
    }
}

// A tool window asked to go without a task-bar button has none, whether it is on top or not:
// one not on top stays a window of its own, and the state holds when it is shown again.
TEST_F(ProgramXWalkTest, AToolWindowGoesWithoutATaskBarButtonWhetherOnTopOrNot)
{
    Measure(500);
    auto *meter = dynamic_cast<TOwnForm *>(OpenQuickWindow(TQuickFunctionKind::qkMeter, Form()));
    ASSERT_NE(meter, nullptr) << "no meter window opened";
    const auto skipsTaskBar = [this, meter] {
        return meter->windowHandle() != nullptr
               && FInput->HasWindowState(meter->windowHandle()->winId(),
                                         "_NET_WM_STATE_SKIP_TASKBAR");
    };
    ASSERT_TRUE(meter->ShowOnTaskBar());
    EXPECT_FALSE(skipsTaskBar());
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop ? "on top" : "not on top");
        meter->SetAlwaysOnTop(onTop);
        // A user's next command comes once the window of the new kind shows.
        ASSERT_TRUE(WaitUntil([meter] {
            return meter->windowHandle() != nullptr && meter->windowHandle()->isExposed();
        }));
        Settle();
        meter->SetShowOnTaskBar(false);
        EXPECT_TRUE(WaitUntil(skipsTaskBar)) << "asked of the shown window";
        EXPECT_EQ(meter->windowType(), onTop ? Qt::Tool : Qt::Window);
        meter->hide();
        ASSERT_TRUE(WaitUntil([meter] { return !meter->windowHandle()->isExposed(); }));
        Settle();
        meter->show();
        EXPECT_TRUE(WaitUntil([meter, &skipsTaskBar] {
            return meter->windowHandle()->isExposed() && skipsTaskBar();
        })) << "written before the window is shown again";
        meter->SetShowOnTaskBar(true);
        EXPECT_TRUE(WaitUntil([&skipsTaskBar] { return !skipsTaskBar(); }));
    }
}

// Channel 1 dragged onto a gain-and-offset block's node feeds the block; the block dragged
// from its node onto a graph shows its output there as a line.
TEST_F(ProgramXWalkTest, ChannelDraggedOntoABlockAndItsOutputOntoAGraphShowsTheLine)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISignal> block = AddObject(TIOGainOffset::ClassGUID());
    const TComPtr<ISink> input = Query<ISink>(block.Get());
    const TComPtr<IMIMO> outputs = Query<IMIMO>(block.Get());
    ASSERT_TRUE(input && outputs);
    ASSERT_GT(outputs->GetOutputCount(), 0);
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(channel);
    Drag(NodeOnScreen(tree, channel.Get()), NodeOnScreen(tree, block.Get()));
    FInput->Release();
    ASSERT_TRUE(WaitUntil([&] { return input->GetSourceCount() == 1 && NoDragPending(); }))
        << "the drop did not feed the block, or the drag did not end";

    const TComPtr<ISource> output = outputs->GetOutput(0);
    ASSERT_NE(Form().View(), nullptr);
    ASSERT_EQ(GraphShowing(*Form().View(), output.Get()), nullptr);
    ASSERT_GT(Form().View()->GraphCount(), 0);
    TDXGraph *graph = Form().View()->GetGraph(0);
    ASSERT_TRUE(graph->isVisible());
    // Where the graph shows, clear of the tool windows.
    const std::optional<QPoint> onto = ShownPointOf(*graph);
    ASSERT_TRUE(onto.has_value()) << "other windows cover the whole graph";
    // A block of one output has no node of its own for it: the block's node stands for it.
    Drag(NodeOnScreen(tree, block.Get()), *onto);
    EXPECT_TRUE(TPaintedControl::DragMachine().Accepted()) << "the graph refuses the block";
    FInput->Release();
    EXPECT_TRUE(WaitUntil([&] {
        return GraphShowing(*Form().View(), output.Get()) != nullptr && NoDragPending();
    })) << "the block's output does not show on the graph, or the drag did not end";
    ExpectTheFileMenuOpens();
}

// A drag let go where nothing takes it, and a drag that Escape cancels, each end: nothing
// is connected, no grab is left, and the next click works.
TEST_F(ProgramXWalkTest, ARefusedDropAndEscapeEachEndTheDrag)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
    ASSERT_TRUE(meter);
    const TComPtr<ISource> channel = ScopeChannel(0);
    const TComPtr<ISource> other = ScopeChannel(1);
    ASSERT_TRUE(channel && other);
    {
        SCOPED_TRACE("let go on the other channel, which takes no sources");
        Drag(NodeOnScreen(tree, channel.Get()), NodeOnScreen(tree, other.Get()));
        ASSERT_EQ(TPaintedControl::DragMachine().Phase(), TDragMachine::TPhase::Dragging)
            << "no drag started";
        EXPECT_FALSE(TPaintedControl::DragMachine().Accepted());
        FInput->Release();
        EXPECT_TRUE(WaitUntil([this] { return NoDragPending(); })) << "the drag did not end";
        ExpectTheFileMenuOpens();
    }
    {
        SCOPED_TRACE("Escape over the meter's node");
        Drag(NodeOnScreen(tree, channel.Get()), NodeOnScreen(tree, meter.Get()));
        ASSERT_EQ(TPaintedControl::DragMachine().Phase(), TDragMachine::TPhase::Dragging)
            << "no drag started";
        FInput->Key("Escape");
        EXPECT_TRUE(WaitUntil([this] {
            return TPaintedControl::DragMachine().Phase() == TDragMachine::TPhase::None;
        })) << "Escape did not end the drag";
        FInput->Release();
        EXPECT_TRUE(WaitUntil([this] { return NoDragPending(); }));
        Settle();
        EXPECT_EQ(meter->GetSourceCount(), 0) << "the cancelled drag connected the meter";
        ExpectTheFileMenuOpens();
    }
}

// After a click on channel 1's node, which leaves no drag pending, Down selects the next
// node and Up the channel again.
TEST_F(ProgramXWalkTest, UpAndDownMoveTheSelectionOfTheTreeAfterAClick)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISource> channel = ScopeChannel(0);
    const TComPtr<ISource> next = ScopeChannel(1);
    ASSERT_TRUE(channel && next);
    FInput->Click(NodeOnScreen(tree, channel.Get()));
    ASSERT_TRUE(WaitUntil([&] { return SelectedIs(tree, channel.Get()); }))
        << "a click does not select the channel's node";
    Settle();
    EXPECT_TRUE(NoDragPending()) << "a click left a drag pending";
    FInput->Key("Down");
    EXPECT_TRUE(WaitUntil([&] { return SelectedIs(tree, next.Get()); }))
        << "Down did not select channel 2's node";
    FInput->Key("Up");
    EXPECT_TRUE(WaitUntil([&] { return SelectedIs(tree, channel.Get()); }))
        << "Up did not select channel 1's node again";
}

// Shift+F10 and the menu key open the object menu of the selected node, 10 pixels right of
// and below the top-left corner of the node.
TEST_F(ProgramXWalkTest, ShiftF10AndTheMenuKeyOpenTheObjectMenuAtTheSelectedNode)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(channel);
    FInput->Click(NodeOnScreen(tree, channel.Get()));
    ASSERT_TRUE(WaitUntil([&] { return SelectedIs(tree, channel.Get()); }));
    const QRect node = tree.visualRect(tree.IndexOf(tree.FindNodeOf(channel.Get())));
    const QPoint expected = tree.viewport()->mapToGlobal(node.topLeft() + QPoint(10, 10));
    for (const bool shift : {true, false}) {
        SCOPED_TRACE(shift ? "Shift+F10" : "the menu key");
        FInput->Key(shift ? "F10" : "Menu", shift);
        EXPECT_TRUE(WaitUntil([&tree] {
            return QApplication::activePopupWidget() == &tree.PopupMenu()
                   && !tree.PopupMenu().isEmpty();
        })) << "no object menu opened";
        EXPECT_EQ(tree.PopupMenu().pos(), expected);
        FInput->Key("Escape");
        EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
}

// A processing block of one output shows no node for it: its own node stands for it. The
// user drags a gain-and-offset block fed by channel 1 onto a meter's node and a CAN decoder
// onto a data grid's node, in the tree alone, and each sink takes the block's output.
TEST_F(ProgramXWalkTest, BlocksOfOneOutputAreWiredToSinksInTheTree)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISource> channel = ScopeChannel(0);
    const TComPtr<ISignal> gain = AddObject(TIOGainOffset::ClassGUID());
    const TComPtr<ISignal> decoder = AddObject(TIOCANDecoder::ClassGUID());
    const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
    const TComPtr<ISink> grid = Query<ISink>(AddObject(TSinkDataGrid::ClassGUID()).Get());
    ASSERT_TRUE(channel && gain && decoder && meter && grid);
    for (const TComPtr<ISignal> &block : {gain, decoder}) {
        ASSERT_EQ(Query<ISink>(block.Get())->ConnectSource(channel.Get()), ConnectDone);
    }
    Measure(1000);
    const auto bareNode = [&](IInterface *object) { return UncoveredNode(tree, object); };
    struct Wire
    {
        const char *name;
        TComPtr<ISignal> block;
        TComPtr<ISink> sink;
    };
    for (const Wire &wire : {Wire{"gain and offset onto the meter", gain, meter},
                             Wire{"CAN decoder onto the data grid", decoder, grid}}) {
        SCOPED_TRACE(wire.name);
        const TComPtr<IMIMO> block = Query<IMIMO>(wire.block.Get());
        ASSERT_TRUE(block && block->GetOutputCount() == 1);
        const TComPtr<ISource> output = block->GetOutput(0);
        ASSERT_EQ(tree.FindNodeOf(output.Get()), nullptr) << "the output has a node of its own";
        const QPoint from = bareNode(wire.block.Get());
        const QPoint onto = bareNode(wire.sink.Get());
        Drag(from, onto);
        EXPECT_TRUE(TPaintedControl::DragMachine().Accepted()) << "the sink refuses the block";
        FInput->Release();
        EXPECT_TRUE(WaitUntil([&] { return wire.sink->GetSourceCount() == 1 && NoDragPending(); }))
            << "the drop did not connect the sink, or the drag did not end";
        ASSERT_EQ(wire.sink->GetSourceCount(), 1);
        EXPECT_EQ(Identity(wire.sink->GetSource(0).Get()), Identity(output.Get()));
    }
}

// Writes an old-format text data file of two channels at 10 MSa/s with its setting file
// beside it, and answers the data file's name.
std::filesystem::path WriteTwoChannelDataFile(const std::filesystem::path &folder,
                                              const std::string &stem,
                                              const std::vector<double> &ch1,
                                              const std::vector<double> &ch2)
{
    const std::size_t n = std::min(ch1.size(), ch2.size());
    std::string settings = "[Common]\r\nActive device=Oscilloscope\r\nDataFileType=ASCII\r\n";
    for (const char *channel : {"Ch1", "Ch2"}) {
        settings += std::string("[") + channel
                    + "]\r\nSensitivity=4.0\r\nCoupling=DC\r\nShowChannel=1\r\nAutoRanging=0\r\n";
    }
    settings += "[Mode]\r\nMeasureMode=Ch1Ch2\r\n[Horizontal]\r\nSampleFrequency=1e+07\r\n"
                "RecordLength="
                + std::to_string(n) + "\r\nPostSamples=" + std::to_string(n) + "\r\n";
    testing::TTemporaryFolder::WriteFile(folder / (stem + ".GEG"), settings);
    std::string data = "[SCOPE]\r\n";
    for (std::size_t i = 0; i < n; ++i) {
        data += std::to_string(i) + ",0," + std::to_string(ch1[i]) + "," + std::to_string(ch2[i])
                + "\r\n";
    }
    const std::filesystem::path file = folder / (stem + ".DAT");
    testing::TTemporaryFolder::WriteFile(file, data);
    return file;
}

// The data grid sink among the program's objects; nil when there is none.
TComPtr<ISink> ShownDataGrid()
{
    for (std::int32_t i = 0; i < GetActiveSignals().GetCount(); ++i) {
        const TComPtr<ISignal> signal = GetActiveSignals().GetSignal(i);
        if (Supports<ISinkDataGrid>(signal.Get())) {
            return Query<ISink>(signal.Get());
        }
    }
    return nullptr;
}

std::int32_t GridRows(ISink *grid)
{
    auto *sink = dynamic_cast<TSinkDataGrid *>(grid);
    return sink != nullptr && sink->Frame() != nullptr ? sink->Frame()->RowCount() : -1;
}

// Over an old data file opened as File › Open does, the user drags the SPI clock and data
// channels onto an SPI decoder's node and the decoder onto a data grid's node: the grid lists
// the words at once, and again when the saved desktop is loaded.
TEST_F(ProgramXWalkTest, AnSPIDecoderOverLoadedDataFillsItsGridAtOnceAndAfterReload)
{
    TVTObjectTree &tree = ShownTree();
    const std::vector<std::uint32_t> words{0xA5, 0x3C, 0x00, 0xFF, 0x81, 0x7E, 0x53, 0x50, 0x49};
    const test::TSpiCapture capture = test::EncodeSpi(test::TSpiSettings{}, words);
    const std::filesystem::path file =
        WriteTwoChannelDataFile(FFolder.Path(), "SPI", capture.clock, capture.data);
    (void)Form().LoadFile(Utf8ToWide(file.string()), u"l", 0);
    Settle();
    const TComPtr<ISource> clock = ScopeChannel(0);
    const TComPtr<ISource> line = ScopeChannel(1);
    const TComPtr<ISignal> decoder = AddObject(TIOSPI::ClassGUID());
    const TComPtr<ISink> grid = Query<ISink>(AddObject(TSinkDataGrid::ClassGUID()).Get());
    ASSERT_TRUE(clock && line && decoder && grid);
    const TComPtr<ISink> decoderSink = Query<ISink>(decoder.Get());
    for (const TComPtr<ISource> &channel : {clock, line}) {
        const std::int32_t before = decoderSink->GetSourceCount();
        Drag(UncoveredNode(tree, channel.Get()), UncoveredNode(tree, decoder.Get()));
        FInput->Release();
        ASSERT_TRUE(WaitUntil([&] {
            return decoderSink->GetSourceCount() == before + 1 && NoDragPending();
        })) << "the decoder did not take the channel";
    }
    Drag(UncoveredNode(tree, decoder.Get()), UncoveredNode(tree, grid.Get()));
    FInput->Release();
    ASSERT_TRUE(WaitUntil([&] { return grid->GetSourceCount() == 1 && NoDragPending(); }));
    EXPECT_TRUE(WaitUntil([&] { return GridRows(grid.Get()) == 9; }))
        << "the grid shows " << GridRows(grid.Get()) << " rows";

    const std::filesystem::path desktop = FFolder.Path() / "spi-desktop.klvd";
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);
    (void)Form().LoadFile(Utf8ToWide(desktop.string()), u"d", 0);
    Settle();
    const TComPtr<ISink> loaded = ShownDataGrid();
    ASSERT_TRUE(loaded);
    EXPECT_NE(loaded.Get(), grid.Get());
    EXPECT_TRUE(WaitUntil([&] { return GridRows(loaded.Get()) == 9; }))
        << "after the load the grid shows " << GridRows(loaded.Get()) << " rows";
}

// A J1939 parameter dragged onto a data grid that lists the frames of loaded CAN data: the
// grid lists the parameter's value at once and its window names the parameter.
TEST_F(ProgramXWalkTest, AGridTakesADroppedJ1939ParameterAtOnce)
{
    TVTObjectTree &tree = ShownTree();
    const std::vector<double> bus = test::ReferenceVolts();
    const std::filesystem::path file =
        WriteTwoChannelDataFile(FFolder.Path(), "CAN", bus, std::vector<double>(bus.size(), 0.0));
    (void)Form().LoadFile(Utf8ToWide(file.string()), u"l", 0);
    Settle();
    const TComPtr<ISource> channel = ScopeChannel(0);
    const TComPtr<ISignal> decoder = AddObject(TIOCANDecoder::ClassGUID());
    const TComPtr<ISignal> j1939 = AddObject(TIOJ1939::ClassGUID());
    const TComPtr<ISink> grid = Query<ISink>(AddObject(TSinkDataGrid::ClassGUID()).Get());
    ASSERT_TRUE(channel && decoder && j1939 && grid);
    // The decoder's bit rate is the bus's 500 kbit/s from the start.
    auto *parameters = dynamic_cast<TIOJ1939 *>(j1939.Get());
    ASSERT_NE(parameters, nullptr);
    ASSERT_EQ(Query<ISink>(decoder.Get())->ConnectSource(channel.Get()), ConnectDone);
    const TComPtr<ISource> frames = Query<IMIMO>(decoder.Get())->GetOutput(0);
    ASSERT_EQ(Query<ISink>(j1939.Get())->ConnectSource(frames.Get()), ConnectDone);
    ASSERT_EQ(grid->ConnectSource(frames.Get()), ConnectDone);
    const std::int32_t frameRows = GridRows(grid.Get());
    EXPECT_EQ(frameRows, 6);
    TMemIniFile ini(u"");
    ini.WriteString(u"61444.899", u"Name", u"Engine Torque Mode");
    ini.WriteInteger(u"61444.899", u"Position", 0);
    ini.WriteInteger(u"61444.899", u"Size", 4);
    ini.WriteFloat(u"61444.899", u"Gain", 1);
    ASSERT_TRUE(parameters->AddOutputsFromINI(ini).empty());
    ASSERT_EQ(parameters->GetOutputCount(), 1);
    const TComPtr<ISource> parameter = parameters->GetOutput(0);
    Settle();

    ASSERT_NE(tree.FindNodeOf(parameter.Get()), nullptr) << "the parameter has no node";
    // A click selects the parameter first: what its selection shows in the main window is
    // in place before the drag.
    FInput->Click(UncoveredNode(tree, parameter.Get()));
    ASSERT_TRUE(WaitUntil([&] { return SelectedIs(tree, parameter.Get()); }));
    Settle();
    Drag(UncoveredNode(tree, parameter.Get()), UncoveredNode(tree, grid.Get()));
    EXPECT_TRUE(TPaintedControl::DragMachine().Accepted()) << "the grid refuses the parameter";
    FInput->Release();
    ASSERT_TRUE(WaitUntil([&] { return grid->GetSourceCount() == 2 && NoDragPending(); }))
        << "the grid did not take the parameter";
    EXPECT_TRUE(WaitUntil([&] { return GridRows(grid.Get()) == frameRows + 1; }))
        << "the grid shows " << GridRows(grid.Get()) << " rows";
    TDataGridWindow *window = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *shown = dynamic_cast<TDataGridWindow *>(widget); shown && shown->isVisible()) {
            window = shown;
        }
    }
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        return window->windowTitle().contains(QStringLiteral("Engine Torque Mode"));
    })) << window->windowTitle().toStdString();

    // The same on the grid of the desktop loaded again, which the frames feed already.
    const std::filesystem::path desktop = FFolder.Path() / "j1939-desktop.klvd";
    ASSERT_EQ(grid->DisconnectSource(parameter.Get()), ConnectDone);
    Form().SaveDesktopFile(Utf8ToWide(desktop.string()), u"", 0, false);
    (void)Form().LoadFile(Utf8ToWide(desktop.string()), u"d", 0);
    Settle();
    const TComPtr<ISink> loaded = ShownDataGrid();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetSourceCount(), 1);
    ASSERT_TRUE(WaitUntil([&] { return GridRows(loaded.Get()) == frameRows; }))
        << "the loaded grid shows " << GridRows(loaded.Get()) << " rows";
    TComPtr<ISource> loadedParameter;
    for (std::int32_t i = 0; i < GetActiveSignals().GetCount(); ++i) {
        if (const TComPtr<IMIMO> block = Query<IMIMO>(GetActiveSignals().GetSignal(i).Get());
            block && dynamic_cast<TIOJ1939 *>(block.Get()) != nullptr
            && block->GetOutputCount() == 1) {
            loadedParameter = block->GetOutput(0);
        }
    }
    ASSERT_TRUE(loadedParameter);
    TVTObjectTree &shown = Form().SignalTree();
    FInput->Click(UncoveredNode(shown, loadedParameter.Get()));
    ASSERT_TRUE(WaitUntil([&] { return SelectedIs(shown, loadedParameter.Get()); }));
    Settle();
    Drag(UncoveredNode(shown, loadedParameter.Get()), UncoveredNode(shown, loaded.Get()));
    FInput->Release();
    ASSERT_TRUE(WaitUntil([&] { return loaded->GetSourceCount() == 2 && NoDragPending(); }))
        << "the loaded grid did not take the parameter";
    EXPECT_TRUE(WaitUntil([&] { return GridRows(loaded.Get()) == frameRows + 1; }))
        << "the loaded grid shows " << GridRows(loaded.Get()) << " rows";
    TDataGridWindow *loadedWindow = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *w = dynamic_cast<TDataGridWindow *>(widget); w && w->isVisible()) {
            loadedWindow = w;
        }
    }
    ASSERT_NE(loadedWindow, nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        return loadedWindow->windowTitle().contains(QStringLiteral("Engine Torque Mode"));
    })) << loadedWindow->windowTitle().toStdString();
}

// The channels of a second demonstration scope, which has not measured, are greyed and cannot
// be selected: a press on one and a move with the button down start no drag, so channel 1,
// selected before, does not go to the meter under the pointer.
TEST_F(ProgramXWalkTest, APressOnAGreyedNodeStartsNoDrag)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(meter && channel);
    const TComPtr<ISource> greyed = GreyedChannel(tree);
    ASSERT_TRUE(greyed);

    FInput->Click(NodeOnScreen(tree, channel.Get()));
    ASSERT_TRUE(WaitUntil([&] { return SelectedIs(tree, channel.Get()); }));
    Settle();
    Drag(NodeOnScreen(tree, greyed.Get()), NodeOnScreen(tree, meter.Get()));
    EXPECT_EQ(TPaintedControl::DragMachine().Phase(), TDragMachine::TPhase::None)
        << "the press on the greyed node began a drag";
    FInput->Release();
    EXPECT_TRUE(WaitUntil([] { return NoDragPending(); }));
    Settle();
    EXPECT_EQ(meter->GetSourceCount(), 0) << "the drag carried what was selected before";
    EXPECT_TRUE(SelectedIs(tree, channel.Get()));
}

// Escape cancels a drag from the tree while the button is still down: moving over the nodes
// with it selects none of them, and letting go below the last node, where a release would
// clear the selection, changes nothing and leaves no grab.
TEST_F(ProgramXWalkTest, AfterEscapeTheHeldButtonSelectsNothingAndItsReleaseDoesNothing)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(meter && channel);
    const QPoint onto = NodeOnScreen(tree, meter.Get());
    const QPoint from = NodeOnScreen(tree, channel.Get());
    // Selected before the press, as after an earlier click.
    tree.setCurrentIndex(tree.IndexOf(tree.FindNodeOf(channel.Get())));
    ASSERT_TRUE(SelectedIs(tree, channel.Get()));
    Drag(from, onto);
    ASSERT_TRUE(TPaintedControl::DragMachine().Accepted()) << "the meter refuses the channel";
    FInput->Key("Escape");
    ASSERT_TRUE(WaitUntil([] {
        return TPaintedControl::DragMachine().Phase() == TDragMachine::TPhase::None;
    })) << "Escape did not end the drag";
    // Up over every node to the top of the tree, then down below the last node, with the
    // button still down.
    QWidget &area = *tree.viewport();
    const QPoint top = area.mapToGlobal(QPoint(area.width() / 2, 2));
    const QPoint below = area.mapToGlobal(QPoint(area.width() / 2, area.height() - 4));
    ASSERT_FALSE(tree.indexAt(area.mapFromGlobal(below)).isValid()) << "no room below the nodes";
    FInput->MoveInSteps(top, 12, [this] { Settle(); });
    Settle();
    EXPECT_TRUE(SelectedIs(tree, channel.Get())) << "the held button selected the nodes it passed";
    FInput->MoveInSteps(below, 6, [this] { Settle(); });
    FInput->Release();
    EXPECT_TRUE(WaitUntil([] { return NoDragPending(); })) << "a grab is left";
    Settle();
    EXPECT_TRUE(SelectedIs(tree, channel.Get())) << "the release changed the selection";
    EXPECT_EQ(meter->GetSourceCount(), 0) << "the cancelled drag connected the meter";
    ExpectTheFileMenuOpens();
}

// Channel 1 dragged from the tree onto the graph that shows it already: the drop is taken and
// changes nothing there, no second line or scale comes and the line shown stays.
TEST_F(ProgramXWalkTest, ChannelDroppedOnTheGraphThatShowsItChangesNothing)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(channel);
    ASSERT_NE(Form().View(), nullptr);
    TDXGraph *graph = GraphShowing(*Form().View(), channel.Get());
    ASSERT_NE(graph, nullptr) << "no graph shows channel 1 at the start";
    const auto shown = [graph] {
        std::vector<TSinkLine *> lines;
        for (std::int32_t i = 0; i < graph->LineCount(); ++i) {
            lines.push_back(graph->GetLine(i));
        }
        return lines;
    };
    const auto scales = [graph] {
        return graph->ScalesOn(TObjectPosition::opLeft).size()
               + graph->ScalesOn(TObjectPosition::opRight).size();
    };
    const std::vector<TSinkLine *> before = shown();
    const std::size_t scalesBefore = scales();
    const std::optional<QPoint> onto = ShownPointOf(*graph);
    ASSERT_TRUE(onto.has_value()) << "other windows cover the whole graph";
    Drag(NodeOnScreen(tree, channel.Get()), *onto);
    EXPECT_TRUE(TPaintedControl::DragMachine().Accepted());
    FInput->Release();
    EXPECT_TRUE(WaitUntil([] { return NoDragPending(); })) << "the drag did not end";
    Settle();
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(scales(), scalesBefore);
    ExpectTheFileMenuOpens();
}

// The walk of the object tree's menus: nodes right-clicked and their menus closed with Escape.
class ProgramXWalkTreeMenusTest : public ProgramXWalkTest
{
protected:
    // Right-clicks `node` and closes with Escape the menu that opens, `menu`.
    void RightClickAndEscape(TVTObjectTree &tree, TObjectTreeNode *node, QMenu *menu)
    {
        ASSERT_NE(node, nullptr);
        ASSERT_NE(menu, nullptr);
        const QModelIndex index = tree.IndexOf(node);
        tree.scrollTo(index);
        Settle();
        FInput->Click(tree.viewport()->mapToGlobal(tree.visualRect(index).center()),
                      /*button=*/3);
        ASSERT_TRUE(WaitUntil([menu] {
            return QApplication::activePopupWidget() == menu && !menu->isEmpty();
        })) << "the node's menu did not open";
        FInput->Key("Escape");
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        Settle();
    }
    // The menu of a group node of the tree, whose entries add objects.
    QMenu *AddMenu() { return Form().AvailableSignalsMenu().DirectPopup(); }
    // The shown toolbar button of the command named `name`; nil when none shows.
    QToolButton *ToolbarButton(const QString &name)
    {
        for (QToolButton *button : Form().findChildren<QToolButton *>()) {
            if (button->isVisible() && button->defaultAction() != nullptr
                && button->defaultAction()->objectName() == name) {
                return button;
            }
        }
        return nullptr;
    }
};

// The menu of a block's node and the menu of the processing blocks' node, each closed with
// Escape, then channel 1 dragged onto the block: the block takes the channel and the program
// goes on.
TEST_F(ProgramXWalkTreeMenusTest, ABlockTakesChannel1AfterTheMenusOfItsNodeAndItsGroup)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISignal> block = AddObject(TIOGainOffset::ClassGUID());
    const TComPtr<ISink> input = Query<ISink>(block.Get());
    const TComPtr<ISource> channel = ScopeChannel(0);
    ASSERT_TRUE(input && channel);
    RightClickAndEscape(tree, tree.FindNodeOf(block.Get()), &tree.PopupMenu());
    RightClickAndEscape(tree, tree.Model().MIMONode(), AddMenu());
    Drag(NodeOnScreen(tree, channel.Get()), NodeOnScreen(tree, block.Get()));
    FInput->Release();
    EXPECT_TRUE(WaitUntil([&] { return input->GetSourceCount() == 1 && NoDragPending(); }))
        << "the drop did not feed the block, or the drag did not end";
    ExpectTheFileMenuOpens();
}

// The menu of channel 1's node and the menu of the sinks' node, each closed with Escape, then
// a click on channel 1's Range up button: the range goes up and the program goes on.
TEST_F(ProgramXWalkTreeMenusTest, RangeUpOfChannel1WorksAfterTheMenusOfItsNodeAndTheSinks)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISource> source = ScopeChannel(0);
    const TComPtr<IChannel> channel = Query<IChannel>(source.Get());
    ASSERT_TRUE(channel);
    const TComPtr<IChannelSettings> next = channel->GetNextChannelSettings();
    ASSERT_TRUE(next);
    RightClickAndEscape(tree, tree.FindNodeOf(source.Get()), &tree.PopupMenu());
    RightClickAndEscape(tree, tree.Model().SinkNode(), AddMenu());
    QToolButton *up = ToolbarButton(QStringLiteral("Ch0_TActionScopeRangeUp"));
    ASSERT_NE(up, nullptr) << "channel 1's Range up button does not show";
    ASSERT_TRUE(up->isEnabled());
    const double before = next->GetRange();
    const std::optional<QPoint> at = ShownPointOf(*up);
    ASSERT_TRUE(at.has_value());
    FInput->Click(*at);
    EXPECT_TRUE(WaitUntil([&] { return next->GetRange() > before; })) << "the range did not go up";
    ExpectTheFileMenuOpens();
}

// A left click on the sinks' node opens its add menu; after Escape, a click on a greyed node,
// which cannot be selected, and a click on the empty space below the nodes each open nothing,
// though the sinks' node is still the one selected.
TEST_F(ProgramXWalkTreeMenusTest, AClickOpensOnlyTheMenuOfTheNodeUnderThePointer)
{
    TVTObjectTree &tree = ShownTree();
    const TComPtr<ISource> greyed = GreyedChannel(tree);
    ASSERT_TRUE(greyed);
    TObjectTreeNode *sinks = tree.Model().SinkNode();
    QWidget &area = *tree.viewport();
    const QPoint below = area.mapToGlobal(QPoint(area.width() / 2, area.height() - 4));
    ASSERT_FALSE(tree.indexAt(area.mapFromGlobal(below)).isValid()) << "no room below the nodes";
    const auto noMenuOpens = [this] {
        return !WaitUntil([] { return QApplication::activePopupWidget() != nullptr; },
                          std::chrono::milliseconds(1500));
    };
    const struct
    {
        const char *Name;
        std::function<QPoint()> At;
    } clicks[] = {
        {"a greyed node", [&] { return NodeOnScreen(tree, greyed.Get()); }},
        {"the empty space below the nodes", [&] { return below; }},
    };
    for (const auto &click : clicks) {
        SCOPED_TRACE(click.Name);
        const QModelIndex index = tree.IndexOf(sinks);
        tree.scrollTo(index);
        Settle();
        FInput->Click(tree.viewport()->mapToGlobal(tree.visualRect(index).center()));
        ASSERT_TRUE(WaitUntil([this] {
            return QApplication::activePopupWidget() == AddMenu() && !AddMenu()->isEmpty();
        })) << "a click on the sinks' node does not open its add menu";
        FInput->Key("Escape");
        ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        Settle();
        ASSERT_EQ(tree.Model().Selection(), std::vector<TObjectTreeNode *>{sinks});
        FInput->Click(click.At());
        EXPECT_TRUE(noMenuOpens()) << "a menu opened";
        if (QApplication::activePopupWidget() != nullptr) {
            FInput->Key("Escape");
            WaitUntil([] { return QApplication::activePopupWidget() == nullptr; });
        }
    }
    ExpectTheFileMenuOpens();
}

// A tool window that the window manager lets go while the program holds it for shown (the
// manager handles a hide after the show that followed it: the program's own hide and show
// cross the manager's handling, most often when new window flags hide and show the window at
// once) is shown again, with the task-bar state asked of it. The test makes the manager hear
// of the hide and the show in a row and sends it the late request itself, which the race
// otherwise sends now and then.
TEST_F(ProgramXWalkTest, AToolWindowThatTheManagerLetsGoWhileShownIsShownAgain)
{
    for (const bool onTop : {false, true}) {
        SCOPED_TRACE(onTop ? "on top" : "not on top");
        QPointer<TOwnForm> form = new TOwnForm(&Form());
        form->resize(320, 200);
        form->SetAlwaysOnTop(onTop);
        form->SetShowOnTaskBar(false);
        form->show();
        const std::uint64_t id = form->winId();
        ASSERT_TRUE(WaitUntil([&] {
            return FInput->Viewable(id) && FInput->HasWindowState(id, "_NET_WM_STATE_SKIP_TASKBAR");
        })) << "the window did not show";
        ASSERT_NO_FATAL_FAILURE(HideAndShowPastTheManager(*form));
        ASSERT_TRUE(WaitUntil([&] {
            return FInput->Viewable(id) && FInput->HasWindowState(id, "_NET_WM_STATE_SKIP_TASKBAR");
        })) << "the window did not show again";
        FInput->SendWithdrawal(id);
        ASSERT_TRUE(FInput->WaitUntilUnmapped(id, std::chrono::seconds(5)))
            << "the window manager kept the window";
        EXPECT_TRUE(WaitUntil([&] { return FInput->Viewable(id); }))
            << "the shown window stays unmapped";
        EXPECT_TRUE(WaitUntil([&] {
            return FInput->HasWindowState(id, "_NET_WM_STATE_SKIP_TASKBAR");
        })) << "the window got a task-bar button";
        EXPECT_TRUE(form->isVisible());
        delete form;
    }
}

// With the object tree shown, the graph toolbar's value-window button, pressed with the
// pointer, opens the value window on the screen and closes it again, each time.
TEST_F(ProgramXWalkTest, TheValueWindowButtonShowsTheValueWindowEveryTime)
{
    ShownTree();
    ASSERT_NE(Form().View(), nullptr);
    ASSERT_GT(Form().View()->GraphCount(), 0);
    TDXGraph *graph = Form().View()->GetGraph(0);
    QToolButton *button = nullptr;
    for (QToolButton *candidate : graph->Toolbar().findChildren<QToolButton *>()) {
        if (candidate->defaultAction() == graph->acShowValueWindow) {
            button = candidate;
        }
    }
    ASSERT_NE(button, nullptr) << "the graph toolbar has no value-window button";
    for (int opening = 1; opening <= 30; ++opening) {
        SCOPED_TRACE(opening);
        const std::optional<QPoint> at = ShownPointOf(*button);
        ASSERT_TRUE(at.has_value()) << "a window covers the value-window button";
        FInput->Click(*at);
        ASSERT_TRUE(WaitUntil([graph] { return graph->CursorWindow() != nullptr; }))
            << "the button did not open the value window";
        const QPointer<TCursorWindow> window = graph->CursorWindow();
        const std::uint64_t id = window->winId();
        EXPECT_TRUE(WaitUntil([&] { return FInput->Viewable(id); }))
            << "the value window is not on the screen";
        // Once the window manager has done whatever it still had to do with the window, the
        // window shows.
        Settle();
        ASSERT_FALSE(window.isNull());
        EXPECT_TRUE(WaitUntil([&] { return FInput->Viewable(id); }))
            << "the value window went off the screen";
        EXPECT_TRUE(graph->acShowValueWindow->isChecked());
        // The button is the place to click again, clear of the value window.
        const std::optional<QPoint> again = ShownPointOf(*button);
        ASSERT_TRUE(again.has_value()) << "the value window covers its button";
        FInput->Click(*again);
        ASSERT_TRUE(WaitUntil([&] { return window.isNull(); }))
            << "the button did not close the value window";
    }
}

// In a main window 800 pixels wide, each overflow button ("»") of the main toolbars, clicked
// with the pointer, opens the list of the items it has no room for; a colour scheme chosen
// from the Tools toolbar's list through its sub-menu is chosen as from the scheme button.
TEST_F(ProgramXWalkTest, AtEightHundredPixelsEveryOverflowButtonOfTheMainToolbarsOpensItsList)
{
    Form().resize(800 - (Form().frameGeometry().width() - Form().width()), Form().height());
    ASSERT_TRUE(WaitUntil([this] { return Form().frameGeometry().width() <= 800; }));
    Settle();
    auto *dock = Form().findChild<QWidget *>(QStringLiteral("FMainDock"));
    ASSERT_NE(dock, nullptr);
    std::vector<QToolButton *> overflows;
    for (QToolBar *bar : dock->findChildren<QToolBar *>()) {
        auto *button = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (button != nullptr && button->isVisible()) {
            overflows.push_back(button);
        }
    }
    ASSERT_GE(overflows.size(), 2U) << "the main toolbars have room for all their items";
    const QAction *firstScheme = Form().Actions().Find("FAcColorSchemes", 0);
    ASSERT_NE(firstScheme, nullptr);
    // Opens the list of an overflow button with a click; nil when none opens.
    const auto openList = [this](QToolButton &button) -> QMenu * {
        const std::optional<QPoint> at = ShownPointOf(button);
        if (!at.has_value()) {
            ADD_FAILURE() << "the overflow button is covered";
            return nullptr;
        }
        FInput->Click(*at);
        QMenu *list = nullptr;
        WaitUntil([&list] {
            list = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return list != nullptr && list->isVisible() && !list->isEmpty();
        });
        return list;
    };
    QToolButton *withSchemes = nullptr;
    QMenu *schemes = nullptr;
    for (QToolButton *button : overflows) {
        SCOPED_TRACE(button->parentWidget()->objectName().toStdString());
        QMenu *list = openList(*button);
        ASSERT_NE(list, nullptr) << "the overflow button opens nothing";
        for (QAction *item : list->actions()) {
            if (item->menu() != nullptr && item->menu()->actions().contains(firstScheme)) {
                withSchemes = button;
                schemes = item->menu();
            }
        }
        FInput->Key("Escape");
        EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    }
    ASSERT_NE(withSchemes, nullptr) << "no list offers the colour schemes";
    QMenu *list = openList(*withSchemes);
    ASSERT_NE(list, nullptr);
    FInput->Click(list->mapToGlobal(list->actionGeometry(schemes->menuAction()).center()));
    ASSERT_TRUE(WaitUntil([schemes] { return schemes->isVisible(); }))
        << "the colour schemes' sub-menu does not open";
    ASSERT_GT(schemes->actions().size(), 1);
    QAction *second = schemes->actions()[1];
    bool chosen = false;
    const QMetaObject::Connection heard =
        QObject::connect(second, &QAction::triggered, [&chosen] { chosen = true; });
    Settle();
    FInput->Click(schemes->mapToGlobal(schemes->actionGeometry(second).center()));
    EXPECT_TRUE(WaitUntil([&chosen] { return chosen; })) << "the scheme was not chosen";
    QObject::disconnect(heard);
    EXPECT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
}

} // namespace
} // namespace kelvara

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
