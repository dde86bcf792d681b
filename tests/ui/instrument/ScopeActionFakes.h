#pragma once

#include "instruments/SettingsFakes.h"
#include "instruments/settings/TSettingsInterfaces.h"
#include "platform/com/TInterfacedObject.h"
#include "ui/instrument/TCustomActionScope.h"

#include <stdexcept>
#include <vector>

namespace kelvara::test {

// Settings of a fake instrument or channel; every setting readable unless a test says
// otherwise.
class TFakeScopeSettings : public TSettingsInterfaces<TCachedSettings, IScopeHWSettings>
{
public:
    using TSettingsInterfaces::TSettingsInterfaces;
};

// A channel with a current and a next settings group over fake devices, at position `nr`.
// Its settings' owner publishes no name.
class TFakeChannel : public TInterfacedObject<IChannel>
{
public:
    explicit TFakeChannel(std::int32_t nr = 0)
        : FNr(nr)
    {
        NextDevice.Values[0] = -1;
        CurrentDevice.Values[0] = -1;
    }

    TFakeDevice NextDevice;
    TFakeDevice CurrentDevice;
    TOwned<TFakeScopeSettings> Next = NextDevice.MakeSettings<TFakeScopeSettings>();
    TOwned<TFakeScopeSettings> Current = CurrentDevice.MakeSettings<TFakeScopeSettings>();

    TComPtr<ISettings> GetCurrent() override
    {
        return TComPtr<ISettings>(static_cast<IScopeHWSettings *>(Current.get()));
    }
    TComPtr<ISettings> GetNext() override
    {
        return TComPtr<ISettings>(static_cast<IScopeHWSettings *>(Next.get()));
    }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx) override { return nullptr; }
    TComPtr<IChannelSettings> GetCurrentChannelSettings() override { return nullptr; }
    TComPtr<IChannelSettings> GetNextChannelSettings() override { return nullptr; }
    TComPtr<IChannelSettings> GetChannelSettings(TSettingsGroup) override { return nullptr; }
    TComPtr<IInstrument> GetInstrument() override { return nullptr; }
    std::int32_t GetChannelNr() override { return FNr; }
    double GetProbeGain() override { return 1; }
    void SetProbeGain(double) override {}
    TConnectorKind GetConnectorKind() override { return {}; }
    bool GetIsDifferential() override { return false; }

private:
    std::int32_t FNr;
};

// An action that records what reaches it: the masks of both groups and its executions.
class TRecordingAction : public TCustomActionScopeCurrentNext
{
public:
    explicit TRecordingAction(QObject *owner = nullptr)
        : TCustomActionScopeCurrentNext(owner)
    {
        ShortCut = ShortCutOf(vkF1 + 4, 0);
    }
    void NextSettingsChanged(IInterface *, TSettingMask changes) override
    {
        NextMasks.push_back(changes.Bits());
    }
    void CurrentSettingsChanged(IInterface *, TSettingMask changes) override
    {
        CurrentMasks.push_back(changes.Bits());
    }
    bool Execute() override
    {
        ++Executions;
        return true;
    }

    std::vector<std::uint64_t> NextMasks;
    std::vector<std::uint64_t> CurrentMasks;
    int Executions = 0;
};

// Fails while being made.
class TFailingAction : public TRecordingAction
{
public:
    explicit TFailingAction(QObject *owner = nullptr)
        : TRecordingAction(owner)
    {
        throw std::runtime_error("cannot be made");
    }
};

// Fails while being bound.
class TFailingBindAction : public TRecordingAction
{
public:
    using TRecordingAction::TRecordingAction;
    void SetScopeHW(IScopeHW *) override { throw std::runtime_error("cannot be bound"); }
};

} // namespace kelvara::test
