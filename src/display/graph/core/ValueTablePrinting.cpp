/*
 * Turns a value collection into table texts and works out where they go in a rectangle, without
 * drawing. ValueTableTexts gathers the cells and the base information. ValueTableLayout has
 * ValueTableRequiredSize measure them at the nominal font height, fits those proportions into the
 * rectangle and derives row height, column positions and printed font height from the result.
 * AddValueTableRules then adds the frame and lines. Widths come from the caller's function, which
 * is asked at the nominal height for proportions and at the printed height for right alignment.
 */
#include "display/graph/core/ValueTablePrinting.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/core/GraphCore_p.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/TableGeometry_p.h"
#include "platform/rtl/Exception.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kelvara {

namespace {

// Each column must hold both its label and its value, so the wider one counts. The size estimate
// passes SizeValues here, the layout BaseValues.
std::array<std::int32_t, 5> BlockWidths(const TValueTableTexts &texts,
                                        const std::array<WideString, 5> &values,
                                        std::int32_t fontHeight,
                                        const TTextWidth &width)
{
    std::array<std::int32_t, 5> widths{};
    for (std::size_t i = 0; i < widths.size(); ++i) {
        widths[i] = std::max(width(texts.BaseLabels[i], fontHeight), width(values[i], fontHeight));
    }
    return widths;
}

// Positions from 0 of columns of the given widths scaled by scale.
template <class Widths>
std::vector<std::int32_t> Positions(const Widths &widths, double scale)
{
    // Each width is rounded before it is added, so positions stay whole pixels: widths 40, 25, 25
    // at scale 1.5 give 0, 60 and 98. The last width is not used, as no column starts after it.
    std::vector<std::int32_t> x(1, 0);
    for (std::size_t c = 1; c < widths.size(); ++c) {
        x.push_back(x.back() + PixelRound(widths[c - 1] * scale));
    }
    return x;
}

WideString TablePositionText(double seconds, TValueCollection &c, bool sizeEstimate)
{
    const double u = c.GetMinMaxValUncertainty();
    const bool frequency = c.Domain() == TDomain::dmFrequency;
    // The size estimate takes the plain number with unit even in the time domain, so the measured
    // width does not depend on whether dates are shown.
    if (frequency || sizeEstimate) {
        return FloatToStrSIResolution(seconds, u, 3, 0) + graph_core::DomainUnit(c.Domain());
    }
    // A date of 0 means that the sources have no common one, and the position is then written as a
    // duration.
    if (c.ShowDateTime() && c.DateTime() > 0) {
        try {
            return DateTimeSecondsToStr(c.DateTime(), seconds, u);
        } catch (const EConvertError &) {
            // A moment no calendar shows: the plain duration instead.
        }
    }
    return DurationToStr(seconds, u, 3, true);
}

} // namespace

TValueTableTexts ValueTableTexts(TValueCollection &collection)
{
    using enum TStdMeasurement;
    TValueTableTexts texts;
    const std::int32_t sources = collection.GetSourceCount();
    std::vector<WideString> header{UITexts.GetItem(0x100037)};
    for (std::int32_t s = 0; s < sources; ++s) {
        header.push_back(collection.GetSourceShortName(s));
    }
    texts.Cells.push_back(std::move(header));
    for (std::int32_t row = 0; row < collection.GetMeasurementCount(); ++row) {
        TMeasurement record;
        collection.GetMeasurement(row, record);
        std::vector<WideString> cells{record.Caption};
        for (std::int32_t s = 0; s < sources; ++s) {
            cells.push_back(collection.GetValueUnitStr(row, s));
        }
        texts.Cells.push_back(std::move(cells));
    }

    const bool frequency = collection.Domain() == TDomain::dmFrequency;
    const WideString &xUnit = graph_core::DomainUnit(collection.Domain());
    const WideString &reciprocalUnit = graph_core::DomainReciprocalUnit(collection.Domain());
    const double minVal = collection.GetMinVal();
    const double maxVal = collection.GetMaxVal();
    const double u = collection.GetMinMaxValUncertainty();
    const double d = maxVal - minVal;
    // Caps the uncertainty at a thousandth of the distance, so a short distance keeps enough
    // digits: distance 2 with uncertainty 0.01 is written with 0.002. A NaN uncertainty passes
    // through unchanged.
    const double ru = std::isnan(u) ? u : std::min(u, d / 1000);

    texts.BaseLabels = {UITexts.GetItem(0x1000AD),
                        StdMeasurementCaption(smLeft),
                        StdMeasurementCaption(smRight),
                        UITexts.GetItem(0x100117),
                        UITexts.GetItem(0x100118)};
    WideString domain;
    DomainCaption(collection.Domain(), domain);
    const WideString distance =
        frequency ? FloatToStrSIResolution(d, ru, 3, 0) + xUnit : DurationToStr(d, ru, 3, true);
    double reciprocal = 0;
    double reciprocalError = 0;
    // Without a usable reciprocal a dash is printed, while the size estimate below measures a text
    // in its place.
    const bool hasReciprocal = ReciprocalWithError(d, ru, reciprocal, reciprocalError);
    const WideString reciprocalText =
        hasReciprocal ? FloatToStrSIResolution(reciprocal, reciprocalError, 3, 0) + reciprocalUnit
                      : WideString(u"-");
    texts.BaseValues = {domain,
                        TablePositionText(minVal, collection, false),
                        TablePositionText(maxVal, collection, false),
                        distance,
                        reciprocalText};
    texts.SizeValues = {domain,
                        TablePositionText(minVal, collection, true),
                        TablePositionText(maxVal, collection, true),
                        FloatToStrSIResolution(d, ru, 3, 0) + xUnit,
                        hasReciprocal ? reciprocalText : UITexts.GetItem(0x100074)};
    return texts;
}

TPoint ValueTableRequiredSize(const TValueTableTexts &texts,
                              std::int32_t fontHeight,
                              bool showBaseInfo,
                              const TTextWidth &width)
{
    const std::int32_t rows = texts.Rows();
    // Counts the heading as one row; the base information adds half a row of gap and two rows for
    // labels and values, which makes 3.5 with the heading.
    const double rowUnits = showBaseInfo ? rows + 3.5 : rows + 1.0;
    // The nominal font height is negative, so -12 gives 14 pixels per row. Three rows with base
    // information need 14 * 6.5 + 3 + 7 = 101 pixels.
    const std::int32_t height = PixelRound((2 - fontHeight) * rowUnits) + rows + 7;
    const std::vector<std::int32_t> columns = ValueTableColumnWidths(texts, fontHeight, width);
    std::int32_t tableWidth = std::accumulate(columns.begin(), columns.end(), 0);
    if (showBaseInfo) {
        const std::array<std::int32_t, 5> block =
            BlockWidths(texts, texts.SizeValues, fontHeight, width);
        // The base block spans the same width as the table, so the wider of the two decides.
        tableWidth = std::max(tableWidth, std::accumulate(block.begin(), block.end(), 0));
    }
    return {tableWidth, height};
}

TValueTableLayout ValueTableLayout(const TValueTableTexts &texts,
                                   const TRect &rect,
                                   std::int32_t fontHeight,
                                   bool showBaseInfo,
                                   bool fillTitles,
                                   const TTextWidth &width)
{
    TValueTableLayout layout;
    const TPoint size = ValueTableRequiredSize(texts, fontHeight, showBaseInfo, width);
    const std::vector<std::int32_t> cw = ValueTableColumnWidths(texts, fontHeight, width);
    const std::int32_t cwSum = std::accumulate(cw.begin(), cw.end(), 0);
    // Leaves Valid false when there is nothing to measure or no room, and keeps the column sum, a
    // divisor further down, above zero.
    if (size.X <= 0 || size.Y <= 0 || cwSum <= 0 || rect.Width() <= 0 || rect.Height() <= 0) {
        return layout;
    }
    const TRect r = FitProportions(rect, size);
    // Fitting rounds down and can leave a side empty: a 2 by 100 rectangle for a 300 by 100 table
    // gets height 0.
    if (r.Width() <= 0 || r.Height() <= 0) {
        return layout;
    }
    layout.Valid = true;
    layout.Rect = r;

    const std::int32_t rows = texts.Rows();
    // Must use the same row counts as ValueTableRequiredSize, or the rows would not fill the
    // fitted height.
    const double rh = static_cast<double>(r.Height()) / (showBaseInfo ? rows + 3.5 : rows + 1.0);
    // The block begins half a row below the table: with 3 rows of 14 pixels, 63 + 1 pixels under
    // the top.
    const std::int32_t blockTop = r.Top + PixelRound(rh * (rows + 1.5)) + 1;
    if (fillTitles) {
        layout.TitleFills.push_back({r.Left, r.Top, r.Right, r.Top + PixelRound(rh)});
        if (showBaseInfo) {
            layout.TitleFills.push_back({r.Left, blockTop, r.Right, blockTop + PixelRound(rh)});
        }
    }

    double f = static_cast<double>(r.Width()) / cwSum;
    const std::vector<std::int32_t> x = Positions(cw, f);
    // Keeps the scale of the table columns, because f may shrink below for the font while the
    // cells still have to align with the positions in x.
    const double t = f;
    std::vector<std::int32_t> bx;
    if (showBaseInfo) {
        const std::array<std::int32_t, 5> bw =
            BlockWidths(texts, texts.BaseValues, fontHeight, width);
        const std::int32_t bwSum = std::accumulate(bw.begin(), bw.end(), 0);
        // The block is stretched to the full width with a scale of its own, so its columns do not
        // line up with those of the table.
        const double s = bwSum > 0 ? static_cast<double>(r.Width()) / bwSum : f;
        bx = Positions(bw, s);
        // One font serves both parts, so the tighter scale decides its size.
        f = std::min(f, s);
    }

    std::int32_t height = -(PixelFloor(rh) - 2);
    if (height < -PixelFloor(f * fontHeight)) {
        height = -PixelFloor(f * fontHeight);
    }
    // Positive, although the nominal height is negative: -12 at scale 0.7 is floored from -8.4 to
    // -9 and gives 9.
    layout.FontHeight = height;
    // Half of the space left in the row goes above the text: a row of 14 and a font of 9 give 2.
    const std::int32_t v = PixelFloor((rh - height) / 2);
    const std::int32_t p = PixelFloor(height / 10.0) + 1;

    // Runs up to and including rows, because row 0 is the heading.
    for (std::int32_t i = 0; i <= rows; ++i) {
        const std::vector<WideString> &row = texts.Cells[static_cast<std::size_t>(i)];
        const std::int32_t y = r.Top + PixelRound(i * rh) + v + 1;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::int32_t left = r.Left + x[c];
            // Captions start at the left padding; values are right-aligned with a gap of a fifth
            // of the font height. A column of 40 at scale 1.5 with a text 30 wide and font height
            // 10 starts it at 60 - 30 - 2 = 28.
            const std::int32_t textX =
                c == 0 ? left + p
                       : left + PixelRound(cw[c] * t - width(row[c], height) - height / 5.0);
            layout.Texts.push_back({textX, y, row[c]});
        }
    }
    if (showBaseInfo) {
        for (std::size_t i = 0; i < bx.size(); ++i) {
            const std::int32_t textX = r.Left + bx[i] + p;
            layout.Texts.push_back(
                {textX, r.Top + PixelRound((rows + 1.5) * rh) + 2, texts.BaseLabels[i]});
            layout.Texts.push_back(
                {textX, r.Top + PixelRound((rows + 2.5) * rh) + 1, texts.BaseValues[i]});
        }
    }

    AddValueTableRules(layout, r, rows, rh, x);
    if (showBaseInfo) {
        layout.Frames.push_back({r.Left, blockTop, r.Right, r.Bottom});
        // Separates the labels from the values, one row below the top of the block.
        const std::int32_t y = r.Top + PixelRound((rows + 2.5) * rh);
        layout.Lines.push_back({{r.Left, y}, {r.Right - 1, y}, 2});
        for (std::size_t i = 1; i < bx.size(); ++i) {
            const std::int32_t lineX = r.Left + bx[i];
            layout.Lines.push_back({{lineX, blockTop}, {lineX, r.Bottom - 1}, 1});
        }
    }
    return layout;
}

std::vector<std::int32_t> ValueTableColumnWidths(const TValueTableTexts &texts,
                                                 std::int32_t fontHeight,
                                                 const TTextWidth &width)
{
    std::vector<std::int32_t> widths;
    for (const std::vector<WideString> &row : texts.Cells) {
        // Rows may differ in length; the list grows to the longest one, and a missing cell does
        // not widen its column.
        if (widths.size() < row.size()) {
            widths.resize(row.size(), 0);
        }
        for (std::size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], width(row[c], fontHeight));
        }
    }
    return widths;
}

void AddValueTableRules(TValueTableLayout &layout,
                        const TRect &rect,
                        std::int32_t rows,
                        double rowHeight,
                        const std::vector<std::int32_t> &columnX)
{
    // Covers the heading as well as the rows: 3 rows of 14 pixels end at 56 + 1 below the top.
    const std::int32_t bottom = rect.Top + PixelRound((rows + 1) * rowHeight) + 1;
    layout.Frames.push_back({rect.Left, rect.Top, rect.Right, bottom});
    for (std::int32_t i = 1; i <= rows; ++i) {
        const std::int32_t pen = i == 1 ? 2 : 1;
        const std::int32_t y = rect.Top + PixelRound(i * rowHeight);
        // Integer division shortens only the thick line: pen 2 ends one pixel before the right
        // edge, pen 1 ends at it.
        layout.Lines.push_back({{rect.Left, y}, {rect.Right - pen / 2, y}, pen});
    }
    // Starts at 1 because the first column's left edge is already drawn by the frame.
    for (std::size_t c = 1; c < columnX.size(); ++c) {
        const std::int32_t pen = c == 1 ? 2 : 1;
        const std::int32_t x = rect.Left + columnX[c];
        layout.Lines.push_back({{x, rect.Top}, {x, bottom - pen}, pen});
    }
}

} // namespace kelvara
