#include "ui/base/ToolWindowPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace kelvara {

namespace {

// How far a window that would open over another one moves down and right, and how near
// two top-left corners count as the same place.
constexpr std::int32_t CascadeStep = 24;
constexpr std::int32_t CascadeNear = 4;
constexpr int CascadeTries = 16;

bool IsEmptyRect(const TRect &r) noexcept
{
    return r.Width() <= 0 || r.Height() <= 0;
}

// The start of a span of `size` within [low, high): past the high end it moves back, and the
// low end wins when the span is longer.
std::int32_t
KeepSpanWithin(std::int32_t start, std::int32_t size, std::int32_t low, std::int32_t high) noexcept
{
    return std::max(std::min(start, high - size), low);
}

// The start of a span that grew by `growth` to end at start + size: moved back by as much as
// it passes `high`, by no more than it grew and not before `low`.
std::int32_t KeepGrownSpanWithin(std::int32_t start,
                                 std::int32_t size,
                                 std::int32_t growth,
                                 std::int32_t low,
                                 std::int32_t high) noexcept
{
    const std::int32_t over = start + size - high;
    if (growth <= 0 || over <= 0) {
        return start;
    }
    return start - std::min({over, growth, std::max(start - low, 0)});
}

} // namespace

TRect PlaceToolWindow(const TToolWindowPlaceInput &input)
{
    const TRect &screen = input.Screen;
    const TFrameMargins &m = input.Margins;
    const bool hasMain = !IsEmptyRect(input.MainFrame);

    // The rooms below and above the menu bar, when the menu bar stands over this screen.
    TRect below = screen;
    TRect above{screen.Left, screen.Top, screen.Right, screen.Top};
    if (hasMain && !IsEmptyRect(input.MenuBar) && input.MenuBar.Left < screen.Right
        && input.MenuBar.Right > screen.Left) {
        below.Top = std::clamp(input.MenuBar.Bottom, screen.Top, screen.Bottom);
        above.Bottom = std::clamp(input.MenuBar.Top, screen.Top, screen.Bottom);
    }

    const std::int32_t minWidth = std::max(input.MinimumSize.X, 0) + m.Left + m.Right;
    const std::int32_t minHeight = std::max(input.MinimumSize.Y, 0) + m.Top + m.Bottom;
    const std::int32_t width =
        std::max(std::min(std::max(input.WantedSize.X, input.MinimumSize.X) + m.Left + m.Right,
                          screen.Width()),
                 minWidth);
    const std::int32_t wantedHeight =
        std::max(input.WantedSize.Y, input.MinimumSize.Y) + m.Top + m.Bottom;

    // Above the menu bar only when that room cuts the window less and holds its minimum.
    const std::int32_t heightAbove = std::min(wantedHeight, above.Height());
    const TRect &room =
        heightAbove > std::min(wantedHeight, below.Height()) && heightAbove >= minHeight ? above
                                                                                         : below;
    const std::int32_t height = std::max(std::min(wantedHeight, room.Height()), minHeight);

    // The work area: the main window below its menu bar, as far as it lies in the room. Above
    // the menu bar it is the room's bottom edge across the main window's width, so the window
    // stands just above the menus.
    TRect work = room;
    if (hasMain) {
        const TRect main{std::max(input.MainFrame.Left, room.Left),
                         std::max(input.MainFrame.Top, room.Top),
                         std::min(input.MainFrame.Right, room.Right),
                         std::min(input.MainFrame.Bottom, room.Bottom)};
        if (&room == &above && main.Width() > 0) {
            work = {main.Left, room.Bottom, main.Right, room.Bottom};
        } else if (!IsEmptyRect(main)) {
            work = main;
        }
    }

    // Clear of the menu bar when the window fits beside it, else anywhere on the screen.
    const TRect &bounds = height <= room.Height() ? room : screen;
    std::int32_t left =
        KeepSpanWithin(work.Left + (work.Width() - width) / 2, width, bounds.Left, bounds.Right);
    std::int32_t top =
        KeepSpanWithin(work.Top + (work.Height() - height) / 2, height, bounds.Top, bounds.Bottom);

    const auto taken = [&input](std::int32_t x, std::int32_t y) {
        return std::any_of(input.Taken.begin(), input.Taken.end(), [x, y](const TRect &r) {
            return std::abs(r.Left - x) <= CascadeNear && std::abs(r.Top - y) <= CascadeNear;
        });
    };
    for (int i = 0; i < CascadeTries && taken(left, top); ++i) {
        const std::int32_t nextLeft = left + CascadeStep;
        const std::int32_t nextTop = top + CascadeStep;
        if (nextLeft + width > bounds.Right || nextTop + height > bounds.Bottom) {
            break;
        }
        left = nextLeft;
        top = nextTop;
    }
    return {left, top, left + width, top + height};
}

TRect ClientRectOfFrame(const TRect &frame, const TFrameMargins &margins) noexcept
{
    return {frame.Left + margins.Left,
            frame.Top + margins.Top,
            frame.Right - margins.Right,
            frame.Bottom - margins.Bottom};
}

TRect GrownToolWindow(const TRect &oldFrame, TPoint newFrameSize, const TRect &screen) noexcept
{
    const std::int32_t left = KeepGrownSpanWithin(oldFrame.Left,
                                                  newFrameSize.X,
                                                  newFrameSize.X - oldFrame.Width(),
                                                  screen.Left,
                                                  screen.Right);
    const std::int32_t top = KeepGrownSpanWithin(oldFrame.Top,
                                                 newFrameSize.Y,
                                                 newFrameSize.Y - oldFrame.Height(),
                                                 screen.Top,
                                                 screen.Bottom);
    return {left, top, left + newFrameSize.X, top + newFrameSize.Y};
}

TRect FitWindowOnScreen(const TRect &frame, TPoint minimumFrameSize, const TRect &screen) noexcept
{
    const std::int32_t width = std::max(std::min(frame.Width(), screen.Width()),
                                        std::min(minimumFrameSize.X, frame.Width()));
    const std::int32_t height = std::max(std::min(frame.Height(), screen.Height()),
                                         std::min(minimumFrameSize.Y, frame.Height()));
    const std::int32_t left = KeepSpanWithin(frame.Left, width, screen.Left, screen.Right);
    const std::int32_t top = KeepSpanWithin(frame.Top, height, screen.Top, screen.Bottom);
    return {left, top, left + width, top + height};
}

TRect FitClientOnScreen(const TRect &client,
                        const TFrameMargins &margins,
                        TPoint minimumClientSize,
                        const TRect &screen) noexcept
{
    const TRect frame{client.Left - margins.Left,
                      client.Top - margins.Top,
                      client.Right + margins.Right,
                      client.Bottom + margins.Bottom};
    const TPoint minimum{minimumClientSize.X + margins.Left + margins.Right,
                         minimumClientSize.Y + margins.Top + margins.Bottom};
    const TRect fitted = FitWindowOnScreen(frame, minimum, screen);
    return fitted == frame ? client : ClientRectOfFrame(fitted, margins);
}

TPoint FitClientSizeOnScreen(TPoint clientSize,
                             const TFrameMargins &margins,
                             TPoint minimumClientSize,
                             const TRect &screen) noexcept
{
    // At the screen's top-left corner, where only a size past the screen moves it.
    const TRect client{screen.Left + margins.Left,
                       screen.Top + margins.Top,
                       screen.Left + margins.Left + clientSize.X,
                       screen.Top + margins.Top + clientSize.Y};
    const TRect fitted = FitClientOnScreen(client, margins, minimumClientSize, screen);
    return {fitted.Width(), fitted.Height()};
}

} // namespace kelvara
