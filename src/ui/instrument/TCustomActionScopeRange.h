#pragma once

#include "ui/instrument/TCustomActionScopeStep.h"
#include "ui/instrument/core/ScopeStepRules.h"

namespace kelvara {

// The base of the step buttons that move a value through its list of allowed values: the
// channel's input range and the instrument's resolution. A press writes the next listed
// value down or up and traces the step; with no value to go to nothing is written or traced.
// Shown for instruments that can write the value and read it with its list at all.
class TCustomActionScopeListStep : public TCustomActionScopeStep
{
public:
    TCustomActionScopeListStep(QObject *owner,
                               const TListStepSettings &list,
                               bool up,
                               std::u16string_view stepName);

protected:
    bool StepVisible(ISettings *next) const override { return ListStepVisible(next, FList); }
    std::uint64_t StepWatchMask() const override { return ListStepWatchMask(FList); }
    bool StepEnabled(ISettings &next) const override { return ListStepEnabled(next, FList, FUp); }
    bool Step(IScopeHWSettings &next) override;

private:
    const TListStepSettings FList;
};

// Steps a channel's input range (F5 and F6 on the first channel).
class TCustomActionScopeRange : public TCustomActionScopeListStep
{
public:
    TCustomActionScopeRange(QObject *owner, bool up);
};

KELVARA_DOCK_BAR_ACTION(TActionScopeRangeDown, TCustomActionScopeRange);

KELVARA_DOCK_BAR_ACTION(TActionScopeRangeUp, TCustomActionScopeRange);

// Steps the instrument's vertical resolution.
class TCustomActionScopeResolution : public TCustomActionScopeListStep
{
public:
    TCustomActionScopeResolution(QObject *owner, bool up);
};

KELVARA_DOCK_BAR_ACTION(TActionScopeResolutionDown, TCustomActionScopeResolution);

KELVARA_DOCK_BAR_ACTION(TActionScopeResolutionUp, TCustomActionScopeResolution);

} // namespace kelvara
