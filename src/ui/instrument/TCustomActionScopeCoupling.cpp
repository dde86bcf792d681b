/*
 * Offers a channel's coupling as buttons that differ only in the TCouplingButton they pass to the
 * shared base. The rule functions decide visibility, look and the value to write from the bound
 * settings and that button kind, while the base applies the results. A press writes to the next
 * settings group, whose change notification updates the look.
 */
#include "ui/instrument/TCustomActionScopeCoupling.h"

#include "common/TUsageStatistics.h"
#include "instruments/settings/HWInterfaces.h"
#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"

namespace kelvara {

namespace {

WideString CouplingCaption(std::u16string_view kinds)
{
    // Kinds of "DC" give the coupling text followed by " : DC".
    return UITexts.GetItem(JXID_Coupling) + u" : " + WideString(kinds);
}

} // namespace

TCustomActionScopeCoupling::TCustomActionScopeCoupling(QObject *owner, TCouplingButton button)
    : TCustomActionScopeNext(owner)
    , FButton(button)
{
    SetChecked(false);
}

void TCustomActionScopeCoupling::SetScopeHWNext(IScopeHWSettings *settings)
{
    TCustomActionScopeNext::SetScopeHWNext(settings);
    // Evaluated after the base has bound the group, and also for nil, so visibility always matches
    // what FScopeHWNext holds now.
    setVisible(CouplingButtonVisible(FScopeHWNext.Get(), FButton));
}

void TCustomActionScopeCoupling::NextSettingsChanged(IInterface *, TSettingMask changes)
{
    using namespace scope_step_actions;
    if (FScopeHWNext) {
        FollowLook<TToggleLook>(*this, [&](TToggleLook &look) {
            CouplingButtonChanged(*FScopeHWNext, FButton, changes.Bits(), look);
        });
    }
}

bool TCustomActionScopeCoupling::Execute()
{
    if (!FScopeHWNext) {
        return true;
    }
    // Without a choice nothing is written or traced, yet the press still counts as handled.
    if (const std::optional<TCouplingChoice> choice =
            CouplingButtonChoice(*FScopeHWNext, FButton)) {
        (void)FScopeHWNext->Put(channel_index::Coupling, choice->Value);
        GlobalUsageStatistics().TraceValue(FTracePrefix + u"Coupling", choice->Trace);
    }
    return true;
}

TActionScopeCouplingDC::TActionScopeCouplingDC(QObject *owner)
    : TCustomActionScopeCoupling(owner, TCouplingButton::cbDC)
{
    setText(ToQString(CouplingCaption(UITexts.GetItem(JXID_DC))));
    ImageIndex = ImageCouplingDC;
    // A bare letter is its own key code, so no modifier is needed.
    ShortCut = 'D';
}

TActionScopeCouplingAC::TActionScopeCouplingAC(QObject *owner)
    : TCustomActionScopeCoupling(owner, TCouplingButton::cbAC)
{
    setText(ToQString(CouplingCaption(UITexts.GetItem(JXID_AC))));
    ImageIndex = ImageCouplingAC;
    ShortCut = 'A';
}

TActionScopeCouplingDCACToggle::TActionScopeCouplingDCACToggle(QObject *owner)
    : TCustomActionScopeCoupling(owner, TCouplingButton::cbToggle)
{
    setText(ToQString(CouplingCaption(UITexts.GetItem(JXID_DC) + u"/" + UITexts.GetItem(JXID_AC))));
    ImageIndex = ImageCouplingDCAC;
}

} // namespace kelvara
