/*
 * Runs the fixed part of a step button around the hooks that derived classes fill in: binding
 * decides visibility, setting changes decide the enabled state, and a press leads through Step to
 * the trace.
 */
#include "ui/instrument/TCustomActionScopeStep.h"

#include "ui/instrument/ScopeStepActions_p.h"

namespace kelvara {

TCustomActionScopeStep::TCustomActionScopeStep(QObject *owner,
                                               bool up,
                                               std::u16string_view stepName)
    : TCustomActionScopeNext(owner)
    , FUp(up)
    , FStepName(stepName)
{}

void TCustomActionScopeStep::SetScopeHWNext(IScopeHWSettings *settings)
{
    // The base must bind first, since the next line reads FScopeHWNext.
    TCustomActionScopeNext::SetScopeHWNext(settings);
    setVisible(StepVisible(FScopeHWNext.Get()));
}

void TCustomActionScopeStep::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    scope_step_actions::FollowEnabled(
        *this, changes, StepWatchMask(), [this](ISettings &next) { return StepEnabled(next); });
}

bool TCustomActionScopeStep::Execute()
{
    if (FScopeHWNext && Step(*FScopeHWNext)) {
        // "Range" with FUp false is traced as "RangeDown".
        Trace(WideString(FStepName) + (FUp ? u"Up" : u"Down"));
    }
    return true;
}

} // namespace kelvara
