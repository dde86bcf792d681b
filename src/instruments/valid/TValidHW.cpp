/*
 * Keeps an instrument's settings as 64-bit values in one store, addressed by position, kind (HW or
 * TR), settings group and setting number. Position 0 is the instrument itself, the channels follow
 * from 1 and the trigger inputs after them. The constructor parses the description, fills the
 * store from it and creates each channel only once that channel's position is filled. Reads pass
 * an index check or the base class, then the readable mask, and end in GetHW or GetTR; writes are
 * handed to PutHW and PutTrigger. The value checks forward to free functions that work on the same
 * description and store.
 */
#include "instruments/valid/TValidHW.h"

#include "common/FieldReplace.h"
#include "common/TimeRoutines.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "instruments/valid/ChangeHolds_p.h"
#include "instruments/valid/DescriptionReaders.h"
#include "instruments/valid/InitialSettings.h"
#include "instruments/valid/SampleClock.h"
#include "instruments/valid/ValidIndices_p.h"
#include "signals/SignalFlags.h"
#include "signals/TMarkScope.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {

namespace {

// Instrument and channel settings read as stored.
constexpr std::uint64_t PlainHW =
    valid_detail::Bits({0, 1, 2, 3, 5, 6, 7, 10, 11, 15, 16, 19, 21, 24, 25, 29, 30});

// The factory the constructor falls back on when it is given no channel class. The constructor
// ignores the returned pointer; channels are reached later through ChannelObject.
TValidChannel *MakeValidChannel(TValidHW *owner, std::int32_t channel)
{
    return CreateObject<TValidChannel>(owner, channel);
}

// The entry `i` of a list; E_INVALIDARG and 0 outside it.
template <class T>
HRESULT Entry(const std::vector<T> &list, std::int64_t i, std::int64_t &value)
{
    // The index is a by-value copy, so a caller may pass one variable as both index and result, as
    // GetHW does. The sign is tested before the cast, because a negative index would turn into a
    // huge unsigned one.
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
    // The incoming value is the question and is overwritten by the answer. GetHW answers 0 itself
    // with the stored setting, so from there only -1 or a choice number arrives.
    if (value == -1) {
        value = static_cast<std::int64_t>(list.size());
        return S_OK;
    }
    if (value < 1 || value > static_cast<std::int64_t>(list.size())) {
        value = 0;
        return E_NOTIMPL;
    }
    // A frequency that has no fixed-point form is reported as 0, still with S_OK.
    value =
        FixedFromDouble(list[static_cast<std::size_t>(value - 1)], FixedFrequencyBits).value_or(0);
    return S_OK;
}

// Picks the list that belongs to the lowest set bit of the selection: 1 gives list 0, 2 gives list
// 1, 4 gives list 2, and 6 gives list 1 because bit 1 is its lowest. Zero, a negative value or a
// lowest bit above 2 gives an empty list, which is static so that the returned reference stays
// valid.
const std::vector<double> &SelectedList(const std::array<std::vector<double>, 3> &lists,
                                        std::int64_t selected)
{
    static const std::vector<double> none;
    const int ordinal = selected > 0 ? std::countr_zero(static_cast<std::uint64_t>(selected)) : -1;
    return ordinal >= 0 && ordinal < 3 ? lists[static_cast<std::size_t>(ordinal)] : none;
}

} // namespace

// ---- TValidChannel ----

TValidChannel::TValidChannel(TValidHW *owner, std::int32_t channel)
    : TCustomTriggerChannel(owner, channel)
    , FOwnerHW(owner)
{
    using namespace valid_detail;
    const TMemIniFile &ini = owner->Description().FInitINI;
    const TDescriptionSections sections = DescriptionSections(ChannelSectionPrefix, channel);
    if (ReadDescriptionString(ini, sections, u"ConnectorType", u"") == u"BAN") {
        SetConnectorKind(TConnectorKind::ckDualBanana);
    }
    FIsDifferential = ReadDescriptionBool(ini, sections, u"InputDifferential", false);
    const TChannelLimits &limits =
        owner->Description().FChannelLimits[static_cast<std::size_t>(channel)];
    // The pointer stays empty without this capability, and QueryInterface relies on that to decide
    // whether the interface exists.
    if (limits.bHasConnectionTest) {
        FConnectionTest = CreateOwned<TConTestChanIndependent>(Self());
    }
    // The store must already hold this channel's position, so the instrument initializes the
    // position before it creates the channel. The qualified call goes past this class's own
    // SetDataSize, which is meant for requests and can write to the next settings.
    TCustomSource::SetDataSize(owner->Store().Value(channel + 1, THWTR::htHW, Cur, ch::DataSize));
    SetShowProbeGain(true);
}

TValidChannel::~TValidChannel() = default;

// The connection test is a separate object that answers for its own interface. A channel without
// one leaves the request to the base class.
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
    // The limits are fixed-point numbers in the description; the list built below holds every
    // threshold from minimum to maximum in steps of 0.01.
    FSafeGroundThresholdMin = FixedToDouble(limits.nSafeGroundThresholdMin, FixedFineBits);
    FSafeGroundThresholdMax = FixedToDouble(limits.nSafeGroundThresholdMax, FixedFineBits);
    // Rounding keeps the top step. With limits of 0.5 and 0.6 the quotient comes out a hair below
    // 10; cutting it off would give 9 and lose the maximum, while rounding gives 10 and so 11
    // entries.
    const double steps = std::nearbyint((FSafeGroundThresholdMax - FSafeGroundThresholdMin) / 0.01);
    FSafeGroundThresholds.clear();
    // A maximum below the minimum still yields one entry, the minimum. Each entry is computed from
    // its step number rather than from the previous entry, so rounding errors do not add up.
    for (std::int64_t i = 0; i <= static_cast<std::int64_t>(std::max(steps, 0.0)); ++i) {
        FSafeGroundThresholds.push_back(FSafeGroundThresholdMin + 0.01 * static_cast<double>(i));
    }
}

// Treats the new size as a request: it goes into the next settings as well as into the data
// source. TakeDataSize is the way to set the size without touching the store.
void TValidChannel::SetDataSize(std::int64_t value)
{
    using namespace valid_detail;
    if (FOwnerHW && FDataSizeIsSetting) {
        TValidSettingsStore &store = FOwnerHW->Store();
        const std::int32_t position = GetChannelNr() + 1;
        // The record length is kept both at the channel's position and at the instrument's
        // position 0, and the two are written together so that they do not drift apart.
        for (const std::int32_t p : {position, 0}) {
            std::int64_t &next = store.Value(p, THWTR::htHW, Next, ch::DataSize);
            if (Replace(next, value)) {
                // A setting is marked for change only when it differs from the current value.
                if (value != store.Value(p, THWTR::htHW, Cur, ch::DataSize)) {
                    store.ChangeSet(p, THWTR::htHW, Next) |= Bit(ch::DataSize);
                }
            }
        }
    }
    // The base class gets the size in either case, also when the size is not a setting and the
    // store was left alone.
    TCustomTriggerChannel::SetDataSize(value);
}

// Calls the base class directly, so the next settings and their change marks stay as they are.
// Using SetDataSize here would turn a size that is merely taken over into a new request.
void TValidChannel::TakeDataSize(std::int64_t value)
{
    TCustomTriggerChannel::SetDataSize(value);
}

void TValidChannel::ClearDataSwitchedOff()
{
    // The mark lasts exactly as long as this scope, so code that runs during ClearData can tell a
    // channel being switched off from an ordinary clear.
    const TMarkScope switchedOff(FSwitchedOff);
    ClearData();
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
    using namespace valid_detail;
    // The store and the mode are initialized from the parsed description, so FDescription has to
    // be declared before them in the class: members are initialized in declaration order.
    TInstrumentDescription &d = FDescription;
    SetName(d.Name);
    SetNameShort(d.NameShort);
    FStartTimer.OnTimer = [this] { StartTimerFired(); };
    const auto positions = static_cast<std::size_t>(FStore.PositionCount());
    FDeviceValid.assign(positions, {});
    InitializePosition(d, FStore, 0);
    for (std::int32_t c = 0; c < d.FNumChannels; ++c) {
        // The order within this loop matters: the channel's constructor reads its record length
        // from the store and its limits from the description, so both must be ready before the
        // factory call.
        SetPartCountPlus2(c);
        InitializePosition(d, FStore, c + 1);
        // The device's range list starts as a copy of the next settings' list; from then on the
        // two are separate vectors.
        d.FChannelLimits[static_cast<std::size_t>(c)].narRanges[static_cast<std::size_t>(Device)] =
            d.FChannelLimits[static_cast<std::size_t>(c)].narRanges[static_cast<std::size_t>(Next)];
        FChannelClass(this, c);
    }
    FStore.Resolutions(Device) = FStore.Resolutions(Next);
    for (std::int32_t i = 0; i < d.FTriggerInputCount; ++i) {
        // Trigger inputs come after the instrument and all channels: with 4 channels, input 0 has
        // position 5.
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
            // An output of another class is left as it was created, without the ID and events of
            // the description.
            if (!output) {
                continue;
            }
            const TTriggerOutputLimits &limits =
                d.FTriggerOutputLimits[static_cast<std::size_t>(i)];
            output->SetID(limits.dwID);
            // The lowest set bit becomes the selected event, while the whole mask becomes the set
            // of possible events: a mask of 12 selects event 2 and offers events 2 and 3. An empty
            // mask has no lowest bit, so no event is selected.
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
    // The timer's handler captures this object, so it is switched off before the base class starts
    // taking the object apart.
    FStartTimer.SetEnabled(false);
    TCustomTriggerHW::BeforeDestruction();
}

HRESULT TValidHW::QueryInterface(const TGUID &iid, void **obj) noexcept
{
    if (FConnectionTest && iid == IInstrumentConnectionTest::IID) {
        return FConnectionTest->QueryInterface(iid, obj);
    }
    if (iid == IControl::IID) {
        // Once destruction has begun, a new reference could no longer keep the object alive, so
        // the interface is refused and the result cleared.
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
    using namespace valid_detail;
    TCustomTriggerHW::CreateSubObjects();
    // The settings object reaches this instrument through the three callbacks, so reads, writes
    // and the question of what is supported all end in methods of this class.
    FCurrentControlSettings =
        CreateOwned<TControlSettings>(Self(),
                                      TPutFunction(this, &TValidHW::PutControl),
                                      TGetFunction(this, &TValidHW::GetControl),
                                      TGetSupports(this, &TValidHW::GetControlSupports));
    FCurrentControlSettings->SetCachable(TSettingMask::FromBits(BitRange(0, 5)));
    // Created only when the description claims the capability; QueryInterface offers the interface
    // only if this object exists.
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
    // The constructor filled the store directly, past the settings objects. Reporting everything
    // as changed, for the current and the next group alike, makes the initial values known to them
    // and to each channel's trigger.
    for (std::int32_t c = 0; c < GetChannelCount(); ++c) {
        TValidChannel *channel = ValidChannel(c);
        for (const TSettingsGroup g : {TSettingsGroup::sgCur, TSettingsGroup::sgNext}) {
            channel->ChannelSettingsObject(g)->Changed(TSettingMask::All());
            channel->Trigger()->Changed(g, TSettingMask::All());
        }
    }
    // Defaults are optional. They are applied within one hold, so that the settings do not report
    // each step separately while only part of the defaults is in place.
    if (TControlDefaultSettings *defaults = ControlDefaultSettings()) {
        WithHeldChanges(static_cast<IControlSettings &>(*FCurrentControlSettings),
                        [&] { ApplyControlDefaults(FCurrentControlSettings.get(), *defaults); });
    }
}

// The cast is unchecked. It holds because the channel factory's type returns a TValidChannel, so a
// custom factory must create that class or one derived from it.
TValidChannel *TValidHW::ValidChannel(std::int32_t channel) const noexcept
{
    return static_cast<TValidChannel *>(ChannelObject(channel));
}

// Takes the channel number counted from 0, not the store position, which is one higher. The
// reference leads into the description itself, so changes made through it last. A channel number
// out of range raises an exception.
std::vector<std::int64_t> &TValidHW::Ranges(std::int32_t channel, TSettingsGroupEx group)
{
    return FDescription.FChannelLimits.at(static_cast<std::size_t>(channel))
        .narRanges[static_cast<std::size_t>(group)];
}

// Built from the description alone: the scope type's short name followed by the INI text. Settings
// held in the store are not part of it.
WideString TValidHW::CloneDescription() const
{
    return WideString(ScopeTypeShortName(FDescription.FScopeType))
           + FDescription.FInitINI.GetText();
}

bool TValidHW::Measuring() const noexcept
{
    using namespace valid_detail;
    // Any nonzero count means measuring, a negative one included.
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
    // Adds to the marks already there, so several changes can gather before they are handled.
    FStore.Changed(position, kind, group) |= bits;
}

// ---- read path ----

std::uint64_t
TValidHW::CanWriteMask(std::int32_t position, THWTR kind, TSettingsGroupEx group) const
{
    using namespace valid_detail;
    // While FInitState is 1, the mask of the next settings stands in for that of whichever group
    // was asked for.
    auto mask = static_cast<std::uint64_t>(
        Value(position, kind, FInitState == 1 ? Next : group, ins::CanWrite));
    // Trigger settings keep their stored mask; the reductions below, which depend on the mode and
    // on measuring, concern the HW kind.
    if (kind == TR) {
        return mask;
    }
    // The mode is locked during every measurement, settings 3 and 4 only while streaming.
    // Auto-ranging is withheld when stream mode is selected but no measurement runs.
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
    using namespace valid_detail;
    // The options pack three fields: bit 0 a flag, bits 8 to 15 the kind (0 HW, 1 TR) and bits 16
    // to 23 the position. So 0x00020101 asks, with the flag set, for the trigger settings at
    // position 2, which is channel 1 counted from 0. An unknown kind or position supports nothing.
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
    using namespace valid_detail;
    // The incoming value is an argument for many settings: a list index, a choice number, or -1
    // for a question about the setting. Callers must therefore set it before the call, even though
    // it is also the result.
    const auto index = static_cast<int>(setting);
    const auto readable = static_cast<std::uint64_t>(Value(position, HW, group, ins::CanRead));
    // Settings 0 and 1 skip the readable mask, so they can be read whatever that mask contains.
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
        // Answers -1 with the place of the stored range in the list, doubled so that values
        // between two entries fit too. With ranges 200, 400 and 800, a stored 400 gives 2, a
        // stored 500 gives 3 (between entries 1 and 2) and a stored 100 gives -1. The search takes
        // the first range that is not smaller, so it relies on ascending order.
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
        // The list is rebuilt only when needed. Its first entry is the seed of the rebuild, so
        // index 0 can be answered without one. An empty list has no seed and is left alone; every
        // index then fails in Entry.
        if (!FStore.FSampleFrequenciesValid && value > 0 && !FStore.FSampleFrequencies.empty()) {
            BuildSampleFrequencyList(FDescription,
                                     FStore,
                                     FStore.FSampleFrequencies.front(),
                                     FStore.EnabledChannels(Next));
        }
        return Entry(FStore.FSampleFrequencies, value, value);
    case 14:
        // The count depends on the complete list, so unlike entry 0 it cannot be answered from an
        // outdated one.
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
        // -1 asks what the description offers instead of what is selected.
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
        // 0 reads the setting itself. Other values query the list of choices, which is answered
        // for the next settings only.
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
        // The lists depend on the selected clock source or output, which is read at position 0
        // whatever position was asked for.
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
    // A setting that has no case above must have its bit in PlainHW to be readable; the readable
    // mask alone is not enough.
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
    using namespace valid_detail;
    const auto index = static_cast<int>(setting);
    const auto readable = static_cast<std::uint64_t>(Value(position, TR, group, ins::CanRead));
    // Setting 13 and those above 25 are refused even if the readable mask contains them; settings
    // 0 and 1 are exempt from the mask, as in GetHW.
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
    using namespace valid_detail;
    // Checks the index first, because GetHW uses the position without testing it. Adding 1 turns a
    // channel index into a store position, so -1 becomes position 0, the instrument.
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    return Failed(check) ? check : GetHW(Cur, setting, index + 1, value);
}

HRESULT TValidHW::GetNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    using namespace valid_detail;
    const HRESULT check = CheckPart(index, LastChannel(), &value);
    return Failed(check) ? check : GetHW(Next, setting, index + 1, value);
}

HRESULT TValidHW::PutCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    using namespace valid_detail;
    // There is no result to clear on failure, hence the null pointer. PutHW takes the index as it
    // is, not the store position that GetHW expects, so nothing is added here.
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    return Failed(check) ? check : PutHW(Cur, setting, index, value);
}

HRESULT TValidHW::PutNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    using namespace valid_detail;
    const HRESULT check = CheckPart(index, LastChannel(), nullptr);
    return Failed(check) ? check : PutHW(Next, setting, index, value);
}

HRESULT TValidHW::VerifyNextSetting(TSettingIndex setting, std::int64_t &value)
{
    using namespace valid_detail;
    // Only the sample frequency and the record length can be verified this way. The adjusted value
    // comes back in the caller's variable.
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
    using namespace valid_detail;
    // The base class answers first, and only its E_NOTIMPL passes the request on; any other
    // result, failures included, is final. The index continues past the channels into the trigger
    // inputs: with 4 channels, index 4 becomes position 5, the first input.
    const HRESULT check = TCustomTriggerHW::GetTriggerIndexCurrent(setting, index, value);
    return check != E_NOTIMPL ? check : GetTR(Cur, setting, index + 1, value);
}

HRESULT
TValidHW::GetTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t &value)
{
    using namespace valid_detail;
    const HRESULT check = TCustomTriggerHW::GetTriggerIndexNext(setting, index, value);
    return check != E_NOTIMPL ? check : GetTR(Next, setting, index + 1, value);
}

HRESULT
TValidHW::PutTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    using namespace valid_detail;
    // Writes give the base class the same first say as reads, but PutTrigger receives the index
    // without the shift to a store position.
    const HRESULT check = TCustomTriggerHW::PutTriggerIndexCurrent(setting, index, value);
    return check != E_NOTIMPL ? check : PutTrigger(Cur, setting, index, value);
}

HRESULT TValidHW::PutTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t value)
{
    using namespace valid_detail;
    const HRESULT check = TCustomTriggerHW::PutTriggerIndexNext(setting, index, value);
    return check != E_NOTIMPL ? check : PutTrigger(Next, setting, index, value);
}

TDateTime TValidHW::GetMeasurementStartTime()
{
    using namespace valid_detail;
    // Estimates the start by counting back from now over the part of the record that follows the
    // pre-samples. With 10000 samples at 1000 Hz and a pre-sample ratio of 0.25, that is 10 s
    // times 0.75, so 7.5 s before now. The device group is used, not the current or next settings.
    const TDateTime now = NowDateTime();
    const double frequency =
        FixedToDouble(Value(0, HW, Device, ins::SampleFrequency), FixedFrequencyBits);
    const double preSamples = FixedToDouble(Value(0, TR, Device, tr::PreSamples), FixedFineBits);
    const double seconds =
        static_cast<double>(Value(0, HW, Device, ins::DataSize)) * (1 - preSamples) / frequency;
    // A frequency of 0 makes the division above infinite or not a number; the present time is
    // returned then. Dividing by 86400 turns seconds into the days that TDateTime counts in.
    return frequency > 0 && std::isfinite(seconds) ? now - seconds / 86400.0 : now;
}

// ---- the time-base and channel checks over the description ----

HRESULT TValidHW::AdjustSampleFrequency(TSettingsGroupEx group, std::int64_t &value)
{
    // The namespace has to be written out here and in the methods below: inside the class, the
    // plain name would find the member function and not the free one.
    return kelvara::AdjustSampleFrequency(FDescription, FStore, group, value);
}

HRESULT TValidHW::AdjustSampleFrequencyFor(std::int64_t &value,
                                           TMeasuringMode mode,
                                           std::int32_t resolutionMode,
                                           std::int64_t resolution,
                                           std::uint64_t channelMask)
{
    // The variants ending in For take the mode, resolution and channel mask from the caller rather
    // than a settings group, so a combination can be tried without selecting it first.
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
    // Depends on the channel's description only, so no settings group or store is involved.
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
    // Judged from the arguments alone; neither the description nor the store is consulted, unlike
    // the hold-off and delay checks, which need the description.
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
    // A condition can have two times; the flag chooses which one is checked. The position is a
    // store position, so channels count from 1.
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

} // namespace kelvara
