/*
 * Implements both time per division buttons in one base class, where FUp picks the limit, the step
 * direction and the trace name. Setting changes renew the limit and then the enabled state, and a
 * press leaves the stepping to StepInstrumentTimePerDiv.
 */
#include "ui/instrument/TActionScopeTimePerDiv.h"

#include "instruments/valid/TimeBase.h"
#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/ScopeStepRules.h"

namespace kelvara {

// FLimit starts at a default, so the limit can be read before any settings are bound.
TCustomActionScopeTimePerDiv::TCustomActionScopeTimePerDiv(QObject *owner, bool up)
    : TCustomActionScopeNext(owner)
    , FLimit(up ? TimePerDivDefaultMax : TimePerDivDefaultMin)
    , FUp(up)
{}

void TCustomActionScopeTimePerDiv::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    using namespace scope_step_actions;
    // The limit is renewed before FollowEnabled, whose rule reads FLimit; in the other order the
    // button would be judged against the old limit.
    if (FScopeHWNext && (changes.Bits() & TimePerDivLimitMask()) != 0) {
        FLimit = FUp ? TimePerDivMax(*FScopeHWNext) : TimePerDivMin(*FScopeHWNext);
    }
    FollowEnabled(*this, changes, TimePerDivWatchMask(), [this](ISettings &next) {
        return TimePerDivEnabled(next, FUp, FLimit);
    });
}

bool TCustomActionScopeTimePerDiv::Execute()
{
    if (FScopeHW) {
        StepInstrumentTimePerDiv(*FScopeHW, FUp);
        Trace(FUp ? u"TimePerDivUp" : u"TimePerDivDown");
    }
    return true;
}

TActionScopeTimePerDivDown::TActionScopeTimePerDivDown(QObject *owner)
    : TCustomActionScopeTimePerDiv(owner, /*up=*/false)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x1002B9);
    ImageIndex = ImageTimePerDivDown;
    // Function key codes are consecutive, so F1 plus 10 is F11.
    ShortCut = ShortCutOf(vkF1 + 10, scCtrl);
}

TActionScopeTimePerDivUp::TActionScopeTimePerDivUp(QObject *owner)
    : TCustomActionScopeTimePerDiv(owner, /*up=*/true)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x1002BA);
    ImageIndex = ImageTimePerDivUp;
    ShortCut = ShortCutOf(vkF1 + 11, scCtrl);
}

} // namespace kelvara
