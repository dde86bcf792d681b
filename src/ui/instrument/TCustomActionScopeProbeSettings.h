#pragma once

#include "ui/instrument/TCustomActionScope.h"

namespace kelvara {

// The base of the channel actions on the channel's probe gain: bound to its probe-gain
// interface and told of every change of the gain from binding until re-binding or
// destruction. Shown for channels that have a probe gain (and with nothing bound).
class TCustomActionScopeProbeSettings : public TCustomActionScope
{
public:
    using TCustomActionScope::TCustomActionScope;
    ~TCustomActionScopeProbeSettings() override;

    void SetScopeHW(IScopeHW *value) override;
    // Moves the change handler to `probe` and takes its state at once; nil unchecks.
    void SetProbeGainWorkAround(IProbeGainWorkAround *probe);
    // The probe gain changed.
    virtual void ProbeGainChanged(IChannel *sender);

protected:
    TComPtr<IProbeGainWorkAround> FProbeGainWorkAround;
};

// Inverts the probe gain; checked while it is negative, enabled while the gain may be
// changed. Traces the checked state after the change.
class TActionScopeProbeGainInvert : public TCustomActionScopeProbeSettings
{
public:
    explicit TActionScopeProbeGainInvert(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeProbeGainInvert"; }

    void ProbeGainChanged(IChannel *sender) override;
    bool Execute() override;
};

} // namespace kelvara
