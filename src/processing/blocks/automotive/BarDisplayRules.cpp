/*
 * Turns a data object into row values with a range, and these into the rectangles, colours and
 * texts of a bar row. BarRowValuesOf comes first; its result feeds both BarRowPicture and
 * BarRowMinimumSize, which have to agree on the same margins. Nothing is painted here, and text
 * sizes come from the caller's measuring function.
 */
#include "processing/blocks/automotive/BarDisplayRules.h"

#include "common/ColorRoutines.h"
#include "data/objects/JXDataQueries.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kelvara {
namespace {

bool Readable(TJXVarType type)
{
    switch (type) {
    case vtInt8:
    case vtInt16:
    case vtInt32:
    case vtUInt8:
    case vtUInt16:
    case vtUInt32:
    case vtFloat32:
    case vtFloat64:
        return true;
    default:
        return false;
    }
}

WideString IntegerText(double value)
{
    // llround takes halves away from zero, so 99.5 shows as 100.
    const std::string text = std::to_string(std::llround(value));
    return WideString(text.begin(), text.end());
}

} // namespace

TBarRowValues BarRowValuesOf(IJXData *data)
{
    TBarRowValues row;
    if (!data) {
        return row;
    }
    const TComPtr<IJXData> held(data);
    const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(held);
    if (ranged) {
        row.Min = ranged->GetMin();
        row.Max = ranged->GetMax();
    }
    const TComPtr<IArrayNew> array = data->GetArray();
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(held);
    if (array) {
        const TComPtr<IJXData> plain = GetUnscaledData(data);
        const TComPtr<IArrayNew> plainArray = plain ? plain->GetArray() : TComPtr<IArrayNew>();
        // The element type is checked on the unscaled array, while the values are read through the
        // numeric interface of the data itself.
        const bool readable = numeric && plainArray && Readable(plainArray->GetElementType());
        // The row gets its full length even when the type is not readable, so each element still
        // has a bar, with value 0.
        row.Values.assign(static_cast<std::size_t>(std::max(0, array->GetLength())), 0.0);
        if (readable) {
            for (std::size_t i = 0; i < row.Values.size(); ++i) {
                row.Values[i] = numeric->GetValue(array->GetLow() + static_cast<std::int64_t>(i));
            }
        }
    }
    if (ranged) {
        for (double &v : row.Values) {
            // std::clamp requires ordered limits, so a range given with Min above Max is sorted
            // for the call.
            v = std::clamp(v, std::min(row.Min, row.Max), std::max(row.Min, row.Max));
        }
    } else if (!row.Values.empty()) {
        row.Min = *std::min_element(row.Values.begin(), row.Values.end());
        row.Max = *std::max_element(row.Values.begin(), row.Values.end());
    }
    return row;
}

TBarRowPicture BarRowPicture(const TBarRowValues &row,
                             const TBarRowColors &colors,
                             const WideString &caption,
                             std::int32_t width,
                             std::int32_t height,
                             const TTextExtent &extent)
{
    TBarRowPicture picture;
    const TExtent text = extent(caption);
    picture.CaptionAt = {(width - text.Width) / 2, height - text.Height - 10};
    const auto n = static_cast<std::int32_t>(row.Values.size());
    if (n == 0 || row.Max == 0) {
        return picture;
    }
    // Each bar takes its own 10 pixel gap and one more closes the row: width 320 and 3 bars give
    // 280 / 3 = 93.
    const std::int32_t b = (width - 10 * n - 10) / n;
    // A bar of full area height has its top at y0 − area = 10, just inside the frame's top at 9.
    const std::int32_t area = height - text.Height - 25;
    const std::int32_t y0 = height - text.Height - 15;
    std::int32_t x = 10;
    for (const double v : row.Values) {
        TBarShape bar;
        // The limits are fractions of the maximum alone: with Max 100, 79 gets the error colour
        // and 85 the warning colour.
        bar.Color = v < 0.8 * row.Max   ? colors.Error
                    : v < 0.9 * row.Max ? colors.Warning
                                        : colors.Bar;
        bar.FrameColor = ScaleColor(bar.Color, 0.5);
        const auto top = static_cast<std::int32_t>(std::lround((v - row.Min) / row.Max * area));
        bar.Bar = {x, y0 - top, x + b, y0};
        bar.Frame = {x - 1, 9, x + b + 1, y0 + 1};
        bar.Text = IntegerText(v);
        const TExtent valueExtent = extent(bar.Text);
        bar.TextAt = {x + (b - valueExtent.Width) / 2, y0 - valueExtent.Height};
        picture.Bars.push_back(bar);
        x += b + 10;
    }
    return picture;
}

TExtent
BarRowMinimumSize(const TBarRowValues &row, const WideString &caption, const TTextExtent &extent)
{
    const TExtent text = extent(caption);
    const std::int32_t w = extent(IntegerText(row.Max)).Width;
    const auto n = static_cast<std::int32_t>(row.Values.size());
    // This inverts the width formula of BarRowPicture and leaves bars of w + 1 pixels: w = 20 and
    // 4 bars give 134, and (134 − 50) / 4 = 21.
    return {std::max(n * (w + 11) + 10, text.Width), text.Height + 75};
}

} // namespace kelvara
