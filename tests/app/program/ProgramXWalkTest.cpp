// The whole program walked with the pointer and the keyboard of an X server, in this process:
// the input goes through the server's test extension and the window manager, as a user's
// does, so that grabs, focus and stacking are those a user meets. Runs on an X display with
// a window manager (scripts/test starts one on a virtual display); elsewhere every test is
// skipped.

#include "app/program/ProgramWalk.h"
#include "generator/ui/TAWGForm.h"
#include "support/XServerInput.h"
#include "ui/base/TOwnActionManager.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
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

    std::optional<TXServerInput> FInput;
    TOwnActionManagersKeyFilter FKeyFilter;
    bool FStarted = false;
};

// A click on the File menu opens it: the program takes clicks.
TEST_F(ProgramXWalkTest, AClickOnTheFileMenuOpensIt)
{
    ExpectTheFileMenuOpens();
}

// ---- Tool windows and the main window, as the window manager stacks them ----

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

// A point of the main window's graph area that no other window covers.
std::optional<QPoint> UncoveredPointOf(QWidget &main)
{
    for (int y = 9; y >= 3; --y) {
        for (int x = 1; x <= 9; ++x) {
            const QPoint at =
                main.mapToGlobal(QPoint(main.width() * x / 10, main.height() * y / 10));
            const QWidget *shown = QApplication::widgetAt(at);
            if (shown != nullptr && shown->window() == &main) {
                return at;
            }
        }
    }
    return std::nullopt;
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

    const std::optional<QPoint> inMain = UncoveredPointOf(Form());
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

} // namespace
} // namespace kelvara

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
