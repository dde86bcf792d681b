#pragma once

#include <cstdint>

namespace kelvara {

// What to do to a top-level window so that it lies inside the available area of its screen.
enum class TScreenFit : std::uint8_t {
    // Leave it as it is.
    None,
    // Make it smaller where it is larger than the area, with the frame it is likely to get;
    // where it stands is not known yet.
    Size,
    // Move it inside the area, and make it smaller where it is larger, with the frame the
    // window manager has put around it.
    Place,
};

// The steps that keep one shown top-level window inside the available area of its screen,
// as the window system shows it. Before the window is mapped neither its frame nor where the
// window manager will put it is known: a window larger than the area is made smaller only.
// Once the window is exposed, framed and placed, it is moved inside once. A window manager
// that frames the window only after it is mapped gets that move when the frame comes. A
// window that leaves the maximised or full-screen state is moved inside with the size it comes
// back to. A shown window that the program moves is moved inside, with its frame, as soon as
// the frame is known. Beyond those steps the window is the user's: where the user moves it, it
// stays, and a window the program only resizes stays where it is. A
// maximised, full-screen or minimised window is the window manager's and is left alone. Each
// notice answers what to do now. A value type: its stage is all it holds.
class TScreenFitSteps
{
public:
    enum class TStage : std::uint8_t {
        // Hidden, or shown and fitted.
        Idle,
        // Shown, not exposed yet.
        AwaitingExposure,
        // Exposed without a frame.
        AwaitingFrame,
        // Left the maximised or full-screen state: waits for the size it comes back to.
        AwaitingRestoredSize,
    };

    TScreenFitSteps() noexcept = default;
    explicit TScreenFitSteps(TStage stage) noexcept
        : FStage(stage)
    {}
    TStage Stage() const noexcept { return FStage; }

    // The program shows the window (not the window manager restoring a minimised one).
    // `normal`: neither maximised, full-screen nor minimised.
    TScreenFit Shown(bool normal) noexcept;
    // The window system is about to map the window, after the window's own handling of its
    // showing (which may have sized it again).
    TScreenFit Mapping(bool normal) noexcept;
    // The window system exposed the window; `framed`: the window manager's frame is known.
    TScreenFit Exposed(bool framed, bool normal) noexcept;
    // The window manager changed the frame around the window.
    TScreenFit FrameChanged(bool framed, bool normal) noexcept;
    // The program moved the shown window (the user's moves are the window manager's).
    TScreenFit MovedByProgram(bool framed, bool normal) noexcept;
    // The window's state changed while shown, from `wasLarge` (maximised or full-screen) to
    // `normal` or not.
    TScreenFit StateChanged(bool wasLarge, bool normal) noexcept;
    // The window system resized the window.
    TScreenFit Resized(bool normal) noexcept;
    // The program hid the window.
    void Hidden() noexcept;

private:
    TStage FStage = TStage::Idle;
};

} // namespace kelvara
