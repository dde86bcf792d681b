#pragma once

#include "platform/rtl/TRect.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace kelvara {

// Where a control sits in its container: not aligned, stacked against an edge, or filling
// what the edges leave.
enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

// One child control as the alignment sees it. Bounds go in as the control's current bounds
// and come out as its aligned bounds.
struct TAlignItem
{
    TAlign Align = TAlign::alNone;
    TRect Bounds;
    bool Visible = true;
    std::int32_t MinWidth = 0;
    std::int32_t MinHeight = 0;
};

// Arranges the visible aligned items (given in creation order) inside `client`, the
// container's client rectangle: top, bottom, left and right items each take their height or
// width from the rectangle that is left, in that order, then client items fill the rest.
// Items of one alignment go in the order of their current position: top ones by their top
// edge, bottom ones lowest first, left ones by their left edge, right ones rightmost first;
// ties in creation order. An edge item keeps its height (top, bottom) or width (left,
// right) and spans the rest across; no size goes below the item's minimum or below 0.
// Hidden items and items of alNone keep their bounds and take no room.
void AlignItems(const TRect &client, std::span<TAlignItem> items);

// Holds a container's alignment while its children change: a request made while held runs
// once when the outermost hold is released; one made while free runs at once.
class TAlignHold
{
public:
    explicit TAlignHold(std::function<void()> align)
        : FAlign(std::move(align))
    {}

    void Hold() noexcept { ++FDepth; }
    // Raises EArgumentException without a matching Hold.
    void Release();
    void Request();
    bool Held() const noexcept { return FDepth > 0; }

private:
    std::function<void()> FAlign;
    std::int32_t FDepth = 0;
    bool FPending = false;
};

// The least a splitter leaves its sibling and the client area, in pixels.
constexpr std::int32_t DefaultSplitterMinSize = 30;

// The index of the visible item that a splitter (items[splitter], aligned top, bottom, left
// or right) resizes: the item of the same alignment whose edge touches the splitter on the
// side it was stacked from. `items.size()` when there is none.
std::size_t SplitterSibling(std::span<const TAlignItem> items, std::size_t splitter);

// The sibling's new height (top, bottom) or width (left, right) when the mouse moved by
// `mouseDelta` since the drag began with the sibling at `siblingSize`: it follows the mouse
// while both the sibling and the client area (`clientSize` at the start) keep `minSize`.
std::int32_t SplitterNewSize(TAlign align,
                             TPoint mouseDelta,
                             std::int32_t siblingSize,
                             std::int32_t clientSize,
                             std::int32_t minSize = DefaultSplitterMinSize) noexcept;

} // namespace kelvara
