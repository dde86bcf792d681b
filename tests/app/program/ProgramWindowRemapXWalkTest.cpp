// The program's tool windows under a window manager, driven through the X server: a window the
// user minimised, sent to another desktop or closed through its frame, and one another client
// withdrew, stays so; only the manager's late withdrawal of a window the program hid and
// showed again is undone, once. Each for the value window, a meter and the generator window.
// Skipped off an X server with a window manager, or failing there where
// KELVARA_REQUIRE_X_WALK=1 asks for the walk (scripts/test).

#include "app/program/ProgramXWalk.h"
#include "display/graph/TCursorWindow.h"
#include "display/meters/TSinkMeter.h"
#include "display/meters/ui/TMeterWindowForm.h"
#include "generator/ui/TAWGForm.h"
#include "signals/ISink.h"
#include "ui/base/TOwnForm.h"

#include <QApplication>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <tuple>

namespace kelvara {
namespace {

using namespace std::chrono_literals;

// How long a window that is to stay as the user or another client left it is watched.
constexpr std::chrono::milliseconds Watched = 2s;

// The tool windows each test goes through, each in a program started for it: the window
// manager minimises a window, or moves it to another desktop, with the window it belongs to.
enum class TToolWindow { ValueWindow, Meter, Generator };

std::string NameOf(TToolWindow kind)
{
    switch (kind) {
    case TToolWindow::ValueWindow:
        return "ValueWindow";
    case TToolWindow::Meter:
        return "Meter";
    case TToolWindow::Generator:
        break;
    }
    return "GeneratorWindow";
}

// What the user does to a window through the window manager.
enum class TUserAction {
    // The frame's minimise button.
    Minimise,
    // A pager's request to move the window to the next desktop.
    SendToOtherDesktop,
    // The frame's close button.
    Close,
};

std::string NameOf(TUserAction action)
{
    switch (action) {
    case TUserAction::Minimise:
        return "Minimised";
    case TUserAction::SendToOtherDesktop:
        return "SentToOtherDesktop";
    case TUserAction::Close:
        break;
    }
    return "Closed";
}

class ToolWindowRemapXWalkTest : public ProgramOnXServerTest
{
protected:
    // Opens the window of `kind` and answers it once the window manager shows it; nil, with a
    // failure, where it did not.
    QPointer<TOwnForm> Open(TToolWindow kind)
    {
        QPointer<TOwnForm> form;
        switch (kind) {
        case TToolWindow::ValueWindow:
            form = OpenValueWindow();
            break;
        case TToolWindow::Meter:
            form = OpenMeter();
            break;
        case TToolWindow::Generator:
            form = OpenGenerator();
            break;
        }
        if (form == nullptr) {
            ADD_FAILURE() << "the window did not open";
            return nullptr;
        }
        const std::uint64_t id = form->winId();
        if (!WaitUntil([&] { return Managed(id); })) {
            ADD_FAILURE() << "the window manager does not show the window";
            return nullptr;
        }
        Settle();
        return form;
    }
    TOwnForm *OpenValueWindow()
    {
        if (Form().View() == nullptr || Form().View()->GraphCount() == 0) {
            return nullptr;
        }
        TDXGraph *graph = Form().View()->GetGraph(0);
        graph->acShowValueWindow->trigger();
        WaitUntil([graph] { return graph->CursorWindow() != nullptr; });
        return graph->CursorWindow();
    }
    TOwnForm *OpenMeter()
    {
        const TComPtr<ISink> meter = Query<ISink>(AddObject(TSinkMeter::ClassGUID()).Get());
        if (!meter || meter->ConnectSource(ScopeChannel(0).Get()) != 0) {
            return nullptr;
        }
        auto *window =
            dynamic_cast<TMeterWindowForm *>(dynamic_cast<TSinkMeter *>(meter.Get())->Window());
        return window != nullptr ? window->Form() : nullptr;
    }
    TOwnForm *OpenGenerator()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = dynamic_cast<TAWGForm *>(widget);
                form != nullptr && form->isVisible()) {
                return form;
            }
        }
        return nullptr;
    }

    // Whether the window manager shows the window: it is on the screen, in the normal state.
    bool Managed(std::uint64_t id) const
    {
        return FInput->Viewable(id) && FInput->WindowManagerState(id) == 1;
    }

    // The program hides the window and shows it again at once, as new window flags do, and
    // the window manager shows it again, while the program has not yet heard what the manager
    // did: the notice of the manager's withdrawal after the hide waits in the program's queue.
    void HideAndShowUnheard(TOwnForm &form)
    {
        const std::uint64_t id = form.winId();
        FInput->Watch(id);
        form.hide();
        form.show();
        ASSERT_TRUE(
            FInput->WaitWithoutLoop([&] { return FInput->Unmappings() > 0 && Managed(id); }, 5s))
            << "the window manager did not show the window again";
    }

    // Whether the window comes onto the screen while the program runs for the watched time.
    bool ComesBack(std::uint64_t id)
    {
        return WaitUntil([&] { return FInput->Viewable(id); }, Watched);
    }
};

class ToolWindowUserActionXWalkTest
    : public ToolWindowRemapXWalkTest,
      public ::testing::WithParamInterface<std::tuple<TToolWindow, TUserAction>>
{};

// A window the user minimised, sent to another desktop or closed through the window manager,
// while the program has still to hear of its own hide and show before, stays so when the
// program hears of them.
TEST_P(ToolWindowUserActionXWalkTest, TheWindowStaysAsTheUserLeftIt)
{
    const auto [kind, action] = GetParam();
    const std::int64_t desktop = FInput->CurrentDesktop();
    ASSERT_GE(desktop, 0) << "the window manager names no desktop";
    const QPointer<TOwnForm> form = Open(kind);
    ASSERT_NE(form, nullptr);
    const std::uint64_t id = form->winId();
    ASSERT_NO_FATAL_FAILURE(HideAndShowUnheard(*form));
    // Whether the window is as the user left it, as far as the window manager did it alone,
    // and once the program heard of it.
    std::function<bool()> done = [] { return true; };
    std::function<bool()> left;
    switch (action) {
    case TUserAction::Minimise: {
        // The title bar's buttons, from the right: close, maximise, minimise.
        const std::optional<QPoint> button = FInput->FrameButton(id, 2);
        ASSERT_TRUE(button.has_value()) << "the frame has no minimise button";
        FInput->Click(*button);
        done = [&] { return FInput->WindowManagerState(id) == 3; };
        left = done;
        break;
    }
    case TUserAction::SendToOtherDesktop:
        FInput->SendToDesktop(id, static_cast<std::uint32_t>(desktop + 1));
        done = [&] { return FInput->WindowDesktop(id) == desktop + 1 && !FInput->Viewable(id); };
        left = [&] { return done() && FInput->CurrentDesktop() == desktop; };
        break;
    case TUserAction::Close: {
        const std::optional<QPoint> button = FInput->FrameButton(id, 0);
        ASSERT_TRUE(button.has_value()) << "the frame has no close button";
        FInput->Click(*button);
        // The program closes the window when it hears of the request.
        left = [&] { return form.isNull() || !form->isVisible(); };
        ASSERT_TRUE(WaitUntil(left)) << "the frame's button did not close the window";
        break;
    }
    }
    ASSERT_TRUE(FInput->WaitWithoutLoop(done, 5s)) << "the window manager did not do it";
    EXPECT_FALSE(ComesBack(id)) << "the window came back";
    EXPECT_TRUE(left());
}

INSTANTIATE_TEST_SUITE_P(
    EachKindAndAction,
    ToolWindowUserActionXWalkTest,
    ::testing::Combine(
        ::testing::Values(TToolWindow::ValueWindow, TToolWindow::Meter, TToolWindow::Generator),
        ::testing::Values(TUserAction::Minimise,
                          TUserAction::SendToOtherDesktop,
                          TUserAction::Close)),
    [](const ::testing::TestParamInfo<std::tuple<TToolWindow, TUserAction>> &info) {
        return NameOf(std::get<0>(info.param)) + NameOf(std::get<1>(info.param));
    });

class EachToolWindowXWalkTest : public ToolWindowRemapXWalkTest,
                                public ::testing::WithParamInterface<TToolWindow>
{};

// A window that another client withdraws (it unmaps the window and tells the window manager,
// as the conventions between clients ask) stays withdrawn, each time.
TEST_P(EachToolWindowXWalkTest, AWindowAnotherClientWithdrewStaysWithdrawn)
{
    const QPointer<TOwnForm> form = Open(GetParam());
    ASSERT_NE(form, nullptr);
    const std::uint64_t id = form->winId();
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE(time);
        FInput->WithdrawAsAnotherClient(id);
        ASSERT_TRUE(WaitUntil([&] {
            return !FInput->Viewable(id) && FInput->WindowManagerState(id) == -1;
        })) << "the window manager did not withdraw the window";
        EXPECT_FALSE(ComesBack(id)) << "the withdrawn window came back";
        // The user shows it again through the program.
        form->hide();
        form->show();
        ASSERT_TRUE(WaitUntil([&] { return Managed(id); }));
        Settle();
    }
}

// The program hides a window and shows it again past the window manager, which shows the
// window and then withdraws it late for the hide. The program shows the
// window again, once: a second withdrawal of the same showing stays.
TEST_P(EachToolWindowXWalkTest, AWindowTheManagerWithdrewLateIsShownAgainOnce)
{
    const QPointer<TOwnForm> form = Open(GetParam());
    ASSERT_NE(form, nullptr);
    const std::uint64_t id = form->winId();
    ASSERT_NO_FATAL_FAILURE(HideAndShowPastTheManager(*form));
    ASSERT_TRUE(WaitUntil([&] { return Managed(id); })) << "the window did not show";
    Settle();
    // The manager's late answer to the hide.
    FInput->SendWithdrawal(id);
    ASSERT_TRUE(FInput->WaitUntilUnmapped(id, 5s)) << "the window manager kept the window";
    EXPECT_TRUE(WaitUntil([&] { return Managed(id); })) << "the window stays withdrawn";
    Settle();
    FInput->SendWithdrawal(id);
    ASSERT_TRUE(FInput->WaitUntilUnmapped(id, 5s)) << "the window manager kept the window";
    EXPECT_FALSE(ComesBack(id)) << "the window came back a second time";
    EXPECT_TRUE(form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    EachKind,
    EachToolWindowXWalkTest,
    ::testing::Values(TToolWindow::ValueWindow, TToolWindow::Meter, TToolWindow::Generator),
    [](const ::testing::TestParamInfo<TToolWindow> &info) { return NameOf(info.param); });

} // namespace
} // namespace kelvara
