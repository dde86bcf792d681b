/*
 * Lays out child controls against the edges of a container, postpones that layout while the
 * children change, and works out what a splitter drag resizes. AlignItems keeps one shrinking
 * rectangle and writes each placed item's bounds back into the caller's items. SplitterSibling
 * looks for edges that meet exactly, so it relies on bounds that are already aligned.
 * SplitterNewSize only computes a size and changes no item.
 */
#include "platform/gui/Alignment.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace kelvara {

namespace {

// The items of one alignment in the order they take their place.
std::vector<std::size_t> InPlacingOrder(std::span<const TAlignItem> items, TAlign align)
{
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].Visible && items[i].Align == align) {
            order.push_back(i);
        }
    }
    // Smaller keys go first, so bottom and right edges are negated: bottoms of 300 and 200 give
    // -300 and -200, and the lower item leads. Widening to 64 bits first keeps the negation from
    // overflowing.
    const auto key = [&](std::size_t i) {
        const TRect &b = items[i].Bounds;
        switch (align) {
        case TAlign::alTop:
            return std::int64_t{b.Top};
        case TAlign::alBottom:
            return -std::int64_t{b.Bottom};
        case TAlign::alLeft:
            return std::int64_t{b.Left};
        case TAlign::alRight:
            return -std::int64_t{b.Right};
        case TAlign::alNone:
        case TAlign::alClient:
            break;
        }
        return std::int64_t{0};
    };
    // Stability leaves equal keys in creation order; client items all have key 0, so they are not
    // reordered.
    std::stable_sort(
        order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    return order;
}

} // namespace

void AlignItems(const TRect &client, std::span<TAlignItem> items)
{
    TRect rest = client;
    // Once edge items have used up the room, `rest` can have a negative width or height; this
    // turns it into the item's minimum or 0.
    const auto across = [](std::int32_t span, std::int32_t minimum) {
        return std::max({span, minimum, 0});
    };
    for (const TAlign align :
         {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        // The order is settled before any item of this alignment moves, so rewriting Bounds below
        // cannot disturb it. In a 100 by 100 client at the origin, a top item 20 high and a left
        // item 25 wide leave {25, 20, 100, 100} for client items.
        for (const std::size_t i : InPlacingOrder(items, align)) {
            TAlignItem &item = items[i];
            const std::int32_t height = across(item.Bounds.Height(), item.MinHeight);
            const std::int32_t width = across(item.Bounds.Width(), item.MinWidth);
            const std::int32_t restWidth = across(rest.Width(), item.MinWidth);
            const std::int32_t restHeight = across(rest.Height(), item.MinHeight);
            switch (align) {
            case TAlign::alTop:
                item.Bounds = {rest.Left, rest.Top, rest.Left + restWidth, rest.Top + height};
                rest.Top += height;
                break;
            case TAlign::alBottom:
                item.Bounds = {rest.Left, rest.Bottom - height, rest.Left + restWidth, rest.Bottom};
                rest.Bottom -= height;
                break;
            case TAlign::alLeft:
                item.Bounds = {rest.Left, rest.Top, rest.Left + width, rest.Top + restHeight};
                rest.Left += width;
                break;
            case TAlign::alRight:
                item.Bounds = {rest.Right - width, rest.Top, rest.Right, rest.Top + restHeight};
                rest.Right -= width;
                break;
            // `rest` is not reduced here, so several client items lie on top of each other.
            case TAlign::alClient:
                item.Bounds = {rest.Left, rest.Top, rest.Left + restWidth, rest.Top + restHeight};
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
}

void TAlignHold::Release()
{
    if (FDepth == 0) {
        throw EArgumentException(std::string_view("Alignment released without a hold"));
    }
    if (--FDepth == 0 && FPending) {
        // Cleared before the callback runs; otherwise a callback that holds and releases again
        // would find the flag set and start itself once more.
        FPending = false;
        FAlign();
    }
}

void TAlignHold::Request()
{
    if (FDepth > 0) {
        FPending = true;
    } else {
        FAlign();
    }
}

std::size_t SplitterSibling(std::span<const TAlignItem> items, std::size_t splitter)
{
    if (splitter >= items.size()) {
        return items.size();
    }
    const TAlignItem &s = items[splitter];
    for (std::size_t i = 0; i < items.size(); ++i) {
        const TAlignItem &item = items[i];
        if (i == splitter || !item.Visible || item.Align != s.Align) {
            continue;
        }
        const TRect &b = item.Bounds;
        // The strict comparisons demand a real overlap along the shared edge, so items that meet
        // only at a corner do not count.
        const bool acrossRows = b.Left < s.Bounds.Right && s.Bounds.Left < b.Right;
        const bool acrossColumns = b.Top < s.Bounds.Bottom && s.Bounds.Top < b.Bottom;
        // The sibling lies toward the edge the splitter is stacked against: a top splitter with
        // Top 50 matches an item with Bottom 50.
        const bool touches =
            (s.Align == TAlign::alTop && b.Bottom == s.Bounds.Top && acrossRows)
            || (s.Align == TAlign::alBottom && b.Top == s.Bounds.Bottom && acrossRows)
            || (s.Align == TAlign::alLeft && b.Right == s.Bounds.Left && acrossColumns)
            || (s.Align == TAlign::alRight && b.Left == s.Bounds.Right && acrossColumns);
        if (touches) {
            return i;
        }
    }
    return items.size();
}

std::int32_t SplitterNewSize(TAlign align,
                             TPoint mouseDelta,
                             std::int32_t siblingSize,
                             std::int32_t clientSize,
                             std::int32_t minSize) noexcept
{
    std::int64_t grow = 0;
    switch (align) {
    case TAlign::alTop:
        grow = mouseDelta.Y;
        break;
    case TAlign::alBottom:
        grow = -std::int64_t{mouseDelta.Y};
        break;
    case TAlign::alLeft:
        grow = mouseDelta.X;
        break;
    case TAlign::alRight:
        grow = -std::int64_t{mouseDelta.X};
        break;
    case TAlign::alNone:
    case TAlign::alClient:
        return siblingSize;
    }
    // Sizes already below the minimum may stay where they are but never shrink further.
    const std::int64_t lowest = std::min(siblingSize, minSize);
    // The sibling can gain only what the client area has above `minSize`. With sizes 100 and 200
    // and a minimum of 30 the range is 30 to 270, so a bottom sibling dragged by Y = -20 becomes
    // 120.
    const std::int64_t highest =
        std::int64_t{siblingSize} + std::max<std::int64_t>(std::int64_t{clientSize} - minSize, 0);
    return static_cast<std::int32_t>(std::clamp(std::int64_t{siblingSize} + grow, lowest, highest));
}

} // namespace kelvara
