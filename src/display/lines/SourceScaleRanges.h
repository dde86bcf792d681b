#pragma once

#include "foundation/ValueRecords.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

class ISource;

// The rules of the time and frequency (base) scales, without the control: the value range
// that the sources of a graph cover and the following of a streaming position.

// What one source tells a base scale. `rate` is the sample frequency (time) or the bins per
// hertz (frequency); `held` marks the output of a memory-hold block (or of a logarithm block
// fed by one).
struct TSourceExtent
{
    std::int64_t dataSize = 0;
    double rate = 0;
    double startVal = 0;
    std::int64_t preSamples = 0;
    bool held = false;
};

// The extent of `source` as a base scale sees it; `held` through the block markers.
TSourceExtent SourceExtentOf(ISource *source, bool frequency);

// The union of the contributing sources' intervals and the largest rate among them.
struct TBaseRange
{
    double lo = 0;
    double hi = 0;
    double rate = 0;
};

// Time axis: a source contributes when it holds data and its sample frequency is not 0:
// [startVal - pre / Fs, startVal + (size - pre) / Fs]. With `ignoreHeld`, held sources are
// left out unless that leaves none contributing. Nothing when no source contributes.
std::optional<TBaseRange> TimeRangeOfSources(const std::vector<TSourceExtent> &sources,
                                             bool ignoreHeld);
// Frequency axis: a source contributes when its size and bins per hertz b are not 0:
// [startVal, startVal + size / b]; held sources as above.
std::optional<TBaseRange> FreqRangeOfSources(const std::vector<TSourceExtent> &sources,
                                             bool ignoreHeld);
// The largest rate of all sources, at least 0 (the range-fixed case).
double LargestRate(const std::vector<TSourceExtent> &sources) noexcept;

// The visible part that keeps its length in values when the value span changes from
// `oldSpan` to `newSpan` inside `limits`; nothing when the span stays or the whole range is
// visible.
std::optional<TBounds>
KeepVisibleLength(const TBounds &visible, double oldSpan, double newSpan, const TBounds &limits);

// Where the visible part of a scale over the values `values` goes when a followed source has
// reached `position` (its previous new data stood at `previous`); nothing when it stays.
// It moves when following is not automatic, when the block starts a new stream
// (`continues` false), when the position reached or passed the right edge from inside, or
// when it lies left of the visible part; it then keeps its width and ends at the position.
std::optional<TBounds> FollowPosition(const TBounds &visible,
                                      const TBounds &values,
                                      double previous,
                                      double position,
                                      bool autoFollow,
                                      bool continues);

} // namespace kelvara
