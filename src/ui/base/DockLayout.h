#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvara {

// Where the toolbars of a dock stand, without widgets. Sizes in pixels.
//
// A toolbar has a row and a position. Rows are placed from the top in ascending order; a row
// whose toolbars all take no room takes no room itself, so rows 1 and 3 stack without a gap
// when row 2 is empty. Inside a row the toolbars go left to right by position (equal positions
// keep their order in the list). A position is the smallest left offset: a toolbar never
// overlaps the one before it, and one whose position lies beyond the row's room stands at the
// right end of its row (still after the one before it). A row wider than the dock narrows its
// toolbars from the last one leftwards, each down to its least width (where a toolbar shows
// the items it has no room for behind its extension button), until the row fits or no bar
// can give more.

struct TDockBarSlot
{
    std::int32_t Row = 0;
    std::int32_t Position = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // A hidden or empty toolbar takes no room.
    bool TakesRoom = true;
    // The least width the bar may narrow to; below 0 the bar keeps Width.
    std::int32_t MinWidth = -1;
};

struct TDockBarPlace
{
    std::int32_t Left = 0;
    std::int32_t Top = 0;

    friend constexpr bool operator==(const TDockBarPlace &,
                                     const TDockBarPlace &) noexcept = default;
};

struct TDockArrangement
{
    // One per bar, in the bars' order; a bar that takes no room gets the place its row
    // would have, which nobody sees.
    std::vector<TDockBarPlace> Places;
    // The width of each bar: its Width, or less where its row is narrowed to the dock.
    std::vector<std::int32_t> Widths;
    // The sum of the heights of the rows that take room.
    std::int32_t Height = 0;
};

TDockArrangement ArrangeDockBars(const std::vector<TDockBarSlot> &bars, std::int32_t dockWidth);

// The narrowest dock width in which every bar that takes room shows whole: the widest row,
// its bars side by side (0 without a bar that takes room).
std::int32_t DockBarsWidth(const std::vector<TDockBarSlot> &bars);

// Where a toolbar dropped at (x, y) in the dock goes: into the row whose band holds y, or a
// new row after the last one when y lies below every row; its position is x (not below 0).
struct TDockDropTarget
{
    std::int32_t Row = 0;
    std::int32_t Position = 0;

    friend constexpr bool operator==(const TDockDropTarget &,
                                     const TDockDropTarget &) noexcept = default;
};

// `moved` is the index of the dropped toolbar, which leaves its own place before the drop
// is measured (so a toolbar alone in the last row dropped below it stays in its row).
TDockDropTarget DockDropTarget(const std::vector<TDockBarSlot> &bars,
                               std::size_t moved,
                               std::int32_t x,
                               std::int32_t y);

} // namespace kelvara
