#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The pixels that the window manager adds around a window's client area.
struct TFrameMargins
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    friend constexpr bool operator==(const TFrameMargins &,
                                     const TFrameMargins &) noexcept = default;
};

// What the place of a tool window that opens without a stored place depends on. Screen
// coordinates in pixels; an empty rectangle (no width or no height) stands for "none".
struct TToolWindowPlaceInput
{
    // The part of the screen that windows may take (without the desktop's panels).
    TRect Screen;
    // The main window's frame and its menu bar; both empty without a main window.
    TRect MainFrame;
    TRect MenuBar;
    // Client sizes: the size the window asks for and the smallest that shows its content.
    TPoint WantedSize;
    TPoint MinimumSize;
    // The frame the window will get around its client area.
    TFrameMargins Margins;
    // The frames of the other tool windows on the screen.
    std::vector<TRect> Taken;
};

// Where a tool window opens when it has no stored place: its frame, centred over the main
// window's work area (the part below the menu bar) or over the screen without a main
// window; clear of the menu bar and never past an edge of the screen. Its client size is the
// wanted size, at least the minimum, made smaller (down to the minimum) where the room below
// the menu bar or the screen is too small. Where the room above the menu bar (a main window
// low on its screen) cuts the window less and holds its minimum, the window opens there
// instead, across the main window and just above its menu bar. A window that would open
// exactly over another tool window moves down and right by a step while there is room. When
// even the minimum fits neither below nor above the menu bar the window stays on the screen,
// as low as it fits; when it does not fit on the screen its left and top edges stay on the
// screen's, so its title bar stays within reach.
TRect PlaceToolWindow(const TToolWindowPlaceInput &input);

// The client rectangle inside a frame.
TRect ClientRectOfFrame(const TRect &frame, const TFrameMargins &margins) noexcept;

// The frame of a shown tool window that grows from `oldFrame` to `newFrameSize` (its top-left
// corner kept by the window system): where it would pass the screen's right or bottom edge
// it moves back left or up, by no more than it grew and not past the screen's left or top
// edge. A window that the user put partly off the screen thus stays where it is as long as
// it does not grow.
TRect GrownToolWindow(const TRect &oldFrame, TPoint newFrameSize, const TRect &screen) noexcept;

// The frame of a window that opens at `frame` (a stored place, or one its owner gave it):
// inside `screen`, the part of the screen windows may take. A window larger than the screen
// shrinks to it, not below `minimumFrameSize`; then it moves onto the screen by as little as
// it must. A window that still does not fit keeps its left and top edges on the screen's, so
// its title bar stays within reach. A frame inside the screen stays as it is.
TRect FitWindowOnScreen(const TRect &frame, TPoint minimumFrameSize, const TRect &screen) noexcept;

// The client rectangle of a window at `client` inside the frame `margins` add around it, with
// its frame moved and shrunk as FitWindowOnScreen moves and shrinks it, the client not below
// `minimumClientSize`. A window whose frame lies inside `screen` keeps `client` as it is.
TRect FitClientOnScreen(const TRect &client,
                        const TFrameMargins &margins,
                        TPoint minimumClientSize,
                        const TRect &screen) noexcept;

// The client size of a window of `clientSize` whose frame `margins` add around it, made
// smaller where the frame is larger than `screen`, not below `minimumClientSize`; where the
// window stands plays no part.
TPoint FitClientSizeOnScreen(TPoint clientSize,
                             const TFrameMargins &margins,
                             TPoint minimumClientSize,
                             const TRect &screen) noexcept;

} // namespace kelvara
