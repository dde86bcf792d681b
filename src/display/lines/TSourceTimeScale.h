#pragma once

#include "display/lines/TSourceScale.h"

namespace kelvara {

// The base axis of a time graph, in seconds: its range is the union of the sources'
// records (StartVal - pre-samples / Fs .. StartVal + post-samples / Fs). Owned by its Qt
// parent; main thread.
class TSourceTimeScale : public TSourceScale
{
public:
    explicit TSourceTimeScale(QWidget *parent = nullptr);

    // On: when the record's span changes, the visible part keeps its length in seconds.
    bool VisibleRangeFixed() const noexcept { return FVisibleRangeFixed; }
    void SetVisibleRangeFixed(bool value) noexcept { FVisibleRangeFixed = value; }
    // Cursor values are absolute times (passed on to the value collection).
    bool AbsoluteVal() const noexcept { return FAbsoluteVal; }
    void SetAbsoluteVal(bool value);

    // Recomputes the value range and SampleStepCount from the sources; with RangeFixed only
    // the step count.
    void UpdateRange() override;

private:
    bool FVisibleRangeFixed = false;
    bool FAbsoluteVal = false;
};

} // namespace kelvara
