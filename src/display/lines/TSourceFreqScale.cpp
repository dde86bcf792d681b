/*
 * Derives a frequency axis's value range, step count and smallest step from its sources' extents,
 * and gives a logarithmic axis its lower end. Listeners hear of a changed step count only after it
 * is stored.
 */
#include "display/lines/TSourceFreqScale.h"

#include "common/UnitTexts.h"
#include "display/lines/GraphOptions.h"
#include "foundation/TSourceEventsMultiSink.h"

#include <cmath>

namespace kelvara {

namespace {

// Data size, bins per hertz, start value.
constexpr std::uint32_t FreqRangeChanges = 0x64;

} // namespace

TSourceFreqScale::TSourceFreqScale(QWidget *parent)
    : TSourceScale(TDomain::dmFrequency, FreqRangeChanges, parent)
{
    SetUnit(UnitFrequency);
    SetSigFigures(6);
}

void TSourceFreqScale::UpdateRange()
{
    const double previous = SampleStepCount();
    const std::vector<TSourceExtent> sources = SourceExtents();
    if (RangeFixed()) {
        const double bins = LargestRate(sources);
        if (bins > 0) {
            FMinFreq = 1 / bins;
        }
        StoreSampleStepCount((MaxVal() - MinVal()) * bins);
        NotifySampleStepCount(previous);
        return;
    }
    const std::optional<TBaseRange> range = FreqRangeOfSources(sources, IgnoreRefBaseRange);
    if (!range) {
        StoreSampleStepCount(0);
        return;
    }
    FMinFreq = 1 / range->rate;
    // A logarithm needs a positive start, so a log axis skips the bin at 0: with 4 bins per hertz,
    // 0..100 becomes 0.25..100 and 399 steps instead of 400.
    const double lo = AxisType() == TAxisType::atLog && range->lo == 0 ? FMinFreq : range->lo;
    StoreSampleStepCount((range->hi - lo) * range->rate);
    SetMinMaxVal(lo, range->hi);
    NotifySampleStepCount(previous);
}

void TSourceFreqScale::AxisTypeChanged()
{
    // Switching between linear and logarithmic can move the lower end.
    UpdateRange();
    TSourceScale::AxisTypeChanged();
}

double TSourceFreqScale::GetLnMinVal() const
{
    if (MinVal() > 0) {
        return std::log(MinVal());
    }
    return FMinFreq > 0 ? std::log(FMinFreq) : 0;
}

} // namespace kelvara
