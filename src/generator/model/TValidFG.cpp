/*
 * Models a function generator described by a text: settings live as integers in FValues, as
 * fixed-point numbers, counts or bit masks, and writes are checked against the limits in FLimits.
 * A write enters SetFGCurrent, where CheckValue rejects or adjusts it, Store keeps it and
 * ValueChanged brings dependent masks, limits, data sizes and edge times into line. Changes are
 * reported to the settings object; FGCurrentChanging then passes the pending ones to
 * FlushSettingChanges, which either gives them to WriteSettings or lets them wait in
 * FChangeBackup. The constructor has to read the description and size the per-part arrays before
 * it sets start values, and only then creates the trigger lists.
 */
#include "generator/model/TValidFG.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/FieldReplace.h"
#include "foundation/AttributeNames.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "generator/model/TValidFG_p.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "platform/messages/CurrentMessageLoop.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kelvara {

namespace idx = fg_index;

namespace {

constexpr TFourChars DescriptionID = TFourChars::FromText("INI ");

// Every index 0 to 31 but 4 and 26 is readable; 2, 3, 4, 5, 6, 8, 10, 12, 14, 17, 18, 23,
// 24, 25, 27, 28, 30 and 31 are writable.
constexpr std::uint64_t NativeCanRead = 0xFBFFFFEF;
// Both masks are upper bounds: SetNativeMasksAndStartValues clears bits the described generator
// lacks and adds none, and later mask changes are cut down to what it leaves.
constexpr std::uint64_t NativeCanWrite = 0xDB86557C;
// The pseudo-settings of changed waveform and arbitrary data, always handed over.
constexpr std::uint64_t DataChangedBits = 0xC000000000000000;

// Cleared as a group whenever the signal type or burst mode changes; BurstModeItems then gives
// back the pair that the current mode uses.
constexpr std::uint64_t BurstItems = valid_fg_detail::Bits(
    {idx::BurstCount, idx::BurstCountMax, idx::BurstSampleCount, idx::BurstSampleCountMax});

// The settings a signal type brings.
std::uint64_t SignalTypeItems(TGeneratorSignalType type) noexcept
{
    using namespace valid_fg_detail;
    using T = TGeneratorSignalType;
    const std::uint64_t level = Bits({idx::Amplitude, idx::AmplitudeMax, idx::BurstMode});
    switch (type) {
    case T::gstSine:
    case T::gstTriangle:
    case T::gstSquare:
        return level | Bits({idx::Symmetry, idx::Phase});
    case T::gstNoise:
        return level;
    case T::gstArbitrary:
        return level | B(idx::Phase);
    case T::gstPulse:
        return level | Bits({idx::Phase, idx::Width, idx::LeadingEdgeTime, idx::TrailingEdgeTime});
    case T::gstDC:
        // DC brings no level, phase or burst mode. The offset is not listed for any type, because
        // SignalTypeChanged does not clear it and it therefore stays available.
        break;
    }
    return 0;
}

// The burst modes a signal type allows.
std::uint64_t SignalTypeBurstModes(TGeneratorSignalType type) noexcept
{
    using T = TGeneratorSignalType;
    switch (type) {
    case T::gstDC:
        return 0x1;
    case T::gstNoise:
        return 0x9; // disabled, gated
    case T::gstArbitrary:
        return 0x3FF;
    default:
        return 0xFF;
    }
}

// Bits 8 and 9 are open only in sample frequency mode; in signal frequency mode 0xFF leaves burst
// modes 0 to 7.
std::uint64_t ModeBurstModes(TGeneratorMode mode) noexcept
{
    return mode == TGeneratorMode::gmSampleFrequency ? 0x3FF : 0xFF;
}

// The settings a burst mode brings.
std::uint64_t BurstModeItems(std::int64_t burstMode) noexcept
{
    using namespace valid_fg_detail;
    // The stored burst mode is a mask with one bit set, while the enum values are bit positions,
    // so the mask is turned into an index first. Modes without a count bring nothing.
    switch (LowestSetBitIndex(static_cast<std::uint64_t>(burstMode))) {
    case static_cast<int>(TBurstMode::bmCount):
        return Bits({idx::BurstCount, idx::BurstCountMax});
    case static_cast<int>(TBurstMode::bmSampleCount):
    case static_cast<int>(TBurstMode::bmSampleCountOutput):
        return Bits({idx::BurstSampleCount, idx::BurstSampleCountMax});
    default:
        return 0;
    }
}

} // namespace

// Builds the model in a fixed order: description, array sizes, limits, masks and start values,
// then the trigger objects. Each step reads what the earlier ones left in the members.
TValidFG::TValidFG(const WideString &wsText)
    : TCustomTriggerFG(wsText)
{
    SetName({});
    SetNameShort({});
    TGeneratorDescription description;
    SelectGeneratorDescription(wsText, FInitINI, description);
    DescriptionRead(FInitINI);
    ReadGeneratorDescriptionIni(FInitINI, description);
    FGeneratorType = description.GeneratorType;
    FDescriptionText = description.Text;
    SetName(description.Name);
    SetNameShort(description.NameShort);
    FTimer.OnTimer = [this] { TimerExpired(); };

    FTriggerInputCount = description.TriggerInputCount;
    FTriggerOutputCount = description.TriggerOutputCount;
    // Part 0 is the generator itself, parts 1 to FChannelCount come next, and trigger input n sits
    // at FChannelCount + n + 1. With one channel and two inputs that makes four parts, the inputs
    // being parts 2 and 3.
    const auto parts = static_cast<std::size_t>(FChannelCount + FTriggerInputCount + 1);
    FNativeSupports.assign(parts, {});
    FValues.assign(parts, {});
    FChangeBackup.assign(parts, {});
    FLimits = description.Limits;
    FIsDataSizeModeDependent = description.IsDataSizeModeDependent;
    FTriggerInputLimits = description.TriggerInputs;
    FTriggerOutputLimits = description.TriggerOutputs;

    // True for a range such as -10 to 10, where the minimum is exactly the negated maximum; a
    // range of 0 to 10 gives false.
    CurrentSettings().FHasSymmetricalAmplitudeRange =
        FLimits.nAmplitudeMin == -FLimits.nAmplitudeMax;
    SetNativeMasksAndStartValues();
    // Chosen ahead of CreateTriggerLists, since the loop further down sets up outputs of this
    // class and skips others.
    FTriggerOutputClass = &CreateTriggerOutput<TTriggerOutputDummy>;
    CreateTriggerLists();
    for (std::int32_t n = 0; n < FTriggerInputCount; ++n) {
        FTriggerInputs->GetInputObject(n)->SetID(
            FTriggerInputLimits[static_cast<std::size_t>(n)].dwID);
    }
    for (std::int32_t n = 0; n < FTriggerOutputCount; ++n) {
        auto *output = dynamic_cast<TTriggerOutputDummy *>(FTriggerOutputs->GetOutputObject(n));
        if (!output) {
            continue;
        }
        const auto &limits = FTriggerOutputLimits[static_cast<std::size_t>(n)];
        output->SetID(limits.dwID);
        // The output starts with the lowest event it supports: event bits 0x6 select event 1.
        // Without any event bit the output keeps the event it has.
        const int lowest = LowestSetBitIndex(limits.toeTriggerEvents.Bits());
        if (lowest >= 0) {
            output->SetEvent(static_cast<TTriggerOutputEvent>(lowest));
        }
        output->SetEvents(limits.toeTriggerEvents);
    }
}

TValidFG::~TValidFG() = default;

// Narrows the native masks to the described generator, then fills part 0 with start values. The
// limits must be loaded and FValues sized before this runs.
void TValidFG::SetNativeMasksAndStartValues()
{
    using namespace valid_fg_detail;
    const TGeneratorLimits &l = FLimits;
    auto &v = FValues[0];
    // Signal frequency mode is preferred when available. The mode's number serves both as index
    // into the per-mode limit arrays and as the bit position stored under idx::Mode.
    const TGeneratorMode m = l.Modes.Contains(TGeneratorMode::gmSignalFrequency)
                                 ? TGeneratorMode::gmSignalFrequency
                                 : TGeneratorMode::gmSampleFrequency;
    const auto mi = static_cast<std::size_t>(m);
    // Two kinds of narrowing follow: a feature that is absent loses its read and write bits, while
    // a setting with at most one possible choice stays readable and loses only its write bit.
    std::uint64_t canRead = NativeCanRead;
    std::uint64_t canWrite = NativeCanWrite;
    if (!l.bHasOutputInvert) {
        canRead &= ~B(idx::OutputInvert);
        canWrite &= ~B(idx::OutputInvert);
    }
    if (std::popcount(l.Modes.Bits()) <= 1) {
        canWrite &= ~B(idx::Mode);
    }
    if (l.nBurstCountMax < 1) {
        canRead &= ~Bits({idx::BurstCount, idx::BurstCountMax});
        canWrite &= ~B(idx::BurstCount);
    }
    if (l.nBurstSampleCountMax < 1) {
        canRead &= ~Bits({idx::BurstSampleCount, idx::BurstSampleCountMax});
        canWrite &= ~B(idx::BurstSampleCount);
    }
    if (std::popcount(static_cast<std::uint64_t>(l.nBurstModesNative)) <= 1) {
        canWrite &= ~B(idx::BurstMode);
    }
    if (std::popcount(l.dwSignalTypes) <= 1) {
        canWrite &= ~B(idx::SignalType);
    }
    auto has = [&l](TGeneratorSignalType type) {
        return (l.dwSignalTypes & (1u << static_cast<unsigned>(type))) != 0;
    };
    // The mask has exactly the DC bit, so no other signal type can ever be chosen and the waveform
    // settings are never writable. Otherwise each of them is judged by the types and features
    // present.
    if (l.dwSignalTypes == (1u << static_cast<unsigned>(TGeneratorSignalType::gstDC))) {
        canWrite &= ~Bits({idx::Frequency,
                           idx::Amplitude,
                           idx::Symmetry,
                           idx::Phase,
                           idx::Width,
                           idx::LeadingEdgeTime,
                           idx::TrailingEdgeTime});
    } else {
        // Matches SignalTypeItems, where only sine, triangle and square bring Symmetry.
        if (!has(TGeneratorSignalType::gstSine) && !has(TGeneratorSignalType::gstTriangle)
            && !has(TGeneratorSignalType::gstSquare)) {
            canWrite &= ~B(idx::Symmetry);
        }
        if (!l.bHasPhase) {
            canWrite &= ~B(idx::Phase);
        }
        if (!has(TGeneratorSignalType::gstPulse) || !l.bHasEdgeTime) {
            canWrite &= ~Bits({idx::LeadingEdgeTime, idx::TrailingEdgeTime});
        }
        if (!has(TGeneratorSignalType::gstPulse)) {
            canWrite &= ~B(idx::Width);
        }
    }
    // Either mode having room for data is enough to keep the size writable, as the mode may change
    // later; the per-mode maximum is enforced through DataSizeArbitraryMax.
    if (l.narDataSizeMax[0] < 1 && l.narDataSizeMax[1] < 1) {
        canWrite &= ~B(idx::DataSizeArbitrary);
    }
    FNativeSupports[0][0] = TSettingMask::FromBits(canRead);
    FNativeSupports[0][1] = TSettingMask::FromBits(canWrite);

    auto set = [&v](TSettingIndex index, std::int64_t value) {
        v[static_cast<std::size_t>(index)] = value;
    };
    set(idx::CanRead, static_cast<std::int64_t>(canRead));
    set(idx::CanWrite, static_cast<std::int64_t>(canWrite));
    set(idx::Mode, std::int64_t{1} << mi);
    set(idx::BurstCount, 1);
    set(idx::BurstCountMax, l.nBurstCountMax);
    set(idx::BurstSampleCount, 1);
    set(idx::BurstSampleCountMax, l.nBurstSampleCountMax);
    set(idx::BurstMode, 1);
    set(idx::SignalTypes, l.dwSignalTypes);

    // The lowest signal type, written like a write of index 8 so that its masks, mode and
    // data size follow.
    const int lowestType = LowestSetBitIndex(l.dwSignalTypes);
    if (lowestType >= 0) {
        set(idx::SignalType, std::int64_t{1} << lowestType);
        // An old value of 0 has no bit set, so SignalTypeChanged does not take this for a change
        // away from DC and leaves offset and amplitude alone. Values that this call derives from
        // still unset settings are overwritten below.
        ValueChanged(idx::SignalType, 0);
    }

    const auto other = 1 - mi;
    // 1000 in fixed point, moved into the range of the start mode: with a maximum of 500 the
    // generator starts at 500.
    std::int64_t frequency = std::int64_t{1000} << FixedFrequencyBits;
    ClampInto(frequency, l.narFrequencyMin[mi], l.narFrequencyMax[mi]);
    set(idx::Frequency, frequency);
    set(idx::FrequencyMax, l.narFrequencyMax[mi]);
    // Holds the frequency of the mode that is not active. ModeChanged swaps it with the active
    // one, so each mode keeps its own frequency.
    FOtherFrequencyValue = l.narFrequencyMax[other];
    // 5 in the fixed-point format of ranges, or the maximum amplitude if that is lower.
    std::int64_t amplitude = std::int64_t{5} << FixedRangeBits;
    ClampInto(amplitude, 0, l.nAmplitudeMax);
    set(idx::Amplitude, amplitude);
    set(idx::AmplitudeMax, l.nAmplitudeMax);
    std::int64_t offset = 0;
    ClampInto(offset, l.nOffsetMin, l.nOffsetMax);
    set(idx::Offset, offset);
    set(idx::OffsetMin, l.nOffsetMin);
    set(idx::OffsetMax, l.nOffsetMax);
    set(idx::Symmetry, One52 / 2);
    set(idx::Phase, 0);
    // Both edges start at the shortest time the description gives, converted from seconds to the
    // fine fixed-point format.
    const std::int64_t edge = RoundSaturated(l.dEdgeTimeMin * FixedScale(FixedFineBits));
    set(idx::LeadingEdgeTime, edge);
    set(idx::TrailingEdgeTime, edge);
    set(idx::Width, 0x10C6F7A0B); // 1 us
    set(idx::DataSizeArbitrary, 1);
    set(idx::DataSizeArbitraryMax, l.narDataSizeMax[mi]);
    set(idx::FrequencyMin, l.narFrequencyMin[mi]);
    set(idx::Resolution, l.nResolution);
    set(idx::DataSizeCurrent,
        CurrentSignalType() == TGeneratorSignalType::gstArbitrary
            ? 1
            : GetDataSizeForSignal(CurrentSignalType(), m, l.nResolution, 0.5));

    SetTriggerInputStartValues();
    // Everything writable counts as not yet handed over, so the first flush that goes through also
    // delivers the start values. Running and Stop are actions and must not be replayed that way.
    FChangeBackup[0][0] = FNativeSupports[0][1] - TSettingMask{idx::Running, idx::Stop};
    for (std::size_t part = 1; part < FChangeBackup.size(); ++part) {
        // Trigger parts have two halves, each with its own write mask: entry 1 for kind 0 and
        // entry 3 for kind 1, the same kinds FlushSettingChanges uses.
        FChangeBackup[part] = {FNativeSupports[part][1], FNativeSupports[part][3]};
    }
}

std::int64_t TValidFG::Value(TSettingIndex index) const noexcept
{
    return FValues[0][static_cast<std::size_t>(index)];
}

double TValidFG::Fine(TSettingIndex index) const noexcept
{
    return FixedToDouble(Value(index), FixedFineBits);
}

// Only marks settings as changed; it stores nothing, so it also serves values that are computed
// when read, such as the CanWrite mask.
void TValidFG::ReportChanged(std::uint64_t bits)
{
    CurrentSettings().Changed(TSettingMask::FromBits(bits));
}

// Writes part 0 and reports the setting only if the value differs. It does not run ValueChanged,
// so a caller has to update dependent settings itself.
void TValidFG::Store(TSettingIndex index, std::int64_t value)
{
    using namespace valid_fg_detail;
    std::int64_t &stored = FValues[0][static_cast<std::size_t>(index)];
    if (Replace(stored, value)) {
        ReportChanged(B(index));
    }
}

// Mode is stored as a mask: 2 means sample frequency, and 1 or anything else falls back to signal
// frequency.
TGeneratorMode TValidFG::CurrentMode() const noexcept
{
    const int bit = LowestSetBitIndex(static_cast<std::uint64_t>(Value(idx::Mode)));
    return bit == 1 ? TGeneratorMode::gmSampleFrequency : TGeneratorMode::gmSignalFrequency;
}

// With no bit set, or a bit beyond the known types, the result is sine, so callers can use it as
// an array index without a check.
TGeneratorSignalType TValidFG::CurrentSignalType() const noexcept
{
    const int bit = LowestSetBitIndex(static_cast<std::uint64_t>(Value(idx::SignalType)));
    return bit < 0 || bit >= GeneratorSignalTypeCount ? TGeneratorSignalType::gstSine
                                                      : static_cast<TGeneratorSignalType>(bit);
}

// In sample frequency mode the stored frequency counts samples, so the signal repeats once per
// data block: 1,000,000 samples per second with 1000 samples gives 1000 periods per second.
double TValidFG::SignalFrequency() const noexcept
{
    const double frequency = FixedToDouble(Value(idx::Frequency), FixedFrequencyBits);
    if (CurrentMode() == TGeneratorMode::gmSignalFrequency) {
        return frequency;
    }
    return frequency / static_cast<double>(Value(idx::DataSizeCurrent));
}

// A burst mode has to pass the generator, the signal type and the frequency mode. Native modes
// 0x3FF with noise in signal frequency mode give 0x3FF & 0x9 & 0xFF = 0x9.
std::int64_t TValidFG::AllowedBurstModes() const noexcept
{
    return FLimits.nBurstModesNative
           & static_cast<std::int64_t>(SignalTypeBurstModes(CurrentSignalType()))
           & static_cast<std::int64_t>(ModeBurstModes(CurrentMode()));
}

// Unpacks the options: bits 16 to 23 select the part, bits 8 to 15 the half (8 for the first, 1
// for the trigger half) and bit 0 reading or writing. 0x020101 thus returns the write mask of the
// trigger half of part 2. Unknown parts and selectors give an empty mask.
TSettingMask TValidFG::GetNativeSupports(std::uint32_t dwOptions)
{
    const std::size_t part = (dwOptions >> 16) & 0xFF;
    const std::uint32_t selector = (dwOptions >> 8) & 0xFF;
    if (part >= FNativeSupports.size()) {
        return {};
    }
    const std::size_t write = dwOptions & 1;
    if (selector == 8) {
        return FNativeSupports[part][write];
    }
    if (selector == 1) {
        return FNativeSupports[part][2 + write];
    }
    return {};
}

// On failure the value is set to 0, so a caller never sees its own input back as a result.
HRESULT TValidFG::GetFGCurrent(TSettingIndex aSetting, std::int64_t &value)
{
    using namespace valid_fg_detail;
    if (Destroying()) {
        value = 0;
        return E_ACCESSDENIED;
    }
    if ((static_cast<std::uint64_t>(Value(idx::CanRead)) & B(aSetting)) == 0) {
        value = 0;
        return E_NOTIMPL;
    }
    // Here the value is an input too: -1 asks for the mask of burst modes allowed now instead of
    // the current one.
    if (aSetting == idx::BurstMode && value == -1) {
        value = AllowedBurstModes();
        return S_OK;
    }
    value = Value(aSetting);
    // The stored mask knows nothing of the output or running state; that part is worked out on
    // each read. Whatever changes OutputOn or Running must therefore report CanWrite as changed,
    // though its stored value stays the same.
    if (aSetting == idx::CanWrite) {
        std::uint64_t mask = static_cast<std::uint64_t>(value);
        if (Value(idx::OutputOn) == 0) {
            mask &= ~Bits({idx::Running, idx::Stop});
        }
        if (Value(idx::Running) != 0) {
            // While running, the burst settings are locked and only Stop remains; when idle it is
            // the other way round, and with the output off neither Running nor Stop is writable.
            mask &= ~Bits({idx::Running, idx::BurstCount, idx::BurstMode, idx::BurstSampleCount});
        } else {
            mask &= ~B(idx::Stop);
        }
        value = static_cast<std::int64_t>(mask);
    }
    return S_OK;
}

// The base class goes first, and only its E_NOTIMPL leads on to the handling here. All changes one
// write causes are made inside a single WithHeldChanges scope, so that they belong together.
HRESULT TValidFG::SetFGCurrent(TSettingIndex aSetting, std::int64_t value)
{
    using namespace valid_fg_detail;
    const HRESULT inherited = TCustomTriggerFG::SetFGCurrent(aSetting, value);
    if (inherited != E_NOTIMPL) {
        return inherited;
    }
    TFGSettings &settings = CurrentSettings();
    HRESULT result = E_NOTIMPL;
    WithHeldChanges(static_cast<IFGSettings &>(settings), [&] {
        if ((settings.GetSupportsSet().Bits() & B(aSetting)) == 0) {
            return;
        }
        // May alter the value in place; a result of 1 means it was adjusted and still counts as
        // success, so the adjusted value is what gets stored.
        result = CheckValue(aSetting, value);
        if (Failed(result)) {
            return;
        }
        // Stop is an action with no stored value; it resets Running instead.
        if (aSetting == idx::Stop) {
            StopRunning();
        } else {
            // Has to be taken before Store, because the allowed set is computed from the stored
            // mode and signal type.
            const std::int64_t allowedBefore = AllowedBurstModes();
            const std::int64_t old = Value(aSetting);
            Store(aSetting, value);
            if (value != old) {
                ValueChanged(aSetting, old);
                if ((aSetting == idx::Mode || aSetting == idx::SignalType)
                    && AllowedBurstModes() != allowedBefore) {
                    const std::int64_t allowed = AllowedBurstModes();
                    if (allowed != 0 && (allowed & Value(idx::BurstMode)) == 0) {
                        // A burst mode that is no longer allowed falls back to the lowest allowed
                        // one: going from an allowed set of 0x3FF to 0xFF turns a current 0x200
                        // into 0x1.
                        FValues[0][static_cast<std::size_t>(idx::BurstMode)] =
                            std::int64_t{1}
                            << LowestSetBitIndex(static_cast<std::uint64_t>(allowed));
                    }
                    // Reported even if the current burst mode survived, as the set that a read
                    // with -1 returns has changed.
                    ReportChanged(B(idx::BurstMode));
                }
            }
        }
        // Settings still waiting in FChangeBackup are reported along with each accepted write,
        // provided they are writable now.
        ReportChanged((settings.GetSupportsSet() & FChangeBackup[0][0]).Bits());
    });
    return result;
}

// Returns a failure code to reject, S_OK to accept, or 1 after moving the value into range. Most
// limits come from the current state, so the same value may pass or be adjusted depending on
// signal type, mode and the other settings.
HRESULT TValidFG::CheckValue(TSettingIndex aSetting, std::int64_t &value)
{
    using namespace valid_fg_detail;
    const TGeneratorSignalType t = CurrentSignalType();
    switch (aSetting) {
    case idx::Running:
        if (value < -1) {
            return E_INVALIDARG;
        }
        // A start with 0 means the configured count: with BurstCount at 5 the stored value becomes
        // 5. -1 passes unchanged and runs without a timer. Running is therefore only cleared
        // through StopRunning.
        if (value == 0) {
            value = Value(idx::BurstCount);
        }
        return S_OK;
    case idx::Stop:
        return value < 0 ? E_INVALIDARG : S_OK;
    case idx::Mode:
        return value == 1 || value == 2 ? S_OK : E_INVALIDARG;
    case idx::BurstCount:
        if (value < -1 || value == 0) {
            return E_INVALIDARG;
        }
        return value > Value(idx::BurstCountMax) ? (value = Value(idx::BurstCountMax), 1) : S_OK;
    case idx::SignalType:
        // Unsupported types are masked out first, and exactly one must remain. With types 0x7
        // available, 0x9 becomes 0x1 and is accepted, 0x3 is refused as ambiguous and 0x8 as
        // empty.
        value &= Value(idx::SignalTypes);
        return HasOneBit(static_cast<std::uint64_t>(value)) ? S_OK : E_INVALIDARG;
    case idx::Frequency: {
        if (value < 0) {
            return E_INVALIDARG;
        }
        if (value > Value(idx::FrequencyMax)) {
            value = Value(idx::FrequencyMax);
            return 1;
        }
        if (value < Value(idx::FrequencyMin)) {
            value = Value(idx::FrequencyMin);
            return 1;
        }
        // Only a pulse has a width that the frequency must respect; other types pass 0.
        const double width = t == TGeneratorSignalType::gstPulse ? Fine(idx::Width) : 0;
        return ValidateFrequency(value, CurrentMode(), t, width);
    }
    case idx::Amplitude:
        return ValidateAmplitude(value, t, Value(idx::Offset));
    case idx::Offset:
        if (value < Value(idx::OffsetMin) || value > Value(idx::OffsetMax)) {
            return ClampInto(value, Value(idx::OffsetMin), Value(idx::OffsetMax));
        }
        return ValidateOffset(value, t, Value(idx::Amplitude));
    case idx::Symmetry:
        if (value < 0 || value > One52) {
            return ClampInto(value, 0, One52);
        }
        return ValidateSymmetry(value, t);
    case idx::DataSizeArbitrary:
        if (value == 0 && LoadingDataSize()) {
            // A load that read no samples leaves no arbitrary data.
            return S_OK;
        }
        if (value <= 0) {
            return E_INVALIDARG;
        }
        if (value > Value(idx::DataSizeArbitraryMax)) {
            value = Value(idx::DataSizeArbitraryMax);
            return 1;
        }
        return CheckDataSizeArbitrary(value);
    case idx::Phase:
        if (value < -One32 || value > One32) {
            return ClampInto(value, -One32, One32);
        }
        return ValidatePhase(value, t);
    case idx::BurstMode: {
        const auto bits = static_cast<std::uint32_t>(value);
        // The mask must hold a single bit among bits 0 to 9. A malformed mask gives E_INVALIDARG,
        // a well-formed mode that is not allowed at present gives E_NOTIMPL.
        if (!HasOneBit(bits) || bits >= (1u << 10)) {
            return E_INVALIDARG;
        }
        value = bits;
        return (AllowedBurstModes() & value) == 0 ? E_NOTIMPL : S_OK;
    }
    case idx::Width:
        return ValidateWidth(value, t, SignalFrequency());
    case idx::LeadingEdgeTime:
        // Each edge is checked against the current value of the other one, since both share the
        // same period.
        return ValidateLeadingEdgeTime(value,
                                       t,
                                       SignalFrequency(),
                                       Fine(idx::Symmetry),
                                       Fine(idx::Width),
                                       Fine(idx::TrailingEdgeTime));
    case idx::TrailingEdgeTime:
        return ValidateTrailingEdgeTime(value,
                                        t,
                                        SignalFrequency(),
                                        Fine(idx::Symmetry),
                                        Fine(idx::Width),
                                        Fine(idx::LeadingEdgeTime));
    default:
        return S_OK;
    }
}

// Runs after the new value is stored, so the getters already return the new state; the old value
// matters only for the signal type.
void TValidFG::ValueChanged(TSettingIndex aSetting, std::int64_t oldValue)
{
    using namespace valid_fg_detail;
    const bool pulse = CurrentSignalType() == TGeneratorSignalType::gstPulse;
    switch (aSetting) {
    case idx::OutputOn:
        // Switching the output while running ends the run. Otherwise only the writability of
        // Running and Stop changes, which GetFGCurrent derives from OutputOn.
        if (Value(idx::Running) != 0) {
            StopRunning();
        } else {
            ReportChanged(B(idx::CanWrite));
        }
        break;
    case idx::Running:
        // A positive count needs the timer to end the run, unless FCanHandleBurstComplete says
        // that is handled elsewhere. A run of -1 has no end to time.
        if (Value(idx::Running) > 0 && !FCanHandleBurstComplete) {
            StartCountTimer(Value(idx::Running));
        }
        ReportChanged(B(idx::CanWrite));
        break;
    case idx::Mode:
        ModeChanged();
        break;
    case idx::SignalType:
        SignalTypeChanged(oldValue);
        break;
    case idx::DataSizeArbitrary:
        DataSizeArbitraryChanged(Value(idx::DataSizeArbitrary));
        if (CurrentSignalType() == TGeneratorSignalType::gstArbitrary) {
            Store(idx::DataSizeCurrent, Value(idx::DataSizeArbitrary));
        }
        break;
    case idx::BurstMode:
        BurstModeChanged();
        break;
    default:
        break;
    }
    // Width comes before the edge times, because their limits are computed from the width that
    // this step may have changed.
    if ((aSetting == idx::SignalType || aSetting == idx::Frequency) && pulse) {
        UpdateWidthLimits();
    }
    const bool edges = FLimits.bHasEdgeTime;
    if ((aSetting == idx::SignalType || aSetting == idx::Frequency || aSetting == idx::Width)
        && edges && pulse) {
        UpdateEdgeTimeLimits();
        FitEdgeTimesIntoPeriod();
    } else if ((aSetting == idx::LeadingEdgeTime || aSetting == idx::TrailingEdgeTime) && edges) {
        UpdateEdgeTimeLimits();
    }
}

// The lower pulse maximum applies only in signal frequency mode; in sample frequency mode the
// value is a sample rate and the mode's own limit holds.
void TValidFG::SetFrequencyLimits()
{
    const auto m = static_cast<std::size_t>(CurrentMode());
    const bool pulseLimit = CurrentMode() == TGeneratorMode::gmSignalFrequency
                            && CurrentSignalType() == TGeneratorSignalType::gstPulse;
    Store(idx::FrequencyMax,
          pulseLimit ? FLimits.nSignalFrequencyPulseMax : FLimits.narFrequencyMax[m]);
    Store(idx::FrequencyMin, FLimits.narFrequencyMin[m]);
}

// Expects the new mode to be stored already and must run exactly once per change: a second call
// would swap the other mode's frequency back in.
void TValidFG::ModeChanged()
{
    using namespace valid_fg_detail;
    const TGeneratorMode mode = CurrentMode();
    const auto m = static_cast<std::size_t>(mode);
    // A reference, so that the swap and the validation both work on the stored value and one
    // comparison with the earlier one decides whether to report.
    std::int64_t &frequency = FValues[0][static_cast<std::size_t>(idx::Frequency)];
    const std::int64_t before = frequency;
    std::swap(frequency, FOtherFrequencyValue);
    SetFrequencyLimits();
    // Validated against the mode's limits only (a pulse maximum applies to later writes).
    ValidateFrequency(frequency, mode, CurrentSignalType(), 0);
    if (frequency != before) {
        ReportChanged(B(idx::Frequency));
    }
    const std::int64_t sizeMax = FLimits.narDataSizeMax[m];
    if (Value(idx::DataSizeArbitraryMax) != sizeMax) {
        Store(idx::DataSizeArbitraryMax, sizeMax);
        if (Value(idx::DataSizeCurrent) > sizeMax) {
            Store(idx::DataSizeCurrent, sizeMax);
        }
        // For other signal types the arbitrary size is left as it is; SignalTypeChanged caps it
        // when arbitrary is selected.
        if (CurrentSignalType() == TGeneratorSignalType::gstArbitrary
            && Value(idx::DataSizeArbitrary) > sizeMax) {
            Store(idx::DataSizeArbitrary, sizeMax);
        }
    }
}

// Rebuilds the read and write masks for the new type, then fits mode, data size, frequency and
// levels to it. In the masks, q collects the bits to clear and p the bits to set again, which win
// over q where the generator supports them.
void TValidFG::SignalTypeChanged(std::int64_t oldType)
{
    using namespace valid_fg_detail;
    const TGeneratorSignalType t = CurrentSignalType();
    const int oldOrdinal = LowestSetBitIndex(static_cast<std::uint64_t>(oldType));
    std::uint64_t q = Bits({idx::Amplitude,
                            idx::AmplitudeMax,
                            idx::Symmetry,
                            idx::Phase,
                            idx::BurstMode,
                            idx::Width,
                            idx::LeadingEdgeTime,
                            idx::TrailingEdgeTime});
    std::uint64_t p = SignalTypeItems(t);
    const TGeneratorModes modes = FLimits.arModes[static_cast<std::size_t>(t)];
    // A type that does not work in the current mode forces the lowest mode it supports.
    // ModeChanged must follow the store to bring in that mode's frequency and limits.
    if (!modes.Empty() && !modes.Contains(CurrentMode())) {
        Store(idx::Mode, std::int64_t{1} << LowestSetBitIndex(modes.Bits()));
        ModeChanged();
    }
    // With no mode at all, as the table may give for a type, both Mode and Frequency are cleared;
    // with one, only Frequency stays writable; with several, both are.
    if (std::popcount(modes.Bits()) <= 1) {
        q |= B(idx::Mode);
        (modes.Empty() ? q : p) |= B(idx::Frequency);
    } else {
        p |= Bits({idx::Mode, idx::Frequency});
    }
    q |= BurstItems;
    const auto canRead = static_cast<std::uint64_t>(Value(idx::CanRead));
    if (((canRead | p) & B(idx::BurstMode)) != 0) {
        p |= BurstModeItems(Value(idx::BurstMode));
    }
    const std::uint64_t nativeRead = FNativeSupports[0][0].Bits();
    const std::uint64_t nativeWrite = FNativeSupports[0][1].Bits();
    const auto canWrite = static_cast<std::uint64_t>(Value(idx::CanWrite));
    Store(idx::CanWrite, static_cast<std::int64_t>((canWrite & ~q) | (p & nativeWrite)));
    // Added only after CanWrite was computed: a type with a single mode still shows Mode for
    // reading, without making it writable.
    if (!modes.Empty()) {
        p |= B(idx::Mode);
    }
    const std::uint64_t newRead = (canRead & ~q) | (p & nativeRead);
    Store(idx::CanRead, static_cast<std::int64_t>(newRead));

    const TGeneratorMode mode = CurrentMode();
    if (t == TGeneratorSignalType::gstArbitrary) {
        const std::int64_t sizeMax = FLimits.narDataSizeMax[static_cast<std::size_t>(mode)];
        if (Value(idx::DataSizeArbitrary) > sizeMax) {
            Store(idx::DataSizeArbitrary, sizeMax);
        }
        // For arbitrary data the stored size is used; the other types get a computed one. This
        // precedes the frequency steps.
        Store(idx::DataSizeCurrent, Value(idx::DataSizeArbitrary));
    } else {
        Store(idx::DataSizeCurrent,
              GetDataSizeForSignal(t, mode, Value(idx::Resolution), Fine(idx::Symmetry)));
    }
    if ((newRead & B(idx::Frequency)) != 0) {
        SetFrequencyLimits();
        std::int64_t frequency = Value(idx::Frequency);
        // The width is passed as 0 here because, for a pulse, ValueChanged fits the width to this
        // frequency afterwards.
        ValidateFrequency(frequency, mode, t, 0);
        Store(idx::Frequency, frequency);
    }
    // On leaving DC the offset is checked against the amplitude first, then the amplitude against
    // the resulting offset. Amplitude is reported even if the value stayed the same.
    if (oldOrdinal == static_cast<int>(TGeneratorSignalType::gstDC)) {
        std::int64_t offset = Value(idx::Offset);
        ValidateOffset(offset, t, Value(idx::Amplitude));
        Store(idx::Offset, offset);
        std::int64_t amplitude = Value(idx::Amplitude);
        ValidateAmplitude(amplitude, t, Value(idx::Offset));
        Store(idx::Amplitude, amplitude);
        ReportChanged(B(idx::Amplitude));
    }
}

// Swaps the burst count settings in both masks to suit the new mode, then, with two or more
// trigger inputs, takes care of the second input for modes that need a trigger.
void TValidFG::BurstModeChanged()
{
    using namespace valid_fg_detail;
    const auto canRead = static_cast<std::uint64_t>(Value(idx::CanRead));
    const auto canWrite = static_cast<std::uint64_t>(Value(idx::CanWrite));
    const std::uint64_t p =
        (canRead & B(idx::BurstMode)) != 0 ? BurstModeItems(Value(idx::BurstMode)) : 0;
    // Mode is kept readable here whenever the generator supports reading it; the burst settings
    // appear only if BurstMode itself is readable.
    Store(idx::CanRead,
          static_cast<std::int64_t>((canRead & ~BurstItems)
                                    | ((p | B(idx::Mode)) & FNativeSupports[0][0].Bits())));
    Store(idx::CanWrite,
          static_cast<std::int64_t>((canWrite & ~BurstItems) | (p & FNativeSupports[0][1].Bits())));
    if (FTriggerInputCount < 2) {
        return;
    }
    const int burstMode = LowestSetBitIndex(static_cast<std::uint64_t>(Value(idx::BurstMode)));
    const auto usedIndex = TriggerHalf + static_cast<std::size_t>(trigger_input_index::Used);
    TComPtr<ITriggerInputSettings> second =
        FTriggerInputs->GetInputObject(1)->GetCurrentTriggerSettings();
    // From this mode on a trigger input is needed. If none is in use the second one is switched
    // on, and the flag records that it was not the user's choice.
    if (burstMode >= static_cast<int>(TBurstMode::bmGatedPeriods)) {
        bool anyUsed = false;
        for (std::int32_t n = 0; n < FTriggerInputCount; ++n) {
            anyUsed =
                anyUsed || FValues[static_cast<std::size_t>(FChannelCount + n + 1)][usedIndex] != 0;
        }
        if (!anyUsed) {
            FTriggerInputImplicitlyEnabled = true;
            second->SetUsed(true);
        }
    } else if (FTriggerInputImplicitlyEnabled) {
        // Only an input that was switched on implicitly is switched off again, so one the user
        // enabled survives a change of burst mode.
        FTriggerInputImplicitlyEnabled = false;
        second->SetUsed(false);
    }
}

// Finds the range by validating the extremes: 0 comes back as the smallest valid width and
// FixedMax as the largest. The current width is then moved into that range.
void TValidFG::UpdateWidthLimits()
{
    const TGeneratorSignalType t = CurrentSignalType();
    const double f = SignalFrequency();
    std::int64_t low = 0;
    std::int64_t high = FixedMax;
    ValidateWidth(low, t, f);
    ValidateWidth(high, t, f);
    TFGSettings &settings = CurrentSettings();
    const double widthMin = FixedToDouble(low, FixedFineBits);
    const double widthMax = FixedToDouble(high, FixedFineBits);
    if (Replace(settings.FWidthMin, widthMin)) {
        InterfaceItems().AttributeChanged("Width", AttrMin);
    }
    if (Replace(settings.FWidthMax, widthMax)) {
        InterfaceItems().AttributeChanged("Width", AttrMax);
    }
    std::int64_t width = Value(idx::Width);
    ValidateWidth(width, t, f);
    Store(idx::Width, width);
}

void TValidFG::UpdateEdgeTimeLimits()
{
    const TGeneratorSignalType t = CurrentSignalType();
    const double f = SignalFrequency();
    const double s = Fine(idx::Symmetry);
    const double w = Fine(idx::Width);
    TFGSettings &settings = CurrentSettings();
    // The same probing with 0 and FixedMax as for the width, done for each edge with the other
    // held at its present value. An attribute change is sent only for a limit that moved.
    auto update = [&](bool leading, double other, double &fieldMin, double &fieldMax) {
        std::int64_t low = 0;
        std::int64_t high = FixedMax;
        if (leading) {
            ValidateLeadingEdgeTime(low, t, f, s, w, other);
            ValidateLeadingEdgeTime(high, t, f, s, w, other);
        } else {
            ValidateTrailingEdgeTime(low, t, f, s, w, other);
            ValidateTrailingEdgeTime(high, t, f, s, w, other);
        }
        const char *item = leading ? "LeadingEdgeTime" : "TrailingEdgeTime";
        const double newMin = FixedToDouble(low, FixedFineBits);
        const double newMax = FixedToDouble(high, FixedFineBits);
        if (Replace(fieldMin, newMin)) {
            InterfaceItems().AttributeChanged(item, AttrMin);
        }
        if (Replace(fieldMax, newMax)) {
            InterfaceItems().AttributeChanged(item, AttrMax);
        }
    };
    update(true,
           Fine(idx::TrailingEdgeTime),
           settings.FLeadingEdgeTimeMin,
           settings.FLeadingEdgeTimeMax);
    update(false,
           Fine(idx::LeadingEdgeTime),
           settings.FTrailingEdgeTimeMin,
           settings.FTrailingEdgeTimeMax);
}

// Shrinks both edges in proportion when together they exceed the room available. With a limit of
// 10 us, edges of 12 and 8 us sum to 20 and become 6 and 4.
void TValidFG::FitEdgeTimesIntoPeriod()
{
    using namespace valid_fg_detail;
    const TGeneratorSignalType t = CurrentSignalType();
    const double f = SignalFrequency();
    const double s = Fine(idx::Symmetry);
    const double w = Fine(idx::Width);
    std::int64_t leadingMax = FixedMax;
    std::int64_t trailingMax = FixedMax;
    // With the other edge at 0 the largest valid value of one edge is the whole room; the greater
    // of the two results serves as the limit for the sum.
    ValidateLeadingEdgeTime(leadingMax, t, f, s, w, 0);
    ValidateTrailingEdgeTime(trailingMax, t, f, s, w, 0);
    const double limit = FixedToDouble(std::max(leadingMax, trailingMax), FixedFineBits);
    const double sum = Fine(idx::LeadingEdgeTime) + Fine(idx::TrailingEdgeTime);
    // A sum above 0 is required since it is the divisor below.
    if (!(sum > limit && sum > 0)) {
        return;
    }
    std::int64_t leading =
        RoundSaturated(static_cast<double>(Value(idx::LeadingEdgeTime)) * limit / sum);
    std::int64_t trailing =
        RoundSaturated(static_cast<double>(Value(idx::TrailingEdgeTime)) * limit / sum);
    // Leading is validated against the scaled trailing edge, then trailing against the final
    // leading edge, so that the pair fits together after rounding and minimum times.
    ValidateLeadingEdgeTime(leading, t, f, s, w, FixedToDouble(trailing, FixedFineBits));
    ValidateTrailingEdgeTime(trailing, t, f, s, w, FixedToDouble(leading, FixedFineBits));
    Store(idx::LeadingEdgeTime, leading);
    Store(idx::TrailingEdgeTime, trailing);
    ReportChanged(Bits({idx::LeadingEdgeTime, idx::TrailingEdgeTime}));
}

// Turns the count into milliseconds and starts the timer that ends the run. Three periods at 2000
// Hz take 1.5 ms and are rounded up to 2, so the run is not cut short.
void TValidFG::StartCountTimer(std::int64_t count)
{
    using namespace valid_fg_detail;
    const double frequency = FixedToDouble(Value(idx::Frequency), FixedFrequencyBits);
    const double period = CurrentMode() == TGeneratorMode::gmSignalFrequency
                              ? 1.0 / frequency
                              : static_cast<double>(Value(idx::DataSizeCurrent)) / frequency;
    const double ms = std::ceil(static_cast<double>(count) * 1000.0 * period);
    // Computed in 64 bits and saturated: a long burst is never a wrapped or negative time.
    const std::int64_t interval = ms >= 0 ? RoundSaturated(ms) : FixedMax;
    // Without a message loop on this thread no timer is started, and the run lasts until it is
    // stopped.
    if (!HasCurrentMessageLoop()) {
        return;
    }
    // Disabled first so that an interval already running does not carry over into the new one.
    FTimer.SetEnabled(false);
    FTimer.SetInterval(interval);
    FTimer.SetEnabled(true);
}

void TValidFG::StopRunning()
{
    using namespace valid_fg_detail;
    // A counted start ends here too, so that its timer cannot stop a later start.
    FTimer.SetEnabled(false);
    Store(idx::Running, 0);
    // CanWrite is reported because its running-dependent bits are computed on read, and Stop
    // because it has no stored value that could show a change.
    ReportChanged(Bits({idx::CanWrite, idx::Stop}));
}

// Called from the timer and so outside any write; it opens its own WithHeldChanges scope to keep
// the changes of the stop together.
void TValidFG::TimerExpired()
{
    WithHeldChanges(static_cast<IFGSettings &>(CurrentSettings()), [&] { StopRunning(); });
}

void TValidFG::DescriptionRead(TMemIniFile &) {}

void TValidFG::DataSizeArbitraryChanged(std::int64_t) {}

// Receives the settings to apply from FlushSettingChanges: the kind is 0 for general and 1 for
// trigger settings, and index -1 stands for the generator itself.
void TValidFG::WriteSettings(std::int32_t, std::int32_t, TSettingMask) {}

// Decides whether changed settings go out now or wait. Those that wait are merged into the next
// call that hands over the same part and kind.
void TValidFG::FlushSettingChanges(std::int32_t aKind, std::int32_t nIndex, TSettingMask aMask)
{
    using namespace valid_fg_detail;
    // Index -1 maps to part 0. Anything lower wraps to a huge unsigned number and is turned away
    // by the size check.
    const auto part = static_cast<std::size_t>(nIndex + 1);
    if (part >= FChangeBackup.size()) {
        return;
    }
    TSettingMask &waiting = FChangeBackup[part][static_cast<std::size_t>(aKind)];
    // Generator settings go out at once while the output is on. A mask containing OutputOn also
    // goes out, so switching the output on delivers all that has gathered and switching it off is
    // passed on too.
    const bool handOver = FImmediateHardwareUpdate || (nIndex == -1 && Value(idx::OutputOn) != 0)
                          || (aMask.Bits() & B(idx::OutputOn)) != 0;
    if (!handOver) {
        waiting = waiting | aMask;
        return;
    }
    // Uses the stored mask, not the one GetFGCurrent returns: that one drops Running as soon as a
    // run has begun, which would filter out the start itself.
    const std::uint64_t canWrite =
        aKind == 0 ? static_cast<std::uint64_t>(FValues[part][1]) | DataChangedBits
                   : static_cast<std::uint64_t>(FValues[part][TriggerHalf + 1]);
    const TSettingMask toWrite = (aMask | waiting) & TSettingMask::FromBits(canWrite);
    // A waiting setting that is not writable now stays waiting, for example Width until a pulse is
    // selected. A newly changed setting that is not writable is left out and not queued.
    waiting = waiting - toWrite;
    WriteSettings(aKind, nIndex, toWrite);
}

// The pending set is read and handed over before the base class handles the event.
void TValidFG::FGCurrentChanging(TObject *sender)
{
    FlushSettingChanges(0, -1, CurrentSettings().PendingChanges());
    TCustomTriggerFG::FGCurrentChanging(sender);
}

void TValidFG::TriggerSettingsChanged(std::int32_t nIndex, TSettingMask changes)
{
    FlushSettingChanges(1, nIndex, changes);
    TCustomTriggerFG::TriggerSettingsChanged(nIndex, changes);
}

// Adds native limits to the properties the base class call has set up. A name that is missing or
// not a property object gives null and is skipped.
void TValidFG::CreateSubObjects()
{
    TCustomTriggerFG::CreateSubObjects();
    auto property = [this](std::string_view name) {
        return dynamic_cast<TJxPropertyObject *>(InterfaceItems().InterfaceItemObjectOf(name));
    };
    if (TJxPropertyObject *amplitude = property("Amplitude")) {
        amplitude->AddAttributeFloatNativeMin(FixedToDouble(FLimits.nAmplitudeMin, FixedRangeBits));
        amplitude->AddAttributeFloatNativeMax(FixedToDouble(FLimits.nAmplitudeMax, FixedRangeBits));
    }
    if (TJxPropertyObject *offset = property("Offset")) {
        offset->AddAttributeFloatNativeMin(FixedToDouble(FLimits.nOffsetMin, FixedRangeBits));
        offset->AddAttributeFloatNativeMax(FixedToDouble(FLimits.nOffsetMax, FixedRangeBits));
    }
    const auto sig = static_cast<std::size_t>(TGeneratorMode::gmSignalFrequency);
    const double frequencyMax = FixedToDouble(FLimits.narFrequencyMax[sig], FixedFrequencyBits);
    const double frequencyMin = FixedToDouble(FLimits.narFrequencyMin[sig], FixedFrequencyBits);
    constexpr double LongestTime = 2048; // s
    // A period of a frequency of 0 has no value: that limit (for the period also the next)
    // stays unset.
    if (TJxPropertyObject *period = property("Period"); period && frequencyMax > 0) {
        // The shortest period belongs to the highest frequency: 50 MHz gives 20 ns. It is kept at
        // or above 2 to the power of -52 s.
        period->AddAttributeFloatNativeMin(std::max(1.0 / frequencyMax, std::ldexp(1.0, -52)));
        if (frequencyMin > 0) {
            // The longest period is capped at 2048 s: a minimum of 0.001 Hz gives 1000 s, while
            // 0.0001 Hz would give 10000 s and ends at 2048.
            period->AddAttributeFloatNativeMax(std::min(1.0 / frequencyMin, LongestTime));
        }
    }
    if (TJxPropertyObject *width = property("Width"); width && frequencyMin > 0) {
        width->AddAttributeFloatNativeMax(std::min(1.0 / frequencyMin, LongestTime));
    }
}

// Brings the start values out after the base class has finished, trigger inputs before the
// generator.
void TValidFG::InitSubObjects()
{
    TCustomTriggerFG::InitSubObjects();
    for (std::int32_t n = 0; n < FTriggerInputCount; ++n) {
        FlushSettingChanges(1, FChannelCount + n, TSettingMask::All());
    }
    // OutputOn in the mask would force a hand-over, so without immediate updating it is left out
    // and the settings wait until the output is switched on. Running is left out in both cases, so
    // initialization never starts a run.
    const TSettingMask notHandedOver = FImmediateHardwareUpdate
                                           ? TSettingMask{idx::Running}
                                           : TSettingMask{idx::OutputOn, idx::Running, idx::Stop};
    FlushSettingChanges(0, -1, TSettingMask::All() - notHandedOver);
}

std::uint32_t TValidFG::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TCustomTriggerFG::SaveData(aIFF, aChunk, dwOptions);
    // The description text is stored only for a generator without a specific type, replacing any
    // copy already in the chunk. The return value is that of the base class.
    if (FGeneratorType == TGeneratorType::gtNone && !FDescriptionText.empty()) {
        TIFFHelper(aIFF, aChunk)
            .WriteAnsiString(
                DescriptionID, WideToAnsi(FDescriptionText), /*replaceIfPresent=*/true);
    }
    return result;
}

} // namespace kelvara
