/*
 * Works out the value interval a base scale has to cover for its sources, and where the visible
 * part goes when that interval changes or a stream advances. SourceExtentOf reads a source into
 * plain numbers, and the range functions merge these through UnionOf, differing in the interval
 * they derive per source. KeepVisibleLength and FollowPosition treat visible bounds as fractions
 * of the value range.
 */
#include "display/lines/SourceScaleRanges.h"

#include "processing/blocks/BlockMarkers.h"
#include "signals/ISource.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace {

// The union over the contributing sources of `interval` (which answers nothing for a
// source that does not contribute).
template <class Interval>
std::optional<TBaseRange>
UnionOf(const std::vector<TSourceExtent> &sources, bool ignoreHeld, Interval interval)
{
    auto collect = [&](bool skipHeld) {
        std::optional<TBaseRange> result;
        for (const TSourceExtent &source : sources) {
            if (skipHeld && source.held) {
                continue;
            }
            std::optional<TBounds> bounds = interval(source);
            if (!bounds) {
                continue;
            }
            if (!result) {
                // The first contributor sets both ends, so the zero defaults of TBaseRange do not
                // stretch the range to 0.
                result = TBaseRange{bounds->rLow, bounds->rHigh, source.rate};
            } else {
                result->lo = std::min(result->lo, bounds->rLow);
                result->hi = std::max(result->hi, bounds->rHigh);
                result->rate = std::max(result->rate, source.rate);
            }
        }
        return result;
    };
    std::optional<TBaseRange> result = collect(ignoreHeld);
    // The second pass runs when skipping held sources left nothing, so a graph with held data
    // alone still gets a range.
    if (!result && ignoreHeld) {
        result = collect(false);
    }
    return result;
}

} // namespace

TSourceExtent SourceExtentOf(ISource *source, bool frequency)
{
    TSourceExtent extent;
    extent.dataSize = source->GetDataSize();
    extent.rate = frequency ? source->GetBinsPerHz() : source->GetSampleFrequency();
    extent.startVal = source->GetStartVal();
    extent.preSamples = source->GetPreSamples();
    extent.held = IsHeldDataSource(source);
    return extent;
}

std::optional<TBaseRange> TimeRangeOfSources(const std::vector<TSourceExtent> &sources,
                                             bool ignoreHeld)
{
    return UnionOf(sources, ignoreHeld, [](const TSourceExtent &s) -> std::optional<TBounds> {
        if (s.dataSize <= 0 || s.rate == 0) {
            return std::nullopt;
        }
        const double pre = static_cast<double>(s.preSamples);
        const double post = static_cast<double>(s.dataSize - s.preSamples);
        // With 1000 samples, 200 of them before the start value 0, and a rate of 100, the interval
        // is -2..8.
        return TBounds{s.startVal - pre / s.rate, s.startVal + post / s.rate};
    });
}

std::optional<TBaseRange> FreqRangeOfSources(const std::vector<TSourceExtent> &sources,
                                             bool ignoreHeld)
{
    return UnionOf(sources, ignoreHeld, [](const TSourceExtent &s) -> std::optional<TBounds> {
        if (s.dataSize == 0 || s.rate == 0) {
            return std::nullopt;
        }
        return TBounds{s.startVal, s.startVal + static_cast<double>(s.dataSize) / s.rate};
    });
}

double LargestRate(const std::vector<TSourceExtent> &sources) noexcept
{
    double rate = 0;
    for (const TSourceExtent &source : sources) {
        rate = std::max(rate, source.rate);
    }
    return rate;
}

std::optional<TBounds>
KeepVisibleLength(const TBounds &visible, double oldSpan, double newSpan, const TBounds &limits)
{
    if (oldSpan == newSpan || visible == limits) {
        return std::nullopt;
    }
    double k = oldSpan / newSpan;
    if (!std::isfinite(k)) {
        k = 1;
    }
    // Staying just under the full width keeps the result different from `limits`, which the test
    // at the top would take as "whole range visible" and stop adjusting.
    const double width =
        std::min((visible.rHigh - visible.rLow) * k, (limits.rHigh - limits.rLow) * 0.9999);
    // A view at the right limit stays there. Otherwise its low end is rescaled: 0.2..0.4 with the
    // span going from 10 to 20 gives k = 0.5, width 0.1 and the result 0.1..0.2.
    const double high = visible.rHigh == limits.rHigh
                            ? visible.rHigh
                            : std::min(visible.rLow * k + width, limits.rHigh);
    return TBounds{high - width, high};
}

std::optional<TBounds> FollowPosition(const TBounds &visible,
                                      const TBounds &values,
                                      double previous,
                                      double position,
                                      bool autoFollow,
                                      bool continues)
{
    const double span = values.rHigh - values.rLow;
    const double w = visible.rHigh - visible.rLow;
    const double prev = (previous - values.rLow) / span;
    const double d = std::clamp((position - values.rLow) / span, 0.0, 1.0);
    // The test on `prev` leaves a view alone that was scrolled back while the position was already
    // beyond its right edge.
    const bool move = !autoFollow || !continues || (d >= visible.rHigh && prev <= visible.rHigh)
                      || d < visible.rLow;
    if (!move) {
        return std::nullopt;
    }
    // With a width of 0.2, a position of 0.5 gives 0.3..0.5, while 0.1 gives 0..0.2 so that the
    // view does not start below 0.
    return d >= w ? TBounds{d - w, d} : TBounds{0, w};
}

} // namespace kelvara
