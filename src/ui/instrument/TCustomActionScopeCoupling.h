#pragma once

#include "ui/instrument/TCustomActionScope.h"
#include "ui/instrument/core/ScopeToggleRules.h"

namespace kelvara {

// The base of a channel's coupling buttons. DC and AC keep the unit of the present coupling
// (ampere stays ampere, anything else becomes volt) and are checked for their coupling; the
// DC/AC toggle swaps DC and AC within the unit, shows the AC or DC picture and is disabled
// for other couplings. Shown for channels that can write the coupling at all (the toggle:
// also read it). A press traces the coupling written.
class TCustomActionScopeCoupling : public TCustomActionScopeNext
{
public:
    TCustomActionScopeCoupling(QObject *owner, TCouplingButton button);

    void SetScopeHWNext(IScopeHWSettings *settings) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

private:
    const TCouplingButton FButton;
};

// DC coupling (D on the first channel).
KELVARA_DOCK_BAR_ACTION(TActionScopeCouplingDC, TCustomActionScopeCoupling);

// AC coupling (A on the first channel).
KELVARA_DOCK_BAR_ACTION(TActionScopeCouplingAC, TCustomActionScopeCoupling);

// Swaps DC and AC.
KELVARA_DOCK_BAR_ACTION(TActionScopeCouplingDCACToggle, TCustomActionScopeCoupling);

} // namespace kelvara
