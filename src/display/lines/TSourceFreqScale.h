#pragma once

#include "display/lines/TSourceScale.h"

namespace kelvara {

// The base axis of a frequency graph, in hertz: its range is the union of the sources'
// spectra (StartVal .. StartVal + size / bins per hertz); a logarithmic axis starting at 0
// begins at the frequency step instead. Owned by its Qt parent; main thread.
class TSourceFreqScale : public TSourceScale
{
public:
    explicit TSourceFreqScale(QWidget *parent = nullptr);

    // The frequency step: 1 / (largest bins per hertz of the sources).
    double MinFreq() const noexcept { return FMinFreq; }

    // Recomputes the value range, SampleStepCount and the frequency step from the
    // sources; with RangeFixed the step count and the frequency step only. Without a
    // source of positive bins per hertz the frequency step stays.
    void UpdateRange() override;
    void AxisTypeChanged() override;
    double GetLnMinVal() const override;

private:
    double FMinFreq = 0;
};

} // namespace kelvara
