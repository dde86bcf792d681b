#include "ui/instrument/TActionScopeTimePerDiv.h"

#include "instruments/valid/TimeBase.h"
#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/ScopeStepRules.h"

namespace kelvara {

using namespace scope_step_actions;

TActionScopeTimePerDivDown::TActionScopeTimePerDivDown(QObject *owner)
    : TCustomActionScopeNext(owner)
    , FTimePerDivMin(TimePerDivDefaultMin)
{
    SetCaption(*this, 0x1002B9);
    ImageIndex = ImageTimePerDivDown;
    ShortCut = ShortCutOf(vkF1 + 10, scCtrl);
}

void TActionScopeTimePerDivDown::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (FScopeHWNext && (changes.Bits() & TimePerDivLimitMask()) != 0) {
        FTimePerDivMin = kelvara::TimePerDivMin(*FScopeHWNext);
    }
    FollowEnabled(*this, changes, TimePerDivWatchMask(), [this](ISettings &next) {
        return TimePerDivEnabled(next, /*up=*/false, FTimePerDivMin);
    });
}

bool TActionScopeTimePerDivDown::Execute()
{
    if (FScopeHW) {
        StepInstrumentTimePerDiv(*FScopeHW, /*up=*/false);
        Trace(u"TimePerDivDown");
    }
    return true;
}

TActionScopeTimePerDivUp::TActionScopeTimePerDivUp(QObject *owner)
    : TCustomActionScopeNext(owner)
    , FTimePerDivMax(TimePerDivDefaultMax)
{
    SetCaption(*this, 0x1002BA);
    ImageIndex = ImageTimePerDivUp;
    ShortCut = ShortCutOf(vkF1 + 11, scCtrl);
}

void TActionScopeTimePerDivUp::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    if (FScopeHWNext && (changes.Bits() & TimePerDivLimitMask()) != 0) {
        FTimePerDivMax = kelvara::TimePerDivMax(*FScopeHWNext);
    }
    FollowEnabled(*this, changes, TimePerDivWatchMask(), [this](ISettings &next) {
        return TimePerDivEnabled(next, /*up=*/true, FTimePerDivMax);
    });
}

bool TActionScopeTimePerDivUp::Execute()
{
    if (FScopeHW) {
        StepInstrumentTimePerDiv(*FScopeHW, /*up=*/true);
        Trace(u"TimePerDivUp");
    }
    return true;
}

} // namespace kelvara
