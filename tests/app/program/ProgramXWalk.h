#pragma once

// The whole program started in the test's own process on an X server with a window manager,
// for the walks that drive it with the server's pointer and keyboard. Each walk's fixture
// derives from it.

#include "app/program/ProgramWalk.h"
#include "support/XServerInput.h"
#include "ui/base/TOwnActionManager.h"

#include <QApplication>
#include <QWindow>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace kelvara {

// The program started on the X server with its main window shown and active, and the keys
// going the program's way: first to the short cuts of its windows, as the program routes them.
// Where the walk must run (scripts/test sets KELVARA_REQUIRE_X_WALK=1), a test that cannot
// drive the X server fails with the reason; elsewhere it is skipped.
class ProgramOnXServerTest : public ProgramWalkTest
{
protected:
    void SetUp() override
    {
        const std::string unusable = testing::XWalkUnusable(FInput);
        if (!unusable.empty() && testing::XWalkRequired()) {
            GTEST_FAIL() << "the X walk cannot run: " << unusable
                         << " (KELVARA_REQUIRE_X_WALK=1 asks for it)";
        }
        if (!unusable.empty()) {
            GTEST_SKIP() << unusable;
        }
        qApp->installEventFilter(&FKeyFilter);
        ProgramWalkTest::SetUp();
        FStarted = true;
        ASSERT_TRUE(MainWindowActive()) << "the main window did not become active";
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
        return testing::TXServerInput::WaitUntil(
            done, [this] { FLoop.ProcessMessages(); }, timeout);
    }
    // Lets the program take the input sent so far.
    void Settle()
    {
        WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    }
    // Routes the keys to the main window of the program started last and waits until that
    // window is shown and active; false when it did not become active.
    bool MainWindowActive()
    {
        FKeyFilter.SetMainWindow(&Form());
        return WaitUntil([this] {
            return Form().windowHandle() != nullptr && Form().windowHandle()->isExposed()
                   && Form().isActiveWindow();
        });
    }

    // Hides the shown top-level `window` and waits until the window manager let it go; then,
    // with the manager stopped, shows it, hides it and shows it again, so that the manager
    // hears of the three in a row. It shows the window and leaves the hide unanswered, as when
    // the program's hide and show cross its handling of them: a withdrawal sent now
    // (SendWithdrawal) stands for its late answer.
    void HideAndShowPastTheManager(QWidget &window)
    {
        const std::uint64_t id = window.winId();
        window.hide();
        ASSERT_TRUE(WaitUntil([&] { return FInput->WindowManagerState(id) == -1; }))
            << "the window manager kept the hidden window";
        Settle();
        const testing::TWindowManagerPause pause(*FInput);
        ASSERT_EQ(pause.Unusable(), "");
        window.show();
        window.hide();
        window.show();
    }

    std::optional<testing::TXServerInput> FInput;
    TOwnActionManagersKeyFilter FKeyFilter;
    bool FStarted = false;
};

} // namespace kelvara
