/*
 * Simulates one oscilloscope channel: it holds the settings of an artificial signal, publishes
 * them as interface items and turns them into sample blocks. The setters check a value, store it
 * in FSig and report through SignalChanged, which also tells the owning instrument. The signal is
 * either set by hand or copied from a linked function generator, and the copy goes through the
 * same setters. When a measurement is due, ReceiveMeasurement combines FSig with the owner's
 * settings store, runs the signal worker and passes the block on. FSig is also what is saved to
 * and loaded from a channel chunk.
 */
#include "instruments/demo/TDemoChannel.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/FieldReplace.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataCreation.h"
#include "foundation/PublishedTypes.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "instruments/demo/DemoSignalChunk.h"
#include "instruments/demo/DemoStoreShorthands_p.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/hw/CouplingUnitTexts.h"
#include "instruments/settings/FixedPoint.h"
#include "platform/rtl/PublishedMembers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kelvara {

namespace {

namespace ins = instrument_index;
namespace ch = channel_index;
namespace names = demo_signal_items;

constexpr TUICategory DemoCategory = DemoSignalCategory;
// LoadDemoSignal and SaveData both use this chunk id; with another id, signals saved earlier would
// no longer be found.
constexpr TFourChars SignalID = TFourChars::FromText("DCSI");
constexpr std::uint32_t FrequencyUnitID = 0x1000A3;
constexpr std::uint32_t VoltUnitID = 0x1000A4;
// The last bit of the loop in FillCalibrationTable, which runs 1, 2, 4, 8, 16. In GetRawLimits
// this coupling has its zero at the lowest code instead of mid-scale.
constexpr std::uint32_t OhmCoupling = 16;

constexpr TTypeInfo TypeInfoDemoSignalTypeAndSources =
    SetTypeInfo("TDemoSignalTypeAndSources", TypeInfoDemoSignalTypeAndSource);

// Defaults by channel index modulo 4.
constexpr std::array<TDemoSignal, 4> DefaultSignals{{
    {TDemoSignalKind::dkSine, 100000, 2, 1, 0.5, 0, 0.003},
    {TDemoSignalKind::dkBlock, 100000, 5, -1.5, 0.5, 0, 0.002},
    {TDemoSignalKind::dkTriangle, 100000, 1.7, 0.4, 0.5, 23.0 / 24, 0.004},
    {TDemoSignalKind::dkBlock, 100000, 5, -0.2, 0.2, 23.0 / 24, 0.005},
}};

// Rounds to a multiple of 1e-9, which removes the small residue a fixed-point value shows after
// conversion to double.
double RoundToNano(double value)
{
    return std::nearbyint(value * 1e9) / 1e9;
}

// Kinds other than triangle and block become a sine, so the worker gets a valid type for each
// input.
TSoftGeneratorSignalType SoftTypeOf(TDemoSignalKind kind) noexcept
{
    switch (kind) {
    case TDemoSignalKind::dkTriangle:
        return sgstTriangle;
    case TDemoSignalKind::dkBlock:
        return sgstSquare;
    default:
        return sgstSine;
    }
}

} // namespace

// The last entry names a getter only, so the set of choices is read-only from outside;
// GeneratorLinkChanged maintains it.
constexpr TPublishedProperty DemoChannelProperties[] = {
    PublishedProperty<&TDemoChannel::GetDemoSignalSource, &TDemoChannel::SetDemoSignalSource>(
        "DemoSignalSource", TypeInfoDemoSignalSource),
    PublishedProperty<&TDemoChannel::GetSignalTypeDemo, &TDemoChannel::SetSignalTypeDemo>(
        "SignalTypeDemo", TypeInfoDemoSignalKind),
    PublishedProperty<&TDemoChannel::GetFrequencyDemo, &TDemoChannel::SetFrequencyDemo>(
        "FrequencyDemo", TypeInfoDouble),
    PublishedProperty<&TDemoChannel::GetAmplitudeDemo, &TDemoChannel::SetAmplitudeDemo>(
        "AmplitudeDemo", TypeInfoDouble),
    PublishedProperty<&TDemoChannel::GetOffsetDemo, &TDemoChannel::SetOffsetDemo>("OffsetDemo",
                                                                                  TypeInfoDouble),
    PublishedProperty<&TDemoChannel::GetSymmetryDemo, &TDemoChannel::SetSymmetryDemo>(
        "SymmetryDemo", TypeInfoPercentage),
    PublishedProperty<&TDemoChannel::GetPhaseDemo, &TDemoChannel::SetPhaseDemo>("PhaseDemo",
                                                                                TypeInfoAngle),
    PublishedProperty<&TDemoChannel::GetDemoSignalTypeAndSource,
                      &TDemoChannel::SetDemoSignalTypeAndSource>("DemoSignalTypeAndSource",
                                                                 TypeInfoDemoSignalTypeAndSource),
    PublishedProperty<&TDemoChannel::GetDemoSignalTypeAndSources>("DemoSignalTypeAndSources",
                                                                  TypeInfoDemoSignalTypeAndSources),
};
constinit const TPublishedClass TDemoChannel::Published{
    &TValidChannelJXData::Published, DemoChannelProperties, {}};

TDemoChannel::TDemoChannel(TValidHW *owner, std::int32_t channel)
    : TInterfaced(owner, channel)
    , FDataGenerator(NewWorker<TWorkerSignalGenerator>())
{}

TDemoChannel::~TDemoChannel() = default;

// An unchecked downcast: the constructor accepts a TValidHW, but the owner must really be a
// TDemoHW. A null owner stays null, which several callers test for.
TDemoHW *TDemoChannel::OwnerDemo() const noexcept
{
    return static_cast<TDemoHW *>(OwnerHW());
}

void TDemoChannel::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    RegisterItems();
    FillCalibrationTable();
}

// FCalibrationValues stays null unless the range maximum is reachable; GetRawLimits takes that
// null as the sign to use the plain code span.
void TDemoChannel::FillCalibrationTable()
{
    TValidHW *owner = OwnerHW();
    if (!owner) {
        return;
    }
    const TInstrumentDescription &d = owner->Description();
    const TChannelLimits &limits = d.FChannelLimits.at(static_cast<std::size_t>(GetChannelNr()));
    if (!limits.bIsRangeMaxReachable) {
        return;
    }
    FCalibrationValues = std::make_unique<TDemoCalibrationValues>();
    // Limits are drawn for each combination of resolution and coupling bit. The number of ranges
    // comes from the unit the coupling maps to, so couplings that share a unit get equally many.
    for (const std::uint8_t resolution : d.FLimits.byarResolutions) {
        for (std::uint32_t coupling = 1; coupling <= OhmCoupling; coupling <<= 1) {
            const auto unit = static_cast<std::size_t>(CouplingToUnit(coupling));
            FCalibrationValues->AddRanges(
                resolution, coupling, static_cast<std::int32_t>(limits.narAllRanges[unit].size()));
        }
    }
}

void TDemoChannel::RegisterItems()
{
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    // Gives null when the registered item is not a TJxPropertyObject, hence the tests before
    // attributes are added below.
    const auto property = [&](std::string_view name, std::uint32_t textID, TUICategory category) {
        return dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, std::string(name), textID, category));
    };
    // A value item with its range, unit and the presets offered.
    const auto bounded = [](TJxPropertyObject *item,
                            double minimum,
                            double maximum,
                            std::uint32_t unitID,
                            std::span<const double> presets) {
        item->AddAttributeFloatMin(minimum, true);
        item->AddAttributeFloatMax(maximum, true);
        item->AddAttributeJxUnit(GlobalUnitText(unitID), true);
        item->AddAttributeAllowedSet(presets);
    };
    property(names::DemoSignalSource, 0x10003D, DemoCategory);
    // Hidden until GeneratorLinkChanged reports a linked generator, since without one there is no
    // source to choose.
    items.SetVisible(names::DemoSignalSource, false);
    property(names::SignalTypeDemo, 0x1000FF, DemoCategory);
    if (TJxPropertyObject *frequency = property(names::FrequencyDemo, 0x100103, DemoCategory)) {
        static constexpr std::array<double, 10> Presets{
            1, 5, 10, 50, 100, 500, 1000, 5000, 10000, 50000};
        // These limits repeat the ones SetFrequencyDemo enforces; change both together, or the
        // interface will offer values that the setter ignores. The same holds for the amplitude
        // and offset limits.
        bounded(frequency, 0.01, 5e8, FrequencyUnitID, Presets);
    }
    if (TJxPropertyObject *amplitude = property(names::AmplitudeDemo, 0x100100, DemoCategory)) {
        static constexpr std::array<double, 6> Presets{0.1, 0.5, 1, 5, 10, 50};
        bounded(amplitude, -1000, 1000, VoltUnitID, Presets);
    }
    if (TJxPropertyObject *offset = property(names::OffsetDemo, 0x100101, DemoCategory)) {
        static constexpr std::array<double, 12> Presets{
            0, 0.1, 0.2, 0.4, 0.5, 1, 2, 4, 5, 10, 20, 40};
        bounded(offset, -1000, 1000, VoltUnitID, Presets);
    }
    if (TJxPropertyObject *symmetry = property(names::SymmetryDemo, 0x1000FE, DemoCategory)) {
        static constexpr std::array<double, 10> Presets{
            0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
        symmetry->AddAttributeAllowedSet(std::span<const double>(Presets));
    }
    if (TJxPropertyObject *phase = property(names::PhaseDemo, 0x100104, DemoCategory)) {
        // Phases are fractions of a period: 0.125 is an eighth of a period, or 45 degrees.
        static constexpr std::array<double, 7> Presets{0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75};
        phase->AddAttributeAllowedSet(std::span<const double>(Presets));
    }
    property(names::DemoSignalTypeAndSource, 0x100066, -1);
}

void TDemoChannel::InitSubObjects()
{
    TInterfaced::InitSubObjects();
    // The four defaults repeat: channel number 5 gets entry 1, a block wave with amplitude 5 and
    // offset -1.5. FSig is assigned directly, so no change is reported here.
    FSig = DefaultSignals[static_cast<std::size_t>(GetChannelNr() % 4)];
    InterfaceItems().SetVisible(names::SymmetryDemo, FSig.Kind == TDemoSignalKind::dkBlock);
}

// The shared last step of the signal setters. FSig must already hold the new value, because the
// owner may read it while handling DemoSignalChanged.
void TDemoChannel::SignalChanged(std::string_view item)
{
    InterfaceItems().Changed(item);
    if (TDemoHW *owner = OwnerDemo()) {
        owner->DemoSignalChanged();
    }
}

void TDemoChannel::SetSignalTypeDemo(TDemoSignalKind value)
{
    // dkDemoGenerator names a source, not a waveform, so it must not end up in FSig.Kind;
    // SetDemoSignalTypeAndSource handles it.
    if (value == FSig.Kind || value == TDemoSignalTypeAndSource::dkDemoGenerator) {
        return;
    }
    FSig.Kind = value;
    // The combined item shows the kind only while the source is internal; with the generator as
    // source it reads dkDemoGenerator whatever the kind.
    if (FDemoSignalSource == TDemoSignalSource::dssInternal) {
        InterfaceItems().Changed(names::DemoSignalTypeAndSource);
    }
    InterfaceItems().SetVisible(names::SymmetryDemo, value == TDemoSignalKind::dkBlock);
    SignalChanged(names::SignalTypeDemo);
}

void TDemoChannel::SetFrequencyDemo(double value)
{
    // Written as a negated range test so that NaN, which fails each comparison, is refused as
    // well. The amplitude, offset and symmetry setters do the same.
    if (value == FSig.Frequency || !(value >= 0.01 && value <= 5e8)) {
        return;
    }
    // Taken before the write, because the loop below needs it to find the channels that ran at the
    // same frequency.
    const double old = FSig.Frequency;
    FSig.Frequency = value;
    SignalChanged(names::FrequencyDemo);
    // The first channel takes along the channels that had exactly its old frequency. If all run at
    // 100000 and one was set to 1000, changing the first to 50000 moves the others and leaves the
    // 1000 alone. The followers are not first themselves, so the recursion ends after one level.
    if (IsFirst()) {
        if (TDemoHW *owner = OwnerDemo()) {
            for (std::int32_t c = 1; c < owner->GetChannelCount(); ++c) {
                TDemoChannel *other = owner->DemoChannel(c);
                if (other->FSig.Frequency == old) {
                    other->SetFrequencyDemo(value);
                }
            }
        }
    }
}

void TDemoChannel::SetAmplitudeDemo(double value)
{
    // Negative amplitudes are accepted; the range is symmetrical around zero.
    if (value == FSig.Amplitude || !(value >= -1000 && value <= 1000)) {
        return;
    }
    FSig.Amplitude = value;
    SignalChanged(names::AmplitudeDemo);
}

void TDemoChannel::SetOffsetDemo(double value)
{
    if (value == FSig.Offset || !(value >= -1000 && value <= 1000)) {
        return;
    }
    FSig.Offset = value;
    SignalChanged(names::OffsetDemo);
}

void TDemoChannel::SetSymmetryDemo(double value)
{
    if (value == FSig.Symmetry || !(value >= 0 && value <= 1)) {
        return;
    }
    FSig.Symmetry = value;
    SignalChanged(names::SymmetryDemo);
}

void TDemoChannel::SetPhaseDemo(double value)
{
    // An infinite value would become NaN in fmod, and NaN compares unequal to itself, so later
    // calls would keep seeing a change.
    if (!std::isfinite(value)) {
        return;
    }
    // Adding one period before the remainder brings small negative phases into 0..1: -0.25 becomes
    // 0.75, and 1.25 becomes 0.25.
    const double stored = std::fmod(value + 1, 1.0);
    if (!Replace(FSig.Phase, stored)) {
        return;
    }
    SignalChanged(names::PhaseDemo);
}

void TDemoChannel::SetDemoSignalSource(TDemoSignalSource value)
{
    TDemoHW *owner = OwnerDemo();
    // Only the first channel can change its source, and the generator is accepted only when the
    // owner has one. The last test also guarantees that owner is not null where the generator is
    // fetched below.
    if (!IsFirst() || value == FDemoSignalSource
        || (value == TDemoSignalSource::dssFunctionGenerator
            && !(owner && owner->GetDemoGenerator()))) {
        return;
    }
    // Must be stored before the waveform is copied, since CopyGeneratorWaveform returns at once
    // while the source is internal.
    FDemoSignalSource = value;
    InterfaceItems().Changed(names::DemoSignalSource);
    UpdateSourceItems();
    if (value == TDemoSignalSource::dssFunctionGenerator) {
        TComPtr<IFGSettings> settings;
        owner->GetDemoGenerator()->GetCurrent(settings);
        if (settings) {
            CopyGeneratorWaveform(*settings);
        }
    }
}

void TDemoChannel::UpdateSourceItems()
{
    TJxInterfaceItemListObjectForward &items = InterfaceItems();
    items.Changed(names::SignalTypeDemo);
    items.Changed(names::DemoSignalTypeAndSource);
    // While the generator supplies the signal, its items are disabled for the user. The setters
    // themselves keep working, which CopyGeneratorWaveform depends on.
    items.SetEnabled({names::SignalTypeDemo,
                      names::FrequencyDemo,
                      names::AmplitudeDemo,
                      names::OffsetDemo,
                      names::SymmetryDemo,
                      names::PhaseDemo},
                     FDemoSignalSource == TDemoSignalSource::dssInternal);
}

TDemoSignalTypeAndSource TDemoChannel::GetDemoSignalTypeAndSource() const noexcept
{
    return FDemoSignalSource == TDemoSignalSource::dssFunctionGenerator
               ? TDemoSignalTypeAndSource::dkDemoGenerator
               : FSig.Kind;
}

void TDemoChannel::SetDemoSignalTypeAndSource(TDemoSignalTypeAndSource value)
{
    if (value == TDemoSignalTypeAndSource::dkDemoGenerator) {
        SetDemoSignalSource(TDemoSignalSource::dssFunctionGenerator);
    } else {
        // The source goes first, so that SetSignalTypeDemo finds it internal and also reports the
        // combined item. If the kind is unchanged that setter does nothing, but a change of source
        // has already reported the item through UpdateSourceItems.
        SetDemoSignalSource(TDemoSignalSource::dssInternal);
        SetSignalTypeDemo(value);
    }
}

// Rebuilds the offered choices from the three waveforms, adding the generator only while linked.
// When the link goes away, a channel that followed the generator becomes internal and keeps the
// waveform copied last.
void TDemoChannel::GeneratorLinkChanged(bool linked)
{
    FDemoSignalTypeAndSources = {TDemoSignalTypeAndSource::dkSine,
                                 TDemoSignalTypeAndSource::dkTriangle,
                                 TDemoSignalTypeAndSource::dkBlock};
    if (linked) {
        FDemoSignalTypeAndSources.Include(TDemoSignalTypeAndSource::dkDemoGenerator);
    } else if (FDemoSignalSource == TDemoSignalSource::dssFunctionGenerator) {
        FDemoSignalSource = TDemoSignalSource::dssInternal;
        UpdateSourceItems();
    }
    InterfaceItems().SetVisible(names::DemoSignalSource, linked);
    InterfaceItems().AttributeChanged(names::DemoSignalTypeAndSource, "s");
}

// Translates the generator's settings into FSig through the normal setters. A value outside a
// setter's limits is ignored there and the previous one stays, so a frequency above 5e8 does not
// arrive.
void TDemoChannel::CopyGeneratorWaveform(IFGSettings &generator)
{
    if (FDemoSignalSource != TDemoSignalSource::dssFunctionGenerator) {
        return;
    }
    using T = TGeneratorSignalType;
    const T type = generator.GetSignalType();
    switch (type) {
    case T::gstSine:
        SetSignalTypeDemo(TDemoSignalKind::dkSine);
        break;
    case T::gstTriangle:
        SetSignalTypeDemo(TDemoSignalKind::dkTriangle);
        break;
    case T::gstSquare:
    case T::gstPulse:
        SetSignalTypeDemo(TDemoSignalKind::dkBlock);
        break;
    // Other generator types keep the present kind. Their amplitude stays 0 below, so with the
    // output on the channel shows a constant level at the generator's offset.
    default:
        break;
    }
    const double frequency = generator.GetFrequency();
    SetFrequencyDemo(frequency);
    // With the output off or the generator disabled, amplitude and offset both stay 0 and the
    // channel shows a flat zero line.
    const bool live = generator.GetOutputOn() && generator.GetEnabled();
    double amplitude = 0;
    double offset = 0;
    if (live) {
        const double a = generator.GetAmplitude();
        if (type == T::gstSine || type == T::gstTriangle || type == T::gstSquare) {
            amplitude = a;
        } else if (type == T::gstPulse) {
            // A pulse rises from its offset by the full amplitude, while the block wave swings
            // around its offset. Amplitude 4 at offset 1 therefore becomes amplitude 2 at offset
            // 3, which still runs from 1 to 5.
            amplitude = a / 2;
        }
        offset = type == T::gstPulse ? generator.GetOffset() + a / 2 : generator.GetOffset();
    }
    SetAmplitudeDemo(amplitude);
    SetOffsetDemo(offset);
    // For a pulse the symmetry is the high fraction of the period, frequency times width: 1000 Hz
    // with 0.0002 s gives 0.2.
    SetSymmetryDemo(type == T::gstPulse ? frequency * generator.GetWidth()
                                        : generator.GetSymmetry());
    SetPhaseDemo(generator.GetPhase());
}

// Gives the lowest, zero and highest raw code for the settings in the given group. With a
// calibration table it moves the table's selection, so coupling, resolution and range must all be
// set before the limits are read.
void TDemoChannel::GetRawLimits(TSettingsGroupEx group,
                                std::int64_t &rawMin,
                                std::int64_t &rawMid,
                                std::int64_t &rawMax)
{
    using namespace demo_detail;
    TValidHW *owner = OwnerHW();
    const TValidSettingsStore &store = owner->Store();
    const std::int32_t position = GetChannelNr() + 1;
    const std::int64_t coupling = store.Value(position, HW, group, ch::Coupling);
    const std::int64_t resolution = store.Value(0, HW, group, ins::Resolution);
    if (FCalibrationValues) {
        FCalibrationValues->SetCoupling(static_cast<std::uint32_t>(coupling));
        FCalibrationValues->SetResolution(static_cast<std::int32_t>(resolution));
        const std::vector<std::int64_t> &ranges = owner->Ranges(GetChannelNr(), group);
        const auto found =
            std::find(ranges.begin(), ranges.end(), store.Value(position, HW, group, ch::Range));
        // A range missing from the list falls back to the first entry.
        FCalibrationValues->SetRangeIndex(
            found == ranges.end() ? 0 : static_cast<std::int32_t>(found - ranges.begin()));
        rawMin = FCalibrationValues->RawMin();
        rawMax = FCalibrationValues->RawMax();
        // The sum is odd because the two limits differ in parity, so the division drops a half: 3
        // and 4090 give 2046.
        rawMid = coupling == OhmCoupling ? rawMin : (rawMin + rawMax) / 2;
    } else {
        // The clamp keeps the shift defined for unusable resolutions. At 8 bits the limits are 0
        // and 255, with the zero at 128.
        const int bits = static_cast<int>(std::clamp<std::int64_t>(resolution, 1, 62));
        rawMin = 0;
        rawMax = (std::int64_t{1} << bits) - 1;
        rawMid = coupling == OhmCoupling ? rawMin : (rawMin + rawMax + 1) / 2;
    }
}

void TDemoChannel::ReceiveMeasurement()
{
    using namespace demo_detail;
    TDemoHW *owner = OwnerDemo();
    const TValidSettingsStore &store = owner->Store();
    const std::int32_t position = GetChannelNr() + 1;
    IJXData *base = owner->CommonBase().Get();
    const std::int64_t low = owner->DataLowIndex();
    // A block that starts at or before index 0 begins a run, so its trigger moment becomes the
    // phase reference. Later blocks have a positive low index and keep that reference, which makes
    // the signal continue smoothly from block to block.
    if (low <= 0) {
        owner->SetTriggerTimeOfStart(owner->GetTriggerTime());
    }
    std::int64_t length = 0;
    // Later blocks take their length from the settings. The first takes it from the common base,
    // counting both ends: from -1000 to 8999 is 10000 samples.
    if (low > 0) {
        length = store.Value(position, HW, Device, ch::DataSize);
    } else if (IArrayNew *axis = owner->CommonBaseParts().BaseArray) {
        length = axis->GetHigh() - low + 1;
    } else {
        length = owner->CommonBase()->GetArray()->GetHigh() - low + 1;
    }
    TWorkerSignalGenerator &worker = *FDataGenerator;
    worker.SetLowIndex(low);
    worker.SetDataLength(static_cast<std::int32_t>(std::clamp<std::int64_t>(length, 0, INT32_MAX)));
    worker.SetDataFlagsExtra(owner->DataFlagsExtra());

    const std::int64_t coupling = store.Value(position, HW, Device, ch::Coupling);
    // A locked unit wins over the one that follows from the coupling.
    worker.SetUnit_(GetUnitLocked() ? GetUnit()
                                    : ValueKindUnitText(static_cast<std::uint32_t>(coupling)));
    const bool reachable = IsRangeMaxReachable();
    worker.SetIsRangeMaxReachable(reachable);
    std::int64_t rawMin = 0;
    std::int64_t rawMid = 0;
    std::int64_t rawMax = 0;
    GetRawLimits(Device, rawMin, rawMid, rawMax);
    // When the maximum is not reachable, the range maximum belongs to the code just above the
    // highest one: at 8 bits 256, with the zero at 128.
    const std::int64_t rawMaxUsed = reachable ? rawMax : rawMax + 1;
    worker.SetResolution(0);
    worker.SetRawMin(rawMin);
    worker.SetRawMax(rawMaxUsed);
    const double rangeMax =
        RoundToNano(FixedToDouble(store.Value(position, HW, Cur, ch::Range), FixedRangeBits));
    const double span = static_cast<double>(rawMaxUsed - rawMid);
    worker.SetRangeMax(rangeMax);
    // Scales the range to the codes below zero. With codes 0, 128 and 256 the minimum is exactly
    // -rangeMax; with the zero at the lowest code it is 0. The test avoids a division by zero.
    worker.SetRangeMin(span != 0 ? rangeMax * static_cast<double>(rawMin - rawMid) / span : 0);

    const double f = FSig.Frequency;
    double fs =
        FixedToDouble(store.Value(position, HW, Device, ch::SampleFrequency), FixedFrequencyBits);
    // A channel without its own sample frequency uses the instrument's. The negated test also
    // catches NaN, and fs is a divisor below.
    if (!(fs > 0)) {
        fs = FixedToDouble(store.Value(0, HW, Device, ins::SampleFrequency), FixedFrequencyBits);
    }
    worker.SetSignalType(SoftTypeOf(FSig.Kind));
    worker.SetFrequency(f);
    double symmetry = FSig.Symmetry;
    // A high or low part shorter than one sample would vanish: it lasts one sample.
    if (FSig.Kind == TDemoSignalKind::dkBlock
        && ((symmetry > 0 && fs / f * symmetry < 1)
            || (symmetry < 1 && fs / f * (1 - symmetry) < 1))) {
        symmetry = f / fs;
    }
    worker.SetSymmetry(symmetry);
    // The phase reference is the trigger moment of the run's first block; whole periods
    // are dropped so the phase keeps its precision.
    const double periods = owner->TriggerTimeOfStart() * f;
    // Only the fraction of the elapsed periods counts: a trigger at 1.23 s with 10 Hz is 12.3
    // periods, which adds 0.3. The last term moves the signal on by half a sample interval, 0.005
    // period for 1000 Hz sampled at 100000 Hz.
    worker.SetPhase(FSig.Phase + (periods - std::floor(periods)) + 0.5 * f / fs);

    double amplitude = 0;
    double offset = 0;
    // Amplitude and offset are taken after the coupling, so the noise below scales with what the
    // coupling lets through.
    DemoCoupledLevel(FSig, LevelCouplingOf(coupling), amplitude, offset);
    worker.SetAmplitude(amplitude);
    worker.SetOffset(offset);
    // Half a percent of the amplitude, with a floor of 0.001 that takes over below amplitude 0.2;
    // amplitude 2 gives 0.01.
    worker.SetNoiseAmplitude(std::max(0.001, 0.005 * amplitude));

    TComPtr<IJXData> block;
    worker.Process(block, base);
    bool onCommonBase = false;
    if (block) {
        // The worker's block normally stands on the common base with its flags already.
        if (block->GetBase().Get() != base) {
            block = DataWithBase(block.Get(), owner->CommonBase());
        } else {
            onCommonBase = true;
        }
        // The two flag bits in mask 6 must match those of the common base; other flags of the
        // block are left alone.
        const std::uint32_t flags = base->GetFlags() & 6;
        if ((block->GetFlags() & 6) != flags) {
            block = DataChangeFlags(block.Get(), 6, flags);
            onCommonBase = false;
        }
    }
    const TKnownBlockParts onBase = owner->CommonBaseParts();
    // The known parts are handed over only when the worker's block was kept unchanged on the
    // common base. A block that was rebuilt, or a missing one, goes without them.
    SetNewData(block.Get(), false, onCommonBase && onBase.Base ? &onBase : nullptr);
}

void TDemoChannel::LoadDemoSignal(TIFFStream *aStream, PChunkItem aChunk)
{
    // A loaded signal is a manual one. With the generator still selected, its next update would
    // overwrite the loaded values.
    SetDemoSignalSource(TDemoSignalSource::dssInternal);
    std::array<std::byte, DemoSignalChunkSize> bytes{};
    const std::uint32_t read =
        TIFFHelper(aStream, aChunk)
            .ReadRecord(SignalID, bytes.data(), DemoSignalChunkSize, DemoSignalOlderChunkSize);
    // Without a record the channel keeps its present signal, though its source is internal by now.
    if (read == 0) {
        return;
    }
    // The record may have the older, shorter size, so decoding gets only the bytes actually read
    // and tells which parts they contained.
    const TDecodedDemoSignal d = DecodeDemoSignal(std::span(bytes.data(), read));
    if (d.HasKind) {
        SetSignalTypeDemo(d.Kind);
    }
    if (d.HasValues) {
        // The setters apply their usual limits to file values too. On the first channel this can
        // also move other channels that shared its old frequency.
        SetFrequencyDemo(d.Frequency);
        SetAmplitudeDemo(d.Amplitude);
        SetOffsetDemo(d.Offset);
        SetPhaseDemo(d.Phase);
        FSig.NoiseFactor = d.NoiseFactor;
    }
    SetSymmetryDemo(d.Symmetry);
}

std::uint32_t TDemoChannel::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // The result is that of the inherited load alone; a missing signal record does not turn it
    // into a failure.
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    LoadDemoSignal(aIFF, aChunk);
    return result;
}

std::uint32_t TDemoChannel::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result = TInterfaced::SaveData(aIFF, aChunk, dwOptions);
    // Only FSig is written, not the signal source. A waveform copied from a generator is therefore
    // saved as plain values and comes back as an internal signal.
    const auto bytes = EncodeDemoSignal(FSig);
    TIFFHelper(aIFF, aChunk)
        .Write(SignalID, bytes.data(), DemoSignalChunkSize, /*replaceIfPresent=*/true);
    return result;
}

} // namespace kelvara
