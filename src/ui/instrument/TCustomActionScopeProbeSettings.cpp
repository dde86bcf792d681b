/*
 * Keeps an action registered with a channel's probe-gain object and turns a press into a change of
 * the gain's sign. Binding runs from SetScopeHW through SetProbeGainWorkAround, which moves the
 * handler and then calls ProbeGainChanged once, so the first reading and later notifications take
 * the same path. Execute only writes the gain and traces; the check mark is left to
 * ProbeGainChanged.
 */
#include "ui/instrument/TCustomActionScopeProbeSettings.h"

#include "common/TUsageStatistics.h"
#include "ui/instrument/ScopeStepActions_p.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/ScopeToggleRules.h"

namespace kelvara {

TCustomActionScopeProbeSettings::~TCustomActionScopeProbeSettings()
{
    // Unbinding takes the handler off the gain object, which could otherwise call into a destroyed
    // action.
    SetProbeGainWorkAround(nullptr);
}

void TCustomActionScopeProbeSettings::SetScopeHW(IScopeHW *value)
{
    TCustomActionScope::SetScopeHW(value);
    SetProbeGainWorkAround(Query<IProbeGainWorkAround>(value).Get());
    // Must follow the binding, because it tests the pointer just stored.
    setVisible(!value || FProbeGainWorkAround);
}

void TCustomActionScopeProbeSettings::SetProbeGainWorkAround(IProbeGainWorkAround *probe)
{
    if (probe == FProbeGainWorkAround.Get()) {
        return;
    }
    // Built afresh on each call, so removal has to match the handler by its object and method.
    const TProbeGainChangedHandler handler(this,
                                           &TCustomActionScopeProbeSettings::ProbeGainChanged);
    if (FProbeGainWorkAround) {
        FProbeGainWorkAround->RemoveProbeGainChangedHandler(handler);
    }
    FProbeGainWorkAround = probe;
    if (probe) {
        probe->AddProbeGainChangedHandler(handler);
        ProbeGainChanged(nullptr);
    } else {
        SetChecked(false);
    }
}

void TCustomActionScopeProbeSettings::ProbeGainChanged(IChannel *) {}

TActionScopeProbeGainInvert::TActionScopeProbeGainInvert(QObject *owner)
    : TCustomActionScopeProbeSettings(owner)
{
    using namespace scope_step_actions;
    SetCaption(*this, 0x100156);
    ImageIndex = ImageProbeGainInvert;
    SetChecked(false);
}

void TActionScopeProbeGainInvert::ProbeGainChanged(IChannel *)
{
    SetEnabled(FProbeGainWorkAround && FProbeGainWorkAround->GetProbeGainEnabled());
    SetChecked(FProbeGainWorkAround && FProbeGainWorkAround->GetProbeGain() < 0);
}

bool TActionScopeProbeGainInvert::Execute()
{
    if (!FProbeGainWorkAround) {
        return true;
    }
    // A gain of 10 becomes -10 and the next press makes it 10 again; 0 stays 0.
    FProbeGainWorkAround->SetProbeGain(0 - FProbeGainWorkAround->GetProbeGain());
    if (const std::optional<WideString> prefix = ObjectTracePrefix(FProbeGainWorkAround.Get())) {
        GlobalUsageStatistics().TraceValue(*prefix + u"ProbeGainInvert", Checked());
    }
    return true;
}

} // namespace kelvara
