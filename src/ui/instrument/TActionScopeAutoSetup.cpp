/*
 * Ties a checkable button to an owned TAutoSetup: a press starts or stops it, and its change event
 * sets the button from Busy again, so a set-up that ends by itself also releases the button.
 * SetScopeHW hands over the instrument, while settings notifications decide whether the button is
 * enabled.
 */
#include "ui/instrument/TActionScopeAutoSetup.h"

#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "common/ui/ControlRoutines.h"
#include "instruments/valid/TAutoSetup.h"
#include "ui/base/QtTexts.h"
#include "ui/instrument/core/ScopeActionRules.h"

namespace kelvara {

TActionScopeAutoSetup::TActionScopeAutoSetup(QObject *owner)
    : TCustomActionScopeNext(owner)
    , CtrlDown(&IsCtrlDown)
    , FAutoSetup(std::make_unique<TAutoSetup>())
{
    setText(ToQString(UITexts.GetItem(0x100153)));
    ImageIndex = ImageAutoSetup;
    ShortCut = 'Q';
    SecondaryShortCuts = {ShortCutOf('Q', scCtrl)};
    SetChecked(false);
    FAutoSetup->OnChanged = TNotifyEvent(this, &TActionScopeAutoSetup::AutoSetupChanged);
}

TActionScopeAutoSetup::~TActionScopeAutoSetup()
{
    // The set-up may still announce its end while it goes: nothing hears it then.
    FAutoSetup->OnChanged = {};
}

void TActionScopeAutoSetup::SetScopeHW(IScopeHW *value)
{
    TCustomActionScopeNext::SetScopeHW(value);
    FAutoSetup->SetInstrument(Query<IInstrument>(value).Get());
}

void TActionScopeAutoSetup::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    // Other changes, and any that come with no settings bound, leave the enabled state as it was.
    if (FScopeHWNext && changes.Contains(MeasureModeSetting)) {
        SetEnabled(AutoSetupEnabled(*FScopeHWNext));
    }
}

bool TActionScopeAutoSetup::Execute()
{
    // The result is just passed back: the set-up starts or stops whatever it is.
    const bool handled = TJXAction::Execute();
    if (!Checked()) {
        // True without Ctrl, false with Ctrl held; an empty CtrlDown counts as not held.
        const bool autoStop = !(CtrlDown && CtrlDown());
        // Provisional: AutoSetupChanged or the last SetChecked below replaces it with Busy.
        SetChecked(true);
        FAutoSetup->Start(autoStop);
        GlobalUsageStatistics().TraceAction(FTracePrefix + u"AutoSetup.Start", autoStop);
    } else {
        SetChecked(false);
        FAutoSetup->Stop();
        Trace(u"AutoSetup.Stop");
    }
    // A set-up that could not start leaves the button up.
    SetChecked(FAutoSetup->Busy());
    return handled;
}

void TActionScopeAutoSetup::AutoSetupChanged(TObject *)
{
    SetChecked(FAutoSetup->Busy());
}

} // namespace kelvara
