#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "platform/rtl/TColor.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace kelvara {

// What one bar row shows: its values and the range the bars are measured against.
struct TBarRowValues
{
    double Min = 0;
    double Max = 0;
    std::vector<double> Values;
};

// The row's values from data: ranged data gives its range and the values clamped into it;
// other numeric data gives the smallest and largest value as the range (0 and 0 without
// values). Element types outside Int8 … UInt32, Float32 and Float64 read as 0; nil data
// gives no values.
TBarRowValues BarRowValuesOf(IJXData *data);

// The colours of a row: the normal bar colour, the one below 90 % and the one below 80 % of
// the range maximum.
struct TBarRowColors
{
    TColor Bar = 0;
    TColor Warning = 0;
    TColor Error = 0;
};

// One bar as it is painted: the filled bar, its frame (in the bar colour at half
// intensity), the value text and the point the text is drawn at (its top left).
struct TBarShape
{
    TRect Bar;
    TRect Frame;
    TColor Color = 0;
    TColor FrameColor = 0;
    WideString Text;
    TPoint TextAt;
};

// A width and a height in pixels.
struct TExtent
{
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// Measures a text in the row's font.
using TTextExtent = std::function<TExtent(const WideString &text)>;

// The picture of a row of size width × height: the caption's top left and the bars.
struct TBarRowPicture
{
    TPoint CaptionAt;
    std::vector<TBarShape> Bars;
};

// Bars side by side from x = 10, 10 pixels apart, standing on the base line above the caption;
// a bar's height is (v − Min) / Max of the bar area. A row whose maximum is 0 (or that has no
// values) draws no bars.
TBarRowPicture BarRowPicture(const TBarRowValues &row,
                             const TBarRowColors &colors,
                             const WideString &caption,
                             std::int32_t width,
                             std::int32_t height,
                             const TTextExtent &extent);

// The smallest size that shows the row: room for every bar with the widest value text, and the
// caption with 75 pixels above it.
TExtent
BarRowMinimumSize(const TBarRowValues &row, const WideString &caption, const TTextExtent &extent);

} // namespace kelvara
