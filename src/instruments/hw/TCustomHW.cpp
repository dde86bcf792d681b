/*
 * Runs the part of an oscilloscope-like instrument that is common to its kinds: its current and
 * next settings, its ordered channels, its user-interface items and its storage in chunk files.
 * The two settings objects call back into the Put and Get methods here, where index -1 means the
 * instrument itself and 0 upwards a channel; the versions here only check the index.
 * CreateSubObjects builds the settings, InitSubObjects gives them start values, and
 * AfterInitialize fills the lists and then attaches the change handlers. From there a change of
 * the next settings flows through NextSettingsChanged to the items. Loading holds the changes in
 * BeforeLoad and lets them go in AfterLoad, and a last measurement time of zero marks an
 * instrument without data.
 */
#include "instruments/hw/TCustomHW.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SeriesRoutines.h"
#include "common/TextTable.h"
#include "common/TimeRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "data/arrays/IJXData.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/devices/TDeviceBusyCounter.h"
#include "instruments/hw/ChannelColorPool.h"
#include "instruments/hw/InstrumentShared_p.h"
#include "instruments/hw/TCustomChannel.h"
#include "instruments/settings/TChannelSettings.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/SignalChunkIDs.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace ins = instrument_index;

namespace {

constexpr TUICategory InstrumentSettingsCategory = 5500;
constexpr std::uint32_t BitUnitID = 0x1000A0;

// Ties a setting index to the name and text of its item. RegisterSettingItems and
// NextSettingsChanged both walk this table and also address items by literal names such as
// "SampleFrequency", so a renamed entry must be renamed there too.
constexpr TSettingItem InstrumentSettingItems[] = {
    {ins::Mode, "Mode", 0x100067},
    {ins::SampleFrequency, "SampleFrequency", 0x10006B},
    {ins::DataSize, "DataSize", 0x10006C},
    {ins::MeasurementTime, "MeasurementTime", 0x100392},
    {ins::FixedBaseSettings, "FixedBaseSettings", 0x10038E},
    {ins::ResolutionMode, "ResolutionMode", 0x1002E8},
    {ins::Resolution, "Resolution", 0x100105},
    {ins::ClockSource, "ClockSource", 0x100337},
    {ins::ClockSourceFrequency, "ClockSourceFrequency", 0x1003A8},
    {ins::ClockOutput, "ClockOutput", 0x10032F},
    {ins::ClockOutputFrequency, "ClockOutputFrequency", 0x1003A9},
};
// Settings whose change the items report as a change of their value.
constexpr TSettingIndex ReportedValues[] = {ins::Mode,
                                            ins::SampleFrequency,
                                            ins::DataSize,
                                            ins::FixedBaseSettings,
                                            ins::MeasurementTime,
                                            ins::ResolutionMode,
                                            ins::Resolution,
                                            ins::ClockSource,
                                            ins::ClockOutput};

bool Has(TSettingMask mask, TSettingIndex index) noexcept
{
    return mask.Contains(index);
}

// Stays null until SetInstrumentCloneHook is called; until then Clone answers null.
TInstrumentCloneHook CloneHook = nullptr;

constexpr TFourChars NameShortID = TFourChars::FromText("NMSH");
constexpr TFourChars ChannelCountID = TFourChars::FromText("OCNT");
constexpr TFourChars TimeID = TFourChars::FromText("TIME");
constexpr TFourChars FirmwareID = TFourChars::FromText("FVER");
constexpr TFourChars DriverID = TFourChars::FromText("DVER");

// Fixed-size character field to wide text. The length is bounded by the field size because a
// completely filled field has no terminating zero to stop at.
WideString FieldText(const char *field, std::size_t size)
{
    return AnsiToWide(std::string_view(field, ::strnlen(field, size)));
}

// Packs a version record into one integer by copying its bytes, so the number depends on the
// record's layout and the machine's byte order. The assertion stops the build if the record no
// longer has exactly eight bytes.
std::int64_t VersionValue(const TVersionNumber &version) noexcept
{
    std::int64_t value = 0;
    static_assert(sizeof(TVersionNumber) == sizeof value);
    std::memcpy(&value, &version, sizeof value);
    return value;
}

constexpr TTypeInfo TypeInfoIntegerArray = DynArrayTypeInfo("TIntegerDynArray", TypeInfoInteger);

// Fills `list` anew with the entries 0 .. count - 1 that `entry` reads.
template <class TList, class TEntry>
void Refill(TList &list, std::int32_t count, TEntry entry)
{
    list.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        list.push_back(entry(i));
    }
}

// A clock frequency list of the next settings that the items show, with the setting whose
// change refills it.
struct TClockFrequencyList
{
    TSettingIndex Setting;
    const char *Item;
    // Member pointers let one loop in NextSettingsChanged serve both clock lists; the object they
    // apply to is the next settings.
    std::vector<double> TInstrumentSettings::*List;
    std::int32_t (TInstrumentSettings::*Count)();
    double (TInstrumentSettings::*Entry)(std::int32_t);
};

// A further list needs a row here and also one in InstrumentSettingItems, since the item itself is
// registered from that table.
constexpr TClockFrequencyList ClockFrequencyLists[] = {
    {ins::ClockSourceFrequency,
     "ClockSourceFrequency",
     &TInstrumentSettings::FClockSourceFrequencys,
     &TInstrumentSettings::GetClockSourceFrequencyCount,
     &TInstrumentSettings::GetClockSourceFrequencies},
    {ins::ClockOutputFrequency,
     "ClockOutputFrequency",
     &TInstrumentSettings::FClockOutputFrequencys,
     &TInstrumentSettings::GetClockOutputFrequencyCount,
     &TInstrumentSettings::GetClockOutputFrequencies},
};

} // namespace

// The published name "Resolutions" is the one that RegisterSettingItems binds to the "Resolution"
// item and that NextSettingsChanged announces, so the three must agree.
constexpr TPublishedProperty CustomHWProperties[] = {
    PublishedProperty<&TCustomHW::FResolutions>("Resolutions", TypeInfoIntegerArray),
};
constexpr TPublishedMethod CustomHWMethods[] = {PublishedMethod<&TCustomHW::Clear>("Clear")};
constinit const TPublishedClass TCustomHW::Published{
    &TCustomDevice::Published, CustomHWProperties, CustomHWMethods};

void SetInstrumentCloneHook(TInstrumentCloneHook hook) noexcept
{
    CloneHook = hook;
}

// Only prepares the device record and the identity; the settings objects do not exist until
// CreateSubObjects, which is why several methods below test them for null.
TCustomHW::TCustomHW(const WideString &path)
    : TCustomDevice(path)
    , FSupportsGet(1)
    , FSupportsSet(1)
    , FDeviceInfo(std::make_unique<TDeviceInstrument>(MakeBaseInstrumentRecord()))
{
    FDeviceInfo->DeviceBase.GUID = ClassGUID();
    SetNameID(0x100038);
    SetNameShort(u"Instr");
    SetHelpContext(39);
    // The destructor removes the same object and method pair; without that the pool would go on
    // calling a destroyed instrument.
    ChannelColorPool().OnChanged.Add({this, &TCustomHW::ColorPoolChanged});
}

TCustomHW::~TCustomHW()
{
    ChannelColorPool().OnChanged.Remove({this, &TCustomHW::ColorPoolChanged});
    // Gives up the instrument's own references from the last channel to the first. What is still
    // in FChannelsObj afterwards is not owned here.
    while (!FChannels.empty()) {
        FChannels.pop_back();
    }
    // Channels that others still hold outlive the instrument without it.
    for (TCustomChannel *channel : FChannelsObj) {
        channel->DetachInstrument();
    }
}

bool TCustomHW::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IInstrument::IID) {
        *obj = static_cast<IInstrument *>(this);
        return true;
    }
    // Both identifiers get the same pointer, reached through the IInstrument base.
    if (iid == IScopeHW::IID || iid == ICurNext::IID) {
        *obj = static_cast<IScopeHW *>(static_cast<IInstrument *>(this));
        return true;
    }
    if (iid == IInstrumentInternal::IID) {
        *obj = static_cast<IInstrumentInternal *>(this);
        return true;
    }
    if (iid == ISourceContainer::IID) {
        *obj = static_cast<ISourceContainer *>(this);
        return true;
    }
    return TCustomDevice::GetInterface(iid, obj);
}

TComPtr<ISettings> TCustomHW::GetSettings(TSettingsGroupEx group)
{
    return CurNextSettings<IInstrumentSettings>(
        group, [this](TSettingsGroup g) { return InstrumentSettingsObject(g); });
}

// Asks the base for the name without a number and then adds its own in parentheses, so the number
// cannot appear twice. A base name "X" with number 12 becomes "X(12)"; with nfNoNumber in the
// options it stays "X".
WideString TCustomHW::GetName(std::int32_t nDepth, TNameFlags options) const
{
    WideString name = TCustomDevice::GetName(nDepth, options | TNameFlags{TNameFlag::nfNoNumber});
    if (!options.Contains(TNameFlag::nfNoNumber)) {
        name += u'(' + IntToStr(GetNumber()) + u')';
    }
    return name;
}

// The serial number counts only when the record's version field is zero; otherwise the answer is
// 0, which is also what GetName then shows.
std::uint32_t TCustomHW::GetNumber() const
{
    return FDeviceInfo->DeviceBase.Base.dwVersion == 0 ? FDeviceInfo->DeviceBase.dwSerialNumber : 0;
}

TComPtr<IChannel> TCustomHW::GetChannel(std::int32_t index)
{
    TCustomChannel *channel = ChannelObject(index);
    return channel ? TComPtr<IChannel>(static_cast<IChannel *>(channel)) : nullptr;
}

TComPtr<ISource> TCustomHW::GetOutput(std::int32_t nIndex)
{
    TCustomChannel *channel = ChannelObject(nIndex);
    return channel ? Query<ISource>(static_cast<IChannel *>(channel)) : nullptr;
}

// Compares the IInterface pointers of both objects, because one object may be reached through
// different interface pointers while COM identity is fixed by this one. An output without an
// identity, or one that is no channel here, gives -1.
std::int32_t TCustomHW::IndexOfOutput(IInterface *aOutput)
{
    const TComPtr<IInterface> identity = Query<IInterface>(aOutput);
    for (std::int32_t i = 0; identity && i < GetChannelCount(); ++i) {
        if (Query<IInterface>(static_cast<IChannel *>(ChannelObject(i))).Get() == identity.Get()) {
            return i;
        }
    }
    return -1;
}

TComPtr<IInstrumentSettings> TCustomHW::GetCurrentInstrumentSettings()
{
    return GetInstrumentSettings(TSettingsGroup::sgCur);
}

TComPtr<IInstrumentSettings> TCustomHW::GetNextInstrumentSettings()
{
    return GetInstrumentSettings(TSettingsGroup::sgNext);
}

TComPtr<IInstrumentSettings> TCustomHW::GetInstrumentSettings(TSettingsGroup group)
{
    return TComPtr<IInstrumentSettings>(InstrumentSettingsObject(group));
}

// Goes to the next settings, while the remaining count below goes to the current ones. Before
// CreateSubObjects the call does nothing, and a failing Put is not reported to the caller.
void TCustomHW::SetMeasureCount(std::int64_t value)
{
    if (FSettings[1]) {
        (void)FSettings[1]->Put(ins::MeasureCount, value);
    }
}

void TCustomHW::SetRemainingMeasureCount(std::int64_t value)
{
    if (FSettings[0]) {
        (void)FSettings[0]->Put(ins::RemainingMeasureCount, value);
    }
}

TComPtr<IInstrument> TCustomHW::Clone()
{
    return CloneHook ? CloneHook(*this) : nullptr;
}

// Answers null outside 0 .. size - 1, which GetChannel and GetOutput pass on as an empty result.
TCustomChannel *TCustomHW::ChannelObject(std::int32_t index) const noexcept
{
    if (index < 0 || index >= static_cast<std::int32_t>(FChannelsObj.size())) {
        return nullptr;
    }
    return FChannelsObj[static_cast<std::size_t>(index)];
}

// Any group other than sgCur selects the next settings. The result is null before CreateSubObjects
// has run.
TInstrumentSettings *TCustomHW::InstrumentSettingsObject(TSettingsGroup group) const noexcept
{
    return FSettings[group == TSettingsGroup::sgCur ? 0 : 1].get();
}

// Counts back from now by the length of the current record. With 10000 samples at 1 MHz that is
// 0.01 s, divided by 86400 because a TDateTime counts days.
TDateTime TCustomHW::GetMeasurementStartTime()
{
    const TDateTime now = NowDateTime();
    TInstrumentSettings *current = FSettings[0].get();
    if (!current) {
        return now;
    }
    const double frequency = current->GetSampleFrequency();
    // A zero frequency makes this infinite or not a number instead of stopping the program; the
    // test on the next line then falls back to the present time.
    const double seconds = static_cast<double>(current->GetDataSize()) / frequency;
    return frequency > 0 && std::isfinite(seconds) ? now - seconds / 86400.0 : now;
}

// Besides setting the time, drops the base that the channels share for their data, so that blocks
// of the new measurement are not built over the base of the previous one.
void TCustomHW::MarkNewMeasurement()
{
    FLastMeasurementTime = GetMeasurementStartTime();
    FBase = nullptr;
}

TSettingMask TCustomHW::GetNativeSupportsCurrent(std::uint32_t options)
{
    return GetNativeSupports(options, TSettingsGroup::sgCur);
}

TSettingMask TCustomHW::GetNativeSupportsNext(std::uint32_t options)
{
    return GetNativeSupports(options, TSettingsGroup::sgNext);
}

// Claims no native support for either group; the two functions above merely add the group to the
// question.
TSettingMask TCustomHW::GetNativeSupports(std::uint32_t /*options*/, TSettingsGroup /*group*/)
{
    return {};
}

// Accepts -1 for the instrument itself and 0 .. lastIndex for its parts: with four channels -1 to
// 3 pass and 4 gives E_INVALIDARG. An instrument that is being destroyed refuses with
// E_ACCESSDENIED before the index is looked at. On failure a given value is set to 0, so that a
// caller does not read a stale number.
HRESULT
TCustomHW::CheckPart(std::int32_t index, std::int32_t lastIndex, std::int64_t *value) const noexcept
{
    HRESULT result = S_OK;
    if (Destroying()) {
        result = E_ACCESSDENIED;
    } else if (index < -1 || index > lastIndex) {
        result = E_INVALIDARG;
    }
    if (Failed(result) && value) {
        *value = 0;
    }
    return result;
}

// With no channels this is -1, which leaves CheckPart accepting the instrument's own index only.
std::int32_t TCustomHW::LastChannel() const noexcept
{
    return static_cast<std::int32_t>(FChannelCount) - 1;
}

// The index is checked first, so a wrong index is told apart from a setting that is not
// implemented here. The three functions below work the same way.
HRESULT TCustomHW::PutCurrentSetting(TSettingIndex, std::int32_t index, std::int64_t)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    return Failed(check) ? check : E_NOTIMPL;
}

HRESULT TCustomHW::PutNextSetting(TSettingIndex, std::int32_t index, std::int64_t)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    return Failed(check) ? check : E_NOTIMPL;
}

// The value is zeroed only when the check fails; with E_NOTIMPL it is left as the caller passed
// it.
HRESULT TCustomHW::GetCurrentSetting(TSettingIndex, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    return Failed(check) ? check : E_NOTIMPL;
}

HRESULT TCustomHW::GetNextSetting(TSettingIndex, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    return Failed(check) ? check : E_NOTIMPL;
}

// Raises a raw value below 1 to 1 and reports that with S_VALUE_AT_LIMIT, so 0 comes back as 1,
// while 1 or more passes unchanged. Only the sample frequency and the data size are handled; other
// settings get E_NOTIMPL with their value untouched.
HRESULT TCustomHW::VerifyNextSetting(TSettingIndex setting, std::int64_t &value)
{
    if (setting != ins::SampleFrequency && setting != ins::DataSize) {
        return E_NOTIMPL;
    }
    if (value < 1) {
        value = 1;
        return S_VALUE_AT_LIMIT;
    }
    return S_OK;
}

// Resizes both support lists to n + 2 entries, six for n = 4. A sum below zero is cut to 0, since
// the conversion to an unsigned size would otherwise ask for a huge list.
void TCustomHW::SetPartCountPlus2(std::int32_t n)
{
    FSupportsGet.resize(static_cast<std::size_t>(std::max(n + 2, 0)));
    FSupportsSet.resize(FSupportsGet.size());
}

// As above with one extra entry, so n = 4 gives five. The second list takes its size from the
// first to keep the two equally long.
void TCustomHW::SetPartCountPlus1(std::int32_t n)
{
    FSupportsGet.resize(static_cast<std::size_t>(std::max(n + 1, 0)));
    FSupportsSet.resize(FSupportsGet.size());
}

// This and the next three functions have the form the settings objects call; they add the index
// -1, so that the overridable functions above see the instrument itself as the target.
HRESULT TCustomHW::PutCurrentOwn(TSettingIndex setting, std::int64_t value)
{
    return PutCurrentSetting(setting, -1, value);
}

HRESULT TCustomHW::GetCurrentOwn(TSettingIndex setting, std::int64_t &value)
{
    return GetCurrentSetting(setting, -1, value);
}

HRESULT TCustomHW::PutNextOwn(TSettingIndex setting, std::int64_t value)
{
    return PutNextSetting(setting, -1, value);
}

HRESULT TCustomHW::GetNextOwn(TSettingIndex setting, std::int64_t &value)
{
    return GetNextSetting(setting, -1, value);
}

// The settings come first because the item registration at the end dereferences the next settings.
void TCustomHW::CreateSubObjects()
{
    FSettings[0] =
        CreateOwned<TInstrumentSettings>(Self(),
                                         TPutFunction(this, &TCustomHW::PutCurrentOwn),
                                         TGetFunction(this, &TCustomHW::GetCurrentOwn),
                                         TGetSupports(this, &TCustomHW::GetNativeSupportsCurrent));
    // Only the next settings get a verify function: VerifyNextSetting has its say on values asked
    // for there.
    FSettings[1] =
        CreateOwned<TInstrumentSettings>(Self(),
                                         TPutFunction(this, &TCustomHW::PutNextOwn),
                                         TGetFunction(this, &TCustomHW::GetNextOwn),
                                         TGetSupports(this, &TCustomHW::GetNativeSupportsNext),
                                         TGetFunction(this, &TCustomHW::VerifyNextSetting));
    for (const TOwned<TInstrumentSettings> &settings : FSettings) {
        settings->SetCachable(TSettingMask::FromBits(ScopeSettingsCachable));
        settings->SetCachableIndices(TSettingMask::FromBits(ScopeSettingsCachableIndices));
    }
    TCustomDevice::CreateSubObjects();
    InterfaceItems().RegisterInterfaceItem(this, "Clear", ClearTextID, ClearCategory);
    // Picture 13 stands for a combined instrument.
    FImageIndex =
        GetProductID() == 2
            ? 13
            : GetDeviceImageIndex(ScopeTypeFromProductID(static_cast<std::int32_t>(GetProductID()),
                                                         static_cast<std::int32_t>(GetSubID())),
                                  TDeviceKinds{TDeviceKind::dkScope});
    RegisterSettingItems();
}

// Makes items only for settings that are natively writable at this moment. A setting left out here
// has no item later either, which is why NextSettingsChanged looks some items up before it
// refreshes their lists.
void TCustomHW::RegisterSettingItems()
{
    TInstrumentSettings &next = *FSettings[1];
    const TSettingMask writable = next.GetNativeSupportsSet();
    for (const TSettingItem &item : InstrumentSettingItems) {
        if (!Has(writable, item.Index)) {
            continue;
        }
        auto *property = dynamic_cast<TJxPropertyObject *>(InterfaceItems().RegisterInterfaceItem(
            &next, item.Name, item.TextID, InstrumentSettingsCategory));
        if (!property) {
            continue;
        }
        if (item.Index == ins::SampleFrequency) {
            property->AddAttributeFloatMin(1.0 / 16777216.0, /*bReplaceIfPresent=*/true);
            property->AddAttributeJxUnit(GlobalUnitText(FrequencyUnitID), true);
        } else if (item.Index == ins::DataSize) {
            property->AddAttributeIntMin(1);
        } else if (item.Index == ins::MeasurementTime) {
            property->AddAttributeJxUnit(GlobalUnitText(SecondsUnitID), true);
            // The screen is ten divisions wide: the time is also shown per division.
            const double gain[] = {0.1};
            // With the gain of 0.1 and no offset, a measurement time of 20 ms also shows as 2 ms
            // per division.
            const double offset[] = {0};
            const WideString unit[] = {UnitToDisplayText(UnitTimePerDivision)};
            property->AddAttributeAlternativeRanges(gain, offset, unit, /*bReplaceIfPresent=*/true);
        } else if (item.Index == ins::Resolution) {
            property->AddAttributeJxUnit(GlobalUnitText(BitUnitID), true);
            property->AddAttributeUserDefinedAllowed(false);
            // The list belongs to the instrument and not to the next settings, so the attribute is
            // bound to this object although the item belongs to the settings.
            property->RegisterAttribute(this, "Resolutions");
        } else if (item.Index == ins::ClockSourceFrequency
                   || item.Index == ins::ClockOutputFrequency) {
            property->AddAttributeJxUnit(GlobalUnitText(FrequencyUnitID), true);
            property->AddAttributeUserDefinedAllowed(false);
        }
    }
}

// Needs the settings from CreateSubObjects. The channels already present get their own
// initialisation from here, after the instrument has its start values.
void TCustomHW::InitSubObjects()
{
    TCustomDevice::InitSubObjects();
    SetDescription(GetName(0, {}) + u'\n' + UITexts.GetItem(0x100139));
    if (GetUserCount() == 1) {
        TInstrumentSettings &next = *FSettings[1];
        // Both values are written under one hold, so the change is reported once both are in
        // place. Together they ask for 1e11 * 2e-5 = 2,000,000 samples.
        WithHeldChanges(static_cast<IInstrumentSettings &>(next), [&] {
            next.SetSampleFrequency(1e11);
            next.SetMeasurementTime(2e-5);
        });
    }
    for (TCustomChannel *channel : FChannelsObj) {
        channel->InitSubObjectsFromInstrument();
    }
    FInitialized = true;
}

// One pass with all changes set fills the lists and item states. The handlers are attached after
// it, so the start values written in InitSubObjects are covered by this pass and not by the
// handlers.
void TCustomHW::AfterInitialize()
{
    TCustomDevice::AfterInitialize();
    NextSettingsChanged(TSettingMask::All());
    FSettings[0]->SetOnChanging(TNotifyEvent(this, &TCustomHW::CurrentSettingsChanging));
    FSettings[1]->SetOnChanging(TNotifyEvent(this, &TCustomHW::NextSettingsChanging));
    for (TCustomChannel *channel : FChannelsObj) {
        channel->AfterInitializeFromInstrument();
    }
}

// Holds at most one cookie however often it is called, and stays without one when there is no busy
// counter.
void TCustomHW::TakeBusyCookie()
{
    if (!FBusyCookie) {
        if (TDeviceBusyCounter *counter = DeviceBusyCounter()) {
            FBusyCookie = counter->GetBusyCookie();
        }
    }
}

// Keeps the busy state in step with the current measure count: a non-zero count takes the cookie,
// zero gives it back. A count that cannot be read leaves the state as it is.
void TCustomHW::CurrentSettingsChanging(TObject * /*sender*/)
{
    TInstrumentSettings &current = *FSettings[0];
    const TSettingMask pending = current.PendingChanges();
    if (Has(pending, ins::MeasureCount)) {
        std::int64_t count = 0;
        if (Succeeded(current.Get(ins::MeasureCount, count))) {
            if (count == 0) {
                FBusyCookie = nullptr;
            } else {
                TakeBusyCookie();
            }
        }
    }
    // A change of the remaining count ends the busy state whatever its new value is. As this comes
    // after the first test, a cookie taken just above is given back when both changes are pending
    // together.
    if (FBusyCookie && Has(pending, ins::RemainingMeasureCount)) {
        FBusyCookie = nullptr;
    }
}

// A non-zero count marks the device busy as soon as it is requested. A zero count does not end the
// busy state here; CurrentSettingsChanging does that.
void TCustomHW::NextSettingsChanging(TObject * /*sender*/)
{
    TInstrumentSettings &next = *FSettings[1];
    const TSettingMask pending = next.PendingChanges();
    if (Has(pending, ins::MeasureCount)) {
        std::int64_t count = 0;
        if (Succeeded(next.Get(ins::MeasureCount, count)) && count != 0) {
            TakeBusyCookie();
        }
    }
    NextSettingsChanged(pending);
}

// Turns a set of changed settings into refreshed items. Lists are rebuilt before their attributes
// are announced, so that a receiver which reads them at once finds the new values.
void TCustomHW::NextSettingsChanged(TSettingMask changes)
{
    TInstrumentSettings *next = FSettings[1].get();
    if (!next) {
        return;
    }
    auto &items = InterfaceItems();
    // CanRead and CanWrite stand for a change of the support masks themselves, so the state of the
    // whole table is set again.
    if (Has(changes, ins::CanRead)) {
        const TSettingMask readable = next->GetSupportsGet();
        for (const TSettingItem &item : InstrumentSettingItems) {
            // FixedBaseSettings stays hidden even when it is readable.
            items.SetVisible(item.Name,
                             item.Index != ins::FixedBaseSettings && Has(readable, item.Index));
        }
    }
    if (Has(changes, ins::CanWrite)) {
        // Uses the present support mask, while registration went by the native one; an existing
        // item can therefore be disabled and enabled again later.
        const TSettingMask writable = next->GetSupportsSet();
        for (const TSettingItem &item : InstrumentSettingItems) {
            items.SetEnabled(item.Name, Has(writable, item.Index));
        }
    }
    // The two clock frequency items are not among the reported values, because the loop at the end
    // announces them after refilling their lists.
    for (const TSettingItem &item : InstrumentSettingItems) {
        if (Has(changes, item.Index)
            && std::find(std::begin(ReportedValues), std::end(ReportedValues), item.Index)
                   != std::end(ReportedValues)) {
            items.Changed(item.Name);
        }
    }
    const bool hasFrequency = items.InterfaceItemObjectOf("SampleFrequency") != nullptr;
    if (Has(changes, ins::SampleFrequencies) && hasFrequency) {
        Refill(next->FSampleFrequencys, next->GetSampleFrequencyCount(), [next](std::int32_t i) {
            return next->GetSampleFrequencies(i);
        });
        items.AttributeChanged("SampleFrequency", "Max");
        items.AttributeChanged("SampleFrequency", "s");
    }
    if (Has(changes, ins::DataSizeMax)) {
        items.AttributeChanged("DataSize", "Max");
    }
    // The limits of the measurement time follow from both the frequencies and the largest data
    // size, so either change rebuilds the list.
    if ((Has(changes, ins::SampleFrequencies) || Has(changes, ins::DataSizeMax))
        && items.InterfaceItemObjectOf("MeasurementTime")) {
        const double shortest = next->GetMeasurementTimeMin();
        next->FMeasurementTimes.clear();
        if (shortest > 0) {
            // The offered times start at no less than 100 samples at the highest frequency and end
            // at 10 s at most. With a shortest time of 1 us, a top frequency of 1 MHz and a
            // longest time of 50 s, the list covers 100 us to 10 s. A shortest time of zero or
            // less leaves it empty.
            next->FMeasurementTimes =
                SeriesValuesBetween(std::max(shortest, 100.0 / next->SampleFrequencyMax()),
                                    std::min(next->GetMeasurementTimeMax(), 10.0));
        }
        items.AttributeChanged("MeasurementTime", "Min");
        items.AttributeChanged("MeasurementTime", "Max");
        items.AttributeChanged("MeasurementTime", "s");
    }
    if (Has(changes, ins::ResolutionCount) && items.InterfaceItemObjectOf("Resolution")) {
        Refill(FResolutions, next->GetResolutionCount(), [next](std::int32_t i) {
            return static_cast<std::int32_t>(next->GetResolutions(i));
        });
        items.AttributeChanged("Resolution", "Resolutions");
    }
    for (const TClockFrequencyList &clock : ClockFrequencyLists) {
        if (Has(changes, clock.Setting)) {
            Refill(next->*clock.List, (next->*clock.Count)(), [next, &clock](std::int32_t i) {
                return (next->*clock.Entry)(i);
            });
            items.Changed(clock.Item);
            items.AttributeChanged(clock.Item, "s");
        }
    }
}

// Setting the time to 0 makes BeforeSave treat the instrument as having no data.
void TCustomHW::ClearData()
{
    for (TCustomChannel *channel : FChannelsObj) {
        channel->ClearData();
    }
    FLastMeasurementTime = 0;
}

void TCustomHW::Clear()
{
    ClearData();
}

// Puts the channel at the same place in the plain list and in the owning list, which must stay in
// step because one position serves both. An index out of range is moved to the nearest end.
void TCustomHW::InsertChannel(std::int32_t index, TCustomChannel *channel)
{
    const auto at = static_cast<std::size_t>(
        std::clamp<std::int32_t>(index, 0, static_cast<std::int32_t>(FChannelsObj.size())));
    FChannelsObj.insert(FChannelsObj.begin() + static_cast<std::ptrdiff_t>(at), channel);
    FChannels.insert(FChannels.begin() + static_cast<std::ptrdiff_t>(at),
                     TComPtr<IChannel>(static_cast<IChannel *>(channel)));
    ++FChannelCount;
    // Only the channels behind the new one are renumbered: inserting at 1 among three turns the
    // old 1 and 2 into 2 and 3. The new channel keeps the number it came with.
    for (std::size_t i = at + 1; i < FChannelsObj.size(); ++i) {
        FChannelsObj[i]->SetChannelNr(static_cast<std::int32_t>(i));
    }
}

// Does nothing for a channel that is not in the list. The number of a channel equals its position,
// so those behind the gap move down: without channel 1 of four, 2 and 3 become 1 and 2.
void TCustomHW::RemoveChannel(TCustomChannel *channel) noexcept
{
    const auto it = std::find(FChannelsObj.begin(), FChannelsObj.end(), channel);
    if (it == FChannelsObj.end()) {
        return;
    }
    const auto at = static_cast<std::size_t>(it - FChannelsObj.begin());
    FChannelsObj.erase(it);
    --FChannelCount;
    // A channel that leaves a living instrument (a combination's member went) is still held
    // here; that hold goes last, since it may be the channel's last reference.
    TComPtr<IChannel> hold;
    const auto held = std::find_if(FChannels.begin(), FChannels.end(), [channel](const auto &c) {
        return c.Get() == static_cast<IChannel *>(channel);
    });
    // There may be no entry left, for instance when the destructor has already taken the reference
    // out of the list.
    if (held != FChannels.end()) {
        hold = std::move(*held);
        FChannels.erase(held);
    }
    try {
        for (std::size_t i = at; i < FChannelsObj.size(); ++i) {
            FChannelsObj[i]->SetChannelNr(static_cast<std::int32_t>(i));
        }
    } catch (...) {
        // Renumbering reports changes; a failing receiver must not stop the channel's end.
    }
}

// Gives channels with automatic colour their pool colour again; a colour chosen otherwise is kept.
void TCustomHW::ColorPoolChanged(TColorPool * /*sender*/)
{
    for (TCustomChannel *channel : FChannelsObj) {
        if (channel->GetColorMode() == TColorMode::cmAuto) {
            channel->SetColor(-1);
        }
    }
}

void TCustomHW::HideNotify() noexcept
{
    // Holds a reference to the instrument until the function returns, since the notifications
    // below may make others let go of it while its members are still in use.
    const TComPtr<IInterface> keepAlive(Self());
    try {
        // Sets the remaining count to zero before the base and the channels are told of the end.
        // The function is noexcept, so an exception leaving this block would end the program.
        SetRemainingMeasureCount(0);
        for (auto it = FChannelsObj.rbegin(); it != FChannelsObj.rend(); ++it) {
            (*it)->Changing();
        }
    } catch (...) {
        // The instrument ends all the same.
    }
    TCustomDevice::HideNotify();
    for (auto it = FChannels.rbegin(); it != FChannels.rend(); ++it) {
        if (TComPtr<IHideNotify> hide = Query<IHideNotify>(*it)) {
            hide->HideNotify();
        }
    }
}

// Holds changes so that receivers do not see a half-loaded instrument. AfterLoad must release
// exactly what is held here, so both have to see the same SettingsOnly flag.
void TCustomHW::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    using namespace instrument_load;
    TCustomDevice::BeforeLoad(aIFF, aChunk, dwOptions);
    if ((dwOptions & SettingsOnly) == 0) {
        FSettings[0]->HoldChanges();
    }
    FSettings[1]->HoldChanges();
    for (TCustomChannel *channel : FChannelsObj) {
        channel->HoldAllChanges(/*bFireChanging=*/true);
    }
    // A load that may replace samples first sets the remaining measure count to zero; one for
    // settings alone, or without data, leaves it.
    if ((dwOptions & (SettingsOnly | NoData)) == 0) {
        SetRemainingMeasureCount(0);
    }
}

// Reads the instrument's settings first and its channels after them. The result gathers what the
// caller should know: a measurement was active when saved, or an enabled channel has no
// counterpart here.
std::uint32_t TCustomHW::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    using namespace instrument_load;
    std::uint32_t result = TCustomDevice::LoadData(aIFF, aChunk, dwOptions);
    const bool withCurrent = (dwOptions & SettingsOnly) == 0;
    if (withCurrent) {
        if (PChunkItem saved = aIFF->FindChunkIn(aChunk, CurrentSettingsID, 1)) {
            constexpr std::uint64_t NotRestored = (1u << 3) | (1u << 4) | (1u << 6);
            (void)FSettings[0]->LoadFromIFFStream(
                aIFF, saved, TSettingMask::FromBits(~NotRestored));
        }
    }
    if (PChunkItem saved = aIFF->FindChunkIn(aChunk, NextSettingsID, 1)) {
        (void)FSettings[1]->LoadInstrumentSettings(aIFF, saved);
        // The saved measure count is read into a separate settings object that has no instrument
        // behind it, so looking at it cannot start a measurement. It only decides the WasMeasuring
        // flag.
        auto stored = CreateOwned<TInstrumentSettingsVirtual>();
        (void)stored->LoadFromIFFStream(aIFF, saved, TSettingMask::FromBits(1u << 3));
        std::int64_t count = 0;
        if (Succeeded(stored->Get(ins::MeasureCount, count)) && count != 0) {
            result |= WasMeasuring;
        }
    }
    std::vector<bool> loaded(FChannelsObj.size(), false);
    bool dataLoaded = false;
    // Walks the direct children of the chunk: pDeeper leads to the first and pLower to the next
    // one.
    for (PChunkItem form = aChunk ? aChunk->pDeeper : nullptr; form; form = form->pLower) {
        if (form->sID != TFourChars::FromText("RIFF")
            || form->sTypeID != TFourChars::FromText("SRC ")) {
            continue;
        }
        // A form without its channel index is passed over; a cut index is also noted.
        std::int32_t index = 0;
        if (TIFFHelper(aIFF, form).ReadRecord(ChannelIndexID, &index, sizeof index, sizeof index)
            != sizeof index) {
            continue;
        }
        // A negative index is a channel that does not exist, as one beyond the count.
        if (index >= 0 && index < static_cast<std::int32_t>(FChannelsObj.size())) {
            TCustomChannel *channel = FChannelsObj[static_cast<std::size_t>(index)];
            const std::uint32_t channelResult = channel->LoadFromIFFStream(aIFF, form, dwOptions);
            loaded[static_cast<std::size_t>(index)] = true;
            // One channel that comes back with data is enough for the instrument to count as
            // having data.
            dataLoaded = dataLoaded || (channelResult & NoData) == 0;
        } else if ((result & MissingChannelEnabled) == 0) {
            if (PChunkItem current = aIFF->FindChunkIn(form, CurrentSettingsID, 1)) {
                // Reached when the file has more channels than the instrument: four saved channels
                // in a two-channel instrument bring indices 2 and 3 here. The enabled state is
                // read into a separate object, and the search stops once one enabled channel is
                // found.
                auto stored = CreateOwned<TChannelSettingsVirtual>();
                (void)stored->LoadFromIFFStream(aIFF, current, TSettingMask::FromBits(1u << 6));
                if (stored->GetEnabled()) {
                    result |= MissingChannelEnabled;
                }
            }
        }
    }
    if (withCurrent) {
        // Channels that the file did not provide are cleared, so that no samples from before the
        // load stay beside the loaded ones.
        for (std::size_t i = 0; i < FChannelsObj.size(); ++i) {
            if (!loaded[i]) {
                FChannelsObj[i]->ClearData();
            }
        }
        // The fallback for a missing time is 1.0 and not 0, because 0 is the mark for an
        // instrument without data.
        FLastMeasurementTime =
            dataLoaded ? SanitizeDateTime(TIFFHelper(aIFF, aChunk).ReadDouble(TimeID, 1.0)) : 0;
    }
    return result;
}

void TCustomHW::AfterLoad(TIFFStream *aIFF,
                          PChunkItem aChunk,
                          std::uint32_t dwOptions,
                          std::uint32_t &result)
{
    using namespace instrument_load;
    // Mirrors the holds of BeforeLoad. The current settings were not held for a settings-only load
    // and so must not be released then.
    FSettings[1]->ReleaseChanges();
    if ((dwOptions & SettingsOnly) == 0) {
        FSettings[0]->ReleaseChanges();
    }
    for (TCustomChannel *channel : FChannelsObj) {
        channel->ReleaseAllChanges();
    }
    TCustomDevice::AfterLoad(aIFF, aChunk, dwOptions, result);
}

void TCustomHW::BeforeSave(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    using namespace instrument_load;
    TCustomDevice::BeforeSave(aIFF, aChunk, dwOptions);
    // The flag goes back through the reference, so SaveData and the channels it saves work with
    // it.
    if (FLastMeasurementTime == 0) {
        dwOptions |= NoData;
    }
}

std::uint32_t TCustomHW::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    using namespace instrument_load;
    (void)TCustomDevice::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    const TDeviceBase &base = FDeviceInfo->DeviceBase;
    // Written through GetNumber, so the stored number is 0 whenever the record's version field is
    // not zero.
    fields.WriteDWORD(DeviceChunkNumber, GetNumber(), /*replaceIfPresent=*/true);
    fields.WriteWS(DeviceChunkName, FieldText(base.sName, sizeof base.sName), true);
    fields.WriteWS(NameShortID, FieldText(base.sNameShort, sizeof base.sNameShort), true);
    fields.WriteGUIDDef(SignalChunkClassID, GetClassGUID(), TCustomHW::ClassGUID());
    fields.WriteLongIntDef(ChannelCountID, GetChannelCount(), 1);
    fields.WriteDoubleDef(TimeID, FLastMeasurementTime, 0);
    fields.WriteInt64Def(FirmwareID, VersionValue(GetFirmwareVersion()), 0);
    fields.WriteInt64Def(DriverID, VersionValue(GetDriverVersion()), 0);
    // Kind and sub-kind are stored as one field of two consecutive 32-bit values, in this order.
    const std::uint32_t deviceID[2] = {base.dwKind, base.dwSubKind};
    fields.Write(DeviceChunkProduct, deviceID, sizeof deviceID, true);
    if ((dwOptions & SettingsOnly) == 0) {
        FSettings[0]->SaveToIFFStream(aIFF, aChunk, /*parentChunk=*/true, CurrentSettingsID);
    }
    FSettings[1]->SaveToIFFStream(aIFF, aChunk, /*parentChunk=*/true, NextSettingsID);
    for (TCustomChannel *channel : FChannelsObj) {
        // Fresh copies for each channel, so that nothing a call does to them can carry over to the
        // next channel or to aChunk.
        PChunkItem chunk = aChunk;
        bool parentChunk = true;
        (void)channel->SaveToIFFStream(aIFF, chunk, parentChunk, dwOptions);
    }
    // Only the NoData bit is handed back; the other options are not part of the result.
    return dwOptions & NoData;
}

} // namespace kelvara
