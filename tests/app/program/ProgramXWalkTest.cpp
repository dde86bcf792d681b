// The whole program walked with the pointer and the keyboard of an X server, in this process:
// the input goes through the server's test extension and the window manager, as a user's
// does, so that grabs, focus and stacking are those a user meets. Runs on an X display with
// a window manager (scripts/test starts one on a virtual display); elsewhere every test is
// skipped.

#include "app/program/ProgramWalk.h"
#include "support/XServerInput.h"
#include "ui/base/TOwnActionManager.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWindow>

#include <gtest/gtest.h>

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

    std::optional<TXServerInput> FInput;
    TOwnActionManagersKeyFilter FKeyFilter;
    bool FStarted = false;
};

// A click on the File menu opens it: the program takes clicks.
TEST_F(ProgramXWalkTest, AClickOnTheFileMenuOpensIt)
{
    ExpectTheFileMenuOpens();
}

} // namespace
} // namespace kelvara

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
