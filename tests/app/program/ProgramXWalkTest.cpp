// The whole program walked with the pointer and the keyboard of an X server, in this process:
// the input goes through the server's test extension and the window manager, as a user's
// does, so that grabs, focus and stacking are those a user meets. Runs on an X display with
// a window manager (scripts/test starts one on a virtual display); elsewhere every test is
// skipped.

#include "app/mainwindow/TVTObjectTree.h"
#include "app/program/ProgramWalk.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TMeterCaption.h"
#include "foundation/InterfaceRoutines.h"
#include "generator/ui/TAWGForm.h"
#include "platform/gui/TPaintedControl.h"
#include "processing/blocks/TIOGainOffset.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "support/XServerInput.h"
#include "ui/base/TOwnActionManager.h"
#include "ui/base/TOwnForm.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>
#include <optional>
#include <set>

namespace kelvara {
namespace {

using testing::TXServerInput;

// The program started on the X server with its main window shown and active.
class ProgramXWalkTest : public ProgramWalkTest
{
protected:
    void SetUp() override
    {
        if (!TXServerInput::OnXServer()) {
            GTEST_SKIP() << "not on an X server";
        }
        FInput.emplace();
        if (!FInput->Unusable().empty()) {
            GTEST_SKIP() << FInput->Unusable();
        }
        if (!FInput->WindowManagerRuns()) {
            GTEST_SKIP() << "no window manager runs on the X server";
        }
        // The keys go the program's way: first to the short cuts of its windows.
        qApp->installEventFilter(&FKeyFilter);
        ProgramWalkTest::SetUp();
        FStarted = true;
        FKeyFilter.SetMainWindow(&Form());
        ASSERT_TRUE(WaitUntil([this] {
            return Form().windowHandle() != nullptr && Form().windowHandle()->isExposed()
                   && Form().isActiveWindow();
        })) << "the main window did not become active";
    }
    void TearDown() override
    {
        if (FStarted) {
            // No button or key is left down for the next test.
            FInput->Release();
            ProgramWalkTest::TearDown();
            qApp->removeEventFilter(&FKeyFilter);
        }
        FInput.reset();
    }

    // Runs the program's loops until `done` holds; false when it did not within the time.
    bool WaitUntil(const std::function<bool()> &done,
                   std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        return TXServerInput::WaitUntil(
            done, [this] { FLoop.ProcessMessages(); }, timeout);
    }
    // Lets the program take the input sent so far.
    void Settle()
    {
        WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    }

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
    // Presses the left button at `from` and moves to `to` with it held, in steps.
    void Drag(QPoint from, QPoint to);
    // A point of the screen where `widget` shows, on a grid over it from its centre out;
    // none where other windows cover it whole.
    static std::optional<QPoint> ShownPointOf(QWidget &widget);
    // Whether no drag is in progress and no widget holds the mouse.
    static bool NoDragPending();
    // Whether the object's node is the one node selected.
    static bool SelectedIs(TVTObjectTree &tree, IInterface *object)
    {
        const std::vector<TComPtr<IInterface>> selected = tree.GetSelectedObjects();
        return selected.size() == 1 && Identity(selected.front().Get()) == Identity(object);
    }

    std::optional<TXServerInput> FInput;
    TOwnActionManagersKeyFilter FKeyFilter;
    bool FStarted = false;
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
        meter->SetShowOnTaskBar(false);
        EXPECT_TRUE(WaitUntil(skipsTaskBar)) << "asked of the shown window";
        EXPECT_EQ(meter->windowType(), onTop ? Qt::Tool : Qt::Window);
        meter->hide();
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
        EXPECT_FALSE(TPaintedControl::DragMachine().Accepted());
        FInput->Release();
        EXPECT_TRUE(WaitUntil([this] { return NoDragPending(); })) << "the drag did not end";
        ExpectTheFileMenuOpens();
    }
    {
        SCOPED_TRACE("Escape over the meter's node");
        Drag(NodeOnScreen(tree, channel.Get()), NodeOnScreen(tree, meter.Get()));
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

} // namespace
} // namespace kelvara

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
