/*
 * Builds the menu for making references from a graph's lines, and keeps reference numbers, image
 * indices and colors in step with the objects behind them. References are numbered by counting the
 * set flags in isHold, so a number holds only as long as that list is unchanged.
 */
#include "display/graph/core/GraphReferences.h"

namespace kelvara {

TReferenceMenu BuildReferenceMenu(std::span<const TReferenceMenuLine> lines)
{
    TReferenceMenu menu;
    std::vector<TReferenceMenuEntry> entries;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].IsReference) {
            // The tag is the position among all lines, not among the entries: for signal,
            // reference, signal the tags are 0 and 2.
            entries.push_back(
                {lines[i].Caption, static_cast<std::int32_t>(i), lines[i].ImageIndex, false});
        }
    }
    menu.Enabled = !entries.empty();
    if (entries.size() <= 1) {
        menu.CaptionText = TextMakeReference;
        menu.PlainTag = entries.empty() ? -1 : entries.front().Tag;
        return menu;
    }
    menu.CaptionText = TextReferenceOf;
    menu.Submenu = true;
    // Added only after the entries were counted, since it would otherwise turn a single candidate
    // into a submenu.
    entries.push_back({WideString(), ReferenceAllTag, -1, /*SeparatorBefore=*/true});
    menu.Entries = std::move(entries);
    return menu;
}

std::int32_t HoldsBefore(const std::vector<bool> &isHold, std::int32_t objectIndex) noexcept
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < objectIndex && i < static_cast<std::int32_t>(isHold.size()); ++i) {
        count += isHold[static_cast<std::size_t>(i)] ? 1 : 0;
    }
    return count;
}

std::int32_t ReferenceIndexAt(const std::vector<bool> &isHold, std::int32_t objectIndex) noexcept
{
    if (objectIndex < 0 || objectIndex >= static_cast<std::int32_t>(isHold.size())
        || !isHold[static_cast<std::size_t>(objectIndex)]) {
        return -1;
    }
    return HoldsBefore(isHold, objectIndex);
}

std::int32_t NthReferencePosition(const std::vector<bool> &isHold, std::int32_t n) noexcept
{
    if (n < 0) {
        return -1;
    }
    for (std::size_t i = 0; i < isHold.size(); ++i) {
        // The count goes down only at set flags. This is the inverse of ReferenceIndexAt: with
        // flags 0, 1, 0, 1, reference 1 is at position 3, and position 3 gives reference 1.
        if (isHold[i] && n-- == 0) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void RemoveReferenceImage(std::vector<std::int32_t> &imageIndices, std::int32_t removed)
{
    // Closes the gap the removed image leaves: removing 1 turns 0, 2, 1 into 0, 1, -1. `removed`
    // must be a real image index, as -1 would lower every index from 0 up.
    for (std::int32_t &index : imageIndices) {
        if (index == removed) {
            index = -1;
        } else if (index > removed) {
            --index;
        }
    }
}

TReferenceColors ReferenceImageColors(const TReferenceColorInput &input) noexcept
{
    TReferenceColors colors;
    if (input.SourceLineColor != -1) {
        colors.Primary = static_cast<TColor>(input.SourceLineColor);
    }
    if (!input.HasOutput) {
        return colors;
    }
    // The order sets the precedence: the line color first, then the log line color, and the
    // output's own color only when neither is set.
    if (input.ShowingLineColor) {
        colors.Secondary = input.ShowingLineColor;
    } else if (input.ShowingLogLineColor) {
        colors.Secondary = input.ShowingLogLineColor;
    } else if (input.OutputColor != -1) {
        colors.Secondary = static_cast<TColor>(input.OutputColor);
    }
    return colors;
}

} // namespace kelvara
