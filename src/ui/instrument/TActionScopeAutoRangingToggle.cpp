/*
 * Implements an on/off button for one channel setting, with the setting, pictures and trace name
 * as constructor arguments, and derives the automatic ranging and safe ground buttons from it.
 * Binding settings decides the visibility, and change notifications refresh the look. A press goes
 * through SwitchOnOff and does not set the checked state itself.
 */
#include "ui/instrument/TActionScopeAutoRangingToggle.h"

#include "common/TUsageStatistics.h"
#include "instruments/settings/HWInterfaces.h"
#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

namespace kelvara {

// FTraceName is a view, so the text passed in must outlive the action, as the string literals used
// below do.
TCustomActionScopeOnOffToggle::TCustomActionScopeOnOffToggle(QObject *owner,
                                                             TSettingIndex setting,
                                                             TOnOffPictures pictures,
                                                             std::u16string_view traceName)
    : TCustomActionScopeNext(owner)
    , FSetting(setting)
    , FPictures(pictures)
    , FTraceName(traceName)
{
    SetChecked(false);
}

void TCustomActionScopeOnOffToggle::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomActionScopeNext::SetScopeHWNext(settings);
    // Judged from FScopeHWNext after the base call, not from the argument; the rule also has to
    // accept null here.
    setVisible(OnOffToggleVisible(FScopeHWNext.Get(), FSetting));
}

void TCustomActionScopeOnOffToggle::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    using namespace scope_step_actions;
    if (FScopeHWNext) {
        // The rule gets just the changed bits and edits the look handed to it; with no settings
        // bound the last look stays.
        FollowLook<TToggleLook>(*this, [&](TToggleLook &look) {
            OnOffToggleChanged(*FScopeHWNext, FSetting, FPictures, changes.Bits(), look);
        });
    }
}

bool TCustomActionScopeOnOffToggle::Execute()
{
    if (!FScopeHWNext) {
        return true;
    }
    // This tests whether there is a value, not the value itself: a switch to off gives an optional
    // holding false and is still traced, while an empty one traces nothing.
    if (const std::optional<bool> on = SwitchOnOff(*FScopeHWNext, FSetting)) {
        GlobalUsageStatistics().TraceValue(FTracePrefix + WideString(FTraceName), *on);
    }
    return true;
}

TActionScopeAutoRangingToggle::TActionScopeAutoRangingToggle(QObject *owner)
    : TCustomActionScopeOnOffToggle(
        owner, channel_index::AutoRanging, AutoRangingPictures, u"AutoRanging")
{
    using namespace scope_step_actions;
    SetCaption(*this, JXID_AutoRanging);
    ImageIndex = ImageAutoRangingOn;
    ShortCut = 'R';
}

TActionScopeSafeGroundEnabledToggle::TActionScopeSafeGroundEnabledToggle(QObject *owner)
    : TCustomActionScopeOnOffToggle(
        owner, channel_index::SafeGroundEnabled, SafeGroundPictures, u"SafeGroundEnabled")
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x10042C);
    ImageIndex = ImageSafeGroundOn;
}

} // namespace kelvara
