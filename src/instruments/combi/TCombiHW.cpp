#include "instruments/combi/TCombiHW.h"

#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/TextTable.h"
#include "foundation/IHide.h"
#include "foundation/SettingBits.h"
#include "foundation/TObjectReferences.h"
#include "instruments/combi/CombiValues.h"
#include "instruments/combi/CoupledInstruments.h"
#include "instruments/combi/TWrapperChannel.h"
#include "instruments/combined/II2CHost.h"
#include "instruments/combined/TI2CCoupler.h"
#include "instruments/demo/TDemoCoupler.h"
#include "instruments/settings/TConTestIns.h"
#include "instruments/settings/TControlSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"

#include <algorithm>
#include <limits>

namespace kelvara {

namespace {

namespace cv = combi_values;

constexpr std::uint32_t NameID = 0x10002D;
constexpr std::uint32_t NameShortID = 0x10002C;
constexpr std::int32_t ImageIndex = 13;
constexpr TFourChars HardwareTypeID = TFourChars::FromText("HWTY");
constexpr std::uint32_t NoMeasuredData = 0x1000;

// Readable and writable maxima of instrument (kind 0) and trigger (kind 1) settings.
constexpr std::array<std::uint64_t, 2> ReadMax{0x1FF02F, 0x6E1FB};
constexpr std::array<std::uint64_t, 2> WriteMax{0x129038, 0x26078};
// Indices that take the master's value.
constexpr std::array<std::uint64_t, 2> MasterRule{0x29068, 0x24028};
// The index whose smallest member value counts, and the index it limits.
constexpr std::array<std::int32_t, 2> MinimumRule{16, 15};
constexpr std::array<std::int32_t, 2> LimitedByMinimum{15, 14};
// A joining instrument takes every instrument setting of the combination but these.
constexpr std::uint64_t NotTransferred = 0x80000000000D661F;
constexpr std::uint64_t AllButStartStopEnd = 0x7FFFFFFFFFFFFFE7;
constexpr std::uint64_t ControlReadable = 0x77;
constexpr std::uint64_t ControlWritable = 0x40;
constexpr std::uint64_t DigitsChanged = 0x10000000;

constexpr std::uint64_t Bit(std::int32_t i) noexcept
{
    return std::uint64_t{1} << i;
}

constexpr std::uint64_t EndBit = Bit(63);

constexpr std::int32_t Index(TSettingIndex setting) noexcept
{
    return static_cast<std::int32_t>(setting);
}

constexpr TSettingIndex Setting(std::int32_t i) noexcept
{
    return static_cast<TSettingIndex>(i);
}

constexpr TSettingsGroupEx GroupEx(std::int32_t group) noexcept
{
    return group == 0 ? TSettingsGroupEx::sgCur : TSettingsGroupEx::sgNext;
}

HRESULT ReadSetting(ISettings *settings, TSettingIndex setting, std::int64_t &value)
{
    value = 0;
    return settings ? settings->Get(setting, value) : E_NOTIMPL;
}

// A member that follows the others waits for its trigger without limit: the stored time-out
// -1 (the validated instruments refuse every other negative value).
void WaitWithoutLimit(ISettings *trigger)
{
    if (trigger) {
        (void)trigger->Put(instrument_trigger_index::TimeOut, -1);
    }
}

// Keeps every channel of a list holding its changes until it goes.
class TChannelHolds
{
public:
    TChannelHolds() = default;
    TChannelHolds(const TChannelHolds &) = delete;
    TChannelHolds &operator=(const TChannelHolds &) = delete;
    ~TChannelHolds() { Release(); }

    void Hold(TCustomChannel *channel)
    {
        FChannels.emplace_back(static_cast<IChannel *>(channel));
        channel->HoldAllChanges(false);
    }
    void Release() noexcept
    {
        while (!FChannels.empty()) {
            const TComPtr<IChannel> channel = std::move(FChannels.back());
            FChannels.pop_back();
            try {
                dynamic_cast<TCustomChannel *>(channel.Get())->ReleaseAllChanges();
            } catch (...) {
                // A receiver failed; the other channels are released all the same.
            }
        }
    }

private:
    std::vector<TComPtr<IChannel>> FChannels;
};

// Holds the combination's four settings objects until it goes.
class TOwnHolds
{
public:
    TOwnHolds(std::function<void()> hold, std::function<void()> release)
        : FRelease(std::move(release))
    {
        hold();
    }
    TOwnHolds(const TOwnHolds &) = delete;
    TOwnHolds &operator=(const TOwnHolds &) = delete;
    ~TOwnHolds()
    {
        try {
            FRelease();
        } catch (...) {
            // Already unwinding or ending: the holds are released, the failure is dropped.
        }
    }

private:
    std::function<void()> FRelease;
};

} // namespace

TCombiHW::TCombiHW(const WideString &path)
    : TInterfaced(path)
    , FInstrumentRefs(new TObjectReferences())
    , FChannelRefs(new TObjectReferences())
{
    FInstrumentRefs->OnObjectHiding = TNotifyIUnknown(this, &TCombiHW::InstrumentHiding);
    FChannelRefs->OnObjectHiding = TNotifyIUnknown(this, &TCombiHW::ChannelHiding);
    FRestartTimer.SetInterval(0);
    FRestartTimer.OnTimer = [this] { RestartMembers(); };
    DeviceInfo() = MakeDeviceInstrument(DeviceGUID,
                                        2,
                                        0,
                                        0,
                                        EnglishTexts.GetItem(NameID),
                                        EnglishTexts.GetItem(NameShortID),
                                        0);
    SetNameID(NameID);
    SetNameShortID(NameShortID);
}

TCombiHW::~TCombiHW()
{
    FRestartTimer.SetEnabled(false);
    FCurrentControlSettings = nullptr;
    for (TI2CCoupler *coupler : FCouplers) {
        if (coupler) {
            coupler->OnDestroy = {};
        }
    }
    FCouplers.clear();
    FInstrumentRefs->Clear();
    const TMembers members = std::move(FMembers);
    FMembers.clear();
    for (const TMember &member : members) {
        try {
            RemoveMemberHandlers(member);
            if (const auto hide = Query<IHideNotify>(member.Instrument)) {
                hide->HideNotify();
            }
        } catch (...) {
            // The combination ends all the same.
        }
    }
    FChannelRefs->Free();
    FInstrumentRefs->Free();
    SetSubConnectionTest(nullptr);
    FConnectionTest = nullptr;
}

HRESULT TCombiHW::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IInstrumentConnectionTest::IID) {
        if (!FSubInstrumentConnectionTest || !FConnectionTest || Destroying()) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        return FConnectionTest->QueryInterface(iid, obj);
    }
    return TInterfaced::QueryInterface(iid, obj);
}

void TCombiHW::CreateSubObjects()
{
    DeviceInfo().DeviceBase.dwSerialNumber = TCustomDevice::GetNumber();
    TInterfaced::CreateSubObjects();
    FImageIndex = ImageIndex;
    FConnectionTest = CreateOwned<TConTestIns>(
        Self(),
        TPutFunction(this, &TCombiHW::PutConnectionTest),
        TGetFunction(this, &TCombiHW::GetConnectionTest),
        TGetSupports(this, &TCombiHW::GetConnectionTestNativeSupports));
    FConnectionTest->SetCachable(TSettingMask::FromBits(0x17));
    FCurrentControlSettings =
        CreateOwned<TControlSettings>(Self(),
                                      TPutFunction(this, &TCombiHW::PutControl),
                                      TGetFunction(this, &TCombiHW::GetControl),
                                      TGetSupports(this, &TCombiHW::GetControlNativeSupports));
    FCurrentControlSettings->SetCachable(TSettingMask::FromBits(0x3F));
}

void TCombiHW::InitSubObjects()
{
    // Every value comes from the members.
}

TComPtr<IControlSettings> TCombiHW::GetControlSettings()
{
    return TComPtr<IControlSettings>(FCurrentControlSettings.get());
}

// --- Own settings, members and lookups ---

TCachedSettings *TCombiHW::OwnSettings(std::int32_t kind, std::int32_t group) const
{
    const auto g = group == 0 ? TSettingsGroup::sgCur : TSettingsGroup::sgNext;
    if (kind == 0) {
        return InstrumentSettingsObject(g);
    }
    return Trigger() ? Trigger()->SettingsObject(g) : nullptr;
}

void TCombiHW::HoldOwn()
{
    for (std::int32_t kind = 0; kind < 2; ++kind) {
        for (std::int32_t group = 0; group < 2; ++group) {
            if (TCachedSettings *settings = OwnSettings(kind, group)) {
                settings->HoldChanges();
            }
        }
    }
}

void TCombiHW::ReleaseOwn() noexcept
{
    for (std::int32_t kind = 1; kind >= 0; --kind) {
        for (std::int32_t group = 1; group >= 0; --group) {
            try {
                if (TCachedSettings *settings = OwnSettings(kind, group)) {
                    settings->ReleaseChanges();
                }
            } catch (...) {
                // A receiver failed; the other holds are released all the same.
            }
        }
    }
}

std::int32_t TCombiHW::IndexOfMember(IInterface *object) const
{
    const TComPtr<IInterface> identity = Identity(object);
    for (std::size_t i = 0; identity && i < FMembers.size(); ++i) {
        if (FMembers[i].Identity == identity.Get()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t TCombiHW::IndexOfSettings(std::int32_t kind, std::int32_t group, IInterface *sender) const
{
    const TComPtr<IInterface> identity = Identity(sender);
    for (std::size_t i = 0; identity && i < FMembers.size(); ++i) {
        const TComPtr<ISettings> &settings = FMembers[i].Settings[kind][group];
        if (settings && Identity(settings.Get()).Get() == identity.Get()) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

bool TCombiHW::StillMember(const TMember &member) const
{
    return IndexOfMember(member.Instrument.Get()) >= 0;
}

TWrapperChannelBase *TCombiHW::Wrapper(std::int32_t index) const
{
    return dynamic_cast<TWrapperChannelBase *>(ChannelObject(index));
}

TComPtr<IInstrument> TCombiHW::GetInstrument(std::int32_t i)
{
    if (i < 0 || i >= GetInstrumentCount()) {
        return nullptr;
    }
    return FMembers[static_cast<std::size_t>(i)].Instrument;
}

// --- Native supports ---

TSettingMask TCombiHW::GetNativeSupportsCurrent(std::uint32_t options)
{
    return GetNativeSupportsNext(options);
}

TSettingMask TCombiHW::GetNativeSupportsNext(std::uint32_t options)
{
    // Channels answer through their wrappers.
    switch (options) {
    case 0x000: return TSettingMask::FromBits(ReadMax[0]);
    case 0x001: return TSettingMask::FromBits(WriteMax[0]);
    case 0x100: return TSettingMask::FromBits(ReadMax[1]);
    case 0x101: return TSettingMask::FromBits(WriteMax[1]);
    default: return {};
    }
}

// --- Device-level puts and gets ---

HRESULT TCombiHW::PutCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? PutInstrumentValue(0, setting, value)
                     : Wrapper(index)->PutMember(0, 0, setting, value);
}

HRESULT TCombiHW::PutNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? PutInstrumentValue(1, setting, value)
                     : Wrapper(index)->PutMember(0, 1, setting, value);
}

HRESULT TCombiHW::GetCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? GetInstrumentValue(0, setting, value)
                     : Wrapper(index)->GetMember(0, 0, setting, value);
}

HRESULT TCombiHW::GetNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? GetInstrumentValue(1, setting, value)
                     : Wrapper(index)->GetMember(0, 1, setting, value);
}

HRESULT TCombiHW::PutTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? PutTriggerValue(0, setting, value)
                     : Wrapper(index)->PutMember(1, 0, setting, value);
}

HRESULT TCombiHW::GetTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? GetTriggerValue(0, setting, value)
                     : Wrapper(index)->GetMember(1, 0, setting, value);
}

HRESULT TCombiHW::PutTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? PutTriggerValue(1, setting, value)
                     : Wrapper(index)->PutMember(1, 1, setting, value);
}

HRESULT TCombiHW::GetTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    if (Failed(check)) {
        return check;
    }
    return index < 0 ? GetTriggerValue(1, setting, value)
                     : Wrapper(index)->GetMember(1, 1, setting, value);
}

// --- Gets of the combined values ---

HRESULT TCombiHW::GetInstrumentValue(std::int32_t group, TSettingIndex setting, std::int64_t &value)
{
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if (i > 1 && (FValues[0][g][0] & Bit(i)) == 0) {
        value = 0;
        return E_NOTIMPL;
    }
    // Table reads take a position on entry and are answered from the tables.
    const bool table = i == 12 || i == 13 || i == 17 || i == 18;
    if (!table && (FValueValid[0][g] & Bit(i)) != 0) {
        value = FValues[0][g][static_cast<std::size_t>(i)];
        return S_OK;
    }
    return GetInstrumentValueUncached(group, setting, value);
}

HRESULT
TCombiHW::GetInstrumentValueUncached(std::int32_t group, TSettingIndex setting, std::int64_t &value)
{
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    const auto &values = FValues[0][g];
    if (i == 4 || (i >= 7 && i <= 11) || i >= 21) {
        value = 0;
        return E_NOTIMPL;
    }
    const auto tableRead = [&](const std::vector<std::int64_t> &table, std::int32_t at) {
        if (i == at) {
            value = value == -1 ? cv::TablePosition(table, values[static_cast<std::size_t>(i)])
                                : values[static_cast<std::size_t>(i)];
            return S_OK;
        }
        if (value >= 0 && value < static_cast<std::int64_t>(table.size())) {
            value = table[static_cast<std::size_t>(value)];
            return S_OK;
        }
        value = 0;
        return E_INVALIDARG;
    };
    if (i == 12 || i == 13) {
        return tableRead(FSampleFrequencies[g], 12);
    }
    if (i == 17 || i == 18) {
        return tableRead(FResolutions[g], 17);
    }
    value = values[static_cast<std::size_t>(i)];
    return S_OK;
}

HRESULT TCombiHW::GetTriggerValue(std::int32_t group, TSettingIndex setting, std::int64_t &value)
{
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if (i > 1 && (FValues[1][g][0] & Bit(i)) == 0) {
        value = 0;
        return E_NOTIMPL;
    }
    if ((FValueValid[1][g] & Bit(i)) != 0) {
        value = FValues[1][g][static_cast<std::size_t>(i)];
        return S_OK;
    }
    return GetTriggerValueUncached(group, setting, value);
}

HRESULT TCombiHW::GetTriggerValueUncached(std::int32_t group, TSettingIndex setting, std::int64_t &value)
{
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if (i <= 8 || i == 14 || i == 15 || i == 17 || i == 18) {
        value = FValues[1][g][static_cast<std::size_t>(i)];
        return S_OK;
    }
    if (i == 13 && !FMembers.empty()) {
        const TComPtr<ISettings> master = FMembers[static_cast<std::size_t>(FMasterIndex)].Settings[1][g];
        return ReadSetting(master.Get(), setting, value);
    }
    value = 0;
    return E_NOTIMPL;
}

// --- Puts to the members ---

HRESULT TCombiHW::PutToMember(std::int32_t member,
                              std::int32_t kind,
                              std::int32_t group,
                              TSettingIndex setting,
                              std::int64_t value)
{
    if (member < 0 || member >= GetInstrumentCount()) {
        return E_NOTIMPL;
    }
    const TComPtr<ISettings> settings =
        FMembers[static_cast<std::size_t>(member)].Settings[kind][static_cast<std::size_t>(group)];
    return settings ? settings->Put(setting, value) : E_NOTIMPL;
}

HRESULT TCombiHW::PutToMembers(std::int32_t kind,
                               std::int32_t group,
                               TSettingIndex setting,
                               std::int64_t value,
                               bool masterLast)
{
    // A member may leave while another one takes the value: the walk holds them all.
    TMembers members = FMembers;
    if (masterLast && !members.empty()) {
        std::rotate(members.begin(),
                    members.begin() + std::min<std::ptrdiff_t>(FMasterIndex + 1, std::ssize(members)),
                    members.end());
    }
    HRESULT result = S_OK;
    for (const TMember &member : members) {
        const TComPtr<ISettings> &settings = member.Settings[kind][static_cast<std::size_t>(group)];
        if (!settings || !StillMember(member)) {
            continue;
        }
        const HRESULT r = settings->Put(setting, value);
        if (Failed(r)) {
            result = r;
        }
    }
    return result;
}

HRESULT TCombiHW::PutToMembersMasterLast(std::int32_t group, TSettingIndex setting, std::int64_t value)
{
    return PutToMembers(0, group, setting, value, /*masterLast=*/true);
}

HRESULT TCombiHW::PutInstrumentValue(std::int32_t group, TSettingIndex setting, std::int64_t value)
{
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if ((FValues[0][g][1] & Bit(i)) == 0) {
        return E_NOTIMPL;
    }
    switch (i) {
    case 5:
        if (value == 0) {
            value = 2;
        }
        break;
    case 12: {
        std::int64_t highest = 0;
        if (Succeeded(GetInstrumentValueUncached(group, Setting(13), highest)) && value > highest) {
            value = highest;
        }
        break;
    }
    case 15:
        if ((FValueValid[0][g] & Bit(16)) != 0 && value > FValues[0][g][16]) {
            value = FValues[0][g][16];
        }
        break;
    case 17:
        if (std::find(FResolutions[g].begin(), FResolutions[g].end(), value) == FResolutions[g].end()) {
            return E_INVALIDARG;
        }
        break;
    case 20:
        if (value == 0) {
            value = 2;
        }
        if (value != 1 && value != 2) {
            return E_INVALIDARG;
        }
        break;
    default: break;
    }
    if ((FNonCommonSettings[0] & Bit(i)) != 0) {
        if (i == 3) {
            const bool stopped = FValues[0][0][3] == 0;
            for (std::int32_t gg = 0; gg < 2; ++gg) {
                if (stopped || group == 0 || gg == group) {
                    FNewStart[static_cast<std::size_t>(gg)] = true;
                    FValues[0][static_cast<std::size_t>(gg)][3] = value;
                    FValueValid[0][static_cast<std::size_t>(gg)] |= Bit(3);
                }
            }
            return stopped ? PutToMembersMasterLast(0, setting, 1) : S_OK;
        }
        if (i == 4) {
            if (value == 0) {
                FRestartTimer.SetEnabled(false);
            }
            bool pending = false;
            for (const TMember &member : FMembers) {
                pending = pending || (member.Data.Changes[0][g] & EndBit) != 0;
            }
            FValues[0][0][3] = pending ? value + 1 : value;
            FValueValid[0][0] |= Bit(3);
            const TMembers members = FMembers;
            HRESULT result = S_OK;
            for (const TMember &member : members) {
                const TComPtr<ISettings> &settings = member.Settings[0][g];
                if (!settings || !StillMember(member)) {
                    continue;
                }
                const bool ended = (member.Data.Changes[0][g] & EndBit) != 0;
                const HRESULT r = settings->Put(setting, pending && !ended ? value + 1 : value);
                if (Failed(r)) {
                    result = r;
                }
            }
            return result;
        }
        if (i == 20) {
            return PutToMember(FClockMaster, 0, group, setting, value);
        }
        return E_NOTIMPL;
    }
    if ((FCommonSettings[0] & Bit(i)) != 0) {
        return PutToMembers(0, group, setting, value, /*masterLast=*/false);
    }
    return E_NOTIMPL;
}

HRESULT TCombiHW::PutTriggerValue(std::int32_t group, TSettingIndex setting, std::int64_t value)
{
    const std::int32_t i = Index(setting);
    const auto g = static_cast<std::size_t>(group);
    if ((FValues[1][g][1] & Bit(i)) == 0) {
        return E_NOTIMPL;
    }
    if ((FNonCommonSettings[1] & Bit(i)) != 0) {
        if (i == 5 || i == 13) {
            return PutToMember(FMasterIndex, 1, group, setting, value);
        }
        if (i != 6) {
            return E_NOTIMPL;
        }
        TCachedSettings *own = OwnSettings(1, group);
        const TOwnHolds hold([own] { own->HoldChanges(); }, [own] { own->ReleaseChanges(); });
        const auto combined = static_cast<std::uint64_t>(value) & static_cast<std::uint64_t>(FValues[1][g][8]);
        const auto old = static_cast<std::uint64_t>(FValues[1][g][6]);
        const TMembers members = FMembers;
        HRESULT result = S_OK;
        for (const TMember &member : members) {
            const std::uint64_t mask = member.Data.TRMask[g];
            const TComPtr<ISettings> &settings = member.Settings[1][g];
            if (((combined ^ old) & mask) == 0 || !settings || !StillMember(member)) {
                continue;
            }
            const std::uint64_t part = cv::MemberSourcePart(combined, mask, member.Data.TRShift[g]);
            const HRESULT r = settings->Put(setting, static_cast<std::int64_t>(part));
            if (Failed(r)) {
                result = r;
            }
        }
        return result;
    }
    if ((FCommonSettings[1] & Bit(i)) != 0) {
        return FMembers.empty() ? E_NOTIMPL : PutToMembers(1, group, setting, value, /*masterLast=*/true);
    }
    return E_NOTIMPL;
}

// --- Change reports of the members ---

void TCombiHW::InstrumentCurrentChanged(IInterface *sender, TSettingMask changes)
{
    InstrumentSettingsChanged(0, sender, changes.Bits());
}

void TCombiHW::InstrumentNextChanged(IInterface *sender, TSettingMask changes)
{
    InstrumentSettingsChanged(1, sender, changes.Bits());
}

void TCombiHW::TriggerCurrentChanged(IInterface *sender, TSettingMask changes)
{
    TriggerSettingsChanged(0, sender, changes.Bits());
}

void TCombiHW::TriggerNextChanged(IInterface *sender, TSettingMask changes)
{
    TriggerSettingsChanged(1, sender, changes.Bits());
}

std::uint64_t TCombiHW::SynchronizeChanges(std::int32_t kind,
                                           std::int32_t group,
                                           IInterface *sender,
                                           std::uint64_t &mask)
{
    const std::uint64_t b = mask & FSynchronousSettings[static_cast<std::size_t>(kind)];
    if (b == 0) {
        return 0;
    }
    mask &= ~b;
    const std::int32_t index = IndexOfSettings(kind, group, sender);
    if (index < 0) {
        return 0;
    }
    const auto g = static_cast<std::size_t>(group);
    FMembers[static_cast<std::size_t>(index)].Data.Changes[static_cast<std::size_t>(kind)][g] |= b;
    std::uint64_t r = ~std::uint64_t{0};
    for (const TMember &member : FMembers) {
        r &= member.Data.Changes[static_cast<std::size_t>(kind)][g];
    }
    if (r != 0) {
        mask |= r;
        for (TMember &member : FMembers) {
            member.Data.Changes[static_cast<std::size_t>(kind)][g] &= ~r;
        }
    }
    return r;
}

void TCombiHW::InstrumentSettingsChanged(std::int32_t group, IInterface *sender, std::uint64_t mask)
{
    const TComPtr<IInterface> keepAlive(Self());
    const bool memberEnded = (mask & EndBit) != 0;
    (void)SynchronizeChanges(0, group, sender, mask);
    if (memberEnded && ((mask & EndBit) == 0 || FMembers.size() == 1)) {
        MarkNewMeasurement();
    }
    (void)UpdateInstrumentValues(group, mask);
    OwnSettings(0, group)->Changed(TSettingMask::FromBits(mask));
}

void TCombiHW::TriggerSettingsChanged(std::int32_t group, IInterface *sender, std::uint64_t mask)
{
    const TComPtr<IInterface> keepAlive(Self());
    (void)SynchronizeChanges(1, group, sender, mask);
    (void)UpdateTriggerValues(group, mask);
    Trigger()->Changed(group == 0 ? TSettingsGroup::sgCur : TSettingsGroup::sgNext,
                       TSettingMask::FromBits(mask));
}

void TCombiHW::StoreValue(std::int32_t kind,
                          std::int32_t group,
                          std::int32_t index,
                          std::int64_t value,
                          std::uint64_t &result)
{
    auto &stored = FValues[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)]
                          [static_cast<std::size_t>(index)];
    FValueValid[static_cast<std::size_t>(kind)][static_cast<std::size_t>(group)] |= Bit(index);
    if (stored != value) {
        stored = value;
        result |= Bit(index);
    }
}

std::uint64_t TCombiHW::CombineValues(std::int32_t kind, std::int32_t group, std::uint64_t &mask)
{
    const auto k = static_cast<std::size_t>(kind);
    const auto g = static_cast<std::size_t>(group);
    auto &valid = FValueValid[k][g];
    std::uint64_t result = 0;
    const TMembers members = FMembers;
    // The masks: what every member can do, within the combination's maxima.
    for (std::int32_t i = 0; i < 2; ++i) {
        if ((mask & Bit(i)) == 0) {
            continue;
        }
        std::uint64_t value = (i == 0 ? ReadMax : WriteMax)[k];
        for (const TMember &member : members) {
            std::int64_t v = 0;
            (void)ReadSetting(member.Settings[k][g].Get(), Setting(i), v);
            value &= static_cast<std::uint64_t>(v);
        }
        valid |= Bit(i);
        if (static_cast<std::uint64_t>(FValues[k][g][static_cast<std::size_t>(i)]) == value) {
            mask &= ~Bit(i);
        } else {
            FValues[k][g][static_cast<std::size_t>(i)] = static_cast<std::int64_t>(value);
            result |= Bit(i);
        }
    }
    // The master's values.
    for (std::uint64_t bits = MasterRule[k] & mask; bits != 0; bits &= bits - 1) {
        const std::int32_t i = std::countr_zero(bits);
        std::int64_t v = 0;
        if (members.empty()
            || Failed(ReadSetting(members[static_cast<std::size_t>(FMasterIndex)].Settings[k][g].Get(),
                                  Setting(i),
                                  v))) {
            valid &= ~Bit(i);
        } else {
            StoreValue(kind, group, i, v, result);
        }
    }
    // The smallest maximum.
    const std::int32_t m = MinimumRule[k];
    if ((mask & Bit(m)) != 0) {
        valid &= ~Bit(m);
        std::int64_t smallest = std::numeric_limits<std::int64_t>::max();
        bool any = false;
        for (const TMember &member : members) {
            std::int64_t v = 0;
            if (Succeeded(ReadSetting(member.Settings[k][g].Get(), Setting(m), v))) {
                smallest = std::min(smallest, v);
                any = true;
            }
        }
        if (any) {
            StoreValue(kind, group, m, smallest, result);
            std::int64_t limited = 0;
            const TSettingIndex below = Setting(LimitedByMinimum[k]);
            if (group == 1) {
                const HRESULT read = kind == 0 ? GetInstrumentValue(1, below, limited)
                                               : GetTriggerValue(1, below, limited);
                if (Succeeded(read) && limited > smallest) {
                    (void)(kind == 0 ? PutInstrumentValue(1, below, smallest)
                                     : PutTriggerValue(1, below, smallest));
                }
            }
        }
    }
    // The clock master's clock source.
    if (kind == 0 && (mask & Bit(20)) != 0) {
        const std::int32_t source = FClockMaster >= 0 ? FClockMaster : FMasterIndex;
        std::int64_t v = 0;
        if (source >= std::ssize(members)
            || Failed(ReadSetting(members[static_cast<std::size_t>(source)].Settings[0][g].Get(),
                                  Setting(20),
                                  v))) {
            valid &= ~Bit(20);
        } else {
            StoreValue(kind, group, 20, v, result);
        }
    }
    // The clock source of a coupled chain is set by the chain, never by the user.
    if (kind == 0 && FType == TCombiType::ctI2CCoupler
        && (static_cast<std::uint64_t>(FValues[0][g][1]) & Bit(20)) != 0) {
        FValues[0][g][1] &= ~static_cast<std::int64_t>(Bit(20));
        result |= Bit(1);
    }
    return result;
}

std::uint64_t TCombiHW::UpdateInstrumentValues(std::int32_t group, std::uint64_t &mask)
{
    const auto g = static_cast<std::size_t>(group);
    const bool masterSlave = FCooperationMode == TCooperationMode::cmMasterSlave;
    std::uint64_t result = 0;
    mask &= ~Bit(14);
    if (masterSlave && (mask & Bit(3)) != 0) {
        if (FNewStart[g]) {
            FNewStart[g] = false;
        } else {
            mask &= ~Bit(3);
        }
    }
    if ((mask & EndBit) != 0) {
        std::int64_t &count = FValues[0][0][3];
        if (group == 0) {
            if (count > 0) {
                --count;
            }
            if (masterSlave && count != 0) {
                mask &= ~Bit(4);
                FRestartTimer.SetEnabled(true);
            }
        } else if (masterSlave && count != 1) {
            mask &= ~Bit(4);
        }
    }
    if ((mask & Bit(4)) != 0) {
        FValues[0][g][3] = 0;
        FValueValid[0][g] |= Bit(3);
    }
    const std::uint64_t held = masterSlave ? mask & Bit(3) : 0;
    mask &= ~held;
    result |= CombineValues(0, group, mask);
    mask |= held;
    if ((mask & Bit(2)) != 0) {
        const std::int64_t channels = GetChannelCount();
        if ((FValueValid[0][g] & Bit(2)) != 0 && FValues[0][g][2] == channels) {
            mask &= ~Bit(2);
        } else {
            StoreValue(0, group, 2, channels, result);
        }
    }
    if ((mask & Bit(13)) != 0) {
        std::int64_t highest = std::numeric_limits<std::int64_t>::max();
        bool any = false;
        for (const TMember &member : TMembers(FMembers)) {
            std::int64_t v = 0;
            if (Succeeded(ReadSetting(member.Settings[0][g].Get(), Setting(13), v)) && v > 0) {
                highest = std::min(highest, v);
                any = true;
            }
        }
        // Without an answer the table stays as it was.
        if (!any || (highest == FSampleFrequencyHighest[g] && !FSampleFrequencies[g].empty())) {
            mask &= ~Bit(13);
        } else {
            FSampleFrequencyHighest[g] = highest;
            result |= Bit(13);
            FSampleFrequencies[g] = cv::SampleFrequencyTable(highest);
            const auto length = static_cast<std::int64_t>(FSampleFrequencies[g].size());
            const bool changed = (FValueValid[0][g] & Bit(14)) == 0 || FValues[0][g][14] != length;
            FValues[0][g][14] = length;
            FValueValid[0][g] |= Bit(14);
            if (changed) {
                mask |= Bit(14);
                result |= Bit(14);
            }
            const std::int64_t top = FSampleFrequencies[g].front();
            if (group == 1 && FValues[0][1][12] > top) {
                (void)PutInstrumentValue(1, Setting(12), top);
            }
        }
    }
    if ((mask & (Bit(18) | Bit(19))) != 0) {
        mask &= ~Bit(19);
        std::vector<std::vector<std::int64_t>> lists;
        for (const TMember &member : TMembers(FMembers)) {
            std::vector<std::int64_t> list;
            std::int64_t count = 0;
            ISettings *settings = member.Settings[0][g].Get();
            if (Succeeded(ReadSetting(settings, Setting(19), count))) {
                for (std::int64_t r = 0; r < count; ++r) {
                    std::int64_t v = r;
                    if (settings && Succeeded(settings->Get(Setting(18), v))) {
                        list.push_back(v);
                    }
                }
            }
            lists.push_back(std::move(list));
        }
        FResolutions[g] = cv::CommonResolutions(lists);
        const auto length = static_cast<std::int64_t>(FResolutions[g].size());
        const bool changed = (FValueValid[0][g] & Bit(19)) == 0 || FValues[0][g][19] != length;
        FValues[0][g][19] = length;
        FValueValid[0][g] |= Bit(19);
        if (changed) {
            mask |= Bit(19);
            result |= Bit(19);
        }
    }
    mask |= result;
    return result;
}

std::uint64_t TCombiHW::UpdateTriggerValues(std::int32_t group, std::uint64_t &mask)
{
    const auto g = static_cast<std::size_t>(group);
    std::uint64_t result = CombineValues(1, group, mask);
    const TMembers members = FMembers;
    for (const std::int32_t i : {6, 7, 8}) {
        if ((mask & Bit(i)) == 0) {
            continue;
        }
        std::uint64_t value = 0;
        const std::size_t count =
            FCooperationMode == TCooperationMode::cmMasterSlave ? std::min<std::size_t>(members.size(), 1)
                                                                : members.size();
        for (std::size_t m = 0; m < count; ++m) {
            std::int64_t v = 0;
            if (Succeeded(ReadSetting(members[m].Settings[1][g].Get(), Setting(i), v))) {
                value = cv::AddMemberSources(value, static_cast<std::uint64_t>(v), members[m].Data.TRShift[g]);
            }
        }
        FValueValid[1][g] |= Bit(i);
        if (static_cast<std::uint64_t>(FValues[1][g][static_cast<std::size_t>(i)]) == value) {
            mask &= ~Bit(i);
        } else {
            FValues[1][g][static_cast<std::size_t>(i)] = static_cast<std::int64_t>(value);
            result |= Bit(i);
        }
    }
    mask |= result;
    return result;
}

void TCombiHW::UpdateTriggerMasks()
{
    const bool masterSlave = FCooperationMode == TCooperationMode::cmMasterSlave;
    std::int32_t offset = 0;
    for (std::size_t i = 0; i < FMembers.size(); ++i) {
        TMember &member = FMembers[i];
        for (std::size_t g = 0; g < 2; ++g) {
            std::int64_t sources = 0;
            (void)ReadSetting(member.Settings[1][g].Get(), Setting(8), sources);
            const auto s = static_cast<std::uint64_t>(sources);
            if (masterSlave && static_cast<std::int32_t>(i) != FMasterIndex) {
                member.Data.TRShift[g] = 0;
                member.Data.TRMask[g] = 0;
            } else {
                member.Data.TRShift[g] = offset;
                member.Data.TRMask[g] = cv::MemberSourceMask(s, offset, false)
                                        | (masterSlave ? s & 0xFFFFFFFF00000000u : 0);
            }
        }
        offset += member.Instrument->GetChannelCount();
    }
}

void TCombiHW::RestartMembers()
{
    const TComPtr<IInterface> keepAlive(Self());
    if (!Destroying() && FCooperationMode == TCooperationMode::cmMasterSlave && FValues[0][0][3] != 0) {
        (void)PutToMembersMasterLast(0, Setting(3), 1);
    }
}

void TCombiHW::UpdateAll()
{
    for (std::int32_t group = 0; group < 2; ++group) {
        std::uint64_t mask = AllButStartStopEnd;
        const std::uint64_t instrument = UpdateInstrumentValues(group, mask);
        OwnSettings(0, group)->Changed(TSettingMask::FromBits(instrument));
        mask = ~std::uint64_t{0};
        const std::uint64_t trigger = UpdateTriggerValues(group, mask);
        Trigger()->Changed(group == 0 ? TSettingsGroup::sgCur : TSettingsGroup::sgNext,
                           TSettingMask::FromBits(trigger));
    }
}

void TCombiHW::ChannelsReportDigits()
{
    std::vector<TComPtr<IChannel>> channels;
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        channels.push_back(GetChannel(c));
    }
    for (const TComPtr<IChannel> &channel : channels) {
        if (auto *object = dynamic_cast<TCustomChannel *>(channel.Get())) {
            object->Changed(DigitsChanged);
        }
    }
}

// --- Cooperation and clock ---

void TCombiHW::SetCooperationMode(TCooperationMode value)
{
    if (value == FCooperationMode) {
        return;
    }
    FCooperationMode = value;
    (void)PutInstrumentValue(0, Setting(4), 0);
    if (value == TCooperationMode::cmMasterSlave) {
        FNonCommonSettings[0] |= Bit(3);
        FCommonSettings[0] &= ~Bit(3);
    } else {
        FCommonSettings[0] |= Bit(3);
        FNonCommonSettings[0] &= ~Bit(3);
    }
    UpdateTriggerMasks();
    for (const TMember &member : TMembers(FMembers)) {
        if (const auto coupling = Query<ICoupling>(member.Instrument)) {
            coupling->SetUseDataOKIn(value == TCooperationMode::cmEqual);
        }
    }
}

void TCombiHW::SetClockMaster(std::int32_t index)
{
    if (index == FClockMaster) {
        return;
    }
    FClockMaster = index;
    if (index < 0) {
        FCommonSettings[0] |= Bit(20);
        FSynchronousSettings[0] |= Bit(20);
        FNonCommonSettings[0] &= ~Bit(20);
    } else {
        FCommonSettings[0] &= ~Bit(20);
        FSynchronousSettings[0] &= ~Bit(20);
        FNonCommonSettings[0] |= Bit(20);
    }
}

void TCombiHW::BeginUpdate()
{
    ++FHoldUpdateCount;
    HoldOwn();
}

void TCombiHW::EndUpdate()
{
    if (FHoldUpdateCount <= 0) {
        return;
    }
    const TOwnHolds release([] {}, [this] { ReleaseOwn(); });
    if (--FHoldUpdateCount == 0 && FType == TCombiType::ctI2CCoupler) {
        UpdateCoupling();
    }
}

void TCombiHW::UpdateCoupling()
{
    if (FType != TCombiType::ctI2CCoupler) {
        return;
    }
    std::vector<TComPtr<IInstrument>> members;
    for (const TMember &member : FMembers) {
        members.push_back(member.Instrument);
    }
    SetClockMaster(UpdateCouplingChain(FCouplers, members));
}

// --- Membership ---

TCombiType TCombiHW::GetCombiType(IInstrument *aInstrument)
{
    if (Supports<IDemoInstrument>(aInstrument)) {
        return TCombiType::ctDemo;
    }
    const TComPtr<II2CHost> host = Query<II2CHost>(aInstrument);
    if (host && TI2CCoupler::Present(host.Get())) {
        return TCombiType::ctI2CCoupler;
    }
    return TCombiType::ctLoose;
}

bool TCombiHW::CheckAddInstrument(IInstrument *aInstrument, bool bForce)
{
    if (!aInstrument || !Supports<ICoupling>(aInstrument) || !Supports<ITrigger>(aInstrument)
        || Supports<ICombiInstrument>(aInstrument)) {
        return false;
    }
    if (FMembers.empty()) {
        return true;
    }
    if (GetCombiType(aInstrument) != FType) {
        return false;
    }
    if (bForce || FType != TCombiType::ctI2CCoupler) {
        return true;
    }
    const TComPtr<II2CHost> host = Query<II2CHost>(aInstrument);
    if (!host) {
        return false;
    }
    try {
        return IsCabledToBoards(host.Get(), FCouplers);
    } catch (...) {
        return false;
    }
}

bool TCombiHW::CanAdd(IInstrument *aInstrument)
{
    // A member is in already: a drop of it must not look accepted.
    return IndexOfMember(aInstrument) < 0 && CheckAddInstrument(aInstrument, false);
}

void TCombiHW::Add(IInstrument *aInstrument)
{
    InsertInstrument(aInstrument, false);
}

bool TCombiHW::AddMultiple(std::vector<TComPtr<IInterface>> &aInstrumentList)
{
    TInstrumentGroup candidates = aInstrumentList;
    for (const TMember &member : FMembers) {
        candidates.emplace_back(member.Instrument.Get());
    }
    std::uint8_t kinds = coupled_kinds::All;
    if (!FMembers.empty()) {
        kinds = FType == TCombiType::ctI2CCoupler ? coupled_kinds::Boards
                : FType == TCombiType::ctLoose    ? coupled_kinds::Loose
                                                  : coupled_kinds::Demo;
    }
    if (!FormsOneCombination(candidates, kinds)) {
        return false;
    }
    const TComPtr<IInterface> keepAlive(Self());
    BeginUpdate();
    struct TEnd
    {
        TCombiHW *Combi;
        ~TEnd()
        {
            try {
                Combi->EndUpdate();
            } catch (...) {
                // Already unwinding: the holds are released, the failure is dropped.
            }
        }
    } end{this};
    while (!aInstrumentList.empty()) {
        const TComPtr<IInterface> item = std::move(aInstrumentList.front());
        aInstrumentList.erase(aInstrumentList.begin());
        if (const auto instrument = Query<IInstrument>(item)) {
            InsertInstrument(instrument.Get(), true);
        }
    }
    return true;
}

TComPtr<IInstrument> TCombiHW::Extract(std::int32_t nIndex)
{
    if (nIndex < 0 || nIndex >= GetInstrumentCount()) {
        return nullptr;
    }
    TComPtr<IInstrument> instrument = FMembers[static_cast<std::size_t>(nIndex)].Instrument;
    if (const auto hide = Query<IHideNotify>(instrument)) {
        hide->HideNotify();
    }
    return instrument;
}

bool TCombiHW::BringIntoLine(IInstrument *aInstrument)
{
    ICurNext *own = static_cast<IInstrument *>(this);
    for (std::int32_t group = 0; group < 2; ++group) {
        const auto g = static_cast<std::size_t>(group);
        const TComPtr<ISettings> settings = aInstrument->GetSettings(GroupEx(group));
        const std::uint64_t missed =
            TransferSettingBits(GroupEx(group), own, aInstrument, TSettingMask::FromBits(~NotTransferred))
                .Bits();
        if ((missed & Bit(5)) != 0) {
            std::int64_t mode = 0;
            if ((FValues[0][g][1] & Bit(5)) != 0 && Succeeded(ReadSetting(settings.Get(), Setting(5), mode))) {
                (void)PutInstrumentValue(group, Setting(5), mode);
            } else if (group == 1) {
                return false;
            }
        }
        if ((missed & Bit(12)) != 0) {
            std::int64_t highest = 0;
            if (Succeeded(ReadSetting(settings.Get(), Setting(13), highest))
                && FValues[0][g][12] > highest) {
                (void)PutInstrumentValue(group, Setting(12), highest);
                if (settings) {
                    (void)settings->Put(Setting(12), highest);
                }
            } else if (group == 1) {
                return false;
            }
        }
        if ((missed & Bit(15)) != 0) {
            std::int64_t most = 0;
            if (Succeeded(ReadSetting(settings.Get(), Setting(16), most))) {
                (void)PutInstrumentValue(group, Setting(15), most);
                if (settings) {
                    (void)settings->Put(Setting(15), most);
                }
            }
        }
    }
    if (const auto trigger = Query<ITrigger>(aInstrument)) {
        ITrigger *ownTrigger = static_cast<TTrigger *>(Trigger());
        for (std::int32_t group = 0; group < 2; ++group) {
            const TSettingMask missed = TransferSettingBits(
                GroupEx(group), ownTrigger, trigger.Get(), TSettingMask::FromBits(FCommonSettings[1]));
            if (missed.Bits() != 0) {
                ClearSettingBits(GroupEx(group), ownTrigger, missed);
                ClearSettingBits(GroupEx(group), trigger.Get(), missed);
            }
        }
        for (std::int32_t group = 0; group < 2; ++group) {
            if (const TComPtr<ISettings> settings = trigger->GetSettings(GroupEx(group))) {
                (void)settings->Put(instrument_trigger_index::SourceOR, 0);
                (void)settings->Put(instrument_trigger_index::SourceAND, 0);
            }
        }
    }
    return true;
}

void TCombiHW::InsertInstrument(IInstrument *aInstrument, bool bForce)
{
    if (!aInstrument || IndexOfMember(aInstrument) >= 0 || !CheckAddInstrument(aInstrument, bForce)) {
        return;
    }
    const TComPtr<IInterface> keepAlive(Self());
    const TComPtr<IInstrument> instrument(aInstrument);
    if (const TComPtr<ISettings> current = instrument->GetCurrent()) {
        (void)current->Put(instrument_index::RemainingMeasureCount, 0);
    }
    if (FMembers.empty()) {
        FType = GetCombiType(aInstrument);
    } else {
        (void)PutInstrumentValue(0, instrument_index::RemainingMeasureCount, 0);
    }
    const std::int32_t digits = cv::DecimalDigits(GetChannelCount());
    const TOwnHolds ownHolds([this] { HoldOwn(); }, [this] { ReleaseOwn(); });
    if (!FMembers.empty() && !BringIntoLine(aInstrument)) {
        return;
    }
    if (const auto hide = Query<IHideNotify>(instrument)) {
        hide->HideNotify();
    }
    if (const auto demo = Query<IDemoInstrument>(instrument)) {
        TComPtr<IDemoCoupler> coupler;
        if (!FMembers.empty()) {
            if (const auto first = Query<IDemoInstrument>(FMembers.front().Instrument)) {
                coupler = first->GetCoupler();
            }
        }
        if (!coupler) {
            coupler = TComPtr<IDemoCoupler>(new TDemoCoupler());
        }
        demo->SetCoupler(coupler.Get());
    }
    if (const auto coupling = Query<ICoupling>(instrument)) {
        if (!coupling->GetHasDataOKIn()) {
            SetCooperationMode(TCooperationMode::cmMasterSlave);
        }
        coupling->SetUseDataOKIn(FCooperationMode == TCooperationMode::cmEqual);
    }
    TChannelHolds channelHolds;
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        channelHolds.Hold(ChannelObject(c));
    }
    // Members stand in ascending order of their numbers; equal numbers go behind.
    const std::uint32_t serial = instrument->GetSerialNumber();
    std::size_t position = FMembers.size();
    std::int32_t offset = 0;
    for (std::size_t i = 0; i < FMembers.size(); ++i) {
        if (FMembers[i].Instrument->GetSerialNumber() > serial) {
            position = i;
            break;
        }
        offset += FMembers[i].Instrument->GetChannelCount();
    }
    if (FType == TCombiType::ctI2CCoupler) {
        const TComPtr<II2CHost> host = Query<II2CHost>(instrument);
        auto *coupler = new TI2CCoupler(host.Get());
        coupler->OnDestroy = TNotifyEvent(this, &TCombiHW::CouplerDestroyed);
        FCouplers.insert(FCouplers.begin() + static_cast<std::ptrdiff_t>(position), coupler);
    }
    const bool becomesMaster = static_cast<std::int32_t>(position) == FMasterIndex;
    if (!FMembers.empty() && becomesMaster
        && Supports<IInstrumentTrigger>(FMembers.front().Instrument.Get())) {
        const TMember &former = FMembers.front();
        WaitWithoutLimit(former.Settings[1][0].Get());
        if (ISettings *next = former.Settings[1][1].Get()) {
            WaitWithoutLimit(next);
            (void)next->Put(instrument_trigger_index::SourceAND, 0);
            if (FCooperationMode == TCooperationMode::cmMasterSlave) {
                (void)next->Put(instrument_trigger_index::SourceOR, static_cast<std::int64_t>(cv::CouplingSource));
            }
        }
    }
    TMember member;
    member.Instrument = instrument;
    member.Identity = Identity(instrument.Get()).Get();
    const auto trigger = Query<ITrigger>(instrument);
    for (std::int32_t group = 0; group < 2; ++group) {
        member.Settings[0][static_cast<std::size_t>(group)] = instrument->GetSettings(GroupEx(group));
        if (trigger) {
            member.Settings[1][static_cast<std::size_t>(group)] = trigger->GetSettings(GroupEx(group));
        }
    }
    const auto instrumentTrigger = Query<IInstrumentTrigger>(instrument);
    if (const TComPtr<ISettings> &next = member.Settings[1][1]) {
        std::int64_t own = 0;
        if (!(becomesMaster || FCooperationMode == TCooperationMode::cmEqual)
            || Failed(next->Get(instrument_trigger_index::SourceOR, own))) {
            own = 0;
        }
        (void)next->Put(instrument_trigger_index::SourceAND, 0);
        (void)next->Put(instrument_trigger_index::SourceOR,
                        static_cast<std::int64_t>(static_cast<std::uint64_t>(own) | cv::CouplingSource));
        (void)next->Put(instrument_trigger_index::Kind, 2);
    }
    if (instrumentTrigger && !becomesMaster) {
        WaitWithoutLimit(member.Settings[1][0].Get());
        WaitWithoutLimit(member.Settings[1][1].Get());
    }
    const std::int32_t count = instrument->GetChannelCount();
    for (std::size_t i = position; i < FMembers.size(); ++i) {
        for (std::size_t g = 0; g < 2; ++g) {
            auto &data = FMembers[i].Data;
            data.TRShift[g] += count;
            data.TRMask[g] = (data.TRMask[g] & 0xFFFFFFFF00000000u)
                             | ((count < 32 ? data.TRMask[g] << count : 0) & 0xFFFFFFFFu);
        }
    }
    for (std::size_t g = 0; g < 2; ++g) {
        std::int64_t sources = 0;
        if (instrumentTrigger) {
            (void)ReadSetting(member.Settings[1][g].Get(), instrument_trigger_index::Sources, sources);
        }
        const bool combinedExternal = (FValueValid[1][g] & Bit(8)) != 0
                                      && (static_cast<std::uint64_t>(FValues[1][g][8]) & cv::ExternalSources) != 0;
        member.Data.TRShift[g] = offset;
        member.Data.TRMask[g] = cv::MemberSourceMask(static_cast<std::uint64_t>(sources), offset, !combinedExternal);
    }
    FMembers.insert(FMembers.begin() + static_cast<std::ptrdiff_t>(position), member);
    FInstrumentRefs->Add(instrument.Get());
    AddMemberHandlers(member);
    for (std::int32_t c = 0; c < count; ++c) {
        const TComPtr<IChannel> channel = instrument->GetChannel(c);
        if (!channel) {
            continue;
        }
        TCustomChannel *wrapper = nullptr;
        if (Supports<IChannelTrigger>(channel.Get())) {
            auto *w = CreateObject<TWrapperTriggerChannel>(this, offset, channel.Get());
            w->MemberIdentity = member.Identity;
            wrapper = w;
        } else {
            auto *w = CreateObject<TWrapperChannel>(this, offset, channel.Get());
            w->MemberIdentity = member.Identity;
            wrapper = w;
        }
        FChannelRefs->Add(wrapper->Self());
        ++offset;
    }
    DeviceInfo().dwChannelCount = static_cast<std::uint32_t>(GetChannelCount());
    if (FMembers.size() == 1) {
        for (std::int32_t group = 0; group < 2; ++group) {
            InstrumentSettingsChanged(group, member.Settings[0][static_cast<std::size_t>(group)].Get(), AllButStartStopEnd);
            TriggerSettingsChanged(group, member.Settings[1][static_cast<std::size_t>(group)].Get(), ~std::uint64_t{0});
        }
    } else {
        UpdateAll();
    }
    if (cv::DecimalDigits(GetChannelCount()) != digits) {
        ChannelsReportDigits();
    }
    if (!FSubInstrumentConnectionTest) {
        SetSubConnectionTest(Query<IInstrumentConnectionTest>(instrument).Get());
    }
    channelHolds.Release();
    if (FHoldUpdateCount == 0 && FType == TCombiType::ctI2CCoupler) {
        UpdateCoupling();
    }
}

void TCombiHW::AddMemberHandlers(const TMember &member)
{
    if (member.Settings[0][0]) {
        member.Settings[0][0]->AddChangeHandler(TSettingsChangeHandler(this, &TCombiHW::InstrumentCurrentChanged));
    }
    if (member.Settings[0][1]) {
        member.Settings[0][1]->AddChangeHandler(TSettingsChangeHandler(this, &TCombiHW::InstrumentNextChanged));
    }
    if (!Supports<IInstrumentTrigger>(member.Instrument.Get())) {
        return;
    }
    if (member.Settings[1][0]) {
        member.Settings[1][0]->AddChangeHandler(TSettingsChangeHandler(this, &TCombiHW::TriggerCurrentChanged));
    }
    if (member.Settings[1][1]) {
        member.Settings[1][1]->AddChangeHandler(TSettingsChangeHandler(this, &TCombiHW::TriggerNextChanged));
    }
}

void TCombiHW::RemoveMemberHandlers(const TMember &member)
{
    if (member.Settings[0][0]) {
        member.Settings[0][0]->RemoveChangeHandler(TSettingsChangeHandler(this, &TCombiHW::InstrumentCurrentChanged));
    }
    if (member.Settings[0][1]) {
        member.Settings[0][1]->RemoveChangeHandler(TSettingsChangeHandler(this, &TCombiHW::InstrumentNextChanged));
    }
    if (member.Settings[1][0]) {
        member.Settings[1][0]->RemoveChangeHandler(TSettingsChangeHandler(this, &TCombiHW::TriggerCurrentChanged));
    }
    if (member.Settings[1][1]) {
        member.Settings[1][1]->RemoveChangeHandler(TSettingsChangeHandler(this, &TCombiHW::TriggerNextChanged));
    }
}

void TCombiHW::InstrumentHiding(TObject *, IInterface *object)
{
    const std::int32_t index = IndexOfMember(object);
    if (index < 0) {
        return;
    }
    const TComPtr<IInterface> keepAlive(Self());
    const TComPtr<IInstrument> former = FMembers[static_cast<std::size_t>(index)].Instrument;
    const IInterface *identity = FMembers[static_cast<std::size_t>(index)].Identity;
    {
        const TOwnHolds ownHolds([this] { HoldOwn(); }, [this] { ReleaseOwn(); });
        const std::int32_t digits = cv::DecimalDigits(GetChannelCount());
        TChannelHolds channelHolds;
        std::vector<TCustomChannel *> wrappers;
        for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
            TWrapperChannelBase *wrapper = Wrapper(c);
            if (wrapper && wrapper->MemberIdentity == identity) {
                wrappers.push_back(ChannelObject(c));
            } else {
                channelHolds.Hold(ChannelObject(c));
            }
        }
        for (auto it = wrappers.rbegin(); it != wrappers.rend(); ++it) {
            const TComPtr<IInterface> wrapper((*it)->Self());
            (void)FChannelRefs->Remove(wrapper.Get());
            (*it)->HideNotify();
            RemoveChannel(*it);
        }
        RemoveInstrument(index);
        DeviceInfo().dwChannelCount = static_cast<std::uint32_t>(GetChannelCount());
        if (FMembers.empty()) {
            HideNotify();
        } else {
            for (std::int32_t group = 0; group < 2; ++group) {
                const auto g = static_cast<std::size_t>(group);
                const TComPtr<ISettings> master = FMembers.front().Settings[1][g];
                if (master && (FValueValid[1][g] & Bit(5)) != 0) {
                    (void)master->Put(instrument_trigger_index::TimeOut, FValues[1][g][5]);
                }
            }
            UpdateAll();
            if (cv::DecimalDigits(GetChannelCount()) != digits) {
                ChannelsReportDigits();
            }
        }
    }
    if (const auto coupling = Query<ICoupling>(former)) {
        coupling->SetUseDataOKIn(false);
    }
    if (const auto demo = Query<IDemoInstrument>(former)) {
        demo->SetCoupler(nullptr);
    }
}

void TCombiHW::RemoveInstrument(std::int32_t index)
{
    const auto at = static_cast<std::size_t>(index);
    const TMember member = FMembers[at];
    RemoveMemberHandlers(member);
    (void)FInstrumentRefs->Remove(member.Instrument.Get());
    FMembers.erase(FMembers.begin() + index);
    if (FCooperationMode == TCooperationMode::cmMasterSlave) {
        if (index == FMasterIndex) {
            UpdateTriggerMasks();
        }
    } else {
        std::int32_t offset = 0;
        for (std::size_t i = 0; i < FMembers.size(); ++i) {
            if (i >= at) {
                for (std::size_t g = 0; g < 2; ++g) {
                    std::int64_t sources = 0;
                    (void)ReadSetting(FMembers[i].Settings[1][g].Get(), instrument_trigger_index::Sources, sources);
                    FMembers[i].Data.TRShift[g] = offset;
                    FMembers[i].Data.TRMask[g] =
                        cv::MemberSourceMask(static_cast<std::uint64_t>(sources), offset, false);
                }
            }
            offset += FMembers[i].Instrument->GetChannelCount();
        }
    }
    if (FType == TCombiType::ctI2CCoupler && at < FCouplers.size()) {
        TI2CCoupler *coupler = FCouplers[at];
        FCouplers.erase(FCouplers.begin() + index);
        if (coupler) {
            coupler->OnDestroy = {};
            delete coupler;
        }
        if (FHoldUpdateCount == 0) {
            UpdateCoupling();
        }
    }
    if (FSubInstrumentConnectionTest
        && Identity(FSubInstrumentConnectionTest.Get()).Get() == member.Identity) {
        TComPtr<IInstrumentConnectionTest> next;
        for (const TMember &m : FMembers) {
            if ((next = Query<IInstrumentConnectionTest>(m.Instrument))) {
                break;
            }
        }
        SetSubConnectionTest(next.Get());
    }
}

void TCombiHW::ChannelHiding(TObject *, IInterface *object)
{
    const TComPtr<IInterface> identity = Identity(object);
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        TCustomChannel *channel = ChannelObject(c);
        if (Identity(channel->Self()).Get() == identity.Get()) {
            RemoveChannel(channel);
            DeviceInfo().dwChannelCount = static_cast<std::uint32_t>(GetChannelCount());
            return;
        }
    }
}

void TCombiHW::CouplerDestroyed(TObject *sender)
{
    for (TI2CCoupler *&coupler : FCouplers) {
        if (coupler == sender) {
            coupler = nullptr;
        }
    }
}

// --- Connection test ---

void TCombiHW::SetSubConnectionTest(IInstrumentConnectionTest *test)
{
    const TSettingsChangeHandler handler(this, &TCombiHW::SubConnectionTestChanged);
    if (FSubInstrumentConnectionTest) {
        FSubInstrumentConnectionTest->RemoveChangeHandler(handler);
    }
    FSubInstrumentConnectionTest = TComPtr<IInstrumentConnectionTest>(test);
    if (FSubInstrumentConnectionTest) {
        FSubInstrumentConnectionTest->AddChangeHandler(handler);
    }
}

void TCombiHW::SubConnectionTestChanged(IInterface *, TSettingMask changes)
{
    if (FConnectionTest) {
        FConnectionTest->Changed(changes);
    }
}

HRESULT TCombiHW::PutConnectionTest(TSettingIndex setting, std::int64_t value)
{
    HRESULT result = E_NOTIMPL;
    for (const TMember &member : TMembers(FMembers)) {
        if (const auto test = Query<IInstrumentConnectionTest>(member.Instrument)) {
            result = test->Put(setting, value);
        }
    }
    return result;
}

HRESULT TCombiHW::GetConnectionTest(TSettingIndex setting, std::int64_t &value)
{
    if (!FSubInstrumentConnectionTest) {
        value = 0;
        return E_NOTIMPL;
    }
    return FSubInstrumentConnectionTest->Get(setting, value);
}

TSettingMask TCombiHW::GetConnectionTestNativeSupports(std::uint32_t options)
{
    return TSettingMask::FromBits((options & 1) != 0 ? 0x4 : 0x7);
}

// --- Control settings ---

HRESULT TCombiHW::GetControl(TSettingIndex setting, std::int64_t &value)
{
    const std::int32_t i = Index(setting);
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    switch (i) {
    case 0: value = static_cast<std::int64_t>(ControlReadable); return S_OK;
    case 1: value = static_cast<std::int64_t>(ControlWritable); return S_OK;
    case 2:
    case 6:
        for (const TMember &member : TMembers(FMembers)) {
            if (const auto control = Query<IControl>(member.Instrument)) {
                return control->GetControlSettings()->Get(setting, value);
            }
        }
        value = 0;
        return E_ACCESSDENIED;
    case 4:
    case 5: value = 1; return S_OK;
    default: value = 0; return E_NOTIMPL;
    }
}

HRESULT TCombiHW::PutControl(TSettingIndex setting, std::int64_t value)
{
    if (Destroying()) {
        return E_ACCESSDENIED;
    }
    if ((ControlWritable & Bit(Index(setting))) == 0) {
        return E_NOTIMPL;
    }
    if (value != 0 && value != 1) {
        return E_INVALIDARG;
    }
    std::int64_t present = 0;
    std::uint64_t changes = 0;
    if (Failed(GetControl(setting, present)) || present != value) {
        for (const TMember &member : TMembers(FMembers)) {
            if (const auto control = Query<IControl>(member.Instrument)) {
                control->GetControlSettings()->Initialize(static_cast<std::uint32_t>(value));
                changes = ControlWritable;
            }
        }
    }
    FCurrentControlSettings->Changed(TSettingMask::FromBits(changes));
    return S_OK;
}

TSettingMask TCombiHW::GetControlNativeSupports(std::uint32_t)
{
    return {};
}

// --- Load, save, clone ---

void TCombiHW::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    TInterfaced::BeforeLoad(aIFF, aChunk, dwOptions);
    FCurrentControlSettings->Initialize(1);
}

void TCombiHW::AfterLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions, std::uint32_t &result)
{
    FCurrentControlSettings->Initialize(0);
    TInterfaced::AfterLoad(aIFF, aChunk, dwOptions, result);
}

std::uint32_t TCombiHW::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper(aIFF, aChunk).WriteDWORDDef(HardwareTypeID, 2, 0);
    for (const TMember &member : TMembers(FMembers)) {
        if (const auto save = Query<IIFFLoadSave>(member.Instrument)) {
            PChunkItem chunk = aChunk;
            bool parentChunk = true;
            (void)save->SaveToIFFStream(aIFF, chunk, parentChunk, dwOptions | NoMeasuredData);
        }
    }
    return result;
}

TComPtr<IInstrument> TCombiHW::Clone()
{
    auto *combi = CreateObject<TCombiHW>();
    const TComPtr<IInstrument> result(static_cast<IInstrument *>(combi));
    std::vector<TComPtr<IInterface>> clones;
    for (const TMember &member : TMembers(FMembers)) {
        if (const TComPtr<IInstrument> clone = member.Instrument->Clone()) {
            clones.emplace_back(clone.Get());
        }
    }
    (void)combi->AddMultiple(clones);
    return result;
}

} // namespace kelvara
