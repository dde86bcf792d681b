/*
 * Builds the cursor readout in two separate steps. The first asks the value collection for its
 * captions, values, units and cursor limits and turns them into plain strings. The second sees
 * just those strings and a function that measures them, settles the column widths and then emits
 * one positioned text after another. The steps agree on the cell order: a source name at index 0,
 * then value and unit in turn, so measurement k (from 1) owns columns 2k - 1 and 2k.
 */
#include "display/graph/core/CursorViewLayout.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/core/GraphCore_p.h"
#include "display/graph/core/TValueCollection.h"
#include "display/graph/core/TableGeometry_p.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

WideString NumberText(double value)
{
    return FloatToStrSI(value, 6, 3, /*keepTrailingZeros=*/true);
}

} // namespace

WideString CursorViewTimeOfDay(double seconds)
{
    const double nanoseconds = std::floor(seconds * 1e9);
    // 2^63 nanoseconds; anything at or beyond cannot be counted.
    constexpr double Limit = 9223372036854775808.0;
    // Written as a negated range test so that NaN, which fails both comparisons, is caught too.
    // Converting such a value to a 64-bit integer would be undefined.
    if (!(nanoseconds > -Limit && nanoseconds < Limit)) {
        return u"-";
    }
    return NanosecondsToTimeStr(static_cast<std::int64_t>(nanoseconds), 3);
}

TCursorViewTexts CursorViewTexts(TValueCollection &collection)
{
    TCursorViewTexts texts;
    const std::int32_t rows = collection.GetMeasurementCount();
    // The blank entry stands over the source names and keeps the header index one ahead of the
    // measurement row.
    texts.Headers.emplace_back();
    for (std::int32_t k = 0; k < rows; ++k) {
        TMeasurement record;
        collection.GetMeasurement(k, record);
        texts.Headers.push_back(record.Caption);
    }
    for (std::int32_t s = 0; s < collection.GetSourceCount(); ++s) {
        std::vector<WideString> cells{collection.GetSourceShortName(s)};
        for (std::int32_t k = 0; k < rows; ++k) {
            cells.push_back(collection.GetValueStr(k, s));
            cells.push_back(collection.GetUnitStr(k, s));
        }
        texts.Cells.push_back(std::move(cells));
    }
    const WideString &unit = graph_core::DomainUnit(collection.Domain());
    const WideString &reciprocalUnit = graph_core::DomainReciprocalUnit(collection.Domain());
    const double left = collection.GetMinVal();
    const double right = collection.GetMaxVal();
    const double distance = right - left;
    // Absolute limits are shown as a time of day, which takes no unit; relative ones as a number
    // with the domain's unit.
    const auto position = [&](double value) {
        return collection.GetAbsoluteMinMaxVal() ? CursorViewTimeOfDay(value)
                                                 : NumberText(value) + unit;
    };
    texts.Base[0] = {UITexts.GetItem(0x100111),
                     UITexts.GetItem(0x100112),
                     UITexts.GetItem(0x100117),
                     UITexts.GetItem(0x100118)};
    // Coinciding cursors have no reciprocal, so a fixed text takes its place instead of a division
    // by zero.
    texts.Base[1] = {position(left),
                     position(right),
                     NumberText(distance) + unit,
                     distance != 0 ? NumberText(1 / distance) + reciprocalUnit
                                   : UITexts.GetItem(0x100074)};
    return texts;
}

std::vector<TCursorViewText> CursorViewLayout(const TCursorViewTexts &texts,
                                              TPoint origin,
                                              std::int32_t margin,
                                              double rowHeight,
                                              bool legendReplacesSourceCol,
                                              const TViewTextWidth &width)
{
    // The test for empty headers keeps the unsigned subtraction from wrapping around.
    const std::size_t measurements = texts.Headers.empty() ? 0 : texts.Headers.size() - 1;
    std::vector<std::int32_t> hw;
    for (const WideString &header : texts.Headers) {
        hw.push_back(width(header) + 2 * margin);
    }
    std::vector<std::int32_t> cw;
    for (const std::vector<WideString> &row : texts.Cells) {
        if (cw.size() < row.size()) {
            cw.resize(row.size(), 0);
        }
        for (std::size_t j = 0; j < row.size(); ++j) {
            cw[j] = std::max(cw[j], width(row[j]) + 2 * margin);
        }
    }
    if (!cw.empty()) {
        // Short rows may leave fewer columns than the headers call for; padding makes the indices
        // 2k - 1 and 2k below valid.
        cw.resize(std::max(cw.size(), 2 * measurements + 1), 2 * margin);
        if (!hw.empty()) {
            hw[0] = cw[0];
        }
        for (std::size_t k = 1; k <= measurements; ++k) {
            // Makes a caption and its two columns equally wide. With value 40 and unit 20, a
            // caption of 80 widens the value column to 60, while a caption of 50 is itself widened
            // to 60.
            const std::int32_t both = cw[2 * k - 1] + cw[2 * k];
            if (both < hw[k]) {
                cw[2 * k - 1] += hw[k] - both;
            } else {
                hw[k] = both;
            }
        }
    }
    std::array<std::int32_t, 4> bw{};
    for (std::size_t c = 0; c < bw.size(); ++c) {
        bw[c] = std::max(width(texts.Base[0][c]), width(texts.Base[1][c])) + 2 * margin;
    }

    std::vector<TCursorViewText> placed;
    std::int32_t x = origin.X + margin;
    for (std::size_t k = 0; k < hw.size(); ++k) {
        if (k > 0) {
            placed.push_back(
                {x + (hw[k] - width(texts.Headers[k])) / 2, origin.Y, texts.Headers[k]});
        }
        x += hw[k];
    }
    for (std::size_t s = 0; s < texts.Cells.size(); ++s) {
        // Rounds the whole distance from the origin rather than adding up rounded rows, so the
        // error does not grow: at a row height of 18.75 the third source lies at 56, not 3 x 19 =
        // 57.
        const std::int32_t y =
            origin.Y + PixelRound(rowHeight + static_cast<double>(s) * rowHeight);
        x = origin.X + margin;
        const std::vector<WideString> &row = texts.Cells[s];
        for (std::size_t j = 0; j < row.size() && j < cw.size(); ++j) {
            // Odd columns hold values, which end one margin before the column's edge; the unit
            // follows at the start of the next column, so number and unit stand together.
            if (j % 2 == 1) {
                placed.push_back({x + cw[j] - width(row[j]) - margin, y, row[j]});
            } else if (j > 0 || !legendReplacesSourceCol) {
                placed.push_back({x, y, row[j]});
            }
            x += cw[j];
        }
    }
    // The header widths now equal the column widths below them, and they exist without any source
    // as well, so their sum places the block to the right of the table.
    std::int32_t x1 = origin.X;
    for (const std::int32_t w : hw) {
        x1 += w;
    }
    for (std::size_t r = 0; r < 2; ++r) {
        const std::int32_t y = origin.Y + PixelRound(static_cast<double>(r) * rowHeight);
        x = x1 + margin;
        for (std::size_t c = 0; c < bw.size(); ++c) {
            const WideString &text = texts.Base[r][c];
            const std::int32_t tw = width(text);
            // Captions are centred over their column, values end one margin before its right edge.
            placed.push_back({r == 0 ? x + (bw[c] - tw) / 2 : x + bw[c] - tw - margin, y, text});
            x += bw[c];
        }
    }
    return placed;
}

} // namespace kelvara
