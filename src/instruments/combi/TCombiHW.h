#pragma once

#include "instruments/combined/ICombiInstrument.h"
#include "instruments/settings/ConnectionTestInterfaces.h"
#include "instruments/settings/ControlInterface.h"
#include "instruments/trigger/TCustomTriggerHW.h"
#include "platform/messages/TJxTimerOneShot.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

class TCachedSettings;
class TConTestIns;
class TControlSettings;
class TI2CCoupler;
class TObjectReferences;
class TWrapperChannelBase;

// How the members of a combination trigger: each on its own sources, signalling each other
// through the data-OK line (cmEqual), or the master alone with the others following it and
// the combination running its members one measurement at a time (cmMasterSlave).
enum class TCooperationMode : std::uint8_t { cmEqual, cmMasterSlave };

// What the combination keeps of one member, in member order.
struct TSubInstrumentData
{
    // [kind: 0 instrument, 1 trigger][group: 0 current, 1 next]: synchronous settings the
    // member reported changed that the combination has not announced yet.
    std::array<std::array<std::uint64_t, 2>, 2> Changes{};
    // [group]: the member's trigger sources in the combination's numbering (channel bits
    // shifted by TRShift, external bits 58 to 60); 0 when its sources are not used.
    std::array<std::uint64_t, 2> TRMask{};
    // [group]: channels of the combination in front of the member's first channel.
    std::array<std::int32_t, 2> TRShift{};
};

// Several opened oscilloscopes that measure as one instrument with all their channels. It
// owns no hardware: its channels are wrappers over the members' channels (one time axis for
// all), its instrument and trigger settings are computed from the members' settings and
// written back to them (the master last), and it merges the members' change reports, so
// that a setting every member must report (a start, the end of a measurement) is announced
// once when the last member has reported it. Master and slave run one measurement at a time,
// the next started from the message loop once every member has finished the last. Members stand in ascending order of their serial
// numbers; the first is the master. A member that joins is brought into line with the
// combination's settings (or refused), announces its end as a stand-alone instrument and
// stays with the combination until it announces its end again (closed or extracted); when
// the last member has gone the combination announces its own end.
//
// Every walk over the members holds counted references for its duration and skips a member
// that left meanwhile; changes are held and released on every way out. Main thread only.
class TCombiHW : public TInterfaced<TCustomTriggerHW, ICombiInstrument, IControl>
{
public:
    KELVARA_CLASS_GUID("{C50E8504-3787-4924-8471-96B39DA6C57E}")

    // The identifier of the kind of device in a combination's device record.
    static constexpr TGUID DeviceGUID = TGUID::FromText("{7620E2E4-4512-4A7A-8572-BEAC1D6FA1B6}");

    explicit TCombiHW(const WideString &path = {});
    ~TCombiHW() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    // ICombiInstrument.
    TComPtr<IInstrument> GetInstrument(std::int32_t i) override;
    std::int32_t GetInstrumentCount() override { return static_cast<std::int32_t>(FMembers.size()); }
    bool CanAdd(IInstrument *aInstrument) override;
    void Add(IInstrument *aInstrument) override;
    bool AddMultiple(std::vector<TComPtr<IInterface>> &aInstrumentList) override;
    TComPtr<IInstrument> Extract(std::int32_t nIndex) override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void UpdateCoupling() override;

    // IControl.
    TComPtr<IControlSettings> GetControlSettings() override;

    // A new combination of clones of every member, in member order.
    TComPtr<IInstrument> Clone() override;

    TCooperationMode CooperationMode() const noexcept { return FCooperationMode; }
    void SetCooperationMode(TCooperationMode value);
    std::int32_t ClockMaster() const noexcept { return FClockMaster; }
    void SetClockMaster(std::int32_t index);
    TCombiType CombiType() const noexcept { return FType; }
    // The time axis the channels of the current measurement share; nil between measurements.
    TComPtr<IJXData> &CombiBase() noexcept { return FCombiBase; }
    const TSubInstrumentData &InstrumentData(std::int32_t i) const { return FMembers.at(static_cast<std::size_t>(i)).Data; }

    // Native supports of the combination itself (bits 16 to 23 must be 0): the maxima of
    // readable and writable instrument (kind 0) and trigger (kind 1) settings.
    TSettingMask GetNativeSupportsCurrent(std::uint32_t options) override;
    TSettingMask GetNativeSupportsNext(std::uint32_t options) override;

    [[nodiscard]] HRESULT
    PutCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    PutNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    GetCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;
    [[nodiscard]] HRESULT
    GetNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;
    [[nodiscard]] HRESULT
    PutTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    GetTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;
    [[nodiscard]] HRESULT
    PutTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    GetTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;

    // Whether an instrument may join: it has a classic coupling and a trigger, is no
    // combination, is of the combination's type and (unless forced) is cabled to a member.
    virtual bool CheckAddInstrument(IInstrument *aInstrument, bool bForce);

    // Combination type of an instrument: demonstration, coupling board or loose.
    static TCombiType GetCombiType(IInstrument *aInstrument);

protected:
    void CreateSubObjects() override;
    void InitSubObjects() override;
    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    [[nodiscard]] std::uint32_t
    SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;

private:
    friend class TWrapperChannelBase;

    struct TMember
    {
        TComPtr<IInstrument> Instrument;
        IInterface *Identity = nullptr;
        // [kind][group]; the trigger settings are nil without IInstrumentTrigger.
        std::array<std::array<TComPtr<ISettings>, 2>, 2> Settings;
        TSubInstrumentData Data;
    };
    using TMembers = std::vector<TMember>;

    // Kind 0 instrument, 1 trigger; group 0 current, 1 next.
    TCachedSettings *OwnSettings(std::int32_t kind, std::int32_t group) const;
    void HoldOwn();
    void ReleaseOwn() noexcept;
    std::int32_t IndexOfMember(IInterface *object) const;
    std::int32_t IndexOfSettings(std::int32_t kind, std::int32_t group, IInterface *sender) const;
    bool StillMember(const TMember &member) const;
    TWrapperChannelBase *Wrapper(std::int32_t index) const;

    // The combination's own values (kind 0 instrument, 1 trigger; group 0 current, 1 next):
    // from the cache while it holds them, a readable index's value otherwise computed.
    HRESULT
    GetValue(std::int32_t kind, std::int32_t group, TSettingIndex setting, std::int64_t &value);
    HRESULT
    GetInstrumentValueUncached(std::int32_t group, TSettingIndex setting, std::int64_t &value);
    HRESULT GetTriggerValueUncached(std::int32_t group, TSettingIndex setting, std::int64_t &value);
    HRESULT
    PutValue(std::int32_t kind, std::int32_t group, TSettingIndex setting, std::int64_t value);
    HRESULT PutInstrumentValue(std::int32_t group, TSettingIndex setting, std::int64_t value);
    HRESULT PutTriggerValue(std::int32_t group, TSettingIndex setting, std::int64_t value);
    // A device-level put or get: the combination's own value for index -1, else the
    // channel's through its wrapper.
    HRESULT PutPart(std::int32_t kind,
                    std::int32_t group,
                    TSettingIndex setting,
                    std::int32_t index,
                    std::int64_t value);
    HRESULT GetPart(std::int32_t kind,
                    std::int32_t group,
                    TSettingIndex setting,
                    std::int32_t index,
                    std::int64_t &value);
    HRESULT PutToMembers(std::int32_t kind, std::int32_t group, TSettingIndex setting, std::int64_t value, bool masterLast);
    HRESULT PutToMember(std::int32_t member, std::int32_t kind, std::int32_t group, TSettingIndex setting, std::int64_t value);
    HRESULT PutToMembersMasterLast(std::int32_t group, TSettingIndex setting, std::int64_t value);

    void InstrumentCurrentChanged(IInterface *sender, TSettingMask changes);
    void InstrumentNextChanged(IInterface *sender, TSettingMask changes);
    void TriggerCurrentChanged(IInterface *sender, TSettingMask changes);
    void TriggerNextChanged(IInterface *sender, TSettingMask changes);
    void InstrumentSettingsChanged(std::int32_t group, IInterface *sender, std::uint64_t mask);
    // A time base the master's validation chose on its own (switching channels on or off
    // can move it) is written into every other member's next settings.
    void FollowMasterTimeBase(std::int32_t group, IInterface *sender, std::uint64_t mask);
    void TriggerSettingsChanged(std::int32_t group, IInterface *sender, std::uint64_t mask);
    std::uint64_t SynchronizeChanges(std::int32_t kind, std::int32_t group, IInterface *sender, std::uint64_t &mask);
    std::uint64_t UpdateInstrumentValues(std::int32_t group, std::uint64_t &mask);
    std::uint64_t UpdateTriggerValues(std::int32_t group, std::uint64_t &mask);
    std::uint64_t CombineValues(std::int32_t kind, std::int32_t group, std::uint64_t &mask);
    void UpdateTriggerMasks();
    // Master and slave: starts every member for the next measurement while some remain.
    void RestartMembers();
    // Stores a combined value: true (and the bit in `result`) when it differs.
    void StoreValue(std::int32_t kind, std::int32_t group, std::int32_t index, std::int64_t value, std::uint64_t &result);
    // Recomputes every combined value of both groups and reports the changes.
    void UpdateAll();
    void ChannelsReportDigits();

    void InsertInstrument(IInstrument *aInstrument, bool bForce);
    bool BringIntoLine(IInstrument *aInstrument);
    void InstrumentHiding(TObject *sender, IInterface *object);
    void RemoveInstrument(std::int32_t index);
    void ChannelHiding(TObject *sender, IInterface *object);
    void CouplerDestroyed(TObject *sender);
    void AddMemberHandlers(const TMember &member);
    void RemoveMemberHandlers(const TMember &member);
    void ChangeMemberHandlers(const TMember &member, bool add);
    void SetSubConnectionTest(IInstrumentConnectionTest *test);
    void SubConnectionTestChanged(IInterface *sender, TSettingMask changes);

    HRESULT PutControl(TSettingIndex setting, std::int64_t value);
    HRESULT GetControl(TSettingIndex setting, std::int64_t &value);
    TSettingMask GetControlNativeSupports(std::uint32_t options);
    HRESULT PutConnectionTest(TSettingIndex setting, std::int64_t value);
    HRESULT GetConnectionTest(TSettingIndex setting, std::int64_t &value);
    TSettingMask GetConnectionTestNativeSupports(std::uint32_t options);

    std::int32_t FHoldUpdateCount = 0;
    TCombiType FType = TCombiType::ctI2CCoupler;
    TCooperationMode FCooperationMode = TCooperationMode::cmEqual;
    std::int32_t FMasterIndex = 0;
    std::array<std::uint64_t, 2> FCommonSettings{0x129028, 0x24018};
    std::array<std::uint64_t, 2> FNonCommonSettings{0x10, 0x2060};
    std::array<std::uint64_t, 2> FSynchronousSettings{0x8000000000129038, 0x6C018};
    std::array<bool, 2> FNewStart{};
    std::vector<TI2CCoupler *> FCouplers;
    std::int32_t FClockMaster = -1;
    TComPtr<IJXData> FCombiBase;
    TMembers FMembers;
    TObjectReferences *FInstrumentRefs = nullptr;
    TObjectReferences *FChannelRefs = nullptr;
    std::array<std::array<std::array<std::int64_t, 64>, 2>, 2> FValues{};
    std::array<std::array<std::uint64_t, 2>, 2> FValueValid{};
    std::array<std::vector<std::int64_t>, 2> FSampleFrequencies;
    // The smallest highest sample frequency the table of a group was built from.
    std::array<std::int64_t, 2> FSampleFrequencyHighest{};
    std::array<std::vector<std::int64_t>, 2> FResolutions;
    TOwned<TConTestIns> FConnectionTest;
    TComPtr<IInstrumentConnectionTest> FSubInstrumentConnectionTest;
    TOwned<TControlSettings> FCurrentControlSettings;
    // A member finishes its measurement only after reporting its end: the next one is
    // started from the loop.
    TJxTimerOneShot FRestartTimer;
};

} // namespace kelvara
