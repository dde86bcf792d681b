#pragma once

#include "common/ShapeRoutines.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

class TCanvas;

// Shapes and text on a canvas, with the pen, brush and font the caller set.

// The point marker of a graph line (see MarkerGeometry). A filled marker makes the brush
// solid in the pen's colour, an open one makes it clear; both stay so afterwards.
void DrawMarker(const TLineMarker &marker, TCanvas &canvas, TPoint center, std::int32_t size);
// The logic-OR gate outline in r, filled with the brush and stroked with the pen.
void DrawOrGateSymbol(TCanvas &canvas, const TRect &r);
// A line with filled arrow heads (see ArrowLineGeometry); the heads are outlined with a
// solid pen, whose style is restored afterwards.
void DrawArrowLine(TCanvas &canvas, TPoint from, TPoint to, double headSize, bool bothEnds);

// Width, height, or both of the text in the canvas's font.
std::int32_t TextWidthW(const TCanvas &canvas, std::u16string_view s);
std::int32_t TextHeightW(const TCanvas &canvas, std::u16string_view s);
TPoint TextExtentW(const TCanvas &canvas, std::u16string_view s);
// The text with its top-left corner at (x, y), in the canvas's font and background mode.
void CanvasTextOutW(TCanvas &canvas, std::int32_t x, std::int32_t y, std::u16string_view s);
// Widths[i] = TextWidthW(strings[i]) + 2 * margin.
std::vector<std::int32_t>
TextWidthsW(const TCanvas &canvas, std::span<const WideString> strings, std::int32_t margin);
// Per column the largest TextWidthW + 2 * margin over all rows; rows may differ in length,
// missing cells count 0. Empty when no row has a cell.
std::vector<std::int32_t> ColumnTextWidths(const TCanvas &canvas,
                                           std::span<const std::vector<WideString>> rows,
                                           std::int32_t margin);
// Sets both dimensions of a table of texts; negative counts give no rows or cells.
void SetLength2D(std::vector<std::vector<WideString>> &a, std::int32_t rows, std::int32_t cols);

} // namespace kelvara
