/*
 * Decides what a cursor window shows and offers, without touching a window itself. The base line
 * starts from an interval, either the chosen sub-range or the range all sources share, and NaN in
 * it stands for no common range and ends up as a dash. Positions are formatted to the collection's
 * uncertainty, distances and reciprocals to resolutions derived from it. The clipboard text takes
 * its limits straight from the collection. The remaining functions turn sizes, mouse positions and
 * cells into a height, a column and a menu state.
 */
#include "display/graph/core/CursorWindowRules.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "common/TimeStringRoutines.h"
#include "common/UnitTexts.h"
#include "display/graph/core/GraphCore_p.h"
#include "display/graph/core/TValueCollection.h"
#include "platform/rtl/Exception.h"
#include "signals/ISource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

using graph_core::DomainReciprocalUnit;
using graph_core::DomainUnit;
using graph_core::NaN;

bool SameWithin(double a, double b)
{
    // Relative to the smaller magnitude, but at least 1e-12 so that values near zero can still
    // match: around 1000 the tolerance is 1e-9, around 0.5 it is 1e-12.
    const double tolerance = std::max(1e-12 * std::min(std::abs(a), std::abs(b)), 1e-12);
    return std::abs(a - b) <= tolerance;
}

bool Frequency(const TValueCollection &collection)
{
    return collection.Domain() == TDomain::dmFrequency;
}

WideString RowCaption(const TValueCollection &collection)
{
    return UITexts.GetItem(Frequency(collection) ? 0x100103 : 0x1000AE);
}

double DistanceResolution(double resolution, double distance)
{
    // Short distances get a finer resolution, a thousandth of themselves: with resolution 0.01 a
    // distance of 2 is shown to 0.002. An unknown distance keeps the given one.
    return std::isnan(distance) ? resolution : std::min(resolution, distance / 1000);
}

WideString PositionText(TValueCollection &collection, double value, double resolution)
{
    if (std::isnan(value)) {
        return u"- " + DomainUnit(collection.Domain());
    }
    if (Frequency(collection)) {
        return FloatToStrSIResolution(value, resolution, 3, 0) + UnitFrequency;
    }
    // A calendar date needs both the option and a positive start time; otherwise the position is
    // shown as a duration.
    if (collection.ShowDateTime() && collection.DateTime() > 0) {
        try {
            return DateTimeSecondsToStr(collection.DateTime(), value, resolution);
        } catch (const EConvertError &) {
            // A moment no calendar shows: the plain duration instead.
        }
    }
    return DurationToStr(value, resolution, 3, /*showUnit=*/true);
}

} // namespace

TBaseInterval BaseInfoInterval(TValueCollection &collection)
{
    // A sub-range applies to the collection as a whole, so the sources need not agree and are not
    // looked at.
    if (collection.GetUseSubRange()) {
        return {collection.GetMinVal(), collection.GetMaxVal()};
    }
    const bool frequency = Frequency(collection);
    // Stays NaN when there are no sources, since the loop then does not run.
    TBaseInterval interval{NaN, NaN};
    for (std::int32_t i = 0; i < collection.GetSourceCount(); ++i) {
        const TComPtr<ISource> source = collection.GetSource(i);
        if (!source) {
            return {NaN, NaN};
        }
        const double rate = frequency ? source->GetBinsPerHz() : source->GetSampleFrequency();
        const double left = source->GetStartVal();
        // Samples after the pre-samples, divided by the rate, give the length: a start of 1, 1000
        // samples, 200 of them pre-samples, and a rate of 100 end at 1 + 8 = 9.
        const double right =
            left + static_cast<double>(source->GetDataSize() - source->GetPreSamples()) / rate;
        // Also catches a rate of zero, whose division gives infinity or NaN.
        if (!std::isfinite(left) || !std::isfinite(right)) {
            return {NaN, NaN};
        }
        // The first source is the reference for the later ones, so small deviations cannot add up
        // from source to source.
        if (i == 0) {
            interval = {left, right};
        } else if (!SameWithin(interval.Left, left) || !SameWithin(interval.Right, right)) {
            return {NaN, NaN};
        }
    }
    return interval;
}

std::array<WideString, 4> BaseInfoTexts(TValueCollection &collection)
{
    const TBaseInterval interval = BaseInfoInterval(collection);
    // NaN at either end carries over into the distance, so one test on it covers both.
    const double distance = interval.Right - interval.Left;
    const double resolution = collection.GetMinMaxValUncertainty();
    const double distanceResolution = DistanceResolution(resolution, distance);
    const WideString &unit = DomainUnit(collection.Domain());
    std::array<WideString, 4> texts;
    texts[0] = PositionText(collection, interval.Left, resolution);
    texts[1] = PositionText(collection, interval.Right, resolution);
    if (std::isnan(distance)) {
        texts[2] = u"- " + unit;
    } else if (Frequency(collection)) {
        texts[2] = FloatToStrSIResolution(distance, distanceResolution, 3, 0) + unit;
    } else {
        texts[2] = DurationToStr(distance, distanceResolution, 3, /*showUnit=*/true);
    }
    // The frequency test comes before the NaN test: in that domain the reciprocal is a bare dash
    // even when the distance is known.
    if (Frequency(collection)) {
        texts[3] = u"-";
    } else if (std::isnan(distance)) {
        texts[3] = u"- " + DomainReciprocalUnit(collection.Domain());
    } else {
        double reciprocal = 0;
        double error = 0;
        // The error computed along with the reciprocal serves as its resolution. When none can be
        // formed, a fixed text is shown.
        texts[3] = ReciprocalWithError(distance, distanceResolution, reciprocal, error)
                       ? FloatToStrSIResolution(reciprocal, error, 3, 0)
                             + DomainReciprocalUnit(collection.Domain())
                       : UITexts.GetItem(0x100074);
    }
    return texts;
}

std::vector<WideString> BaseInfoClipboardLines(TValueCollection &collection)
{
    const bool frequency = Frequency(collection);
    // Each value fills two columns, number and unit, so its caption is followed by two tabs to
    // stay aligned with the fields below.
    WideString header = UITexts.GetItem(0x1000AD) + u"\t" + UITexts.GetItem(0x100111) + u"\t\t"
                        + UITexts.GetItem(0x100112) + u"\t\t" + UITexts.GetItem(0x100117);
    if (!frequency) {
        header += u"\t\t" + UITexts.GetItem(0x100118);
    }
    // Does not go through BaseInfoInterval, so sources with differing ranges do not blank these
    // fields.
    const double left = collection.GetMinVal();
    const double right = collection.GetMaxVal();
    const double distance = right - left;
    const double resolution = collection.GetMinMaxValUncertainty();
    const double distanceResolution = DistanceResolution(resolution, distance);
    // The prefix goes with the unit into the second column, leaving a plain, ungrouped number in
    // the first.
    const auto field = [](double value, double res, const WideString &unit) {
        return u"\t" + FloatToStrSIResolution(value, res, 3, siNoPrefix | siNoGrouping) + u"\t"
               + FloatToStrSIResolution(value, res, 3, siPrefixOnly) + unit;
    };
    const WideString &unit = DomainUnit(collection.Domain());
    WideString values = RowCaption(collection) + field(left, resolution, unit)
                        + field(right, resolution, unit)
                        + field(distance, distanceResolution, unit);
    if (!frequency) {
        double reciprocal = 0;
        double error = 0;
        if (ReciprocalWithError(distance, distanceResolution, reciprocal, error)) {
            values += field(reciprocal, error, DomainReciprocalUnit(collection.Domain()));
        } else {
            values += u"\t" + UITexts.GetItem(0x100074);
        }
    }
    return {WideString(), header, values};
}

std::int32_t CursorWindowClientHeight(std::int32_t rows,
                                      std::int32_t textHeight,
                                      std::int32_t dockHeight,
                                      std::int32_t panelHeight)
{
    // nearbyint takes halves to the even number by default: a text height of 10 gives 12.5 and so
    // 12. With 4 rows that makes 6 x 13 = 78 pixels before dock and panel are added.
    const auto rowHeight = static_cast<std::int32_t>(std::nearbyint(textHeight * 1.25));
    return (rows + 2) * (rowHeight + 1) + dockHeight + panelHeight;
}

std::int32_t CursorListColumnAt(std::span<const std::int32_t> widths, std::int32_t x)
{
    std::int64_t sum = 0;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        sum += widths[c];
        // A column includes its right edge: with widths 50 and 30, x = 50 is column 0, 51 is
        // column 1 and 81 is beyond the last, giving -1.
        if (sum >= x) {
            return static_cast<std::int32_t>(c);
        }
    }
    return -1;
}

TCursorPopupState
CursorPopupState(TValueCollection &collection, std::int32_t row, std::int32_t column)
{
    TCursorPopupState state;
    // Column 0 offers removal of the row, later columns offer the value items, and -1 from
    // CursorListColumnAt offers neither.
    state.RemoveVisible = column == 0;
    state.RemoveTag = row;
    state.ValueItemsVisible = column > 0;
    if (state.ValueItemsVisible) {
        // Source numbers start one column further right, hence column - 1, which cannot be
        // negative inside this branch.
        const bool enabled = collection.GetMeasurementEnabled(row, column - 1);
        state.DisableEnabled = enabled;
        // At most one of the two items is usable, and neither is when the value is off and its
        // measurement is not allowed.
        state.EnableEnabled = !enabled && collection.MeasurementAllowed(row);
        state.ValueTag = CursorCellTag(row, column - 1);
    }
    return state;
}

} // namespace kelvara
