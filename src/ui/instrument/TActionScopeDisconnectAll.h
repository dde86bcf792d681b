#pragma once

#include "ui/instrument/TCustomActionScope.h"

namespace kelvara {

// Disconnects the channel from every sink it feeds (graphs, meters, blocks). Shown for
// channels that are sources; enabled while the channel is switched on.
class TActionScopeDisconnectAll : public TCustomActionScopeNext
{
public:
    explicit TActionScopeDisconnectAll(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeDisconnectAll"; }

    void SetScopeHW(IScopeHW *value) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;
};

// Puts a new meter on the channel and adds it to the measuring setup. The meter class comes
// from the registry of signal classes: while none is registered the action is disabled.
// Shown for channels that are sources; enabled while the channel is on or can be switched on.
class TActionScopeCreateMeter : public TCustomActionScopeNext
{
public:
    explicit TActionScopeCreateMeter(QObject *owner = nullptr);
    const char *ClassName() const noexcept override { return "TActionScopeCreateMeter"; }

    void SetScopeHW(IScopeHW *value) override;
    void NextSettingsChanged(IInterface *sender, TSettingMask changes) override;
    bool Execute() override;

private:
    void UpdateEnabled();
};

// The object is nil (everything shows) or a channel that is a data source.
bool ChannelSourceActionVisible(IScopeHW *value);

} // namespace kelvara
