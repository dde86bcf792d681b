#include "ui/instrument/TCustomActionScopeSampleFrequency.h"

#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/ScopeStepRules.h"

namespace kelvara {

using namespace scope_step_actions;

TCustomActionScopeSampleFrequency::TCustomActionScopeSampleFrequency(QObject *owner, bool up)
    : TCustomActionScopeNext(owner)
    , FUp(up)
{}

void TCustomActionScopeSampleFrequency::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomActionScopeNext::SetScopeHWNext(settings);
    setVisible(SampleFrequencyStepVisible(FScopeHWNext.Get()));
}

void TCustomActionScopeSampleFrequency::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    FollowEnabled(*this, changes, SampleFrequencyWatchMask(), [this](ISettings &next) {
        return SampleFrequencyStepEnabled(next, FUp);
    });
}

bool TCustomActionScopeSampleFrequency::Execute()
{
    if (FScopeHWNext && StepSampleFrequency(*FScopeHWNext, FUp)) {
        Trace(FUp ? u"SampleFrequencyUp" : u"SampleFrequencyDown");
    }
    return true;
}

TActionScopeSampleFrequencyDown::TActionScopeSampleFrequencyDown(QObject *owner)
    : TCustomActionScopeSampleFrequency(owner, /*up=*/false)
{
    SetCaption(*this, 0x10028E);
    ImageIndex = ImageSampleFrequencyDown;
    ShortCut = ShortCutOf(vkF1 + 2, 0);
}

TActionScopeSampleFrequencyUp::TActionScopeSampleFrequencyUp(QObject *owner)
    : TCustomActionScopeSampleFrequency(owner, /*up=*/true)
{
    SetCaption(*this, 0x10028F);
    ImageIndex = ImageSampleFrequencyUp;
    ShortCut = ShortCutOf(vkF1 + 3, 0);
}

TCustomActionScopeTimeResolution::TCustomActionScopeTimeResolution(QObject *owner, bool up)
    : TCustomActionScopeNext(owner)
    , FUp(up)
{}

void TCustomActionScopeTimeResolution::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomActionScopeNext::SetScopeHWNext(settings);
    setVisible(DataSizeStepVisible(FScopeHWNext.Get()));
}

void TCustomActionScopeTimeResolution::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    FollowEnabled(*this, changes, TimeResolutionWatchMask(FUp), [this](ISettings &next) {
        return TimeResolutionStepEnabled(next, FUp);
    });
}

bool TCustomActionScopeTimeResolution::Execute()
{
    if (FScopeHWNext && StepTimeResolution(*FScopeHWNext, FUp)) {
        Trace(FUp ? u"TimeResolutionUp" : u"TimeResolutionDown");
    }
    return true;
}

TActionScopeTimeResolutionDown::TActionScopeTimeResolutionDown(QObject *owner)
    : TCustomActionScopeTimeResolution(owner, /*up=*/false)
{
    SetCaption(*this, 0x1002B7);
    ImageIndex = ImageTimeResolutionDown;
}

TActionScopeTimeResolutionUp::TActionScopeTimeResolutionUp(QObject *owner)
    : TCustomActionScopeTimeResolution(owner, /*up=*/true)
{
    SetCaption(*this, 0x1002B8);
    ImageIndex = ImageTimeResolutionUp;
}

} // namespace kelvara
