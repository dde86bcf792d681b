/*
 * Joins one oscilloscope input to the signal model: the channel is a source whose unit and value
 * range follow its current settings, while its property items edit the next settings. Both
 * settings objects reach the parent instrument through callbacks that add the channel number.
 * Sub-objects are created, then initialised, then finished by AfterInitialize, either at once or
 * later through the FromInstrument methods. Connecting and disconnecting sinks switches the
 * channel on and off. Loading and saving bracket the settings with hold and release calls that
 * must match.
 */
#include "instruments/hw/TCustomChannel.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/FieldReplace.h"
#include "common/SampleRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/hw/ChannelColorPool.h"
#include "instruments/hw/CouplingUnitTexts.h"
#include "instruments/hw/InstrumentShared_p.h"
#include "instruments/hw/TCustomHW.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/PublishedSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "signals/ISink.h"
#include "signals/SignalFlags.h"
#include "signals/TSourceDataBaseCache.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvara {

namespace ch = channel_index;

namespace {

constexpr TUICategory ChannelSettingsCategory = 4700;
constexpr std::uint32_t AmpereUnitID = 0x1000A5;
constexpr std::uint32_t DivisionUnitID = 0x10029F;

constexpr TFourChars GainID = TFourChars::FromText("GAIN");

// The settings that can become property items. RegisterSettingItems creates them from this table,
// and NextSettingsChanged walks it again to update their visibility, enabled state and value, so a
// new setting needs an entry here.
constexpr TSettingItem ChannelSettingItems[] = {
    {ch::Enabled, "Enabled", 0x10030E},
    {ch::Coupling, "Coupling", 0x10006F},
    {ch::Range, "Range", 0x10006E},
    {ch::AutoRanging, "AutoRanging", 0x100070},
    {ch::Bandwidth, "Bandwidth", 0x100425},
    {ch::SafeGroundEnabled, "SafeGroundEnabled", 0x10042C},
    {ch::SafeGroundThreshold, "SafeGroundThreshold", 0x10043A},
};
constexpr double ProbeGainPresets[] = {1, 10, 20, 25, 100, 200, 1000, 10000};

// The items of settings chosen from lists: the published properties they take their lists
// from, and their unit (0: none given here). None takes values of the user's own.
struct TListItemAttributes
{
    TSettingIndex Index;
    // Names not given are null and are skipped at registration; Range, for instance, fills only
    // the first of the three.
    std::array<const char *, 3> Properties;
    std::uint32_t UnitID;
};
constexpr TListItemAttributes ListItemAttributes[] = {
    {ch::Range, {"Ranges"}, 0},
    {ch::Bandwidth,
     {"Bandwidths", "BandwidthAliasKeyArray", "BandwidthAliasStringOrIDArray"},
     FrequencyUnitID},
    {ch::SafeGroundThreshold,
     {"SafeGroundThresholdMin", "SafeGroundThresholdMax", "SafeGroundThresholds"},
     AmpereUnitID},
};

// Null until SetConnectorImageIndexFunction is called; meanwhile an image index of -1 is used.
TConnectorImageIndex ConnectorImageIndex = nullptr;

constexpr TTypeInfo TypeInfoCardinalArray =
    DynArrayTypeInfo("TCardinalDynArray", TypeInfoCardinal);

} // namespace

// ListItemAttributes refers to these properties by name, so a name changed here must change there
// too.
constexpr TPublishedProperty CustomChannelProperties[] = {
    PublishedProperty<&TCustomChannel::FBandwidths>("Bandwidths", TypeInfoDoubleArray),
    PublishedProperty<&TCustomChannel::FBandwidthAliasKeyArray>("BandwidthAliasKeyArray",
                                                                TypeInfoDoubleArray),
    PublishedProperty<&TCustomChannel::FBandwidthAliasStringOrIDArray>(
        "BandwidthAliasStringOrIDArray", TypeInfoCardinalArray),
    PublishedProperty<&TCustomChannel::FRanges>("Ranges", TypeInfoDoubleArray),
    PublishedProperty<&TCustomChannel::FSafeGroundThresholdMin>("SafeGroundThresholdMin",
                                                                TypeInfoDouble),
    PublishedProperty<&TCustomChannel::FSafeGroundThresholdMax>("SafeGroundThresholdMax",
                                                                TypeInfoDouble),
    PublishedProperty<&TCustomChannel::FSafeGroundThresholds>("SafeGroundThresholds",
                                                              TypeInfoDoubleArray),
    published_settings::SettingProperty<&TCustomChannel::GetProbeGainEnabled>("ProbeGainEnabled",
                                                                              TypeInfoBoolean),
    published_settings::SettingProperty<&TCustomChannel::GetProbeGain,
                                        &TCustomChannel::SetProbeGain>("ProbeGain",
                                                                       TypeInfoDouble),
};
constexpr TPublishedMethod CustomChannelMethods[] = {
    PublishedMethod<&TCustomChannel::Clear>("Clear")};
constinit const TPublishedClass TCustomChannel::Published{
    &TCustomSource::Published, CustomChannelProperties, CustomChannelMethods};

void SetConnectorImageIndexFunction(TConnectorImageIndex function) noexcept
{
    ConnectorImageIndex = function;
}

// The parent must not be null here, although the other methods allow for a parent that has gone.
// The channel enters itself in the parent's list, and the destructor takes it out again. Channel
// numbers count from 0 but the shown number from 1, so channel 0 is shown as 1.
TCustomChannel::TCustomChannel(TCustomHW *parentHW, std::int32_t channelNr)
    : FParentHW(parentHW)
    , FChannelNr(channelNr)
{
    SetNameID(0x10005F);
    SetNameShortID(0x100060);
    SetHelpContext(39);
    SetNumber(static_cast<std::uint32_t>(channelNr + 1));
    FParentHW->InsertChannel(channelNr, this);
    FWorkAroundCache = std::make_unique<TSourceDataBaseCache>();
}

TCustomChannel::~TCustomChannel()
{
    if (FParentHW) {
        FParentHW->RemoveChannel(this);
    }
}

// Both identifiers name bases of IChannel, so one pointer answers either. The cast goes through
// IChannel to select a definite base; everything else is left to the general lookup.
bool TCustomChannel::GetInterface(const TGUID &iid, void **obj) noexcept
{
    if (iid == IScopeHW::IID || iid == ICurNext::IID) {
        *obj = static_cast<IScopeHW *>(static_cast<IChannel *>(this));
        return true;
    }
    return TInterfaced::GetInterface(iid, obj);
}

void TCustomChannel::Initialize()
{
    CreateSubObjects();
    // With a parent that is not yet initialised only the creation step runs here. The other two
    // steps then wait for InitSubObjectsFromInstrument and AfterInitializeFromInstrument, in that
    // order.
    if (FParentHW && FParentHW->Initialized()) {
        InitSubObjects();
        AfterInitialize();
    }
}

void TCustomChannel::InitSubObjectsFromInstrument()
{
    InitSubObjects();
}

void TCustomChannel::AfterInitializeFromInstrument()
{
    AfterInitialize();
}

void TCustomChannel::CreateSubObjects()
{
    // The settings must exist before RegisterSettingItems runs, which asks the next settings what
    // can be written and registers items on them.
    FCurrentSettings = CreateOwned<TChannelSettingsEx>(
        Self(),
        TPutFunction(this, &TCustomChannel::PutCurrentOwn),
        TGetFunction(this, &TCustomChannel::GetCurrentOwn),
        TGetSupports(this, &TCustomChannel::GetNativeSupportsCurrent));
    FNextSettings =
        CreateOwned<TChannelSettings>(Self(),
                                      TPutFunction(this, &TCustomChannel::PutNextOwn),
                                      TGetFunction(this, &TCustomChannel::GetNextOwn),
                                      TGetSupports(this, &TCustomChannel::GetNativeSupportsNext));
    // Both objects get the same cache masks, so a setting is cached for the current and the next
    // settings alike.
    for (TCachedSettings *settings :
         {static_cast<TCachedSettings *>(FCurrentSettings.get()),
          static_cast<TCachedSettings *>(FNextSettings.get())}) {
        settings->SetCachable(TSettingMask::FromBits(ScopeSettingsCachable));
        settings->SetCachableIndices(TSettingMask::FromBits(ScopeSettingsCachableIndices));
    }
    FCurrentSettings->SetOnChangedCalled(
        TNotifySettingMask(this, &TCustomChannel::CurrentSettingsChangedCalled));
    TCustomSource::CreateSubObjects();
    auto &items = InterfaceItems();
    items.UnRegisterInterfaceItem("Delete");
    items.UnRegisterInterfaceItem("Duplicate");
    items.RegisterInterfaceItem(this, "Clear", ClearTextID, ClearCategory);
    items.SetVisible("UnitUI", true);
    items.OnNewItem = SetIsStoredTrueHandler();
    if (FParentHW) {
        SetContainer(static_cast<IInstrument *>(FParentHW));
    }
    RegisterSettingItems();
    // The assignment must count as a change to take the pool colour.
    SetColorMode(TColorMode::cmAuto);
    SetColor(-1);
}

void TCustomChannel::RegisterSettingItems()
{
    auto &items = InterfaceItems();
    // Native support decides whether an item exists at all. Whether an existing item is enabled at
    // a given moment is decided later by NextSettingsChanged from GetSupportsSet.
    const TSettingMask writable = FNextSettings->GetNativeSupportsSet();
    for (const TSettingItem &item : ChannelSettingItems) {
        if (!writable.Contains(item.Index)) {
            continue;
        }
        auto *property = dynamic_cast<TJxPropertyObject *>(items.RegisterInterfaceItem(
            FNextSettings.get(), item.Name, item.TextID, ChannelSettingsCategory));
        if (!property) {
            continue;
        }
        for (const TListItemAttributes &list : ListItemAttributes) {
            if (list.Index != item.Index) {
                continue;
            }
            for (const char *name : list.Properties) {
                if (name) {
                    property->RegisterAttribute(this, name);
                }
            }
            // The unit is left out for Range because it depends on the coupling and cannot be
            // fixed at registration.
            if (list.UnitID != 0) {
                property->AddAttributeJxUnit(GlobalUnitText(list.UnitID), true);
            }
            property->AddAttributeUserDefinedAllowed(false);
        }
    }
    // The probe gain belongs to the channel and not to its settings, so the item is registered on
    // the channel itself and ProbeGainChanged reports its changes.
    if (auto *gain = dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, "ProbeGain", 0x100412, ChannelSettingsCategory))) {
        gain->SetEnabled(GetProbeGainEnabled());
        gain->AddAttributeFloatMin(-1000000, true);
        gain->AddAttributeFloatMax(1000000, true);
        gain->AddAttributeAllowedSet(std::span<const double>(ProbeGainPresets));
        gain->AddAttributeUnitPrefixAllowed(false, true);
        gain->AddAttributeValuePostfix(u"x");
    }
}

void TCustomChannel::InitSubObjects()
{
    TCustomSource::InitSubObjects();
    SetDescription(GetName(0, {}));
    // Defaults are written only while the instrument has exactly one user; with any other count
    // the next settings stay as they are.
    if (FParentHW && FParentHW->GetUserCount() == 1) {
        TChannelSettings &next = *FNextSettings;
        WithHeldChanges(static_cast<IChannelSettings &>(next), [&] {
            const std::int32_t ranges = next.GetRangeCount();
            if (ranges > 0) {
                // The highest index holds the largest range; NextSettingsChanged relies on the
                // same order when it takes the limits.
                next.SetRange(next.GetRanges(ranges - 1));
            }
            next.SetAutoRanging(true);
            next.SetCoupling(TCoupling::clDCV);
            const std::int32_t bandwidths = next.GetBandwidthCount();
            if (bandwidths > 0) {
                next.SetBandwidth(next.GetBandwidths(bandwidths - 1));
            }
            // The published list runs in reverse index order, so with three bandwidths it holds
            // indices 2, 1, 0 and begins with the one just selected.
            FBandwidths.clear();
            for (std::int32_t i = bandwidths - 1; i >= 0; --i) {
                FBandwidths.push_back(next.GetBandwidths(i));
            }
        });
    }
    // Reports bits 0 to 62 as changed, so that unit and value range are worked out once now
    // instead of waiting for the first real change.
    CurrentSettingsChanged(TSettingMask::FromBits(~(std::uint64_t{1} << 63)));
}

void TCustomChannel::AfterInitialize()
{
    TCustomSource::AfterInitialize();
    // Gives the bandwidth at the highest index a text of its own. Key and text belong together by
    // their position in the two arrays, so both must be changed together.
    if (FNextSettings->GetBandwidthCount() > 1) {
        FBandwidthAliasKeyArray = {FNextSettings->GetBandwidths(FNextSettings->GetBandwidthCount() - 1)};
        FBandwidthAliasStringOrIDArray = {0x100010};
    }
    // Brings all items up to date in one pass before the handler is attached. Changes made earlier
    // in the initialisation therefore do not go through NextSettingsChanging.
    NextSettingsChanged(TSettingMask::All());
    FNextSettings->SetOnChanging(TNotifyEvent(this, &TCustomChannel::NextSettingsChanging));
}

TCustomSignal *TCustomChannel::NewInstance() const
{
    // A channel belongs to its instrument; the user neither duplicates nor deletes it.
    throw ENotSupportedException();
}

TComPtr<ISettings> TCustomChannel::GetSettings(TSettingsGroupEx group)
{
    return CurNextSettings<IChannelSettings>(
        group, [this](TSettingsGroup g) { return ChannelSettingsObject(g); });
}

TComPtr<IChannelSettings> TCustomChannel::GetCurrentChannelSettings()
{
    return GetChannelSettings(TSettingsGroup::sgCur);
}

TComPtr<IChannelSettings> TCustomChannel::GetNextChannelSettings()
{
    return GetChannelSettings(TSettingsGroup::sgNext);
}

TComPtr<IChannelSettings> TCustomChannel::GetChannelSettings(TSettingsGroup group)
{
    return TComPtr<IChannelSettings>(ChannelSettingsObject(group));
}

// Every group other than sgCur gives the next settings.
TChannelSettings *TCustomChannel::ChannelSettingsObject(TSettingsGroup group) const noexcept
{
    return group == TSettingsGroup::sgCur ? static_cast<TChannelSettings *>(FCurrentSettings.get())
                                          : FNextSettings.get();
}

TComPtr<IInstrument> TCustomChannel::GetInstrument()
{
    return FParentHW ? TComPtr<IInstrument>(static_cast<IInstrument *>(FParentHW)) : nullptr;
}

// An equal value fires nothing. The old gain has to be saved before the new one is stored, and
// both are in place when the handlers run.
void TCustomChannel::SetProbeGain(double value)
{
    if (value == FProbeGain) {
        return;
    }
    FProbeGainPrevious = FProbeGain;
    FProbeGain = value;
    ProbeGainChanged();
}

// Walks a copy of the list from the newest handler to the oldest, so a handler may add or remove
// entries without upsetting the loop. An entry removed during the walk is still called if its turn
// has not come.
void TCustomChannel::ProbeGainChanged()
{
    const std::vector<TProbeGainChangedHandler> handlers = FOnProbeGainChanged;
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        (*it)(static_cast<IChannel *>(this));
    }
    InterfaceItems().Changed("ProbeGain");
}

// The gain can be edited only if it is shown and the parent exists. Block mode in the next
// settings is then enough; in other modes the current measure count must read as 0, and a failed
// read counts as no.
bool TCustomChannel::GetProbeGainEnabled()
{
    if (!FShowProbeGain || !FParentHW) {
        return false;
    }
    TInstrumentSettings *next = FParentHW->InstrumentSettingsObject(TSettingsGroup::sgNext);
    if (!next) {
        return false;
    }
    if (next->GetMode() == TMeasuringMode::mmBlock) {
        return true;
    }
    std::int64_t count = 0;
    TInstrumentSettings *current = FParentHW->InstrumentSettingsObject(TSettingsGroup::sgCur);
    return current && Succeeded(current->Get(instrument_index::MeasureCount, count)) && count == 0;
}

void TCustomChannel::AddProbeGainChangedHandler(const TProbeGainChangedHandler &handler)
{
    FOnProbeGainChanged.push_back(handler);
}

void TCustomChannel::RemoveProbeGainChangedHandler(const TProbeGainChangedHandler &handler)
{
    const auto it = std::find(FOnProbeGainChanged.begin(), FOnProbeGainChanged.end(), handler);
    if (it != FOnProbeGainChanged.end()) {
        FOnProbeGainChanged.erase(it);
    }
}

void TCustomChannel::SetChannelNr(std::int32_t value)
{
    if (value == FChannelNr) {
        return;
    }
    // Number, colour and name all follow from the channel number, so their notifications are held
    // and go out together. Each path out must release the hold, or later changes would stay held
    // back as well.
    HoldChanges(/*bFireChanging=*/false);
    try {
        // Stored before SetColor(-1), which looks up the pool colour by this number.
        FChannelNr = value;
        SetNumber(static_cast<std::uint32_t>(value + 1));
        SetColor(-1);
        Changed(ChangeName);
    } catch (...) {
        ReleaseChanges();
        throw;
    }
    ReleaseChanges();
}

void TCustomChannel::SetConnectorKind(TConnectorKind value)
{
    if (!Replace(FConnectorKind, value)) {
        return;
    }
    // The image depends on connector and colour together, so SetColor makes the same lookup when
    // the colour changes. While the colour is 0 the old image index stays.
    if (GetColor() != 0) {
        FImageIndex = ConnectorImageIndex ? ConnectorImageIndex(FConnectorKind, GetColor()) : -1;
    }
}

// Gives bounds around zero, or from zero upwards for ohm. The probe gain counts for voltage only,
// and by its magnitude, so a negative gain cannot swap the bounds: range 0.4 with gain -10 gives
// -4 to 4, while a current range of 0.4 stays -0.4 to 0.4.
bool TCustomChannel::GetRangeBounds(TSettingsGroup group, double &rangeMin, double &rangeMax)
{
    TChannelSettings *settings = ChannelSettingsObject(group);
    if (!settings) {
        return false;
    }
    rangeMax = settings->GetRange();
    const TCoupling coupling = settings->GetCoupling();
    const auto couplingBit = std::uint32_t{1} << static_cast<unsigned>(coupling);
    if (CouplingToUnit(couplingBit) == TCouplingUnit::cuV) {
        rangeMax = std::fabs(rangeMax * FProbeGain);
    }
    rangeMin = CouplingOrdinalIsNotOhm(coupling) ? -rangeMax : 0.0;
    return true;
}

// Overwrites the samples in place with silence for their data type; the buffer keeps its size.
// Without any data nothing happens and nothing is reported. The final notification also makes
// Changed drop the converted data, so GetData does not return the old samples.
void TCustomChannel::ClearData()
{
    void *data = GetDataPointer();
    if (GetDataSize() <= 0) {
        return;
    }
    if (data) {
        FillSilence(data, GetDataTypeSI(), static_cast<std::uint32_t>(GetDataSize()));
    }
    SetDataProtectionKind(0);
    Changed(ChangeNewData);
}

// The value -1 asks for the pool colour of the channel number, and the pool wraps, so channel 12
// gets the colour of channel 0 again. The image index is updated before the base class takes the
// colour, so both already match if that call notifies anyone.
void TCustomChannel::SetColor(std::int32_t value)
{
    const std::int32_t color =
        value == -1 ? static_cast<std::int32_t>(ChannelColorPool().Get(FChannelNr)) : value;
    FImageIndex = ConnectorImageIndex ? ConnectorImageIndex(FConnectorKind, color) : -1;
    TCustomSource::SetColor(color);
}

double TCustomChannel::GetSampleFrequency()
{
    std::int64_t stored = 0;
    // A failed read gives frequency 0. The setting is a fixed-point integer and needs
    // FixedFrequencyBits to become a double.
    if (Failed(FCurrentSettings->Get(ch::SampleFrequency, stored))) {
        stored = 0;
    }
    return FixedToDouble(stored, FixedFrequencyBits);
}

TDateTime TCustomChannel::GetDateTime()
{
    return FParentHW ? FParentHW->GetLastMeasurementTime() : 0;
}

std::int32_t TCustomChannel::GetResolution()
{
    return static_cast<std::int32_t>(FCurrentSettings->GetResolution());
}

// A disabled channel still accepts a sink if its next settings can enable it, because
// SinkConnected then switches it on.
bool TCustomChannel::Compatible(ISink *aSink)
{
    return TCustomSource::Compatible(aSink)
           && (FCurrentSettings->GetEnabled()
               || FNextSettings->GetSupportsSet().Contains(ch::Enabled));
}

void TCustomChannel::Changed(std::uint32_t dwChanges)
{
    // New data invalidates the converted copy, and the stream flags are kept for the next
    // conversion in GetData. This comes before the base call, so a listener that asks for data
    // during the notification gets the new samples.
    if (dwChanges & ChangeNewData) {
        // Newly measured data starts unprotected, while a load keeps the protection kind as it is.
        if (!IsLoading()) {
            SetDataProtectionKind(0);
        }
        FJXData = nullptr;
        FIsLastDataStream = (dwChanges & ChangeStreamContinues) != 0;
        FIsLastDataEndStream = (dwChanges & ChangeStreamEnds) != 0;
    }
    TCustomSource::Changed(dwChanges);
}

TComPtr<IJXData> TCustomChannel::GetData()
{
    // Conversion waits for the first request after new data, and its result is returned until
    // Changed clears it.
    if (!FJXData) {
        TComPtr<IJXData> base = FParentHW ? FParentHW->Base() : nullptr;
        // The channel answers ISource2 itself: the cache must convert its samples.
        FJXData = FWorkAroundCache->GetSourceData(static_cast<ISource *>(this),
                                                  FIsLastDataStream,
                                                  FIsLastDataEndStream,
                                                  base.Get(),
                                                  /*bForceUseOld=*/true);
        // The channels of an instrument share one base: the first channel to convert stores its
        // base in the parent, and later conversions are given that one.
        if (FJXData && FParentHW && !FParentHW->Base()) {
            FParentHW->Base() = FJXData->GetBase();
        }
    }
    return FJXData;
}

void TCustomChannel::HoldAllChanges(bool bFireChanging)
{
    TCustomSource::HoldAllChanges(bFireChanging);
    FCurrentSettings->HoldChanges();
    FNextSettings->HoldChanges();
}

void TCustomChannel::ReleaseAllChanges()
{
    // The settings are released while the base class is still holding, so that changes they raise,
    // such as a new unit or range, are gathered into its final notification.
    FCurrentSettings->ReleaseChanges();
    FNextSettings->ReleaseChanges();
    TCustomSource::ReleaseAllChanges();
}

WideString TCustomChannel::GetName(std::int32_t nDepth, TNameFlags options) const
{
    WideString name;
    const std::int32_t count = FParentHW ? FParentHW->GetChannelCount() : 0;
    // From ten channels on, the number is padded with zeros to the digits of the channel count:
    // with 16 channels, channel number 3 becomes "03". The base class is then asked for the name
    // without a number, which would otherwise appear twice.
    if (count < 10 || options.Contains(TNameFlag::nfNoNumber)) {
        name = TCustomSource::GetName(nDepth, options);
    } else {
        WideString number = IntToStr(FChannelNr + 1);
        const std::size_t digits = IntToStr(count).size();
        if (number.size() < digits) {
            number.insert(0, digits - number.size(), u'0');
        }
        name = TCustomSource::GetName(nDepth, options | TNameFlags{TNameFlag::nfNoNumber}) + number;
    }
    if (FParentHW && !options.Contains(TNameFlag::nfNoPrefix)) {
        name = FParentHW->GetName(nDepth, options) + u'.' + name;
    }
    return name;
}

// A new sink switches the channel on, except an auto-save sink, which does not count as a
// consumer. The newest sink is taken to be the last in the list; if none is found there, the
// channel is switched on as well. Clearing FDisablePending cancels a postponed switch-off that
// would undo this.
void TCustomChannel::SinkConnected()
{
    TCustomSource::SinkConnected();
    const std::int32_t count = GetSinkCount();
    const TComPtr<ISink> newest = count > 0 ? GetSink(count - 1) : nullptr;
    if (!newest || newest->GetClassGUID() != AutoSaveSinkClassGUID) {
        FDisablePending = false;
        SetNextEnabled(true);
    }
}

// Once no sinks but auto-save sinks remain, the channel is switched off. If it still reads as
// enabled afterwards, the write did not take effect, and FDisablePending makes
// NextSettingsChanging try again.
void TCustomChannel::SinkDisconnected()
{
    TCustomSource::SinkDisconnected();
    if (!OnlyAutoSaveSinks()) {
        return;
    }
    SetNextEnabled(false);
    FDisablePending = FNextSettings->GetEnabled();
}

// An empty list gives true, and null sinks are passed over.
bool TCustomChannel::OnlyAutoSaveSinks()
{
    for (std::int32_t i = 0; i < GetSinkCount(); ++i) {
        const TComPtr<ISink> sink = GetSink(i);
        if (sink && sink->GetClassGUID() != AutoSaveSinkClassGUID) {
            return false;
        }
    }
    return true;
}

void TCustomChannel::SetNextEnabled(bool value)
{
    FNextSettings->SetEnabled(value);
}

// The channel number plus one travels in bits 16 to 23 of the options, so channel 0 (0x10000)
// differs from an empty field and channel 3 gives 0x40000. Without a parent nothing is supported.
TSettingMask TCustomChannel::GetNativeSupportsCurrent(std::uint32_t options)
{
    return FParentHW ? FParentHW->GetNativeSupportsCurrent(
                           options | ((static_cast<std::uint32_t>(FChannelNr + 1) & 255) << 16))
                     : TSettingMask();
}

TSettingMask TCustomChannel::GetNativeSupportsNext(std::uint32_t options)
{
    return FParentHW ? FParentHW->GetNativeSupportsNext(
                           options | ((static_cast<std::uint32_t>(FChannelNr + 1) & 255) << 16))
                     : TSettingMask();
}

// Once the parent has gone, this and the three accessors below fail with E_ACCESSDENIED instead of
// reaching for the instrument.
HRESULT TCustomChannel::PutCurrentOwn(TSettingIndex setting, std::int64_t value)
{
    return FParentHW ? FParentHW->PutCurrentSetting(setting, FChannelNr, value) : E_ACCESSDENIED;
}

HRESULT TCustomChannel::GetCurrentOwn(TSettingIndex setting, std::int64_t &value)
{
    return FParentHW ? FParentHW->GetCurrentSetting(setting, FChannelNr, value) : E_ACCESSDENIED;
}

HRESULT TCustomChannel::PutNextOwn(TSettingIndex setting, std::int64_t value)
{
    return FParentHW ? FParentHW->PutNextSetting(setting, FChannelNr, value) : E_ACCESSDENIED;
}

HRESULT TCustomChannel::GetNextOwn(TSettingIndex setting, std::int64_t &value)
{
    return FParentHW ? FParentHW->GetNextSetting(setting, FChannelNr, value) : E_ACCESSDENIED;
}

void TCustomChannel::CurrentSettingsChangedCalled(TObject * /*sender*/, TSettingMask changes)
{
    CurrentSettingsChanged(changes);
}

// The coupling decides the unit, and coupling and range together decide the value range; other
// changes do not affect the source. Both updates share one hold, so that listeners are not told of
// a new unit while the old range is still in place.
void TCustomChannel::CurrentSettingsChanged(TSettingMask changes)
{
    if (!changes.Contains(ch::Coupling) && !changes.Contains(ch::Range)) {
        return;
    }
    TCustomSource::HoldChanges(/*bFireChanging=*/false);
    try {
        if (changes.Contains(ch::Coupling)) {
            SetUnit(CouplingUnitText(static_cast<std::int32_t>(FCurrentSettings->GetCoupling())));
        }
        UpdateValueRange();
    } catch (...) {
        TCustomSource::ReleaseChanges();
        throw;
    }
    TCustomSource::ReleaseChanges();
}

void TCustomChannel::UpdateValueRange()
{
    double rangeMin = 0;
    double rangeMax = 0;
    if (GetRangeBounds(TSettingsGroup::sgCur, rangeMin, rangeMax)) {
        SetMinMaxVal(rangeMin, rangeMax, /*bForce=*/false);
    }
}

// Retries a switch-off that SinkDisconnected could not carry out, as soon as the writable settings
// change and include Enabled. The flag stays set while the channel still reads as enabled, so a
// later change tries again. The mask is read before the retry and is passed on unaltered to update
// the items.
void TCustomChannel::NextSettingsChanging(TObject * /*sender*/)
{
    const TSettingMask pending = FNextSettings->PendingChanges();
    if (FDisablePending && pending.Contains(ch::CanWrite)
        && FNextSettings->GetSupportsSet().Contains(ch::Enabled)) {
        FNextSettings->SetEnabled(false);
        FDisablePending = FNextSettings->GetEnabled();
    }
    NextSettingsChanged(pending);
}

void TCustomChannel::SetRangePerDivision()
{
    auto *range =
        dynamic_cast<TJxPropertyObject *>(InterfaceItems().InterfaceItemObjectOf("Range"));
    if (!range) {
        return;
    }
    // The range spans eight divisions from its negative to its positive end (ohm ranges
    // from zero, so eight divisions for the range itself).
    const TCoupling coupling = FNextSettings->GetCoupling();
    // Factor from the range to one division: a 4 V range covers -4 to 4 V, thus 8 V over eight
    // divisions or 1 V each, which is 0.25 of the range. A 4 ohm range covers 0 to 4 ohm, or 0.5
    // ohm each, which is 0.125.
    const double gain[] = {coupling == TCoupling::clOhm ? 0.125 : 0.25};
    const double offset[] = {0};
    const WideString unit[] = {
        UnitToDisplayText(UnitDivide(CouplingUnitText(static_cast<std::int32_t>(coupling)),
                                     GlobalUnitText(DivisionUnitID),
                                     /*simplify=*/true))};
    range->AddAttributeAlternativeRanges(gain, offset, unit, /*bReplaceIfPresent=*/true);
}

// Readable settings decide which items are visible and writable ones which are enabled. The probe
// gain is no setting and follows its own rules in both cases. Value notifications come after
// these, and the lists last.
void TCustomChannel::NextSettingsChanged(TSettingMask changes)
{
    auto &items = InterfaceItems();
    if (changes.Contains(ch::CanRead)) {
        const TSettingMask readable = FNextSettings->GetSupportsGet();
        for (const TSettingItem &item : ChannelSettingItems) {
            items.SetVisible(item.Name, readable.Contains(item.Index));
        }
        items.SetVisible("ProbeGain", FShowProbeGain);
    }
    if (changes.Contains(ch::CanWrite)) {
        const TSettingMask writable = FNextSettings->GetSupportsSet();
        for (const TSettingItem &item : ChannelSettingItems) {
            items.SetEnabled(item.Name, writable.Contains(item.Index));
        }
        items.SetEnabled("ProbeGain", GetProbeGainEnabled());
    }
    for (const TSettingItem &item : ChannelSettingItems) {
        if (changes.Contains(item.Index)) {
            items.Changed(item.Name);
        }
    }
    if (changes.Contains(ch::Couplings)) {
        items.AttributeChanged("Coupling", "s");
    }
    if (changes.Contains(ch::Ranges) && items.InterfaceItemObjectOf("Range")) {
        // Refilled from the highest index down, so the front holds the largest range and the back
        // the smallest. An empty list leaves the item's earlier limits alone.
        FRanges.clear();
        for (std::int32_t i = FNextSettings->GetRangeCount() - 1; i >= 0; --i) {
            FRanges.push_back(FNextSettings->GetRanges(i));
        }
        if (auto *range = dynamic_cast<TJxPropertyObject *>(items.InterfaceItemObjectOf("Range"));
            range && !FRanges.empty()) {
            range->AddAttributeFloatMin(FRanges.back(), true);
            range->AddAttributeFloatMax(FRanges.front(), true);
        }
        // The new list and the units per division must be in place before the two notifications
        // below, since listeners may read them at once.
        SetRangePerDivision();
        items.AttributeChanged("Range", "RangeUnit");
        items.AttributeChanged("Range", "Ranges");
    }
}

// Samples count as present only when the format chunk and the data chunk are both there.
bool TCustomChannel::HasDataChunks(TIFFStream *iff, PChunkItem chunk)
{
    return iff->FindChunkIn(chunk, TFourChars::FromText("FMT "), 1)
           && iff->FindChunkIn(chunk, TFourChars::FromText("DATA"), 1);
}

// Holds the settings until AfterLoad so that loaded values take effect together. A settings-only
// load skips the samples and leaves the current settings neither held nor loaded; AfterLoad tests
// the same flag, and the two tests must agree for holds and releases to balance.
void TCustomChannel::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    using namespace instrument_load;
    TCustomSource::BeforeLoad(aIFF, aChunk, dwOptions);
    if (dwOptions & SettingsOnly) {
        dwOptions |= NoData;
    } else {
        FCurrentSettings->HoldChanges();
    }
    FNextSettings->HoldChanges();
}

std::uint32_t
TCustomChannel::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    using namespace instrument_load;
    std::uint32_t result = TCustomSource::LoadData(aIFF, aChunk, dwOptions);
    if (!HasDataChunks(aIFF, aChunk)) {
        result |= NoData;
    }
    if ((dwOptions & SettingsOnly) == 0) {
        // A missing gain chunk gives 1.0, the same default that SaveData passes when it writes.
        // The gain is in place before AfterLoad releases the current settings, so a value range
        // worked out then already includes it.
        SetProbeGain(TIFFHelper(aIFF, aChunk).ReadDouble(GainID, 1.0));
        if (PChunkItem saved = aIFF->FindChunkIn(aChunk, CurrentSettingsID, 1)) {
            (void)FCurrentSettings->LoadFromIFFStream(aIFF, saved, TSettingMask::All());
        }
    }
    if (PChunkItem saved = aIFF->FindChunkIn(aChunk, NextSettingsID, 1)) {
        // Whether the channel is enabled follows its consumers, not the setup.
        (void)FNextSettings->LoadFromIFFStream(
            aIFF, saved, TSettingMask::All().Exclude(ch::Enabled));
    }
    return result;
}

void TCustomChannel::AfterLoad(TIFFStream *aIFF,
                               PChunkItem aChunk,
                               std::uint32_t dwOptions,
                               std::uint32_t &result)
{
    using namespace instrument_load;
    // Undoes the holds of BeforeLoad in reverse order, before the base class finishes its own
    // part.
    FNextSettings->ReleaseChanges();
    if ((dwOptions & SettingsOnly) == 0) {
        FCurrentSettings->ReleaseChanges();
    }
    TCustomSource::AfterLoad(aIFF, aChunk, dwOptions, result);
}

void TCustomChannel::BeforeSave(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    using namespace instrument_load;
    TCustomSource::BeforeSave(aIFF, aChunk, dwOptions);
    // A channel that was off in the current settings has no valid measurement to store, so its
    // samples are left out while its settings are still written.
    if (!FCurrentSettings->GetEnabled()) {
        dwOptions |= NoData;
    }
}

std::uint32_t
TCustomChannel::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    using namespace instrument_load;
    const std::uint32_t result = TCustomSource::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    fields.WriteLongInt(ChannelIndexID, FChannelNr, /*replaceIfPresent=*/true);
    // The current settings describe the measured data and are left out of a settings-only file,
    // just as LoadData ignores them there; the next settings are written in both cases.
    if ((dwOptions & SettingsOnly) == 0) {
        FCurrentSettings->SaveToIFFStream(aIFF, aChunk, /*parentChunk=*/true, CurrentSettingsID);
    }
    FNextSettings->SaveToIFFStream(aIFF, aChunk, /*parentChunk=*/true, NextSettingsID);
    fields.WriteDoubleDef(GainID, FProbeGain, 1.0);
    return result;
}

} // namespace kelvara
