/*
 * Keeps the texts of a cursor table for an XY graph, one column per source pair and one row per
 * chosen measurement, and lays that table out for printing. FCells runs parallel to FMeasurements
 * by row and to FSources by column, so code that changes one of those lists changes the cells with
 * it. Changes of sources, rows, cursors or bounds end in UpdateValues, which reads the axes
 * through Value and stores text through WriteValue. For printing, XYCursorTableTexts copies the
 * cells, and its result is measured and then scaled into a rectangle.
 */
#include "display/graph/core/XYCursorReadings.h"

#include "common/FieldReplace.h"
#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "display/graph/core/GraphCore_p.h"
#include "display/graph/core/StdMeasurements.h"
#include "display/graph/core/TableGeometry_p.h"
#include "foundation/IJXObject.h"
#include "foundation/InterfaceRoutines.h"
#include "signals/ISource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

using graph_core::NaN;
using graph_core::SourceNameOf;

// SetStdMeasurements casts 0 to 5 to TStdMeasurement, so the six cursor members must stay the
// first six of that enum.
constexpr std::size_t CursorMeasurementCount = 6; // smLeft .. smTopMinBottom

// The readings of one axis: its low cursor's, its high cursor's and high - low.
struct TXYAxisReadings
{
    TStdMeasurement Low, High, Difference;
    double TXYCursorPos::*LowPos;
    double TXYCursorPos::*HighPos;
};

constexpr TXYAxisReadings XReadings{TStdMeasurement::smLeft,
                                    TStdMeasurement::smRight,
                                    TStdMeasurement::smRightMinLeft,
                                    &TXYCursorPos::Left,
                                    &TXYCursorPos::Right};
constexpr TXYAxisReadings YReadings{TStdMeasurement::smBottom,
                                    TStdMeasurement::smTop,
                                    TStdMeasurement::smTopMinBottom,
                                    &TXYCursorPos::Bottom,
                                    &TXYCursorPos::Top};

} // namespace

bool TXYCursorReadings::SetStdMeasurements(TStdMeasurements value)
{
    if (value == FStdMeasurements) {
        return false;
    }
    // Members are compared one by one so that rows already shown keep their place. With only smTop
    // chosen, adding smLeft gives the rows smTop, smLeft.
    for (std::size_t i = 0; i < CursorMeasurementCount; ++i) {
        const auto m = static_cast<TStdMeasurement>(i);
        const bool before = FStdMeasurements.Contains(m);
        const bool after = value.Contains(m);
        if (before && !after) {
            const auto at = std::find(FMeasurements.begin(), FMeasurements.end(), m);
            if (at != FMeasurements.end()) {
                // The cell row goes first because its index comes from `at`, which erasing the
                // measurement invalidates.
                FCells.erase(FCells.begin() + (at - FMeasurements.begin()));
                FMeasurements.erase(at);
            }
        } else if (!before && after) {
            FMeasurements.push_back(m);
            FCells.emplace_back(FSources.size());
        }
    }
    FStdMeasurements = value;
    UpdateValues(nullptr, true, true);
    return true;
}

bool TXYCursorReadings::Add(ISource *sourceY, ISource *sourceX)
{
    if (!sourceY || !sourceX) {
        return false;
    }
    // The record holds X before Y, the reverse of the parameters. Adding the same pair twice gives
    // two columns.
    FSources.push_back({TComPtr<ISource>(sourceX), {0, 1}, TComPtr<ISource>(sourceY), {0, 1}});
    for (std::vector<WideString> &row : FCells) {
        row.emplace_back();
    }
    // Each call filters by one source on one axis, so both are needed to fill the new column.
    // Other columns that share a source are merely computed again.
    UpdateValues(sourceX, true, false);
    UpdateValues(sourceY, false, true);
    return true;
}

bool TXYCursorReadings::Remove(ISource *sourceY, ISource *sourceX)
{
    if (!sourceY || !sourceX) {
        return false;
    }
    // Only the first match goes, so one of two equal pairs keeps its column. With no match nothing
    // is erased and the result is still true.
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (SameInterfaceObject(FSources[i].SourceX.Get(), sourceX)
            && SameInterfaceObject(FSources[i].SourceY.Get(), sourceY)) {
            FSources.erase(FSources.begin() + static_cast<std::ptrdiff_t>(i));
            for (std::vector<WideString> &row : FCells) {
                if (i < row.size()) {
                    row.erase(row.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            break;
        }
    }
    // The columns right of the removed one moved; their texts are computed again so that
    // no column shows another pair's readings.
    UpdateValues(nullptr, true, true);
    return true;
}

void TXYCursorReadings::SetHorizontalCursorPositions(double pos1, double pos2)
{
    // Sorting here keeps Top >= Bottom whatever order the positions come in: 0.2 and 0.7 give Top
    // 0.7 and Bottom 0.2.
    FCursorPos.Top = std::max(pos1, pos2);
    FCursorPos.Bottom = std::min(pos1, pos2);
    UpdateValues(nullptr, true, true);
}

void TXYCursorReadings::SetVerticalCursorPositions(double pos1, double pos2)
{
    FCursorPos.Left = std::min(pos1, pos2);
    FCursorPos.Right = std::max(pos1, pos2);
    UpdateValues(nullptr, true, true);
}

void TXYCursorReadings::SetHorizontalCursorEnabled(bool value)
{
    if (Replace(FHorizontalCursorEnabled, value)) {
        UpdateValues(nullptr, false, true);
    }
}

void TXYCursorReadings::SetVerticalCursorEnabled(bool value)
{
    if (Replace(FVerticalCursorEnabled, value)) {
        UpdateValues(nullptr, true, false);
    }
}

void TXYCursorReadings::ScaleChanged(ISource *source, bool vertical, const TBounds &bounds)
{
    // A source can serve several pairs, so the loop goes on after a match. An early update may
    // still read the old bounds of later pairs, but the last match updates again once all of them
    // are set.
    for (TSourceInfo &pair : FSources) {
        if (vertical && pair.SourceY.Get() == source) {
            pair.BoundsY = bounds;
            UpdateValues(source, false, true);
        } else if (!vertical && pair.SourceX.Get() == source) {
            pair.BoundsX = bounds;
            UpdateValues(source, true, false);
        }
    }
}

WideString TXYCursorReadings::ColumnCaption(std::size_t pair) const
{
    const TSourceInfo &info = FSources.at(pair);
    return SourceNameOf(info.SourceY.Get(), 0) + UITexts.GetItem(0x1000B2)
           + SourceNameOf(info.SourceX.Get(), 0);
}

double TXYCursorReadings::Value(ISource *source, const TBounds &bounds, double p)
{
    // The bounds are fractions of the source's range, and p is a fraction of the visible part.
    // With a range of 0 to 200, bounds 0.25 to 0.75 and p 0.5, lo is 50, hi is 150 and the result
    // is 100.
    const double min = source->GetMinVal();
    const double max = source->GetMaxVal();
    const double lo = min + bounds.rLow * (max - min);
    const double hi = min + bounds.rHigh * (max - min);
    return lo + p * (hi - lo);
}

// A null source selects all pairs; otherwise only pairs holding that very pointer on a requested
// axis are written.
void TXYCursorReadings::UpdateValues(ISource *source, bool x, bool y)
{
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        const TSourceInfo &pair = FSources[i];
        ISource *sx = pair.SourceX.Get();
        ISource *sy = pair.SourceY.Get();
        const auto write = [&](std::size_t row,
                               const TXYAxisReadings &axis,
                               ISource *axisSource,
                               const TBounds &bounds,
                               bool enabled) {
            const auto read = [&](double TXYCursorPos::*position) {
                return enabled ? Value(axisSource, bounds, FCursorPos.*position) : NaN;
            };
            // A row that belongs to the other axis matches none of the three cases and keeps its
            // text.
            const TStdMeasurement m = FMeasurements[row];
            const WideString unit = axisSource->GetUnit();
            if (m == axis.Low) {
                WriteValue(row, i, read(axis.LowPos), unit);
            } else if (m == axis.High) {
                WriteValue(row, i, read(axis.HighPos), unit);
            } else if (m == axis.Difference) {
                // Hidden cursors read NaN, and NaN minus NaN stays NaN, so the difference shows
                // the dash as well.
                WriteValue(row, i, read(axis.HighPos) - read(axis.LowPos), UnitOfDifference(unit));
            }
        };
        for (std::size_t j = 0; j < FMeasurements.size(); ++j) {
            if (x && (!source || source == sx)) {
                write(j, XReadings, sx, pair.BoundsX, FVerticalCursorEnabled);
            }
            if (y && (!source || source == sy)) {
                write(j, YReadings, sy, pair.BoundsY, FHorizontalCursorEnabled);
            }
        }
    }
}

void TXYCursorReadings::WriteValue(std::size_t row,
                                   std::size_t pair,
                                   double value,
                                   const WideString &unit)
{
    if (row >= FCells.size() || pair >= FCells[row].size()) {
        return;
    }
    FCells[row][pair] = std::isnan(value)
                            ? u"- " + unit
                            : FloatToStrSI(value, 6, 3, /*keepTrailingZeros=*/false) + unit;
}

TValueTableTexts XYCursorTableTexts(const TXYCursorReadings &readings)
{
    TValueTableTexts texts;
    std::vector<WideString> header{UITexts.GetItem(0x100037)};
    for (std::size_t i = 0; i < readings.Sources().size(); ++i) {
        header.push_back(readings.ColumnCaption(i));
    }
    texts.Cells.push_back(std::move(header));
    for (std::size_t j = 0; j < readings.Measurements().size(); ++j) {
        std::vector<WideString> row{StdMeasurementCaption(readings.Measurements()[j])};
        row.insert(row.end(), readings.Cells()[j].begin(), readings.Cells()[j].end());
        texts.Cells.push_back(std::move(row));
    }
    return texts;
}

TPoint XYCursorTableRequiredSize(const TValueTableTexts &texts,
                                 std::int32_t fontHeight,
                                 const TTextWidth &width)
{
    const std::int32_t rows = texts.Rows();
    const std::vector<std::int32_t> widths = ValueTableColumnWidths(texts, fontHeight, width);
    std::int64_t total = 0;
    for (const std::int32_t w : widths) {
        total += w;
    }
    // A character height comes in negative, so each of the rows + 1 lines takes that height plus
    // 2. With -12 and 3 rows the total is 14 * 4 + 3 + 7 = 66.
    return {static_cast<std::int32_t>(total), (2 - fontHeight) * (rows + 1) + rows + 7};
}

TValueTableLayout XYCursorTableLayout(const TValueTableTexts &texts,
                                      const TRect &rect,
                                      std::int32_t fontHeight,
                                      bool fillTitle,
                                      const TTextWidth &width)
{
    TValueTableLayout layout;
    const TPoint required = XYCursorTableRequiredSize(texts, fontHeight, width);
    // A table that needs no room has nothing to scale.
    if (required.X <= 0 || required.Y <= 0 || texts.Cells.empty()) {
        return layout;
    }
    const TRect r = FitProportions(rect, required);
    const std::int32_t rows = texts.Rows();
    const double rh = static_cast<double>(r.Height()) / (rows + 1);
    if (!(rh > 0) || r.Width() <= 0) {
        return layout;
    }
    layout.Valid = true;
    layout.Rect = r;
    if (fillTitle) {
        layout.TitleFills.push_back({r.Left, r.Top, r.Right, r.Top + PixelRound(rh)});
    }
    const std::vector<std::int32_t> w = ValueTableColumnWidths(texts, fontHeight, width);
    const double k = static_cast<double>(r.Width()) / required.X;
    std::vector<std::int32_t> x(1, 0);
    for (std::size_t c = 1; c < w.size(); ++c) {
        x.push_back(x.back() + PixelRound(w[c - 1] * k));
    }
    std::int32_t f = 2 - PixelFloor(rh);
    f = std::max(f, -PixelFloor(k * fontHeight));
    layout.FontHeight = f;
    for (std::size_t row = 0; row < texts.Cells.size(); ++row) {
        // Multiplying the row by rh, instead of adding up rounded heights, keeps rounding errors
        // from piling up down the table. With rh 20 and f 12, the text of row 2 starts 40 + 4 + 1
        // = 45 below r.Top, centred in its line.
        const std::int32_t y =
            r.Top + PixelRound(static_cast<double>(row) * rh) + PixelFloor((rh - f) / 2) + 1;
        for (std::size_t c = 0; c < texts.Cells[row].size(); ++c) {
            const WideString &text = texts.Cells[row][c];
            // Column 0 is aligned left, the other columns right, ending f / 5 short of their edge.
            // With a scaled width of 80, a text 50 wide and f 10, the offset is 28. The width
            // function gets -f because it follows the convention of negative character heights.
            const std::int32_t tx =
                c == 0 ? r.Left + x[c] + PixelFloor(f / 10.0) + 1
                       : r.Left + x[c] + PixelRound(w[c] * k - width(text, -f) - f / 5.0);
            layout.Texts.push_back({tx, y, text});
        }
    }
    AddValueTableRules(layout, r, rows, rh, x);
    return layout;
}

} // namespace kelvara
