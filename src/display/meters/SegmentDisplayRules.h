#pragma once

#include "platform/rtl/TRect.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// The rules of the seven-segment readouts, without the control: which segments a character
// lights, the polygons of the segments in one cell, where the cells and the decimal point
// stand, the text that a value becomes, and which cell and direction a click hits. Pure
// functions and one plain geometry record; pixels of the control's client area, cells
// counted from the right (cell 0 is the last character of the text).

enum class TCharStyle : std::uint8_t { csAll, csNumbersOnly };
enum class TUpDownButton : std::uint8_t { udbNone, udbUp, udbDown };

// Segment bits: bit 0 for a (top), then b, c, d, e, f clockwise from the upper right, bit 6
// for g (middle).
constexpr std::uint8_t AllSegments = 0x7F;
// The lit segments of a character; characters without a seven-segment form (the blank,
// K, M, Q, V, W, X, Y, Z, signs but "-") light none.
std::uint8_t SegmentMask(char c) noexcept;

// The seven polygons a to g of a cell `width` × `height`, in cell coordinates, in drawing
// order. A `gap` below 1 is chosen from the height; `ratio` sets the bar thickness.
using TSegmentPolygons = std::array<std::vector<TPoint>, 7>;
TSegmentPolygons CalculateSegmentPolygons(std::int32_t width,
                                          std::int32_t height,
                                          std::int32_t gap = 0,
                                          double ratio = 0.15);

// The layout of a row of cells in a control. Fill the inputs, call CalculateSizes after
// any of them changed; the positions then follow from DigitWidth.
struct TSegmentLayout
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t DigitCount = 1;
    std::int32_t DecimalCount = 0;
    std::int32_t Space = 10;
    std::int32_t GroupSpace = 0;
    TCharStyle Style = TCharStyle::csNumbersOnly;
    // Computed: the width of one cell, not rounded, and the polygons of a cell.
    double DigitWidth = 0;
    TSegmentPolygons Polygons;

    void CalculateSizes();
    // Digits grouped by three around the point: only for numbers and with a group gap.
    bool Grouping() const noexcept { return Style == TCharStyle::csNumbersOnly && GroupSpace > 0; }
    std::int32_t EffectiveGroupSpace() const noexcept { return Grouping() ? GroupSpace : 0; }
    // The group gaps left of cell i.
    std::int32_t GroupsLeftOf(std::int32_t cell) const noexcept;
    std::int32_t CellLeft(std::int32_t cell) const;
    std::int32_t CellWidth() const;
    // The cell's rectangle over the full height.
    TRect CellRect(std::int32_t cell) const;
    // The circle of the decimal point, standing on the bottom edge in the gap right of the
    // units digit; none without decimals.
    std::optional<TRect> DecimalPointRect() const;
    // The cell and direction under a click: the upper third steps up, the lower third down;
    // none in the middle, in gaps and outside.
    struct THit
    {
        std::int32_t Cell = 0;
        TUpDownButton Button = TUpDownButton::udbNone;
    };
    std::optional<THit> HitTest(TPoint p) const;
    // The cell whose columns hold x (for the wheel), rightmost first; none over a gap.
    std::optional<std::int32_t> CellAtX(std::int32_t x) const;
};

// `text` as the cells show it: the first decimal separator removed, then cut on the left or
// padded with blanks on the left to `length` characters.
std::string FitSegmentText(std::string_view text, std::size_t length);

// The characters of a value for `digitCount` cells with `decimalCount` decimals, the digits
// showing value / 10^valuePower: rounded to digitCount + valuePower significant digits,
// fixed-point with "." (scientific when the integer part needs more), the separator moved by
// a negative valuePower. NaN gives 15 dashes. A negative decimalCount makes the rightmost
// cell stand for 10^-decimalCount of the shown unit: the value is rounded to that place.
std::string SegmentValueText(double value,
                             std::int32_t digitCount,
                             std::int32_t decimalCount,
                             std::int8_t valuePower);

// The value that a step of `button` on `cell` asks for: one unit of that cell added or taken.
double SteppedSegmentValue(double value,
                           std::int32_t cell,
                           TUpDownButton button,
                           std::int8_t valuePower,
                           std::int32_t decimalCount);

} // namespace kelvara
