#pragma once

#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvara {

class TValueCollection;

// The cursor readout a graph draws into its plot area: a header row of measurement captions,
// a row per source (its name, then each measurement as a right-aligned value and its unit)
// and, right of that, a two-row block with the cursor positions, their distance and its
// reciprocal. Texts and their places only; the view writes them on a canvas.

struct TCursorViewTexts
{
    // Headers[0] is empty, Headers[k] the caption of measurement row k - 1.
    std::vector<WideString> Headers;
    // Per source: its name, then value and unit of every measurement.
    std::vector<std::vector<WideString>> Cells;
    // Row 0 the captions, row 1 left, right, distance and reciprocal.
    std::array<std::array<WideString, 4>, 2> Base;
};
TCursorViewTexts CursorViewTexts(TValueCollection &collection);

// A cursor position as a time of day with milliseconds, of floor(seconds x 1e9)
// nanoseconds; "-" for a position that is no number or beyond what the count holds.
WideString CursorViewTimeOfDay(double seconds);

struct TCursorViewText
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    WideString Text;
};

// Width in pixels of a text in the canvas's font.
using TViewTextWidth = std::function<std::int32_t(const WideString &text)>;

// Where every text goes with the top-left corner at origin: margin m = width of "A", row
// height rh = 1.25 x height of "A". Each caption spans its value and unit columns; a caption
// wider than both widens the value column. Without sources only the header and the block are
// placed; with legendReplacesSourceCol the source names are left out but keep their room.
std::vector<TCursorViewText> CursorViewLayout(const TCursorViewTexts &texts,
                                              TPoint origin,
                                              std::int32_t margin,
                                              double rowHeight,
                                              bool legendReplacesSourceCol,
                                              const TViewTextWidth &width);

} // namespace kelvara
