#pragma once

#include <QPoint>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

struct _XDisplay;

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
    void KeyOf(const char *name, bool down);
    void Sync();

    _XDisplay *FDisplay = nullptr;
    std::string FUnusable;
    QPoint FAt;
};

// Why the walk through the X server cannot run here, empty where it can: makes `input` where
// there is an X server, and asks it for its test extension and its window manager.
std::string XWalkUnusable(std::optional<TXServerInput> &input);

// Whether the run asks that the walk through the X server runs (KELVARA_REQUIRE_X_WALK=1, as
// scripts/test sets it), so that a walk that cannot run fails instead of being skipped.
bool XWalkRequired();

} // namespace kelvara::testing
