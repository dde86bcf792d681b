#pragma once

#include <QPoint>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct _XDisplay;
union _XEvent;

namespace kelvara::testing {

// The pointer and the keyboard of the X server the test's windows are on, driven through the
// server's test extension (XTest), so that the program gets its input as a user's: through
// the window manager, with the server's grabs, focus and stacking. Positions are in screen
// pixels. Each call waits until the server has taken the input; the events then reach the
// program when the test runs its loop (WaitUntil). Main thread.
class TXServerInput
{
public:
    // The connection to the server of the environment's DISPLAY.
    TXServerInput();
    ~TXServerInput();
    TXServerInput(const TXServerInput &) = delete;
    TXServerInput &operator=(const TXServerInput &) = delete;

    // Whether the Qt application runs on an X server (the xcb platform).
    static bool OnXServer();
    // Empty when the server can be driven; else why not.
    const std::string &Unusable() const noexcept { return FUnusable; }
    // Whether a window manager runs on the server (it names its window on the root window).
    bool WindowManagerRuns() const;
    // The process of the window manager, as it names it on its window (or openbox on the
    // root window); 0 where it does not.
    std::int64_t WindowManagerProcess() const;
    // Whether the server's window `window` holds the state `state` ("_NET_WM_STATE_ABOVE")
    // in its _NET_WM_STATE, as the window manager keeps it.
    bool HasWindowState(std::uint64_t window, const char *state) const;
    // Whether the server shows the window `window`: it and every window it lies in are mapped.
    bool Viewable(std::uint64_t window) const;
    // Waits, without running the program's loop, until the window `window` is mapped (by the
    // window manager, which takes a client's map request); false when it was not within the
    // time.
    bool WaitUntilMapped(std::uint64_t window, std::chrono::milliseconds timeout) const;
    // Sends the window manager the request a client sends when it withdraws the window
    // `window` (a synthetic UnmapNotify on the root window), as if it came late, from a hide
    // the program has shown the window again after.
    void SendWithdrawal(std::uint64_t window) const;
    // Waits, as WaitUntilMapped, until the window `window` is unmapped.
    bool WaitUntilUnmapped(std::uint64_t window, std::chrono::milliseconds timeout) const;
    // The state the window manager keeps in the window's WM_STATE (0 withdrawn, 1 normal,
    // 3 iconic); -1 without the property (a window the manager does not hold).
    std::int64_t WindowManagerState(std::uint64_t window) const;
    // From now on hears of the map and property changes of the window `window`, and counts
    // its unmappings (Unmappings), in place of the window watched before.
    void Watch(std::uint64_t window);
    int Unmappings() const noexcept { return FUnmappings; }
    // Reads what the server tells of the watched window, without running the program's loop,
    // until `done` holds (asked at once and after each change) or the time is up; answers
    // done.
    bool WaitWithoutLoop(const std::function<bool()> &done, std::chrono::milliseconds timeout);
    // Withdraws the window `window` as another client may: it unmaps it and sends the window
    // manager the withdrawal (a synthetic UnmapNotify on the root window).
    void WithdrawAsAnotherClient(std::uint64_t window) const;
    // The centre of a button of the title bar that the window manager frames the window
    // `window` with: the square windows of the frame's title bar, counted from the right
    // (0 the right-most); none where the frame has no such button.
    std::optional<QPoint> FrameButton(std::uint64_t window, int fromRight) const;
    // The desktop the window manager shows the window `window` on (_NET_WM_DESKTOP), and the
    // one it shows now; -1 where it names none.
    std::int64_t WindowDesktop(std::uint64_t window) const;
    std::int64_t CurrentDesktop() const;
    // Asks the window manager to move the window `window` to the desktop `desktop`, as a
    // pager asks it.
    void SendToDesktop(std::uint64_t window, std::uint32_t desktop) const;

    void MoveTo(QPoint screen);
    // Button 1 is the left button, 3 the right one.
    void Press(std::uint32_t button = 1);
    void Release(std::uint32_t button = 1);
    void Click(QPoint screen, std::uint32_t button = 1);
    // With the button held, moves to `to` in `steps` even steps from where the pointer is,
    // running `between` after each step (the test's loop, say).
    void MoveInSteps(QPoint to, int steps, const std::function<void()> &between);
    // Presses and releases the key of an X key symbol name ("Down", "Escape", "F10",
    // "Menu"), with Shift held when `shift`.
    void Key(const char *name, bool shift = false);

    // Runs the Qt event loop and `pump` until `done` answers true or the time is up; answers
    // done.
    static bool WaitUntil(const std::function<bool()> &done,
                          const std::function<void()> &pump,
                          std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    bool
    WaitForMapState(std::uint64_t window, bool mapped, std::chrono::milliseconds timeout) const;
    // Sends `event` to the window manager, as a client's request (on the root window).
    void SendToWindowManager(_XEvent &event) const;
    void KeyOf(const char *name, bool down);
    void Sync();

    _XDisplay *FDisplay = nullptr;
    std::string FUnusable;
    QPoint FAt;
    std::uint64_t FWatched = 0;
    int FUnmappings = 0;
};

// While one lives, the window manager of the X server of `input` is stopped, so that the
// requests sent meanwhile wait for it in the order they were sent. It goes on when the pause
// ends, and by itself after a few seconds should the test end first. Unusable() says why
// the manager could not be stopped (it names no process of its own, or one of this process).
class TWindowManagerPause
{
public:
    explicit TWindowManagerPause(const TXServerInput &input);
    ~TWindowManagerPause();
    TWindowManagerPause(const TWindowManagerPause &) = delete;
    TWindowManagerPause &operator=(const TWindowManagerPause &) = delete;

    const std::string &Unusable() const noexcept { return FUnusable; }

private:
    int FManager = 0;
    int FWatch = 0;
    std::string FUnusable;
};

// Why the walk through the X server cannot run here, empty where it can: makes `input` where
// there is an X server, and asks it for its test extension and its window manager.
std::string XWalkUnusable(std::optional<TXServerInput> &input);

// Whether the run asks that the walk through the X server runs (KELVARA_REQUIRE_X_WALK=1, as
// scripts/test sets it), so that a walk that cannot run fails instead of being skipped.
bool XWalkRequired();

} // namespace kelvara::testing
