#pragma once

#include "platform/rtl/TRect.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kelvara {

// The arithmetic of a graph window's split panels, free of windows.

// The graph that a new empty graph splits, by index among the graphs inside the window
// (client sizes as rectangles): going in order from a best area of 0, a graph wins when
// its area exceeds the best so far by more than 2 %. None when no graph has an area.
std::optional<std::size_t> ChooseGraphToSplit(std::span<const TRect> graphs) noexcept;

// The 10-pixel strip just right of (or below) the middle of a graph's client rectangle that
// splits it: upright when the graph is at least twice as wide as high (sizes with both edges
// counted), 5 pixels short of both ends.
TRect EmptyGraphStrip(const TRect &client) noexcept;

// A dragged rectangle made left <= right, top <= bottom and cut to the window's client
// area; none when less than 10 pixels wide or high.
std::optional<TRect> NormalisedDragRect(TRect rect, const TRect &client) noexcept;

// How a rectangle splits the area of a container: side by side when it is higher than wide,
// else stacked; the new graph goes first when the rectangle's centre lies left of (side by
// side) or above (stacked) the container's centre.
struct TSplitChoice
{
    bool SideBySide = false;
    bool First = false;
};
TSplitChoice ChooseSplit(const TRect &container, const TRect &rect) noexcept;

// A split panel's first part as a fraction 0..1 of the panel (none for a panel of no size),
// and the part's size that keeps the fraction in a panel of `panelSize`: rounded, at least 1.
double SplitRatio(std::int32_t partSize, std::int32_t panelSize) noexcept;
std::int32_t SmartResizePartSize(double ratio, std::int32_t panelSize) noexcept;

// The smallest room a graph in a window of its own keeps for its trace, besides its scales,
// top panel and scroll bar.
inline constexpr TPoint GraphOwnWindowTraceRoom{240, 140};

// The client size of the window a graph moves into: its size in the graph window, at least
// its smallest size (`graphMinimum`: border, scales, top panel and scroll bar) with the trace
// room.
TPoint GraphOwnWindowSize(TPoint sizeInWindow, TPoint graphMinimum) noexcept;

} // namespace kelvara
