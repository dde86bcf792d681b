#pragma once

#include "common/ShapeRoutines.h"
#include "display/lines/kernels/LineColumns.h"

#include <array>
#include <cstdint>

namespace kelvara {

class TCanvas;

// The 16 point markers of graph lines, line n taking entry (n - 1) mod 16: shapes 1 to 9
// outlined, then shapes 1 to 7 filled.
extern const std::array<TLineMarker, 16> LineMarkers;

// Draws the column list on the canvas in its pen, column i at x = i: with erase, the
// previous array's column and then the new one, column by column, so that in XOR the old
// picture goes as the new one comes; else only the new array. A column covers rows Min to
// Max; with smooth, a column whose Min and Max differ leaves out its bottom row, which the
// next column starts on. Empty columns draw nothing.
void DrawColumns(TCanvas &canvas, const TDrawList &list, bool erase, bool smooth);

// The point markers of line `number` (1-based) of `lineCount` lines, staggered so that the
// lines' markers do not cover each other: one every ten marker sizes, each on the middle row
// of its column, none on an empty column. With erase the markers on the previous array are
// drawn first.
void DrawMarkers(TCanvas &canvas,
                 const TDrawList &list,
                 bool erase,
                 std::uint32_t number,
                 std::int32_t lineCount);

} // namespace kelvara
