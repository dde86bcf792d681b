#pragma once

#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

class TValueCollection;

// What the floating value window of a Yt or spectrum graph computes without a window: the
// measured interval and its texts (the one-row base information), the lines it adds to the
// copied table, its height and the state of the popup of its measurement table. Main
// thread; the texts come from the text tables.

// The interval measured: the collection's MinVal and MaxVal while it uses a sub-range,
// otherwise the common span of its sources (start value to start value plus the post
// samples over the sample frequency, or over the bins per hertz in the frequency domain).
// Spans of two sources are the same within max(1e-12 x the smaller magnitude, 1e-12). NaN
// for both ends without sources, when two spans differ or a span is not finite.
struct TBaseInterval
{
    double Left;
    double Right;
};
TBaseInterval BaseInfoInterval(TValueCollection &collection);

// The four cells of the base-information row: left, right, their distance and (time domain)
// its reciprocal. An end that is not a number reads "- " and the unit; in the frequency
// domain the reciprocal cell is "-".
std::array<WideString, 4> BaseInfoTexts(TValueCollection &collection);

// The three lines the window appends to the copied table: an empty line, the header and the
// values of MinVal, MaxVal and their distance as plain numbers, each followed by a field
// with the prefix and unit (time domain: the reciprocal too).
std::vector<WideString> BaseInfoClipboardLines(TValueCollection &collection);

// The client height of a window whose table shows `rows` rows below its header: every row
// takes round(1.25 x text height) + 1 pixels, plus the dock and the bottom panel.
std::int32_t CursorWindowClientHeight(std::int32_t rows,
                                      std::int32_t textHeight,
                                      std::int32_t dockHeight,
                                      std::int32_t panelHeight);

// The column under x: the first whose right edge (widths summed in display order) reaches
// x; -1 right of all columns.
std::int32_t CursorListColumnAt(std::span<const std::int32_t> widths, std::int32_t x);

// The popup of the measurement table after a right click on the cell (row, column) (column
// 0 the captions, -1 no cell): the remove item on the caption column, the enable and disable
// items on a source column, only the one enabled that changes the cell.
struct TCursorPopupState
{
    bool RemoveVisible = false;
    std::int32_t RemoveTag = 0;
    bool ValueItemsVisible = false;
    bool EnableEnabled = false;
    bool DisableEnabled = false;
    std::int32_t ValueTag = 0;
};
TCursorPopupState
CursorPopupState(TValueCollection &collection, std::int32_t row, std::int32_t column);

// row x 65536 + (source column and $FFFF), and back.
constexpr std::int32_t CursorCellTag(std::int32_t row, std::int32_t sourceColumn) noexcept
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(row) * 65536u
                                     + (static_cast<std::uint32_t>(sourceColumn) & 0xFFFFu));
}
constexpr std::int32_t CursorCellTagRow(std::int32_t tag) noexcept
{
    return tag / 65536;
}
constexpr std::int32_t CursorCellTagColumn(std::int32_t tag) noexcept
{
    return tag & 0xFFFF;
}

} // namespace kelvara
