#pragma once

#include "instruments/hw/TCustomChannel.h"
#include "instruments/trigger/TCustomTriggerChannel.h"

#include <cstdint>
#include <memory>

namespace kelvara {

class IChannelConnectionTest;
class TChannelRef;
class TCombiHW;
class TConTestChan;
class TSourceEventsSingleSink;

// What a combined instrument needs of a channel it wraps around one of a member's channels,
// whichever base the wrapper has.
class TWrapperChannelBase
{
public:
    TCustomChannel &AsChannel() noexcept { return *FSelf; }
    // Nil once the member channel has ended.
    TComPtr<IChannel> MemberChannel() const { return FChannelI; }
    // Settings (kind 0) and channel trigger settings (kind 1) of the member channel's group.
    [[nodiscard]] HRESULT
    PutMember(std::int32_t kind, std::int32_t group, TSettingIndex setting, std::int64_t value);
    [[nodiscard]] HRESULT
    GetMember(std::int32_t kind, std::int32_t group, TSettingIndex setting, std::int64_t &value);

    // The identity of the member instrument, for comparison only.
    IInterface *MemberIdentity = nullptr;

protected:
    TWrapperChannelBase(TCustomChannel *self, TCombiHW *owner, IChannel *aChannel);
    ~TWrapperChannelBase();

    TCombiHW *Combi() const noexcept;
    // Steps of set-up after the channel's own settings exist: the member's change events,
    // its connection test, its settings changes, data type and probe gain, its
    // demonstration-signal items.
    void ConnectMember();
    void DisconnectMember() noexcept;
    // The member's settings of kind (0 channel, 1 trigger) and group.
    TComPtr<ISettings> MemberSettings(std::int32_t kind, std::int32_t group) const;
    TSettingMask MemberNativeSupports(std::int32_t group, std::uint32_t options) const;
    WideString PostFixName(WideString name, TNameFlags options) const;
    void LoadDemoSignal(TIFFStream *aIFF, PChunkItem aChunk);
    virtual void ChangingForNewData() = 0;

    TCustomChannel *FSelf;
    std::unique_ptr<TSourceEventsSingleSink> FEventSink;
    TOwned<TConTestChan> FConnectionTest;
    TChannelRef *FChannelRef = nullptr;
    TComPtr<IChannel> FChannelI;
    TComPtr<ISource> FChannelSourceI;
    TComPtr<IChannelConnectionTest> FChannelConnectionTestI;

private:
    void MemberChannelChanged(TObject *sender, IInterface *source, std::uint32_t changes);
    void MemberChannelHiding(TObject *sender);
    void MemberCurrentChanged(IInterface *sender, TSettingMask changes);
    void MemberNextChanged(IInterface *sender, TSettingMask changes);
    void MemberTriggerCurrentChanged(IInterface *sender, TSettingMask changes);
    void MemberTriggerNextChanged(IInterface *sender, TSettingMask changes);
    void MemberConnectionTestChanged(IInterface *sender, TSettingMask changes);
    HRESULT PutConnectionTest(TSettingIndex setting, std::int64_t value);
    HRESULT GetConnectionTest(TSettingIndex setting, std::int64_t &value);
    TSettingMask ConnectionTestNativeSupports(std::uint32_t options);
    void SetSettingsHandlers(bool add);

    TCombiHW *FOwner;
    bool FHandlersSet = false;
};

// What the two wrapper channels below share over their channel base (TCustomChannel or
// TCustomTriggerChannel): the name with the member channel under the post-fix option, the
// member's samples, value range and probe gain, the member's connection test, and set-up and
// teardown around the member. Instantiated for both bases in TWrapperChannel.cpp.
template <class TChannelBase>
class TWrapperChannelOf : public TChannelBase, public TWrapperChannelBase
{
public:
    TWrapperChannelOf(TCombiHW *owner, std::int32_t nChan, IChannel *aChannel);
    ~TWrapperChannelOf() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    WideString GetName() const override { return this->TCustomChannel::GetName(); }
    double GetMinVal() override;
    double GetMaxVal() override;
    std::int64_t GetDataSize() override;
    void *GetDataPointer() override;
    double GetProbeGain() override;
    void SetProbeGain(double value) override;

protected:
    void CreateSubObjects() override;
    // The member keeps its settings (and its trigger): no defaults are written through the
    // wrapper.
    void InitSubObjects() override;
    void BeforeDestruction() noexcept override;
    [[nodiscard]] std::uint32_t
    LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    // Unit and range belong to the member channel.
    void CurrentSettingsChanged(TSettingMask) override {}
    void UpdateValueRange() override {}
};

extern template class TWrapperChannelOf<TCustomChannel>;
extern template class TWrapperChannelOf<TCustomTriggerChannel>;

// A channel of a combined instrument over a member's channel without a trigger of its own:
// every channel setting goes to the member channel and its changes come back from it, the
// samples are the member's; the name shows the member channel under the post-fix option.
// Made by the combination when a member joins; it announces its end when the member leaves
// or the member channel ends. Main thread only.
class TWrapperChannel : public TWrapperChannelOf<TCustomChannel>
{
public:
    using TWrapperChannelOf::TWrapperChannelOf;

protected:
    TSettingMask GetNativeSupportsCurrent(std::uint32_t options) override;
    TSettingMask GetNativeSupportsNext(std::uint32_t options) override;
    void ChangingForNewData() override;
};

// A channel of a combined instrument over a member's channel that has a trigger: as
// TWrapperChannel, and its channel trigger settings go to the member's channel trigger. Its
// data is the member's block on the combination's common time axis: the first channel asked
// after a measurement fixes that axis, every other channel of the combination shares it.
// Main thread only.
class TWrapperTriggerChannel : public TWrapperChannelOf<TCustomTriggerChannel>
{
public:
    using TWrapperChannelOf::TWrapperChannelOf;

    TComPtr<IJXData> GetData() override;
    void Changed(std::uint32_t dwChanges) override;

protected:
    void CurrentTriggerChanged(TSettingMask) override {}
    TSettingMask GetNativeSupportsCurrent(std::uint32_t options) override;
    TSettingMask GetNativeSupportsNext(std::uint32_t options) override;
    void ChangingForNewData() override;

private:
    TComPtr<IJXData> FData;
};

} // namespace kelvara
