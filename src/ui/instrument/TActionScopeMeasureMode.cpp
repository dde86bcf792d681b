/*
 * Runs the button that changes the measure mode. Binding settings decides whether it shows, and
 * change notifications refresh its look through the measure mode rule. A press asks
 * MeasureModeSwitch for the new mode, writes it and traces it.
 */
#include "ui/instrument/TActionScopeMeasureMode.h"

#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

TActionScopeMeasureMode::TActionScopeMeasureMode(QObject *owner)
    : TCustomActionScopeNext(owner)
{
    setText(ToQString(UITexts.GetItem(0x100067)));
    ImageIndex = ImageBlockMode;
}

void TActionScopeMeasureMode::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomActionScopeNext::SetScopeHWNext(settings);
    // Judged at binding and not again on later setting changes.
    setVisible(VisibleForNativeMasks(FScopeHWNext.Get(), 0, SettingBit(5)));
}

void TActionScopeMeasureMode::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    using namespace scope_step_actions;
    if (FScopeHWNext) {
        FollowLook<TActionLook>(*this, [&](TActionLook &look) {
            MeasureModeNextSettingsChanged(*FScopeHWNext, changes.Bits(), look);
        });
    }
}

bool TActionScopeMeasureMode::Execute()
{
    if (!FScopeHWNext) {
        return true;
    }
    // An empty result means no switch: nothing is written or traced. The value written and the
    // value traced are separate fields, so they may differ.
    if (const std::optional<TMeasureModeSwitch> change = MeasureModeSwitch(*FScopeHWNext)) {
        (void)FScopeHWNext->Put(MeasureModeSetting, change->NewValue);
        GlobalUsageStatistics().TraceValue(FTracePrefix + u"MeasureMode", change->TraceValue);
    }
    return true;
}

} // namespace kelvara
