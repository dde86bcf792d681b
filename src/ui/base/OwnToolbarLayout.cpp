/*
 * Works out toolbar widths, label positions and text margins as plain numbers. In a panel item,
 * ArrangeLabels sets the tops and requests a size update, which reaches the owner's callback at
 * once or waits for the outermost EndUpdate; PanelSize then relies on those tops. For texts,
 * ToolbarTextNeighbours finds the pairs that meet and ToolbarTextMargins turns each result into
 * pixels.
 */
#include "ui/base/OwnToolbarLayout.h"

#include "platform/rtl/SoftCheck.h"

#include <algorithm>

namespace kelvara {

std::int32_t TNoShrinkWidth::Apply(std::int32_t width) noexcept
{
    // Widths 40, 30, 50 give 40, 40, 50.
    if (width < FMaxWidth) {
        return FMaxWidth;
    }
    FMaxWidth = width;
    return width;
}

void TPanelItemLayout::ArrangeLabels()
{
    std::int32_t top = 0;
    for (TBox &box : Labels) {
        box.Top = top;
        top += box.Height;
    }
    RequestBoundsUpdate();
}

void TPanelItemLayout::RequestBoundsUpdate()
{
    if (FUpdateCount != 0) {
        FBoundUpdateNeeded = true;
    } else if (OnUpdateBounds) {
        OnUpdateBounds();
    }
}

void TPanelItemLayout::EndUpdate()
{
    if (!KELVARA_SOFT_CHECK(FUpdateCount > 0, "EndUpdate without BeginUpdate")) {
        return;
    }
    if (--FUpdateCount == 0 && FBoundUpdateNeeded) {
        // Cleared before the call, so a mark set during the callback is not lost.
        FBoundUpdateNeeded = false;
        if (OnUpdateBounds) {
            OnUpdateBounds();
        }
    }
}

TPanelItemLayout::TPoint TPanelItemLayout::PanelSize() const noexcept
{
    std::int32_t width = 0;
    for (const TBox &box : Labels) {
        width = std::max(width, box.Left + box.Width);
    }
    const std::int32_t height = Labels.empty() ? 0 : Labels.back().Top + Labels.back().Height;
    return {width + 2, height + 2};
}

TPanelItemLayout::TPoint TPanelItemLayout::ToPanel(std::int32_t index, TPoint p) const noexcept
{
    // The index must name an existing label: at() throws otherwise, and leaving a noexcept method
    // that way ends the program.
    const TBox &box = Labels.at(static_cast<std::size_t>(index));
    return {p.X + box.Left, p.Y + box.Top};
}

std::vector<TToolbarTextNeighbours>
ToolbarTextNeighbours(const std::vector<TToolbarItemSide> &items)
{
    std::vector<TToolbarTextNeighbours> result(items.size());
    // The size stands for "no shown item yet"; hidden items never replace it, so text, hidden,
    // text counts as two texts meeting.
    std::size_t previous = items.size();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == TToolbarItemSide::tisHidden) {
            continue;
        }
        if (items[i] == TToolbarItemSide::tisText && previous < items.size()
            && items[previous] == TToolbarItemSide::tisText) {
            result[previous].After = true;
            result[i].Before = true;
        }
        previous = i;
    }
    return result;
}

TToolbarTextMargins ToolbarTextMargins(TToolbarTextNeighbours neighbours, std::int32_t gap) noexcept
{
    // A gap of 5 gives 3 on the right of the first text and 2 on the left of the next; a negative
    // gap counts as 0.
    const std::int32_t half = std::max(gap, 0) / 2;
    return {neighbours.Before ? half : 0, neighbours.After ? std::max(gap, 0) - half : 0};
}

} // namespace kelvara
