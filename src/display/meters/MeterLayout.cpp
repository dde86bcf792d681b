/*
 * Carries minimum sizes up from displays to columns, rows and window, then hands the real client
 * area back down the same path. Columns refer to their row by index, and all results are written
 * into the layout passed in. Column minimums must be current before ColumnMinSizeChanged, and row
 * minimums before LayoutRows, since each step reads what the one before it stored. On the way
 * down, a row's width and height are set before its columns are shared out, and a column's before
 * its displays.
 */
#include "display/meters/MeterLayout.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

std::int32_t FloorToInt(double value)
{
    const double floored = std::floor(value);
    // Written as a negated range test so that NaN, which fails every comparison, also gives 0;
    // converting such a value to an integer would be undefined.
    if (!(floored >= -2147483648.0 && floored <= 2147483647.0)) {
        return 0;
    }
    return static_cast<std::int32_t>(floored);
}

} // namespace

TPoint CaptionMinSize(TPoint textExtent, TPoint picture)
{
    return {picture.X + textExtent.X + 12, std::max(textExtent.Y, picture.Y) + 8};
}

bool UpdateColumnMinSize(TMeterLayoutColumn &column)
{
    std::int32_t w = column.CaptionMin.X;
    std::int32_t h = column.CaptionMin.Y;
    for (const TPoint &display : column.DisplayMins) {
        h += display.Y;
        w = std::max(w, display.X);
    }
    // The height takes in the borders here, whereas the side borders are added by
    // UpdateRowMinSize. Adding either in both places would count it twice.
    const TPoint min{w, h + 2 * MeterColumnBorder};
    if (column.Min.X == min.X && column.Min.Y == min.Y) {
        return false;
    }
    column.Min = min;
    return true;
}

bool UpdateRowMinSize(TMeterLayout &layout, std::size_t row)
{
    if (row >= layout.Rows.size()) {
        return false;
    }
    std::int32_t sw = 0;
    std::int32_t mh = 0;
    for (const TMeterLayoutColumn &column : layout.Columns) {
        if (column.Row == static_cast<std::int32_t>(row)) {
            sw += 2 * MeterColumnBorder + column.Min.X;
            mh = std::max(mh, column.Min.Y);
        }
    }
    TMeterLayoutRow &r = layout.Rows[row];
    if (r.Min.X == sw && r.Min.Y == mh) {
        return false;
    }
    // A changed minimum also resets the row to that size, so a layout pass has to follow to fit it
    // to the client area again. An unchanged one leaves the laid-out size alone.
    r.Min = {sw, mh};
    r.Width = sw;
    r.Height = mh;
    return true;
}

TPoint ColumnMinSizeChanged(TMeterLayout &layout, TPoint frame, bool ownForm)
{
    std::int32_t h = 0;
    std::int32_t w = 0;
    for (std::size_t r = 0; r < layout.Rows.size(); ++r) {
        // The result is ignored on purpose: the totals need every row, changed or not.
        UpdateRowMinSize(layout, r);
        h += layout.Rows[r].Min.Y;
        w = std::max(w, layout.Rows[r].Min.X);
    }
    if (!ownForm) {
        return {w, h};
    }
    return {std::max(w + frame.X, MeterFormMinWidth), h + frame.Y};
}

void LayoutRows(TMeterLayout &layout, TPoint client)
{
    std::int32_t h = 0;
    std::int32_t w = 0;
    for (const TMeterLayoutRow &row : layout.Rows) {
        h += row.Min.Y;
        w += row.Min.X;
    }
    if (layout.ScaleCaption && w > 0 && h > 0) {
        const double factor = std::min(static_cast<double>(client.Y) / h,
                                       static_cast<double>(client.X) / w);
        layout.CaptionHeight = FloorToInt(MeterCaptionBaseHeight * factor);
    } else {
        layout.CaptionHeight = MeterCaptionBaseHeight;
    }
    if (h <= 0) {
        return;
    }
    for (std::size_t r = 0; r < layout.Rows.size(); ++r) {
        TMeterLayoutRow &row = layout.Rows[r];
        // Rounding down keeps the rows from exceeding the client area: minimums of 50 and 100 in a
        // height of 200 give 66 and 133, and one pixel stays unused.
        row.Height = FloorToInt(static_cast<double>(client.Y) * row.Min.Y / h);
        row.Width = client.X;
        LayoutRowColumns(layout, r);
    }
}

void LayoutRowColumns(TMeterLayout &layout, std::size_t row)
{
    if (row >= layout.Rows.size()) {
        return;
    }
    std::int64_t s = 0;
    for (const TMeterLayoutColumn &column : layout.Columns) {
        if (column.Row == static_cast<std::int32_t>(row)) {
            s += column.Min.X;
        }
    }
    // Without any minimum width there is no proportion to share by, so the columns keep their
    // earlier sizes.
    if (s <= 0) {
        return;
    }
    const TMeterLayoutRow &r = layout.Rows[row];
    for (std::size_t c = 0; c < layout.Columns.size(); ++c) {
        TMeterLayoutColumn &column = layout.Columns[c];
        if (column.Row != static_cast<std::int32_t>(row)) {
            continue;
        }
        column.Width = FloorToInt(static_cast<double>(r.Width) * column.Min.X / s);
        column.Height = r.Height;
        LayoutColumn(layout, c);
    }
}

void LayoutColumn(TMeterLayout &layout, std::size_t index)
{
    if (index >= layout.Columns.size()) {
        return;
    }
    TMeterLayoutColumn &column = layout.Columns[index];
    column.CaptionHeight = layout.CaptionHeight;
    const std::size_t count = column.DisplayMins.size();
    std::vector<std::int32_t> natural(count);
    std::int64_t t = 0;
    std::int64_t s = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TPoint &min = column.DisplayMins[i];
        // The height that keeps the display's proportions at the column's width: a minimum of 100
        // x 50 in a column 200 wide gives 100. A display without a minimum width keeps its minimum
        // height.
        natural[i] = min.X > 0
                         ? FloorToInt(static_cast<double>(column.Width) / min.X * min.Y)
                         : min.Y;
        t += natural[i];
        s += min.Y;
    }
    // A column without displays ends here, with its caption height already set and DisplayHeights
    // untouched.
    if (t <= 0) {
        return;
    }
    const std::int64_t a =
        std::int64_t{column.Height} - layout.CaptionHeight - 2 * MeterColumnBorder;
    // Everything fits with room to spare, so the displays take their natural heights and the rest
    // stays empty. An exact fit goes through the sharing below.
    if (t < a) {
        column.DisplayHeights = natural;
        return;
    }
    column.DisplayHeights.assign(count, 0);
    const float x = s > 0 ? static_cast<float>(static_cast<double>(a) / static_cast<double>(s))
                          : 0.0F;
    std::int64_t spare = 0;
    std::vector<std::size_t> growable;
    for (std::size_t i = 0; i < count; ++i) {
        // x stays a float; the product is formed in double, so that 50 x 0.64f is not
        // rounded up to 32 before the floor.
        const std::int32_t p =
            FloorToInt(static_cast<double>(column.DisplayMins[i].Y) * static_cast<double>(x));
        // A display never gets more than its natural height in this pass; what it leaves goes to
        // the others. Example: minimums 200 x 50 and 100 x 50, column width 200 and room 120 give
        // a share of 60 each. The first needs only 50, so the second ends at 70.
        if (natural[i] < p) {
            column.DisplayHeights[i] = natural[i];
            spare += p - natural[i];
        } else {
            column.DisplayHeights[i] = p;
            growable.push_back(i);
        }
    }
    if (spare != 0 && !growable.empty()) {
        // Whole pixels only: a remainder of the division is not handed out.
        const auto g = static_cast<std::int32_t>(spare / static_cast<std::int64_t>(growable.size()));
        for (const std::size_t i : growable) {
            column.DisplayHeights[i] += g;
        }
    }
}

} // namespace kelvara
