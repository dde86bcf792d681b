#pragma once

#include "platform/rtl/TRect.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// The geometry of a meter window without its widgets: rows stacked top to bottom, columns
// side by side in their row, each column a caption above its displays. Every part states its
// minimum size; the minimums add up from the displays to the window, and a larger window is
// shared out in proportion to them. The window code fills the minimums in, runs these
// functions and applies the sizes they leave. Pixels; main thread.

inline constexpr std::int32_t MeterCaptionBaseHeight = 24;
inline constexpr std::int32_t MeterColumnBorder = 2;
// A meter form is never narrower than this.
inline constexpr std::int32_t MeterFormMinWidth = 200;

// A column caption's minimum size for the extent of its text (at 10 points) beside its
// picture: 8 pixels of height and 12 of width around them.
TPoint CaptionMinSize(TPoint textExtent, TPoint picture);

struct TMeterLayoutColumn
{
    std::int32_t Row = 0;
    TPoint CaptionMin;
    // The displays in the order of the column's measurement entries and their lists.
    std::vector<TPoint> DisplayMins;
    // Kept by UpdateColumnMinSize.
    TPoint Min;
    // Set by the layout.
    std::int32_t Width = 10;
    std::int32_t Height = 10;
    std::int32_t CaptionHeight = 10;
    // One height per display; empty while the column has nothing to share out.
    std::vector<std::int32_t> DisplayHeights;
};

struct TMeterLayoutRow
{
    TPoint Min;
    std::int32_t Width = 10;
    std::int32_t Height = 10;
};

struct TMeterLayout
{
    std::vector<TMeterLayoutRow> Rows;
    std::vector<TMeterLayoutColumn> Columns;
    bool ScaleCaption = false;
    std::int32_t CaptionHeight = MeterCaptionBaseHeight;
};

// The column's minimum: the widest of caption and displays, the caption's height plus every
// display's plus 4. True when it changed.
bool UpdateColumnMinSize(TMeterLayoutColumn &column);
// The row's minimum (its columns with their borders side by side) and its size. True when it
// changed.
bool UpdateRowMinSize(TMeterLayout &layout, std::size_t row);
// Brings every row up to date and answers the minimum size of the window whose frame adds
// `frame` to its client area; a form (not a docked panel) is at least MeterFormMinWidth wide.
TPoint ColumnMinSizeChanged(TMeterLayout &layout, TPoint frame, bool ownForm);
// Caption height, row heights, then the columns of every row, for a client area `client`.
void LayoutRows(TMeterLayout &layout, TPoint client);
// The widths of one row's columns in proportion to their minimums, then each column.
void LayoutRowColumns(TMeterLayout &layout, std::size_t row);
// The caption height and the display heights of one column: each display at the height that
// keeps its proportions at the column's width, or, where the column is too short, a share of
// the room in proportion to the minimum heights.
void LayoutColumn(TMeterLayout &layout, std::size_t column);

} // namespace kelvara
