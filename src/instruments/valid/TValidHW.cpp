#include "instruments/valid/TValidHW.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TimeRoutines.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "instruments/valid/ChangeHolds_p.h"
#include "instruments/valid/DescriptionReaders.h"
#include "instruments/valid/InitialSettings.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/ValidIndices_p.h"
#include "platform/rtl/NumberFormat.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {

using namespace valid_detail;

namespace {

namespace ins = instrument_index;
namespace ch = channel_index;
namespace ctl = control_index;
namespace cti = contest_index;

constexpr std::uint64_t NewDataFlag = std::uint64_t{1} << 63;
// Instrument and channel settings read as stored.
constexpr std::uint64_t PlainHW =
    Bits({0, 1, 2, 3, 5, 6, 7, 10, 11, 15, 16, 19, 21, 24, 25, 29, 30});
// The count and mask indices are the group's own, not the device's.
constexpr std::uint64_t NotCopiedHW = Bits({0, 1, 3, 4});
constexpr std::uint64_t NotCopiedTR = Bits({0, 1});
constexpr std::uint64_t DisabledChannelHandOver = Bits({12, 15, 17, 29, 30});
constexpr std::uint64_t UnusedTriggerHandOver = Bits({3, 4, 10, 14});
constexpr std::uint64_t ControlReadable = 0x77;
constexpr std::uint64_t ControlWritable = 0x44;
constexpr std::uint64_t ConnectionTestReadable = 23;
constexpr std::uint64_t ConnectionTestWritable = 20;

constexpr TFourChars DescriptionID = TFourChars::FromText("INI ");
constexpr TFourChars ConnectionTestIntervalID = TFourChars::FromText("CTIV");

TInstrumentMessageFunction &MessageFunction()
{
    static TInstrumentMessageFunction function;
    return function;
}

void ShowMessage(TInstrumentMessage message)
{
    if (const TInstrumentMessageFunction &show = MessageFunction()) {
        show(message);
    }
}

bool Has(std::uint64_t mask, TSettingIndex index) noexcept
{
    return (mask & Bit(index)) != 0;
}

TValidChannel *MakeValidChannel(TValidHW *owner, std::int32_t channel)
{
    return CreateObject<TValidChannel>(owner, channel);
}

// The entry `i` of a list; E_INVALIDARG and 0 outside it.
template <class T>
HRESULT Entry(const std::vector<T> &list, std::int64_t i, std::int64_t &value)
{
    if (i < 0 || i >= static_cast<std::int64_t>(list.size())) {
        value = 0;
        return E_INVALIDARG;
    }
    value = static_cast<std::int64_t>(list[static_cast<std::size_t>(i)]);
    return S_OK;
}

// Choice k (1-based) of a frequency list in Hz, x 2^24; -1 the count.
HRESULT Choice(const std::vector<double> &list, std::int64_t &value)
{
    if (value == -1) {
        value = static_cast<std::int64_t>(list.size());
        return S_OK;
    }
    if (value < 1 || value > static_cast<std::int64_t>(list.size())) {
        value = 0;
        return E_NOTIMPL;
    }
    value =
        FixedFromDouble(list[static_cast<std::size_t>(value - 1)], FixedFrequencyBits).value_or(0);
    return S_OK;
}

const std::vector<double> &SelectedList(const std::array<std::vector<double>, 3> &lists,
                                        std::int64_t selected)
{
    static const std::vector<double> none;
    const int ordinal = selected > 0 ? std::countr_zero(static_cast<std::uint64_t>(selected)) : -1;
    return ordinal >= 0 && ordinal < 3 ? lists[static_cast<std::size_t>(ordinal)] : none;
}

} // namespace

void SetInstrumentMessageFunction(TInstrumentMessageFunction function)
{
    MessageFunction() = std::move(function);
}

// ---- TValidChannel ----

TValidChannel::TValidChannel(TValidHW *owner, std::int32_t channel)
    : TCustomTriggerChannel(owner, channel)
    , FOwnerHW(owner)
{
    const TMemIniFile &ini = owner->Description().FInitINI;
    if (ReadChannelString(ini, channel, u"ConnectorType", u"") == u"BAN") {
        SetConnectorKind(TConnectorKind::ckDualBanana);
    }
    FIsDifferential = ReadChannelBool(ini, channel, u"InputDifferential", false);
    const TChannelLimits &limits =
        owner->Description().FChannelLimits[static_cast<std::size_t>(channel)];
    if (limits.bHasConnectionTest) {
        FConnectionTest = CreateOwned<TConTestChanIndependent>(Self());
    }
    TCustomSource::SetDataSize(owner->Store().Value(channel + 1, THWTR::htHW, Cur, ch::DataSize));
    SetShowProbeGain(true);
}

TValidChannel::~TValidChannel() = default;

HRESULT TValidChannel::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (FConnectionTest && iid == IChannelConnectionTest::IID) {
        return FConnectionTest->QueryInterface(iid, obj);
    }
    return TCustomTriggerChannel::QueryInterface(iid, obj);
}

void TValidChannel::InitSubObjects()
{
    TCustomTriggerChannel::InitSubObjects();
    const TChannelLimits &limits =
        FOwnerHW->Description().FChannelLimits[static_cast<std::size_t>(GetChannelNr())];
    if (!limits.bHasSafeGround) {
        return;
    }
    FSafeGroundThresholdMin = FixedToDouble(limits.nSafeGroundThresholdMin, FixedFineBits);
    FSafeGroundThresholdMax = FixedToDouble(limits.nSafeGroundThresholdMax, FixedFineBits);
    const double steps = std::nearbyint((FSafeGroundThresholdMax - FSafeGroundThresholdMin) / 0.01);
    FSafeGroundThresholds.clear();
    for (std::int64_t i = 0; i <= static_cast<std::int64_t>(std::max(steps, 0.0)); ++i) {
        FSafeGroundThresholds.push_back(FSafeGroundThresholdMin + 0.01 * static_cast<double>(i));
    }
}

void TValidChannel::SetDataSize(std::int64_t value)
{
    if (FOwnerHW && FDataSizeIsSetting) {
        TValidSettingsStore &store = FOwnerHW->Store();
        const std::int32_t position = GetChannelNr() + 1;
        for (const std::int32_t p : {position, 0}) {
            std::int64_t &next = store.Value(p, THWTR::htHW, Next, ch::DataSize);
            if (next != value) {
                next = value;
                if (value != store.Value(p, THWTR::htHW, Cur, ch::DataSize)) {
                    store.ChangeSet(p, THWTR::htHW, Next) |= Bit(ch::DataSize);
                }
            }
        }
    }
    TCustomTriggerChannel::SetDataSize(value);
}

void TValidChannel::TakeDataSize(std::int64_t value)
{
    TCustomTriggerChannel::SetDataSize(value);
}

// ---- TValidHW: construction ----

TValidHW::TValidHW(const WideString &description,
                   TValidChannelClass channelClass,
                   TDescriptionHooks *hooks)
    : FDescription(ParseInstrumentDescription(description, hooks))
    , FStore(FDescription.FNumChannels, FDescription.FTriggerInputCount)
    , FMode(FDescription.FMode)
    , FChannelClass(channelClass ? channelClass : &MakeValidChannel)
{
    TInstrumentDescription &d = FDescription;
    SetName(d.Name);
    SetNameShort(d.NameShort);
    FStartTimer.OnTimer = [this] { StartTimerFired(); };
    const auto positions = static_cast<std::size_t>(FStore.PositionCount());
    FDeviceValid.assign(positions, {});
    InitializePosition(d, FStore, 0);
    for (std::int32_t c = 0; c < d.FNumChannels; ++c) {
        SetPartCountPlus2(c);
        InitializePosition(d, FStore, c + 1);
        d.FChannelLimits[static_cast<std::size_t>(c)].narRanges[static_cast<std::size_t>(Device)] =
            d.FChannelLimits[static_cast<std::size_t>(c)].narRanges[static_cast<std::size_t>(Next)];
        FChannelClass(this, c);
    }
    FStore.Resolutions(Device) = FStore.Resolutions(Next);
    for (std::int32_t i = 0; i < d.FTriggerInputCount; ++i) {
        InitializePosition(d, FStore, d.FNumChannels + 1 + i);
    }
    if (d.FTriggerInputCount > 0) {
        CreateTriggerInputs(d.FTriggerInputCount);
        for (std::int32_t i = 0; i < d.FTriggerInputCount; ++i) {
            TriggerInputs()->GetInputObject(i)->SetID(
                d.FTriggerInputLimits[static_cast<std::size_t>(i)].dwID);
        }
    }
    if (d.FTriggerOutputCount > 0) {
        CreateTriggerOutputs(d.FTriggerOutputCount, &CreateTriggerOutput<TTriggerOutputDummy>);
        for (std::int32_t i = 0; i < d.FTriggerOutputCount; ++i) {
            auto *output =
                dynamic_cast<TTriggerOutputDummy *>(TriggerOutputs()->GetOutputObject(i));
            if (!output) {
                continue;
            }
            const TTriggerOutputLimits &limits =
                d.FTriggerOutputLimits[static_cast<std::size_t>(i)];
            output->SetID(limits.dwID);
            if (limits.toeTriggerEvents != 0) {
                output->SetEvent(
                    static_cast<TTriggerOutputEvent>(std::countr_zero(limits.toeTriggerEvents)));
            }
            output->SetEvents(TTriggerOutputEvents::FromBits(limits.toeTriggerEvents));
        }
    }
}

TValidHW::~TValidHW() = default;

void TValidHW::BeforeDestruction() noexcept
{
    FStartTimer.SetEnabled(false);
    TCustomTriggerHW::BeforeDestruction();
}

HRESULT TValidHW::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (FConnectionTest && iid == IInstrumentConnectionTest::IID) {
        return FConnectionTest->QueryInterface(iid, obj);
    }
    if (iid == IControl::IID) {
        if (Destroying()) {
            *obj = nullptr;
            return E_NOINTERFACE;
        }
        *obj = static_cast<IControl *>(this);
        _AddRef();
        return S_OK;
    }
    return TCustomTriggerHW::QueryInterface(iid, obj);
}

TComPtr<IControlSettings> TValidHW::GetControlSettings()
{
    return TComPtr<IControlSettings>(FCurrentControlSettings.get());
}

void TValidHW::CreateSubObjects()
{
    TCustomTriggerHW::CreateSubObjects();
    FCurrentControlSettings =
        CreateOwned<TControlSettings>(Self(),
                                      TPutFunction(this, &TValidHW::PutControl),
                                      TGetFunction(this, &TValidHW::GetControl),
                                      TGetSupports(this, &TValidHW::GetControlSupports));
    FCurrentControlSettings->SetCachable(TSettingMask::FromBits(BitRange(0, 5)));
    if (FDescription.FLimits.bHasConnectionTest) {
        FConnectionTest = CreateOwned<TConTestIns>(
            Self(),
            TPutFunction(this, &TValidHW::PutConnectionTest),
            TGetFunction(this, &TValidHW::GetConnectionTest),
            TGetSupports(this, &TValidHW::GetConnectionTestNativeSupports));
        FConnectionTest->SetOnChanging(TNotifyEvent(this, &TValidHW::ConnectionTestChanging));
    }
}

void TValidHW::InitSubObjects()
{
    TCustomTriggerHW::InitSubObjects();
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        TValidChannel *channel = ValidChannel(c);
        for (const TSettingsGroup g : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
            channel->ChannelSettingsObject(g)->Changed(TSettingMask::All());
            channel->Trigger()->Changed(g, TSettingMask::All());
        }
    }
    if (TControlDefaultSettings *defaults = ControlDefaultSettings()) {
        WithHeldChanges(static_cast<IControlSettings &>(*FCurrentControlSettings),
                        [&] { ApplyControlDefaults(FCurrentControlSettings.get(), *defaults); });
    }
}

TValidChannel *TValidHW::ValidChannel(std::int32_t channel) const noexcept
{
    return static_cast<TValidChannel *>(ChannelObject(channel));
}

std::vector<std::int64_t> &TValidHW::Ranges(std::int32_t channel, TSettingsGroupEx group)
{
    return FDescription.FChannelLimits.at(static_cast<std::size_t>(channel))
        .narRanges[static_cast<std::size_t>(group)];
}

WideString TValidHW::CloneDescription() const
{
    return WideString(ScopeTypeShortName(FDescription.FScopeType))
           + FDescription.FInitINI.GetText();
}

bool TValidHW::Measuring() const noexcept
{
    return Value(0, HW, Cur, ins::MeasureCount) != 0;
}

bool TValidHW::StreamMeasuring() const noexcept
{
    return Measuring() && FMode == TMeasuringMode::mmStream;
}

void TValidHW::MarkChanged(std::int32_t position,
                           THWTR kind,
                           TSettingsGroupEx group,
                           std::uint64_t bits)
{
    FStore.Changed(position, kind, group) |= bits;
}

// ---- read path ----

std::uint64_t
TValidHW::CanWriteMask(std::int32_t position, THWTR kind, TSettingsGroupEx group) const
{
    auto mask = static_cast<std::uint64_t>(
        Value(position, kind, FInitState == 1 ? Next : group, ins::CanWrite));
    if (kind == TR) {
        return mask;
    }
    if (Measuring()) {
        mask &= ~Bit(ins::Mode);
        if (FMode == TMeasuringMode::mmStream) {
            mask &= Bits({3, 4});
        }
    } else if (FMode == TMeasuringMode::mmStream) {
        mask &= ~Bit(ch::AutoRanging);
    }
    return mask;
}

TSettingMask TValidHW::GetNativeSupports(std::uint32_t options, TSettingsGroup group)
{
    const std::uint32_t kind = (options >> 8) & 0xFF;
    const auto position = static_cast<std::int32_t>((options >> 16) & 0xFF);
    if (kind > 1 || position >= FStore.PositionCount()) {
        return {};
    }
    return TSettingMask::FromBits(FStore.NativeSupports(
        position, kind == 0 ? HW : TR, static_cast<TSettingsGroupEx>(group), (options & 1) != 0));
}

HRESULT TValidHW::GetHW(TSettingsGroupEx group,
                        TSettingIndex setting,
                        std::int32_t position,
                        std::int64_t &value)
{
    const auto index = static_cast<int>(setting);
    const auto readable = static_cast<std::uint64_t>(Value(position, HW, group, ins::CanRead));
    if (index > 1 && !Has(readable, setting)) {
        value = 0;
        return E_NOTIMPL;
    }
    const std::int64_t stored = Value(position, HW, group, setting);
    const TScopeLimits &l = FDescription.FLimits;
    const bool channel = position >= 1 && position <= FDescription.FNumChannels;
    switch (index) {
    case 1:
        value = static_cast<std::int64_t>(CanWriteMask(position, HW, group));
        return S_OK;
    case 8: {
        if (value != -1 || !channel) {
            value = stored;
            return S_OK;
        }
        const std::vector<std::int64_t> &ranges = Ranges(position - 1, group);
        value = 0;
        for (std::size_t i = 0; i < ranges.size(); ++i) {
            if (ranges[i] >= stored) {
                value = ranges[i] == stored ? 2 * static_cast<std::int64_t>(i)
                                            : 2 * static_cast<std::int64_t>(i) - 1;
                break;
            }
        }
        return S_OK;
    }
    case 9:
        if (!channel) {
            value = 0;
            return E_NOTIMPL;
        }
        return Entry(Ranges(position - 1, group), value, value);
    case 12:
    case 17:
        value = value == -1 ? 0 : stored;
        return S_OK;
    case 13:
        if (!FStore.FSampleFrequenciesValid && value > 0 && !FStore.FSampleFrequencies.empty()) {
            BuildSampleFrequencyList(FDescription,
                                     FStore,
                                     FStore.FSampleFrequencies.front(),
                                     FStore.EnabledChannels(Next));
        }
        return Entry(FStore.FSampleFrequencies, value, value);
    case 14:
        if (!FStore.FSampleFrequenciesValid && !FStore.FSampleFrequencies.empty()) {
            BuildSampleFrequencyList(FDescription,
                                     FStore,
                                     FStore.FSampleFrequencies.front(),
                                     FStore.EnabledChannels(Next));
        }
        value = static_cast<std::int64_t>(FStore.FSampleFrequencies.size());
        return S_OK;
    case 18:
        return Entry(FStore.Resolutions(group), value, value);
    case 20:
    case 22:
    case 23:
        if (value == -1) {
            value = index == 20   ? l.nClockSources
                    : index == 22 ? l.nResolutionModes
                                  : l.nClockOutputs;
        } else {
            value = stored;
        }
        return S_OK;
    case 26:
    case 27:
    case 28: {
        if (value == 0) {
            value = stored;
            return S_OK;
        }
        if (group != Next) {
            value = 0;
            return E_NOTIMPL;
        }
        if (index == 28) {
            if (!channel) {
                value = 0;
                return E_NOTIMPL;
            }
            return Choice(
                FDescription.FChannelLimits[static_cast<std::size_t>(position - 1)].darBandwidths,
                value);
        }
        return index == 26 ? Choice(
                   SelectedList(l.darClockSourceFrequencies, Value(0, HW, group, ins::ClockSource)),
                   value)
                           : Choice(SelectedList(l.darClockOutputFrequencies,
                                                 Value(0, HW, group, ins::ClockOutput)),
                                    value);
    }
    default:
        break;
    }
    if (index >= 0 && index < 64 && Has(PlainHW, setting)) {
        value = stored;
        return S_OK;
    }
    value = 0;
    return E_NOTIMPL;
}

HRESULT TValidHW::GetTR(TSettingsGroupEx group,
                        TSettingIndex setting,
                        std::int32_t position,
                        std::int64_t &value)
{
    const auto index = static_cast<int>(setting);
    const auto readable = static_cast<std::uint64_t>(Value(position, TR, group, ins::CanRead));
    if (index == 13 || index > 25 || (index > 1 && !Has(readable, setting))) {
        value = 0;
        return E_NOTIMPL;
    }
    if (index == 1) {
        value = static_cast<std::int64_t>(CanWriteMask(position, TR, group));
    } else if (setting == tr::LevelMode && value == -1) {
        value = position >= 1 && position <= FDescription.FNumChannels
                    ? FDescription.FChannelLimits[static_cast<std::size_t>(position - 1)]
                          .nTriggerLevelModes
                    : 0;
    } else {
        value = Value(position, TR, group, setting);
    }
    return S_OK;
}

HRESULT TValidHW::GetCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    return Failed(check) ? check : GetHW(Cur, setting, index + 1, value);
}

HRESULT TValidHW::GetNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    return Failed(check) ? check : GetHW(Next, setting, index + 1, value);
}

HRESULT TValidHW::PutCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    return Failed(check) ? check : PutHW(Cur, setting, index, value);
}

HRESULT TValidHW::PutNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    return Failed(check) ? check : PutHW(Next, setting, index, value);
}

HRESULT TValidHW::VerifyNextSetting(TSettingIndex setting, std::int64_t &value)
{
    if (setting == ins::SampleFrequency) {
        return AdjustSampleFrequency(Next, value);
    }
    if (setting == ins::DataSize) {
        return AdjustDataSize(Next, value);
    }
    return E_NOTIMPL;
}

HRESULT
TValidHW::GetTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = TCustomTriggerHW::GetTriggerIndexCurrent(setting, index, value);
    return check != E_NOTIMPL ? check : GetTR(Cur, setting, index + 1, value);
}

HRESULT
TValidHW::GetTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    const HRESULT check = TCustomTriggerHW::GetTriggerIndexNext(setting, index, value);
    return check != E_NOTIMPL ? check : GetTR(Next, setting, index + 1, value);
}

HRESULT
TValidHW::PutTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = TCustomTriggerHW::PutTriggerIndexCurrent(setting, index, value);
    return check != E_NOTIMPL ? check : PutTrigger(Cur, setting, index, value);
}

HRESULT TValidHW::PutTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    const HRESULT check = TCustomTriggerHW::PutTriggerIndexNext(setting, index, value);
    return check != E_NOTIMPL ? check : PutTrigger(Next, setting, index, value);
}

TDateTime TValidHW::GetMeasurementStartTime()
{
    const TDateTime now = NowDateTime();
    const double frequency =
        FixedToDouble(Value(0, HW, Device, ins::SampleFrequency), FixedFrequencyBits);
    const double preSamples = FixedToDouble(Value(0, TR, Device, tr::PreSamples), FixedFineBits);
    const double seconds =
        static_cast<double>(Value(0, HW, Device, ins::DataSize)) * (1 - preSamples) / frequency;
    return frequency > 0 && std::isfinite(seconds) ? now - seconds / 86400.0 : now;
}

// ---- the time-base and channel checks over the description ----

HRESULT TValidHW::AdjustSampleFrequency(TSettingsGroupEx group, std::int64_t &value)
{
    return kelvara::AdjustSampleFrequency(FDescription, FStore, group, value);
}

HRESULT TValidHW::AdjustSampleFrequencyFor(std::int64_t &value,
                                           TMeasuringMode mode,
                                           std::int32_t resolutionMode,
                                           std::int64_t resolution,
                                           std::uint64_t channelMask)
{
    return kelvara::AdjustSampleFrequencyFor(
        FDescription, FStore, value, mode, resolutionMode, resolution, channelMask);
}

std::int32_t TValidHW::AdjustSampleFrequencies(std::vector<std::int64_t> &list,
                                               std::int32_t last,
                                               TMeasuringMode mode,
                                               std::int32_t resolutionMode,
                                               std::int64_t resolution,
                                               std::uint64_t channelMask)
{
    return kelvara::AdjustSampleFrequencies(
        FDescription, FStore, list, last, mode, resolutionMode, resolution, channelMask);
}

HRESULT TValidHW::AdjustDataSize(TSettingsGroupEx group, std::int64_t &value)
{
    return kelvara::AdjustDataSize(FDescription, FStore, group, value);
}

HRESULT
TValidHW::AdjustDataSizeFor(std::int64_t &value, TMeasuringMode mode, std::int64_t resolution)
{
    return kelvara::AdjustDataSizeFor(FDescription, FStore, value, mode, resolution);
}

HRESULT TValidHW::AdjustSafeGroundThreshold(std::int32_t channel, std::int64_t &value)
{
    return kelvara::AdjustSafeGroundThreshold(FDescription, channel, value);
}

bool TValidHW::CanEnableChannel(std::int32_t channel,
                                TMeasuringMode mode,
                                std::int64_t sampleFrequency,
                                std::int64_t resolution,
                                std::uint64_t channelMask)
{
    return kelvara::CanEnableChannel(
        FDescription, FStore, channel, mode, sampleFrequency, resolution, channelMask);
}

bool TValidHW::CanUseChannelTrigger(std::int32_t position,
                                    TMeasuringMode mode,
                                    std::int64_t sampleFrequency,
                                    std::int64_t resolution,
                                    std::uint64_t channelMask,
                                    std::uint64_t triggerSourceMask)
{
    return kelvara::CanUseChannelTrigger(FDescription,
                                         FStore,
                                         position,
                                         mode,
                                         sampleFrequency,
                                         resolution,
                                         channelMask,
                                         triggerSourceMask);
}

HRESULT TValidHW::AdjustTimeOut(std::int64_t &value)
{
    return kelvara::AdjustTimeOut(FStore, value);
}

HRESULT
TValidHW::AdjustTimeOutFor(std::int64_t &value, TMeasuringMode mode, std::int64_t sampleFrequency)
{
    return kelvara::AdjustTimeOutFor(value, mode, sampleFrequency);
}

HRESULT
TValidHW::AdjustHoldOff(std::int64_t &value, TMeasuringMode mode, std::int64_t sampleFrequency)
{
    return kelvara::AdjustHoldOff(FDescription, value, mode, sampleFrequency);
}

HRESULT TValidHW::AdjustDelay(std::int64_t &value)
{
    return kelvara::AdjustDelay(FDescription, FStore, value);
}

HRESULT
TValidHW::AdjustDelayFor(std::int64_t &value, TMeasuringMode mode, std::int64_t sampleFrequency)
{
    return kelvara::AdjustDelayFor(FDescription, value, mode, sampleFrequency);
}

HRESULT TValidHW::AdjustConditionTime(std::int32_t position, bool second, std::int64_t &value)
{
    return kelvara::AdjustConditionTime(FStore, position, second, value);
}

HRESULT TValidHW::AdjustConditionTimeFor(std::int64_t &value,
                                         TMeasuringMode mode,
                                         std::int64_t sampleFrequency,
                                         std::int64_t kind,
                                         std::int64_t condition,
                                         bool second)
{
    return kelvara::AdjustConditionTimeFor(value, mode, sampleFrequency, kind, condition, second);
}

// ---- driver side ----

void TValidHW::WriteChangedSettings()
{
    const std::int32_t channels = FDescription.FNumChannels;
    constexpr std::uint64_t First = Bits({6, 29, 30});
    for (std::int32_t position = 1; position <= channels; ++position) {
        std::uint64_t &changed = FStore.Changed(position, HW, Device);
        const std::uint64_t first = changed & First;
        if (first != 0) {
            changed &= ~first;
            WriteSettings(HW, TSettingMask::FromBits(first), position);
        }
    }
    for (std::int32_t position = 0; position < FStore.PositionCount(); ++position) {
        for (const THWTR kind : {HW, TR}) {
            std::uint64_t &changed = FStore.Changed(position, kind, Device);
            const std::uint64_t bits =
                changed & static_cast<std::uint64_t>(Value(position, kind, Device, ins::CanWrite));
            changed &= ~bits;
            if (bits != 0) {
                WriteSettings(kind, TSettingMask::FromBits(bits), position);
            }
        }
    }
}

void TValidHW::WriteSettings(THWTR /*kind*/, TSettingMask /*mask*/, std::int32_t /*position*/) {}

bool TValidHW::Stop()
{
    FStartTimer.SetEnabled(false);
    FIsStartTimerUsedForConnectionTest = false;
    StopDevice();
    return true;
}

void TValidHW::GetConnectionTestResults(std::vector<std::int32_t> & /*results*/,
                                        std::int32_t /*last*/)
{}

void TValidHW::TriggerStateChanged()
{
    Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(Bit(tr::ForceTrigger)));
}

std::int64_t TValidHW::PostTriggerMilliseconds()
{
    return kelvara::PostTriggerMilliseconds(FStore);
}

void TValidHW::StartMeasurement()
{
    for (std::int32_t position = 0; position < FStore.PositionCount(); ++position) {
        const bool part = position > 0;
        for (const THWTR kind : {HW, TR}) {
            std::uint64_t &collected = FStore.ChangeSet(position, kind, Next);
            // Nothing collected hands nothing over: most parts between two blocks of a run.
            if (collected == 0) {
                continue;
            }
            std::uint64_t mask = ~std::uint64_t{0};
            if (part && kind == HW && Value(position, HW, Next, ch::Enabled) == 0
                && !Has(collected, ch::Enabled)) {
                mask = DisabledChannelHandOver;
            } else if (part && kind == TR && Value(position, TR, Next, tr::Used) == 0
                       && !Has(collected, tr::Used)) {
                mask = UnusedTriggerHandOver;
            }
            const auto writable =
                static_cast<std::uint64_t>(Value(position, kind, Next, ins::CanWrite));
            const std::uint64_t native = FStore.NativeSupports(position, kind, Next, true);
            mask &= writable | ~native | (kind == HW ? Bit(ch::Enabled) : 0);
            const std::uint64_t handed = collected & mask;
            // Only settings that cannot be handed over now: they stay collected.
            if (handed == 0) {
                continue;
            }
            const std::uint64_t notCollected = kind == HW ? NotCopiedHW : NotCopiedTR;
            std::uint64_t &deviceCollected = FStore.ChangeSet(position, kind, Device);
            deviceCollected |= handed & ~notCollected;
            FStore.Changed(position, kind, Device) |= handed;
            auto &next = FStore.Values(position, kind, Next);
            auto &device = FStore.Values(position, kind, Device);
            for (std::uint64_t bits = handed; bits != 0; bits &= bits - 1) {
                const auto i = static_cast<std::size_t>(std::countr_zero(bits));
                if (device[i] != next[i]) {
                    device[i] = next[i];
                } else {
                    deviceCollected &= ~(std::uint64_t{1} << i);
                }
            }
            FDeviceValid[static_cast<std::size_t>(position)][static_cast<std::size_t>(kind)] |=
                handed;
            if (kind == HW && position >= 1 && position <= FDescription.FNumChannels
                && (handed & Bits({9, 10})) != 0) {
                Ranges(position - 1, Device) = Ranges(position - 1, Next);
            }
            if (kind == HW && position == 0 && (handed & Bits({18, 19})) != 0) {
                FStore.Resolutions(Device) = FStore.Resolutions(Next);
            }
            collected &= ~mask;
        }
    }
    if (FStartNext) {
        FStartNext = false;
        FStore.Value(0, HW, Cur, ins::MeasureCount) = Value(0, HW, Next, ins::MeasureCount);
    }
    Start();
}

void TValidHW::ScheduleNextStart()
{
    const TNextStart next =
        DecideNextStart(FStore, FConnectionTestCountdown, FInterval, FCanHandleInterval);
    const auto arm = [&](bool connectionTest) {
        FStartTimer.SetEnabled(false);
        FIsStartTimerUsedForConnectionTest = connectionTest;
        FStartTimer.SetInterval(next.DelayMilliseconds);
        FStartTimer.SetEnabled(true);
    };
    switch (next.Action) {
    case TNextStartAction::StartMeasurement:
        StartMeasurement();
        break;
    case TNextStartAction::ArmStartTimer:
        arm(false);
        break;
    case TNextStartAction::StartConnectionTest:
        StartConnectionTest();
        break;
    case TNextStartAction::ArmConnectionTestTimer:
        arm(true);
        break;
    }
}

void TValidHW::StartTimerFired()
{
    if (FIsStartTimerUsedForConnectionTest) {
        FIsStartTimerUsedForConnectionTest = false;
        StartConnectionTest();
    } else if (Measuring()) {
        StartMeasurement();
    }
}

void TValidHW::MeasurementReady()
{
    const TComPtr<IInterface> keepAlive(Self());
    if (!(FAsynchronousDataDownload && GroupMode(FStore, Device) == TMeasuringMode::mmBlock)) {
        MarkNewMeasurement();
    }
    std::uint64_t flags = NewDataFlag;
    if (FNewStart) {
        flags |= Bit(ins::MeasureCount);
        FNewStart = false;
    }
    std::uint64_t instrumentFlags = 0;
    bool finished = false;
    std::int64_t &count = FStore.Value(0, HW, Cur, ins::MeasureCount);
    if (count > 0) {
        --count;
        if (count == 1) {
            instrumentFlags |= Bit(ins::RemainingMeasureCount);
        } else if (count == 0) {
            if (FStartNext) {
                FStartNext = false;
                count = Value(0, HW, Next, ins::MeasureCount);
            } else {
                finished = true;
                flags |= Bit(ins::RemainingMeasureCount);
            }
        }
    }
    FStartPending = count != 0 || FConnectionTestCountdown.Interval > 0;
    const bool stream = FMode == TMeasuringMode::mmStream;

    // Makes the device group current; answers the changes to report.
    const auto takeOver = [&](std::int32_t position, THWTR kind) {
        const std::uint64_t notCopied = kind == HW ? NotCopiedHW : NotCopiedTR;
        const std::uint64_t copied =
            FDeviceValid[static_cast<std::size_t>(position)][static_cast<std::size_t>(kind)]
            & ~notCopied;
        auto &device = FStore.Values(position, kind, Device);
        auto &current = FStore.Values(position, kind, Cur);
        std::uint64_t changes =
            FStore.ChangeSet(position, kind, Cur) | FStore.ChangeSet(position, kind, Device);
        for (std::uint64_t bits = copied; bits != 0; bits &= bits - 1) {
            const auto i = static_cast<std::size_t>(std::countr_zero(bits));
            if (current[i] != device[i]) {
                current[i] = device[i];
                changes |= std::uint64_t{1} << i;
            }
        }
        FStore.ChangeSet(position, kind, Cur) = 0;
        FStore.ChangeSet(position, kind, Device) = 0;
        FStore.Changed(position, kind, Cur) = 0;
        return changes & ~notCopied;
    };

    TChangeHolds holds;
    holds.Hold(*InstrumentSettingsObject(TSettingsGroup::sgCur));
    holds.Hold(*Trigger()->SettingsObject(TSettingsGroup::sgCur));
    {
        const std::uint64_t hw = takeOver(0, HW) | flags | instrumentFlags;
        const std::uint64_t trigger = takeOver(0, TR);
        if (finished) {
            // Both groups: the can-write masks depend on whether a measurement runs.
            const TSettingMask canWrite = TSettingMask::FromBits(Bit(ins::CanWrite));
            InstrumentSettingsObject(TSettingsGroup::sgCur)->Changed(canWrite);
            InstrumentSettingsObject(TSettingsGroup::sgNext)->Changed(canWrite);
            if (stream) {
                for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
                    ValidChannel(c)
                        ->ChannelSettingsObject(TSettingsGroup::sgCur)
                        ->Changed(canWrite);
                    ValidChannel(c)
                        ->ChannelSettingsObject(TSettingsGroup::sgNext)
                        ->Changed(canWrite);
                }
                if (FConnectionTest) {
                    FConnectionTest->Changed(
                        TSettingMask::FromBits(FConnectionTestCountdown.Interval > 0 ? 6 : 2));
                }
            }
        }
        InstrumentSettingsObject(TSettingsGroup::sgCur)->Changed(TSettingMask::FromBits(hw));
        Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(trigger));
    }
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        const std::int32_t position = c + 1;
        const bool enabled = Value(position, HW, Device, ch::Enabled) != 0;
        const std::uint64_t hw = takeOver(position, HW) | (enabled ? flags : 0);
        const std::uint64_t trigger = takeOver(position, TR);
        TValidChannel *channel = ValidChannel(c);
        TChangeHolds signal;
        signal.HoldSignal(*channel);
        if (enabled) {
            ChannelReceives(c, hw, trigger);
        } else {
            channel->ChannelSettingsObject(TSettingsGroup::sgCur)
                ->Changed(TSettingMask::FromBits(hw));
            channel->Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(trigger));
            // The empty block's start is read from the pre-samples, which follow the size.
            if (Has(hw, ch::DataSize)) {
                channel->TakeDataSize(Value(position, HW, Cur, ch::DataSize));
            }
            channel->ClearData();
        }
        signal.Release();
    }
    for (std::int32_t i = 0; i < TriggerInputCount(); ++i) {
        const std::int32_t position = FDescription.FNumChannels + 1 + i;
        TriggerInputs()->GetInputObject(i)->Changed(TSettingsGroup::sgCur,
                                                    TSettingMask::FromBits(takeOver(position, TR)));
    }
    MeasurementDone();
    holds.Release();
    if (finished) {
        Stop();
    }
    if (FStartPending) {
        FStartPending = false;
        ScheduleNextStart();
    }
}

void TValidHW::ChannelReceives(std::int32_t c, std::uint64_t flags, std::uint64_t triggerChanges)
{
    TValidChannel *channel = ValidChannel(c);
    channel->ChannelSettingsObject(TSettingsGroup::sgCur)->Changed(TSettingMask::FromBits(flags));
    channel->Trigger()->Changed(TSettingsGroup::sgCur, TSettingMask::FromBits(triggerChanges));
    const bool newData = (flags & NewDataFlag) != 0;
    if (!newData && (flags & Bits({3, 4, 12, 15, 17})) == 0
        && !Has(triggerChanges, tr::PreSamples)) {
        return;
    }
    const bool stream = FMode == TMeasuringMode::mmStream;
    std::uint32_t signal = 0;
    if (newData && !Has(flags, ins::MeasureCount) && stream) {
        signal |= ChangeStreamContinues;
    }
    if (Has(flags, ins::RemainingMeasureCount) || (newData && !stream)) {
        signal |= ChangeStreamEnds;
    }
    if (Has(flags, ins::SampleFrequency)) {
        signal |= 2;
    }
    if (Has(flags, ins::DataSize)) {
        channel->TakeDataSize(Value(c + 1, HW, Cur, ch::DataSize));
        signal |= Value(0, TR, Cur, tr::PreSamples) != 0 ? 12 : 4;
    }
    if (Has(flags, ins::Resolution)) {
        signal |= 0x80;
    }
    if (Has(triggerChanges, tr::PreSamples)) {
        signal |= 8;
    }
    if (newData) {
        signal |= ChangeNewData;
    }
    channel->Changed(signal);
    if (newData) {
        channel->ReceiveMeasurement();
    } else {
        channel->ClearData();
    }
}

void TValidHW::DeviceError()
{
    if (Measuring()) {
        SetRemainingMeasureCount(0);
    }
    TInstrumentMessage message;
    message.TextIDs.assign(std::begin(InstrumentErrorTextIDs), std::end(InstrumentErrorTextIDs));
    message.Args.push_back(GetName(0, {}));
    ShowMessage(std::move(message));
}

void TValidHW::ConnectionTestDone()
{
    const std::int32_t interval = FConnectionTestCountdown.Interval;
    if (interval > 0 && (GroupMode(FStore, Device) == TMeasuringMode::mmBlock || !Measuring())) {
        const std::int32_t count = GetChannelCount();
        std::vector<std::int32_t> results(static_cast<std::size_t>(count), 0);
        GetConnectionTestResults(results, count - 1);
        for (std::int32_t c = 0; c < count && c < static_cast<std::int32_t>(results.size()); ++c) {
            if (TConTestChanIndependent *test = ValidChannel(c)->ConnectionTest()) {
                const std::int32_t r = results[static_cast<std::size_t>(c)];
                test->SetConnectionState(r >= 0 && r <= 2 ? static_cast<TTriState>(r)
                                                          : TTriState::tsUndefined);
            }
        }
    }
    if (Measuring() || interval > 0) {
        ScheduleNextStart();
    }
}

void TValidHW::SafeGroundTripped(std::int32_t channel)
{
    if (channel < 0 || channel >= FDescription.FNumChannels) {
        return;
    }
    Assign(channel + 1, HW, Next, ch::SafeGroundEnabled, 0);
    NotifyChanges();
    TInstrumentMessage message;
    message.TextIDs.push_back(SafeGroundTrippedTextID);
    message.Args.push_back(GetName(0, {}));
    message.Args.push_back(IntToStr(channel + 1));
    ShowMessage(std::move(message));
}

void TValidHW::NotifyChanges()
{
    struct TPending
    {
        TCachedSettings *Settings;
        std::uint64_t Bits;
    };
    std::vector<TPending> pending;
    const std::int32_t channels = FDescription.FNumChannels;
    for (std::int32_t position = 0; position < FStore.PositionCount(); ++position) {
        for (const THWTR kind : {HW, TR}) {
            for (const TSettingsGroupEx group : {Cur, Next}) {
                std::uint64_t &changed = FStore.Changed(position, kind, group);
                if (changed == 0) {
                    continue;
                }
                const auto g = static_cast<TSettingsGroup>(group);
                TCachedSettings *settings = nullptr;
                if (kind == HW) {
                    if (position == 0) {
                        settings = InstrumentSettingsObject(g);
                    } else if (position <= channels) {
                        settings = ValidChannel(position - 1)->ChannelSettingsObject(g);
                    }
                } else if (position == 0) {
                    settings = Trigger()->SettingsObject(g);
                } else if (position <= channels) {
                    settings = ValidChannel(position - 1)->Trigger()->SettingsObject(g);
                } else {
                    settings =
                        TriggerInputs()->GetInputObject(position - 1 - channels)->SettingsObject(g);
                }
                if (settings) {
                    pending.push_back({settings, changed});
                }
                changed = 0;
            }
        }
    }
    TChangeHolds holds;
    for (const TPending &p : pending) {
        holds.Hold(*p.Settings);
    }
    for (const TPending &p : pending) {
        p.Settings->Changed(TSettingMask::FromBits(p.Bits));
    }
    holds.Release();
}

// ---- control and connection-test settings ----

HRESULT TValidHW::GetControl(TSettingIndex setting, std::int64_t &value)
{
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    switch (static_cast<int>(setting)) {
    case 0:
        value = ControlReadable;
        return S_OK;
    case 1:
        value = ControlWritable;
        return S_OK;
    case 2:
        value = FInterval;
        return S_OK;
    case 4:
    case 5:
        value = 1;
        return S_OK;
    case 6:
        value = FInitState;
        return S_OK;
    default:
        value = 0;
        return E_NOTIMPL;
    }
}

HRESULT TValidHW::PutControl(TSettingIndex setting, std::int64_t value)
{
    if (Destroying()) {
        return E_ACCESSDENIED;
    }
    if (setting == ctl::Interval) {
        if (FInterval != value) {
            FInterval = value;
            FCurrentControlSettings->Changed(TSettingMask::FromBits(Bit(ctl::Interval)));
        }
        return S_OK;
    }
    if (setting != ctl::Initialize) {
        return E_NOTIMPL;
    }
    if (value != 0 && value != 1) {
        return E_INVALIDARG;
    }
    if (FInitState != value) {
        FInitState = value;
        const TSettingMask canWrite = TSettingMask::FromBits(Bit(ins::CanWrite));
        for (const TSettingsGroup g : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
            InstrumentSettingsObject(g)->Changed(canWrite);
            Trigger()->Changed(g, canWrite);
            for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
                ValidChannel(c)->ChannelSettingsObject(g)->Changed(canWrite);
                ValidChannel(c)->Trigger()->Changed(g, canWrite);
            }
        }
        FCurrentControlSettings->Changed(TSettingMask::FromBits(Bit(ctl::Initialize)));
    }
    return S_OK;
}

TSettingMask TValidHW::GetControlNativeSupports(std::uint32_t options)
{
    return TSettingMask::FromBits((options & 1) != 0 ? ControlWritable : ControlReadable);
}

HRESULT TValidHW::GetConnectionTest(TSettingIndex setting, std::int64_t &value)
{
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    const bool stream = StreamMeasuring();
    switch (static_cast<int>(setting)) {
    case 0:
        value = ConnectionTestReadable;
        return S_OK;
    case 1:
        value = stream ? 0 : ConnectionTestWritable;
        return S_OK;
    case 2:
        value = stream ? 0 : FConnectionTestCountdown.Interval;
        return S_OK;
    case 4:
        value = FConnectionTestAllChannels ? -1 : 0;
        return S_OK;
    default:
        value = 0;
        return E_NOTIMPL;
    }
}

HRESULT TValidHW::PutConnectionTest(TSettingIndex setting, std::int64_t value)
{
    if (Destroying()) {
        return E_ACCESSDENIED;
    }
    if (StreamMeasuring()) {
        return E_NOTIMPL;
    }
    if (setting == cti::Interval) {
        // A negative interval would count down for ever and stop measuring.
        if (value < 0 || value > INT32_MAX) {
            return E_INVALIDARG;
        }
        const auto interval = static_cast<std::int32_t>(value);
        if (interval != FConnectionTestCountdown.Interval) {
            FConnectionTestIntervalPrevious = FConnectionTestCountdown.Interval;
            FConnectionTestCountdown.Interval = interval;
            FConnectionTestCountdown.Counter = interval;
            FConnectionTest->Changed(TSettingMask::FromBits(Bit(cti::Interval)));
        }
        return S_OK;
    }
    if (setting == cti::AllChannels) {
        if (FConnectionTestAllChannels != (value != 0)) {
            FConnectionTestAllChannels = value != 0;
            FConnectionTest->Changed(TSettingMask::FromBits(Bit(cti::AllChannels)));
        }
        return S_OK;
    }
    return E_NOTIMPL;
}

TSettingMask TValidHW::GetConnectionTestNativeSupports(std::uint32_t options)
{
    return TSettingMask::FromBits((options & 1) != 0 ? 4 : 7);
}

void TValidHW::ConnectionTestChanging(TObject * /*sender*/)
{
    if (!FConnectionTest->PendingChanges().Contains(cti::Interval)) {
        return;
    }
    if (FConnectionTestCountdown.Interval == 0) {
        for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
            if (TConTestChanIndependent *test = ValidChannel(c)->ConnectionTest()) {
                test->SetConnectionState(TTriState::tsFalse);
            }
        }
    } else if (FConnectionTestIntervalPrevious == 0 && !Measuring()) {
        ScheduleNextStart();
    }
}

// ---- saving and loading ----

void TValidHW::BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions)
{
    FCurrentControlSettings->Initialize(1);
    TCustomTriggerHW::BeforeLoad(aIFF, aChunk, dwOptions);
}

void TValidHW::AfterLoad(TIFFStream *aIFF,
                         PChunkItem aChunk,
                         std::uint32_t dwOptions,
                         std::uint32_t &result)
{
    TCustomTriggerHW::AfterLoad(aIFF, aChunk, dwOptions, result);
    FCurrentControlSettings->Initialize(0);
}

std::uint32_t TValidHW::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomTriggerHW::LoadData(aIFF, aChunk, dwOptions);
    if (FConnectionTest) {
        // An unusable saved interval leaves the present one.
        (void)FConnectionTest->Put(
            cti::Interval, TIFFHelper(aIFF, aChunk).ReadLongInt(ConnectionTestIntervalID, 0));
    }
    return result;
}

std::uint32_t TValidHW::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomTriggerHW::SaveData(aIFF, aChunk, dwOptions);
    TIFFHelper fields(aIFF, aChunk);
    if (FDescription.FScopeType == TScopeType::stNone) {
        fields.WriteAnsiString(DescriptionID, WideToAnsi(FDescription.FInitINI.GetText()), true);
    }
    if (FConnectionTest) {
        fields.WriteLongInt(ConnectionTestIntervalID, FConnectionTestCountdown.Interval, true);
    }
    return result;
}

} // namespace kelvara
