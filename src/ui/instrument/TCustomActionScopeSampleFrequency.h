#pragma once

#include "ui/instrument/TCustomActionScopeStep.h"
#include "ui/instrument/core/ScopeStepRules.h"

namespace kelvara {

// The base of the buttons that step the instrument's sample frequency through its list
// (F3 and F4); beyond the ends of the list a step down or up tries the next values of the
// 1-2-5 series. Shown for instruments that can write the sample frequency and read it with
// its list at all.
class TCustomActionScopeSampleFrequency : public TCustomActionScopeStep
{
public:
    TCustomActionScopeSampleFrequency(QObject *owner, bool up);

protected:
    bool StepVisible(ISettings *next) const override { return SampleFrequencyStepVisible(next); }
    std::uint64_t StepWatchMask() const override { return SampleFrequencyWatchMask(); }
    bool StepEnabled(ISettings &next) const override
    {
        return SampleFrequencyStepEnabled(next, FUp);
    }
    bool Step(IScopeHWSettings &next) override { return StepSampleFrequency(next, FUp); }
};

KELVARA_DOCK_BAR_ACTION(TActionScopeSampleFrequencyDown, TCustomActionScopeSampleFrequency);

KELVARA_DOCK_BAR_ACTION(TActionScopeSampleFrequencyUp, TCustomActionScopeSampleFrequency);

// The base of the buttons that change the time resolution: the sample frequency steps to the
// neighbouring listed value (or halves or doubles) and the record length follows, so that
// the record keeps its duration; the instrument sees both changes at once. Shown for
// instruments that can write the record length and read it with its maximum at all.
class TCustomActionScopeTimeResolution : public TCustomActionScopeStep
{
public:
    TCustomActionScopeTimeResolution(QObject *owner, bool up);

protected:
    bool StepVisible(ISettings *next) const override { return DataSizeStepVisible(next); }
    std::uint64_t StepWatchMask() const override { return TimeResolutionWatchMask(FUp); }
    bool StepEnabled(ISettings &next) const override
    {
        return TimeResolutionStepEnabled(next, FUp);
    }
    bool Step(IScopeHWSettings &next) override { return StepTimeResolution(next, FUp); }
};

KELVARA_DOCK_BAR_ACTION(TActionScopeTimeResolutionDown, TCustomActionScopeTimeResolution);

KELVARA_DOCK_BAR_ACTION(TActionScopeTimeResolutionUp, TCustomActionScopeTimeResolution);

} // namespace kelvara
