/*
 * Derives the value range and sample step count of a time axis from the extents its sources
 * report, each time one of the flags in TimeRangeChanges arrives or the absolute mode changes.
 */
#include "display/lines/TSourceTimeScale.h"

#include "common/FieldReplace.h"
#include "common/UnitTexts.h"
#include "display/lines/GraphOptions.h"
#include "foundation/TSourceEventsMultiSink.h"

namespace kelvara {

namespace {

// Sample frequency, data size, pre-samples, start value.
constexpr std::uint32_t TimeRangeChanges = 0x4E;

} // namespace

TSourceTimeScale::TSourceTimeScale(QWidget *parent)
    : TSourceScale(TDomain::dmTime, TimeRangeChanges, parent)
{
    SetUnit(UnitTime);
    SetTextFormat(TTextFormat::tfTime);
    SetSigFigures(6);
}

void TSourceTimeScale::SetAbsoluteVal(bool value)
{
    if (!Replace(FAbsoluteVal, value)) {
        return;
    }
    UpdateRange();
}

void TSourceTimeScale::UpdateRange()
{
    const double previous = SampleStepCount();
    const std::vector<TSourceExtent> sources = SourceExtents();
    if (RangeFixed()) {
        // With a fixed range the count follows from the fastest source: 2 s at 1000 samples per
        // second give 2000 steps.
        StoreSampleStepCount((MaxVal() - MinVal()) * LargestRate(sources));
        NotifySampleStepCount(previous);
        return;
    }
    const std::optional<TBaseRange> range = TimeRangeOfSources(sources, IgnoreRefBaseRange);
    // Without a usable range the old limits stay and the count drops to 0 without a notification.
    if (!range) {
        StoreSampleStepCount(0);
        return;
    }
    // The range follows the data whatever the answer: a range that no longer covers the
    // record would hide data.
    (void)AutoChangingAllowed();
    if (FVisibleRangeFixed) {
        // Must run before SetMinMaxVal, since MaxVal() - MinVal() still has to be the old span
        // here.
        if (const auto visible = KeepVisibleLength(
                Bounds(), MaxVal() - MinVal(), range->hi - range->lo, AbsBounds())) {
            SetMinMax(*visible);
        }
    }
    StoreSampleStepCount((range->hi - range->lo) * range->rate);
    SetMinMaxVal(range->lo, range->hi);
    NotifySampleStepCount(previous);
}

} // namespace kelvara
