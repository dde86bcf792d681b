/*
 * Decides which visible relative range a range control may take and moves that range to and from
 * its chunk field. A non-finite bound is stopped on both ways in: a change is refused, a stored
 * range gives way to the default.
 */
#include "display/lines/MinMaxRange.h"

#include "chunkfiles/TIFFHelper.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

double Clipped(double value, double absMin, double absMax) noexcept
{
    if (absMin > value) {
        return absMin;
    }
    return value > absMax ? absMax : value;
}

} // namespace

std::optional<TBounds> MinMaxChange(
    const TBounds &current, double dMin, double dMax, bool clip, double absMin, double absMax)
{
    if (dMin == current.rLow && dMax == current.rHigh) {
        return std::nullopt;
    }
    // NaN is unequal to everything, itself included, so the equality test alone would let it
    // through.
    if (dMin == dMax || !std::isfinite(dMin) || !std::isfinite(dMax)) {
        return std::nullopt;
    }
    TBounds result{std::min(dMin, dMax), std::max(dMin, dMax)};
    if (clip) {
        result.rLow = Clipped(result.rLow, absMin, absMax);
        result.rHigh = Clipped(result.rHigh, absMin, absMax);
        // A request for 1.2 to 1.5 clipped into 0 to 1 ends as 1 to 1 and is refused here.
        if (result.rLow == result.rHigh) {
            return std::nullopt;
        }
    }
    return result;
}

TBounds ReadVisibleRange(TIFFStream *iff, PChunkItem chunk)
{
    TBounds bounds{0, 1};
    TIFFHelper fields(iff, chunk);
    TBounds stored;
    if (fields.ReadRecord(VisibleRangeFieldID, &stored, sizeof stored, sizeof stored)
            == sizeof stored
        && std::isfinite(stored.rLow) && std::isfinite(stored.rHigh)) {
        bounds = stored;
    }
    return bounds;
}

void WriteVisibleRange(TIFFStream *iff, PChunkItem chunk, const TBounds &bounds)
{
    TIFFHelper(iff, chunk)
        .Write(VisibleRangeFieldID, &bounds, sizeof bounds, /*replaceIfPresent=*/true);
}

} // namespace kelvara
