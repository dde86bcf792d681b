// Where the program's windows open, as the X server shows them under a window manager that
// frames them, driven with the server's pointer: a tool window reopens where it was, or where
// the user dragged it, and every window opens inside the screen's available area, frame
// included. Skipped off an X server with a window manager, or failing there where
// KELVARA_REQUIRE_X_WALK=1 asks for the walk (scripts/test).

#include "app/mainwindow/TPreviewForm.h"
#include "app/program/ProgramXWalk.h"
#include "display/graph/TCursorWindow.h"
#include "generator/ui/TAWGForm.h"
#include "support/WhenModalOpens.h"
#include "support/XServerInput.h"
#include "ui/base/TOwnForm.h"
#include "ui/instrument/TCustomActionTrigger.h"
#include "ui/instrument/TriggerPropertiesForms.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>

// Rectangles in failure messages read as their corner and size.
static void PrintTo(const QRect &r, std::ostream *out)
{
    *out << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height();
}

namespace kelvara {
namespace {

// A desktop panel on the screen of the X server, through a connection of the test's own, for
// as long as it lives: a dock window that reserves all of the screen but a rectangle at its
// top-left corner, as panels do at the right and bottom edges (_NET_WM_STRUT_PARTIAL). The
// window manager leaves that rectangle as the work area.
class TDesktopPanel
{
public:
    explicit TDesktopPanel(QSize left)
        : FDisplay(XOpenDisplay(nullptr))
    {
        if (FDisplay == nullptr) {
            return;
        }
        const int screenWidth = DisplayWidth(FDisplay, DefaultScreen(FDisplay));
        const int screenHeight = DisplayHeight(FDisplay, DefaultScreen(FDisplay));
        FPanel = XCreateSimpleWindow(FDisplay,
                                     DefaultRootWindow(FDisplay),
                                     screenWidth - 1,
                                     screenHeight - 1,
                                     1,
                                     1,
                                     0,
                                     0,
                                     0);
        const Atom type = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE", False);
        const Atom dock = XInternAtom(FDisplay, "_NET_WM_WINDOW_TYPE_DOCK", False);
        XChangeProperty(FDisplay,
                        FPanel,
                        type,
                        XA_ATOM,
                        32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&dock),
                        1);
        // Left, right, top and bottom widths, then the start and end of each along its edge.
        const long strut[12] = {0,
                                screenWidth - left.width(),
                                0,
                                screenHeight - left.height(),
                                0,
                                0,
                                0,
                                screenHeight - 1,
                                0,
                                0,
                                0,
                                screenWidth - 1};
        XChangeProperty(FDisplay,
                        FPanel,
                        XInternAtom(FDisplay, "_NET_WM_STRUT_PARTIAL", False),
                        XA_CARDINAL,
                        32,
                        PropModeReplace,
                        reinterpret_cast<const unsigned char *>(strut),
                        12);
        XMapWindow(FDisplay, FPanel);
        XSync(FDisplay, False);
    }
    ~TDesktopPanel()
    {
        if (FDisplay != nullptr) {
            XDestroyWindow(FDisplay, FPanel);
            XCloseDisplay(FDisplay);
        }
    }
    TDesktopPanel(const TDesktopPanel &) = delete;
    TDesktopPanel &operator=(const TDesktopPanel &) = delete;

    bool Shown() const { return FDisplay != nullptr; }

private:
    Display *FDisplay;
    Window FPanel = 0;
};

class ProgramWindowPlaceXWalkTest : public ProgramOnXServerTest
{
protected:
    void TearDown() override
    {
        // The program ends with the scripted boxes, which answer its questions.
        if (FStarted && !FDialogs) {
            FDialogs.emplace();
            FDialogs->Unanswered = FUnanswered;
        }
        ProgramOnXServerTest::TearDown();
        FPanel.reset();
    }

    // Runs `steps` while the application's loop runs, as in the program: the main window of
    // an earlier start in this process ended that loop, and no modal window's loop runs
    // before it runs again.
    void InApplicationLoop(const std::function<void()> &steps)
    {
        QTimer::singleShot(0, &Form(), [&steps] {
            steps();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }

    // The program's own dialogs, shown on the screen, from now on to the test's end.
    void UseRealDialogs() { FDialogs.reset(); }

    // The frame of the window once the window manager has framed it and it stands still;
    // empty when it was not framed in time.
    QRect SettledFrame(const QWidget &window)
    {
        const std::uint64_t id = window.winId();
        if (!WaitUntil([&] { return FInput->Viewable(id) && FInput->Framed(id); })) {
            return {};
        }
        QRect frame = FInput->FrameArea(id);
        for (int look = 0; look < 20; ++look) {
            Settle();
            const QRect now = FInput->FrameArea(id);
            if (now == frame) {
                break;
            }
            frame = now;
        }
        return frame;
    }

    // Clicks the widget's centre once the X server shows it there.
    void ClickOn(const QWidget &widget)
    {
        ClickWhereShown(widget, widget.mapToGlobal(widget.rect().center()));
    }

    // Drags the window by its title bar, with the pointer, until its frame's top-left corner
    // stands at `to`.
    void DragTitleBar(const QWidget &window, QPoint to)
    {
        const std::uint64_t id = window.winId();
        const QRect frame = FInput->FrameArea(id);
        const QRect client = FInput->ClientArea(id);
        const QPoint grip(frame.left() + frame.width() / 3,
                          frame.top() + (client.top() - frame.top()) / 2);
        FInput->MoveTo(grip);
        Settle();
        FInput->Press();
        Settle();
        FInput->MoveInSteps(grip + (to - frame.topLeft()), 12, [this] { Settle(); });
        FInput->Release();
        WaitUntil([&] { return FInput->FrameArea(id).topLeft() == to; });
        Settle();
    }

    void ExpectTheWindowReopensWhereItWas(const QToolButton &button,
                                          const std::function<QWidget *()> &shown);

    std::optional<TDesktopPanel> FPanel;
};

QToolButton *ButtonOf(const QToolBar &toolbar, const QAction *action)
{
    for (QToolButton *button : toolbar.findChildren<QToolButton *>()) {
        if (button->defaultAction() == action && button->isVisible()) {
            return button;
        }
    }
    return nullptr;
}

// Opens and closes a tool window with its toolbar button and the pointer, and answers the
// window once it is framed and stands still: it opens where it opened first ten times, frame
// and all, and, dragged elsewhere by its title bar, reopens there. The button is pressed while
// the window is open. `shown` answers the open window, nil while none is.
void ProgramWindowPlaceXWalkTest::ExpectTheWindowReopensWhereItWas(
    const QToolButton &button, const std::function<QWidget *()> &shown)
{
    const auto open = [&]() -> QPointer<QWidget> {
        ClickOn(button);
        if (!WaitUntil([&] { return shown() != nullptr; })) {
            ADD_FAILURE() << "the button did not open the window";
            return nullptr;
        }
        QPointer<QWidget> window = shown();
        EXPECT_TRUE(SettledFrame(*window).isValid()) << "the window was not framed";
        EXPECT_TRUE(button.isChecked()) << "the button is not pressed while the window is open";
        return window;
    };
    const auto close = [&] {
        ClickOn(button);
        ASSERT_TRUE(WaitUntil([&] { return shown() == nullptr; }))
            << "the button did not close the window";
        EXPECT_TRUE(WaitUntil([&] { return !button.isChecked(); }))
            << "the button stays pressed with the window closed";
    };

    QPointer<QWidget> window = open();
    ASSERT_FALSE(window.isNull());
    // Closes and opens the window `times` times: each time it opens with the client area
    // `client`.
    const auto reopensAt = [&](const std::string &what, int times, const QRect &client) {
        for (int reopening = 1; reopening <= times; ++reopening) {
            SCOPED_TRACE(what + " " + std::to_string(reopening));
            close();
            ASSERT_FALSE(HasFatalFailure());
            window = open();
            ASSERT_FALSE(window.isNull());
            EXPECT_EQ(FInput->ClientArea(window->winId()), client);
        }
    };
    reopensAt("reopening", 10, FInput->ClientArea(window->winId()));
    ASSERT_FALSE(HasFatalFailure());

    // Some way towards the side of the screen with more room, the frame kept on the screen.
    const QRect frame = FInput->FrameArea(window->winId());
    const QRect screen = window->screen()->availableGeometry();
    const auto step = [](int before, int after, int wanted) {
        return after >= before ? std::min(wanted, after) : -std::min(wanted, before);
    };
    const QPoint to =
        frame.topLeft()
        + QPoint(step(frame.left() - screen.left(), screen.right() - frame.right(), 217),
                 step(frame.top() - screen.top(), screen.bottom() - frame.bottom(), 163));
    ASSERT_NE(to, frame.topLeft()) << "the window leaves no room to drag it";
    DragTitleBar(*window, to);
    ASSERT_EQ(FInput->FrameArea(window->winId()).topLeft(), to) << "the drag did not move it";
    reopensAt("reopening after the drag", 3, FInput->ClientArea(window->winId()));
    ASSERT_FALSE(HasFatalFailure());
    close();
}

// The value window of the graph toolbar's button.
TEST_F(ProgramWindowPlaceXWalkTest, TheValueWindowReopensWhereItWasAndWhereTheUserDraggedIt)
{
    Measure(1000);
    ASSERT_NE(Form().View(), nullptr);
    ASSERT_GT(Form().View()->GraphCount(), 0);
    TDXGraph *graph = Form().View()->GetGraph(0);
    const QToolButton *button = ButtonOf(graph->Toolbar(), graph->acShowValueWindow);
    ASSERT_NE(button, nullptr) << "the graph toolbar shows no value-window button";
    ExpectTheWindowReopensWhereItWas(*button, [graph] { return graph->CursorWindow(); });
}

// The trigger window of the instrument toolbar's button: a second click closes the window
// the first one opened.
TEST_F(ProgramWindowPlaceXWalkTest, TheTriggerWindowReopensWhereItWasAndWhereTheUserDraggedIt)
{
    const QToolButton *button = nullptr;
    const TActionTriggerProperties *command = nullptr;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (const QToolButton *candidate : window->findChildren<QToolButton *>()) {
            const auto *action =
                dynamic_cast<const TActionTriggerProperties *>(candidate->defaultAction());
            if (button == nullptr && action != nullptr && candidate->isVisible()
                && action->isEnabled() && action->Trigger() != nullptr) {
                button = candidate;
                command = action;
            }
        }
    }
    ASSERT_NE(button, nullptr) << "no toolbar shows a trigger-window button";
    ASSERT_FALSE(button->isChecked());
    ITrigger *trigger = command->Trigger();
    ExpectTheWindowReopensWhereItWas(*button,
                                     [trigger] { return FindTriggerPropertiesForm(trigger); });
}

// The generator window, dragged by its title bar and closed and opened again with its button,
// reopens where the user put it.
TEST_F(ProgramWindowPlaceXWalkTest, TheGeneratorWindowReopensWhereTheUserDraggedIt)
{
    const auto shownForm = []() -> TAWGForm * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = dynamic_cast<TAWGForm *>(widget);
                form != nullptr && form->isVisible()) {
                return form;
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(WaitUntil([&] { return shownForm() != nullptr; }))
        << "the generator window is not open";
    QPointer<TAWGForm> form = shownForm();
    ASSERT_TRUE(SettledFrame(*form).isValid());
    // The generator's own button on the main window's toolbars.
    QToolButton *button = nullptr;
    for (QToolButton *candidate : Form().findChildren<QToolButton *>()) {
        const QAction *action = candidate->defaultAction();
        if (action != nullptr && candidate->isVisible() && action->isCheckable()
            && action->isChecked() && action->text() == form->windowTitle()) {
            button = candidate;
        }
    }
    ASSERT_NE(button, nullptr) << "no button shows the generator window";

    const QRect frame = FInput->FrameArea(form->winId());
    const QPoint to(frame.left() > 300 ? frame.left() - 211 : frame.left() + 211,
                    frame.top() > 300 ? frame.top() - 157 : frame.top() + 157);
    DragTitleBar(*form, to);
    ASSERT_EQ(FInput->FrameArea(form->winId()).topLeft(), to) << "the drag did not move it";
    const QRect dragged = FInput->ClientArea(form->winId());
    for (int reopening = 1; reopening <= 3; ++reopening) {
        SCOPED_TRACE("reopening " + std::to_string(reopening));
        ClickOn(*button);
        ASSERT_TRUE(WaitUntil([&] { return shownForm() == nullptr; }))
            << "the button did not close the generator window";
        ClickOn(*button);
        ASSERT_TRUE(WaitUntil([&] { return shownForm() != nullptr; }))
            << "the button did not open the generator window";
        form = shownForm();
        ASSERT_TRUE(SettledFrame(*form).isValid());
        EXPECT_EQ(FInput->ClientArea(form->winId()), dragged);
    }
}

// A tool window that grows past the screen's right edge before the window manager has framed
// it moves back left by as much as it passes, frame included, and keeps its top: Qt does not
// know the window's frame yet, and the window stands where the frame it gets puts it.
TEST_F(ProgramWindowPlaceXWalkTest, AWindowGrowingPastTheScreenBeforeItIsFramedMovesBackOnly)
{
    const QRect screen = Form().screen()->availableGeometry();
    QPointer<TOwnForm> form = new TOwnForm();
    form->setWindowTitle(QStringLiteral("Growing"));
    const QRect opened(screen.right() - 300, screen.top() + 200, 200, 150);
    form->setGeometry(opened);
    {
        const testing::TWindowManagerPause pause(*FInput);
        ASSERT_EQ(pause.Unusable(), "");
        form->show();
        form->SetMinimumSizeOnScreen(QSize(400, opened.height()));
    }
    const QRect frame = SettledFrame(*form);
    ASSERT_TRUE(frame.isValid()) << "the window was not framed";
    const QRect client = FInput->ClientArea(form->winId());
    EXPECT_EQ(client.size(), QSize(400, opened.height()));
    EXPECT_EQ(client.top(), opened.top()) << "the window moved up or down";
    EXPECT_EQ(frame.right(), screen.right()) << "not moved back by as much as it passed";
    delete form;
}

// With a desktop panel that leaves 800 x 600 pixels of the screen to windows, the windows
// that the menus and the graph toolbar open lie inside that area, frame and all, as the X
// server shows them: Qt's file, print and page dialogs, the print preview larger than the
// area, the program's own dialogs and the value window opened from the graph toolbar's
// overflow list.
TEST_F(ProgramWindowPlaceXWalkTest,
       InsideEightHundredBySixHundredPixelsEveryWindowOpensWithItsFrame)
{
    // The menu commands that open a modal window.
    static constexpr const char *Commands[] = {"FAcLoad",
                                               "FAcSaveDesktopAs",
                                               "FAcSaveGraphImage",
                                               "FAcPageSetup",
                                               "FAcPrintDialog",
                                               "FAcPrintPreview",
                                               "FAcInstrumentsInfo",
                                               "FAcSelectLanguage",
                                               "FAcSettings",
                                               "FAcAbout"};
    const QRect area(0, 0, 800, 600);
    FPanel.emplace(area.size());
    ASSERT_TRUE(FPanel->Shown());
    ASSERT_TRUE(WaitUntil([&] { return Form().screen()->availableGeometry() == area; }))
        << "the panel did not leave 800 x 600 pixels to windows";
    // The main window, maximised, takes the area; a normal one is fitted into it.
    ASSERT_TRUE(WaitUntil([&] { return area.contains(FInput->FrameArea(Form().winId())); }))
        << "the main window does not lie inside the area";
    Settle();
    UseRealDialogs();

    // The frame of the window each command opened, by the command's name.
    std::map<std::string, QRect> frames;
    std::string chosen;
    QRect previewFrame;
    int closed = 0;
    testing::TWhenModalOpens whenOpen([&](QWidget &window) {
        const QRect frame = SettledFrame(window);
        frames[chosen] = frame;
        if (dynamic_cast<TPreviewForm *>(&window) != nullptr) {
            previewFrame = frame;
        }
        FInput->Key("Escape");
        if (!WaitUntil([&window] { return !window.isVisible(); }, std::chrono::seconds(3))) {
            window.close();
        }
        ++closed;
    });
    // Opens the menus of the menu bar with the pointer until one holds the command (a menu
    // fills as it opens), and chooses the command.
    const auto choose = [&](const char *name) {
        SCOPED_TRACE(name);
        QAction *command = Form().Actions().Find(name);
        ASSERT_NE(command, nullptr);
        auto *bar = Form().findChild<QMenuBar *>();
        ASSERT_NE(bar, nullptr);
        // A menu's item follows the command's caption and triggers the command.
        const auto itemOf = [command](const QMenu &menu) -> QAction * {
            for (QAction *item : menu.actions()) {
                if (item->isVisible() && item->isEnabled() && item->text() == command->text()) {
                    return item;
                }
            }
            return nullptr;
        };
        QMenu *menu = nullptr;
        QAction *item = nullptr;
        for (QAction *title : bar->actions()) {
            if (title->menu() == nullptr || !title->isVisible()) {
                continue;
            }
            ClickWhereShown(*bar, bar->mapToGlobal(bar->actionGeometry(title).center()));
            ASSERT_TRUE(WaitUntil([title] { return title->menu()->isVisible(); }))
                << "a menu did not open";
            item = itemOf(*title->menu());
            if (item != nullptr) {
                menu = title->menu();
                break;
            }
            FInput->Key("Escape");
            ASSERT_TRUE(WaitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        }
        ASSERT_NE(menu, nullptr) << "no menu of the menu bar holds the command";
        Settle();
        const int before = closed;
        chosen = name;
        ClickWhereShown(*menu, menu->mapToGlobal(menu->actionGeometry(item).center()));
        EXPECT_TRUE(WaitUntil(
            [&] { return closed > before && QApplication::activeModalWidget() == nullptr; },
            std::chrono::seconds(30)))
            << "no window opened and closed again";
    };
    InApplicationLoop([&] {
        for (const char *name : Commands) {
            choose(name);
        }
    });
    EXPECT_EQ(frames.size(), std::size(Commands));
    for (const auto &[kind, frame] : frames) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(frame.isValid()) << "the window was not framed";
        EXPECT_TRUE(area.contains(frame)) << ::testing::PrintToString(frame);
    }
    // The print preview asks for 900 x 700 pixels: it takes the whole area, no less.
    EXPECT_EQ(previewFrame, area);

    // The value window from the graph toolbar's overflow list.
    TDXGraph *graph = Form().View()->GetGraph(0);
    auto *overflow =
        graph->Toolbar().findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
    QToolButton *button = ButtonOf(graph->Toolbar(), graph->acShowValueWindow);
    if (button != nullptr) {
        ClickOn(*button);
    } else {
        ASSERT_TRUE(overflow != nullptr && overflow->isVisible())
            << "the graph toolbar shows neither the value-window button nor its overflow button";
        ClickOn(*overflow);
        QMenu *list = nullptr;
        ASSERT_TRUE(WaitUntil([&list] {
            list = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            return list != nullptr && list->isVisible();
        })) << "the overflow button opened no list";
        Settle();
        ClickWhereShown(*list,
                        list->mapToGlobal(list->actionGeometry(graph->acShowValueWindow).center()));
    }
    ASSERT_TRUE(WaitUntil([graph] { return graph->CursorWindow() != nullptr; }))
        << "the value window did not open";
    const QRect frame = SettledFrame(*graph->CursorWindow());
    EXPECT_TRUE(area.contains(frame)) << "value window " << ::testing::PrintToString(frame);
}

} // namespace
} // namespace kelvara
