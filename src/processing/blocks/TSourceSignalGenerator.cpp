/*
 * Computes a block of sine, triangle, square or noise samples in memory. A setter that affects the
 * samples limits or rejects its value, stores it, reports the interface item and calls Regenerate,
 * which either runs the compute method for the signal type or, during a hold, notes what is due.
 * HoldChanges and ReleaseChanges count nested holds, and the release that brings the count to 0
 * does the pending work. Loading sends the stored settings through the same setters inside one
 * hold, so the samples are rebuilt once.
 */
#include "processing/blocks/TSourceSignalGenerator.h"

#include "chunkfiles/TIFFHelper.h"
#include "common/FieldReplace.h"
#include "common/SampleRoutines.h"
#include "common/UnitTexts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxPropertyObject.h"
#include "platform/messages/ProgramClock.h"
#include "platform/rtl/ProgramRandom.h"
#include "platform/rtl/PublishedMembers.h"
#include "signals/SignalFlags.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

namespace kelvara {

namespace {

constexpr TFourChars ChunkSettings = TFourChars::FromText("SOGE");
// The last field, the fixed range, starts at offset 52 and takes 4 bytes, which gives 56.
constexpr std::size_t SettingsSize = 56;
// The slope or angle factor of a part of length 0.
constexpr double ZeroPartFactor = 1e50;

// x rounded to the nearest integer, ties to even.
double RoundEven(double x) noexcept
{
    // nearbyint follows the current rounding mode; in the default mode 2.5 gives 2 and 3.5 gives
    // 4.
    return std::nearbyint(x);
}

// Cuts off the fraction of x after limiting it to low … high. The limits come first because
// converting a double outside the 64-bit range is undefined, and the negated test sends NaN to
// low. With limits −1 and 10, −3.7 gives −1, 4.9 gives 4 and 25 gives 10.
std::int64_t ToIndex(double x, std::int64_t low, std::int64_t high) noexcept
{
    if (!(x > static_cast<double>(low))) {
        return low;
    }
    if (x >= static_cast<double>(high)) {
        return high;
    }
    return static_cast<std::int64_t>(x);
}

} // namespace

// Properties are written through the setters, so a value set by name meets the same limits as a
// direct call.
constexpr TPublishedProperty SignalGeneratorProperties[] = {
    PublishedProperty<&TSourceSignalGenerator::SignalTypeValue,
                      &TSourceSignalGenerator::SetSignalType>("SignalType", TypeInfoSignalTypeSoft),
    PublishedProperty<&TSourceSignalGenerator::GetFrequency, &TSourceSignalGenerator::SetFrequency>(
        "Frequency", TypeInfoDouble),
    PublishedProperty<&TSourceSignalGenerator::GetPhase, &TSourceSignalGenerator::SetPhase>(
        "Phase", TypeInfoDouble),
    PublishedProperty<&TSourceSignalGenerator::GetAmplitude, &TSourceSignalGenerator::SetAmplitude>(
        "Amplitude", TypeInfoDouble),
    PublishedProperty<&TSourceSignalGenerator::GetOffset, &TSourceSignalGenerator::SetOffset>(
        "Offset", TypeInfoDouble),
    PublishedProperty<&TSourceSignalGenerator::GetSymmetry, &TSourceSignalGenerator::SetSymmetry>(
        "Symmetry", TypeInfoDouble),
    PublishedProperty<&TSourceSignalGenerator::SampleFrequencyValue,
                      &TSourceSignalGenerator::SetSampleFrequency>("SampleFrequency",
                                                                   TypeInfoDouble),
    PublishedProperty<&TSourceSignalGenerator::DataLengthValue,
                      &TSourceSignalGenerator::SetDataLength>("DataLength", TypeInfoInt64),
    PublishedProperty<&TSourceSignalGenerator::ResolutionValue,
                      &TSourceSignalGenerator::SetResolution>("Resolution", TypeInfoInteger),
    PublishedProperty<&TSourceSignalGenerator::FixedRangeValue,
                      &TSourceSignalGenerator::SetFixedRange>("FixedRange", TypeInfoBoolean),
};
constinit const TPublishedClass TSourceSignalGenerator::Published{
    &TCustomSource::Published, SignalGeneratorProperties, {}};

TSourceSignalGenerator::TSourceSignalGenerator(IInterface *controller)
    : TInterfaced(controller)
{
    SetCatalogueEntry(0x100052, 0x100401, 657, 94);
}

TCustomSignal *TSourceSignalGenerator::NewInstance() const
{
    return CreateObject<TSourceSignalGenerator>();
}

double TSourceSignalGenerator::SampleFrequencyValue() const noexcept
{
    // The cast lets the const reader that the property table needs call the inherited getter.
    return const_cast<TSourceSignalGenerator *>(this)->GetSampleFrequency();
}

std::int32_t TSourceSignalGenerator::ResolutionValue() const noexcept
{
    return const_cast<TSourceSignalGenerator *>(this)->GetResolution();
}

// Registers the interface items of the settings, then sets up the first block. The item limits
// repeat the clamps in the setters, so both have to be changed together.
void TSourceSignalGenerator::CreateSubObjects()
{
    TInterfaced::CreateSubObjects();
    auto &items = InterfaceItems();
    // The cast gives null when the registered item is not a TJxPropertyObject, so the result is
    // tested before attributes are added.
    const auto add = [&](const char *name, std::uint32_t textID, TUICategory category) {
        return dynamic_cast<TJxPropertyObject *>(
            items.RegisterInterfaceItem(this, name, textID, category));
    };
    static constexpr double Frequencies[] = {
        1, 5, 10, 50, 100, 500, 1000, 5000, 10000, 50000, 100000};
    static constexpr double Phases[] = {0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};
    static constexpr double Amplitudes[] = {0.1, 0.5, 1, 5, 10, 50, 100};
    static constexpr double Offsets[] = {0, 0.1, 0.2, 0.4, 0.5, 1, 2, 4, 5, 10, 20, 40, 50};
    static constexpr double Symmetries[] = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1};
    static constexpr std::int32_t Resolutions[] = {8, 10, 12, 14, 16, 20, 24, 32};
    // 100, 200, 500, … in steps 1, 2, 5 up to 1000000000: 22 values.
    std::vector<std::int32_t> rates;
    // The counter has 64 bits because 5 × 1000000000 exceeds a 32-bit integer before the test
    // drops it.
    for (std::int64_t decade = 100; decade <= 1000000000; decade *= 10) {
        for (const std::int64_t step : {1, 2, 5}) {
            if (decade * step <= 1000000000) {
                rates.push_back(static_cast<std::int32_t>(decade * step));
            }
        }
    }
    (void)add("SignalType", 0x1000FF, 5500);
    if (auto *item = add("Frequency", 0x100103, 5500)) {
        item->AddAttributeFloatMin(0.01, true);
        item->AddAttributeFloatMax(5e8, true);
        item->AddAttributeJxUnit(UnitFrequency, true);
        item->AddAttributeAllowedSet(std::span<const double>(Frequencies));
    }
    if (auto *item = add("Phase", 0x100104, 5500)) {
        item->AddAttributeAllowedSet(std::span<const double>(Phases));
    }
    for (const auto &[name, textID, values] :
         {std::tuple{"Amplitude", 0x100100U, std::span<const double>(Amplitudes)},
          std::tuple{"Offset", 0x100101U, std::span<const double>(Offsets)}}) {
        if (auto *item = add(name, textID, 5500)) {
            item->AddAttributeFloatMin(-1000, true);
            item->AddAttributeFloatMax(1000, true);
            item->AddAttributeJxUnit(GlobalUnitText(0x1000A4), true);
            item->AddAttributeAllowedSet(values);
        }
    }
    if (auto *item = add("Symmetry", 0x1000FE, 5500)) {
        item->AddAttributeAllowedSet(std::span<const double>(Symmetries));
    }
    if (auto *item = add("SampleFrequency", 0x10006B, 4700)) {
        item->AddAttributeFloatMin(1e-6, true);
        item->AddAttributeFloatMax(1e9, true);
        item->AddAttributeJxUnit(UnitFrequency, true);
        item->AddAttributeAllowedSet(std::span<const std::int32_t>(rates));
    }
    if (auto *item = add("DataLength", 0x10006D, 4700)) {
        item->AddAttributeIntMin(MinDataLength);
        item->AddAttributeIntMax(MaxDataLength);
    }
    if (auto *item = add("Resolution", 0x100105, 4700)) {
        item->AddAttributeIntMin(4);
        item->AddAttributeIntMax(52);
        item->AddAttributeJxUnit(GlobalUnitText(0x1000A0), true);
        item->AddAttributeAllowedSet(std::span<const std::int32_t>(Resolutions));
    }
    items.SetVisible("Resolution", false);
    items.SetVisible("UnitUI", true);

    // The construction values, computed once when the bracket closes.
    HoldChanges(false);
    SetDataTypeSI(dtFloat64);
    SetOutputRangeSnapToStd(true);
    // Calling the base setters directly skips this class's limits, item notifications and
    // Regenerate.
    TCustomSource::SetSampleFrequency(1000000);
    TCustomSource::SetResolution(52);
    // The own setter is needed here because it sizes FData together with the base's data size.
    SetDataLength(10000);
    UpdateRange();
    // With the hold above active, this only notes that data is needed.
    Regenerate(0);
    ReleaseChanges();
}

// The own count makes Regenerate defer its work, while the base keeps a hold of its own, so every
// call needs a matching ReleaseChanges.
void TSourceSignalGenerator::HoldChanges(bool bFireChanging)
{
    TInterfaced::HoldChanges(bFireChanging);
    ++FUpdateCount;
}

void TSourceSignalGenerator::ReleaseChanges()
{
    // The base's release sits in a destructor so that it runs after the computation below, and
    // also when that throws. Regenerate thus calls Changed while the base is still holding.
    struct TRelease
    {
        TSourceSignalGenerator &Self;
        ~TRelease() { Self.TInterfaced::ReleaseChanges(); }
    } release{*this};
    // An unmatched release leaves the count at 0. A negative count would make the next hold end at
    // 0 and defer nothing.
    if (FUpdateCount > 0) {
        --FUpdateCount;
    }
    if (FUpdateCount == 0 && FNewDataNeeded) {
        Regenerate(0);
    }
}

void TSourceSignalGenerator::Regenerate(std::uint32_t flags)
{
    // Deferred calls merge their flags, so a held change of sample frequency and data length
    // leaves both flags for the one computation at the release.
    if (FUpdateCount > 0) {
        FHeldChanges |= flags;
        FNewDataNeeded = true;
        return;
    }
    switch (FSignalType) {
    case TSignalTypeSoft::ssSine:
        ComputeSineTriangle(true);
        break;
    case TSignalTypeSoft::ssTriangle:
        ComputeSineTriangle(false);
        break;
    case TSignalTypeSoft::ssBlock:
        ComputeSquare();
        break;
    case TSignalTypeSoft::ssNoise:
        ComputeNoise();
        break;
    }
    FNewDataNeeded = false;
    // The held flags are taken over and cleared before Changed runs, so a setting changed in
    // response starts with an empty set.
    const std::uint32_t changes = flags | ChangeNewData | FHeldChanges;
    FHeldChanges = 0;
    Changed(changes);
}

// Fits the range to the signal plus a tenth of its span on each side: amplitude 10 and offset 0
// span −10 … 10, and the margin of 2 gives −12 … 12. The minimum and maximum are needed because
// the amplitude may be negative. Clearing the fixed flag has no effect on the range until the next
// change of amplitude or offset.
void TSourceSignalGenerator::UpdateRange()
{
    if (FRangeFixed) {
        return;
    }
    const double lo = std::min(FOffset - FAmplitude, FOffset + FAmplitude);
    const double hi = std::max(FOffset - FAmplitude, FOffset + FAmplitude);
    const double margin = (hi - lo) * 0.1;
    SetMinMaxVal(lo - margin, hi + margin, false);
}

void TSourceSignalGenerator::SetSignalType(TSignalTypeSoft value)
{
    // Regenerate's switch has no case for values above 3, so they are dropped here.
    if (value == FSignalType || static_cast<std::uint8_t>(value) > 3) {
        return;
    }
    FSignalType = value;
    // Noise is computed from amplitude and offset alone. The disabled settings keep their values
    // for the next periodic type.
    InterfaceItems().SetEnabled({"Frequency", "Phase", "Symmetry"}, value != TSignalTypeSoft::ssNoise);
    InterfaceItems().Changed("SignalType");
    Regenerate(0);
}

void TSourceSignalGenerator::SetFrequency(double value)
{
    // std::clamp passes NaN through because its comparisons are false, so the NaN test has to
    // follow it.
    value = std::clamp(value, 0.01, 5e8);
    if (!std::isnan(value) && Replace(FFrequency, value)) {
        InterfaceItems().Changed("Frequency");
        Regenerate(0);
    }
}

void TSourceSignalGenerator::SetPhase(double value)
{
    // Only the fraction of a turn is kept: 1.25 becomes 0.25, and adding 1 first turns −0.25 into
    // 0.75. Infinity becomes NaN in the subtraction and fails the finite test.
    const double shifted = value + 1;
    value = shifted - std::trunc(shifted);
    if (std::isfinite(value) && Replace(FPhase, value)) {
        InterfaceItems().Changed("Phase");
        Regenerate(0);
    }
}

void TSourceSignalGenerator::SetAmplitude(double value)
{
    SetLevel(FAmplitude, value, "Amplitude");
}

void TSourceSignalGenerator::SetOffset(double value)
{
    SetLevel(FOffset, value, "Offset");
}

void TSourceSignalGenerator::SetLevel(double &field, double value, const char *item)
{
    // Clamping before the comparison means that asking for 2000 while the field holds 1000 changes
    // nothing.
    value = std::clamp(value, -1000.0, 1000.0);
    if (value == field || std::isnan(value)) {
        return;
    }
    field = value;
    InterfaceItems().Changed(item);
    // The range comes before the samples, so the new block is announced with a range that already
    // fits it.
    UpdateRange();
    Regenerate(0);
}

void TSourceSignalGenerator::SetSymmetry(double value)
{
    // A value outside 0 … 1 is ignored instead of clamped, and the negated form rejects NaN as
    // well.
    if (!(value >= 0 && value <= 1) || value == FSymmetry) {
        return;
    }
    FSymmetry = value;
    InterfaceItems().Changed("Symmetry");
    Regenerate(0);
}

void TSourceSignalGenerator::SetSampleFrequency(double value)
{
    value = std::clamp(value, 1e-6, 1e9);
    if (value == GetSampleFrequency() || std::isnan(value)) {
        return;
    }
    // The qualified call stores the value in the base; an unqualified one would enter this method
    // again.
    TCustomSource::SetSampleFrequency(value);
    InterfaceItems().Changed("SampleFrequency");
    Regenerate(ChangeSampleFrequency);
}

void TSourceSignalGenerator::SetResolution(std::int32_t value)
{
    value = std::clamp(value, 4, 52);
    if (value == GetResolution()) {
        return;
    }
    TCustomSource::SetResolution(value);
    InterfaceItems().Changed("Resolution");
    // The compute methods do not read the resolution, but noise takes a new seed here, so its
    // samples change.
    Regenerate(ChangeResolution);
}

void TSourceSignalGenerator::SetDataLength(std::int64_t value)
{
    const std::int64_t length = std::clamp(value, MinDataLength, MaxDataLength);
    // Both lengths are compared so that a difference between the array and the base's data size is
    // settled even when one of them already matches.
    if (length == GetDataLength() && length == GetDataSize()) {
        return;
    }
    // Samples added here stay 0 until the next computation, which a hold may delay.
    FData.resize(static_cast<std::size_t>(length), 0.0);
    // The qualified call is needed because this class's SetDataSize leads back to SetDataLength.
    TCustomSource::SetDataSize(length);
    InterfaceItems().Changed("DataLength");
    Regenerate(ChangeDataSize);
}

// Builds the signal from alternating falling and rising parts. c is the number of samples per
// period, d the length of the falling part and s that of the rising part. At 1000000 samples per
// second, 10000 Hz and symmetry 0.5, c is 100 and both parts are 50 samples long.
void TSourceSignalGenerator::ComputeSineTriangle(bool bSine)
{
    const auto n = static_cast<std::int64_t>(FData.size());
    const double c = GetSampleFrequency() / FFrequency;
    const double a = FAmplitude;
    const double o = FOffset;
    const double d = c * (1 - FSymmetry);
    const double s = c * FSymmetry;
    // k counts samples from the start of the part, and the factor spreads half a cosine turn or
    // the full swing 2a over its length. For a part of length 0 the factor avoids a division by
    // zero and is multiplied only by k = 0.
    const auto falling = [&](double k) {
        if (bSine) {
            return o + a * std::cos(k * (d > 0 ? std::numbers::pi / d : ZeroPartFactor));
        }
        return (o + a) - k * (d > 0 ? 2 * a / d : ZeroPartFactor);
    };
    const auto rising = [&](double k) {
        if (bSine) {
            return o - a * std::cos(k * (s > 0 ? std::numbers::pi / s : ZeroPartFactor));
        }
        return (o - a) + k * (s > 0 ? 2 * a / s : ZeroPartFactor);
    };
    // pos is the start of a falling part, placed so that phase 0 begins at the offset, rising.
    // With c = 100 and symmetry 0.5 it is 25 and moves back to −75. The rising part then runs from
    // −25 to 25, and sample 0 gets k = 25, whose cosine is 0.
    double pos = -FPhase * c + s * 90 / 180;
    if (pos > 0) {
        pos -= c;
    }
    if (!(c >= 1)) {
        // Less than one sample per period: every sample starts a part, so it takes the
        // part's first value, by where it lies in its period.
        for (std::int64_t i = 0; i < n; ++i) {
            double u = std::fmod(static_cast<double>(i) - pos, c);
            if (u < 0) {
                u += c;
            }
            FData[static_cast<std::size_t>(i)] = u < d ? falling(0) : rising(0);
        }
        return;
    }
    // Fills the samples from first to end, both included, and returns the last index, or −1 when
    // the part ends before the block. A boundary on a whole sample is written by both parts with
    // the same extreme value.
    const auto fill = [&](double first, double end, bool bFalling) {
        const double start = std::ceil(first);
        const std::int64_t from = ToIndex(start, 0, n);
        const std::int64_t last = std::min(ToIndex(std::trunc(end), -1, n), n - 1);
        for (std::int64_t i = from; i <= last; ++i) {
            // start is not limited to the block, so a part that began earlier is entered at the
            // right point.
            const double k = static_cast<double>(i) - start;
            FData[static_cast<std::size_t>(i)] = bFalling ? falling(k) : rising(k);
        }
        return last;
    };
    std::int64_t last = ToIndex(std::trunc(pos), -1, n);
    // Each pass moves pos by d + s = c, which is at least one sample here, so the loop ends.
    while (last < n - 1) {
        const double fallStart = pos;
        pos += d;
        last = fill(fallStart, pos, true);
        const double riseStart = pos;
        pos += s;
        last = fill(riseStart, pos, false);
    }
}

// Writes each period as a high part of w samples and a low rest, with the edges rounded to whole
// samples. With c = 100, symmetry 0.5 and phase 0, samples 0 … 49 are high and 50 … 99 low, and
// the loop goes on from s = 100.
void TSourceSignalGenerator::ComputeSquare()
{
    const auto n = static_cast<std::int64_t>(FData.size());
    const double c = GetSampleFrequency() / FFrequency;
    const double high = FOffset + FAmplitude;
    const double low = FOffset - FAmplitude;
    const double w = c * FSymmetry;
    const auto set = [&](std::int64_t from, std::int64_t to, double value) {
        for (std::int64_t i = std::max<std::int64_t>(from, 0); i <= std::min(to, n - 1); ++i) {
            FData[static_cast<std::size_t>(i)] = value;
        }
    };
    const auto index = [&](double x) { return ToIndex(RoundEven(x), -1, n + 1); };
    if (!(c >= 1)) {
        // Less than one sample per period: a sample is high within the leading part of the
        // period it lies in.
        const double start = -FPhase * c;
        for (std::int64_t i = 0; i < n; ++i) {
            double u = std::fmod(static_cast<double>(i) - start, c);
            if (u < 0) {
                u += c;
            }
            FData[static_cast<std::size_t>(i)] = u < w ? high : low;
        }
        return;
    }
    double x = -FPhase * c;
    // When the first high part ends before the block, e becomes −1 and the low part starts at
    // sample 0.
    std::int64_t e = std::clamp(index(x + w), std::int64_t{0}, n) - 1;
    set(index(x), e, high);
    double k = 1;
    x = (k - FPhase) * c;
    std::int64_t s = index(x);
    set(e + 1, std::min(n, s) - 1, low);
    while (s < n) {
        e = std::min(index(x + w), n) - 1;
        set(s, e, high);
        k += 1;
        // Each edge is computed from the period number k instead of by adding c, so rounding
        // errors do not build up.
        x = (k - FPhase) * c;
        const std::int64_t next = index(x);
        set(e + 1, std::min(n, next) - 1, low);
        s = next;
    }
}

std::uint32_t TSourceSignalGenerator::NextNoiseSeed() const
{
    if (FNoiseSeedSource) {
        return FNoiseSeedSource();
    }
    const auto bits = std::bit_cast<std::uint64_t>(ProgramClockSeconds());
    // Folding the upper half into the lower lets all 64 clock bits affect the seed.
    return static_cast<std::uint32_t>(bits ^ (bits >> 32));
}

void TSourceSignalGenerator::ComputeNoise()
{
    TRandomDraws draws(NextNoiseSeed());
    // With offset 0 and amplitude 10, a draw of 0.25 gives −10 + 20 · 0.25 = −5.
    const double base = FOffset - FAmplitude;
    const double span = 2 * FAmplitude;
    for (double &value : FData) {
        value = base + span * draws.Next();
    }
}

std::uint32_t
TSourceSignalGenerator::LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    // Declared before the hold guard, this reference outlives the guard, whose destructor may
    // still compute and notify.
    const TComPtr<IInterface> keepAlive(Self());
    HoldChanges(false);
    struct TRelease
    {
        TSourceSignalGenerator &Self;
        ~TRelease() { Self.ReleaseChanges(); }
    } release{*this};
    const std::uint32_t result = TInterfaced::LoadData(aIFF, aChunk, dwOptions);
    // The samples are always 64-bit floats, whatever the description said, and the
    // resolution keeps its limits.
    SetDataTypeSI(dtFloat64);
    SetResolution(GetResolution());
    TIFFHelper fields(aIFF, aChunk);
    std::uint8_t record[SettingsSize]{};
    // Without a full record the signal settings stay as they are.
    if (fields.ReadRecord(ChunkSettings, record, SettingsSize, SettingsSize) != SettingsSize) {
        return result;
    }
    // Copying bytes avoids reading a double from an address without guaranteed alignment.
    const auto read = [&](std::size_t offset) {
        double value;
        std::memcpy(&value, record + offset, 8);
        return value;
    };
    std::int32_t resolution;
    std::int32_t fixed;
    std::memcpy(&resolution, record + 48, 4);
    std::memcpy(&fixed, record + 52, 4);
    // A signal type this source does not know keeps the default, and the load names it.
    if (StoredInRange(aIFF, record[0], 0, static_cast<std::int64_t>(TSignalTypeSoft::ssNoise))) {
        SetSignalType(static_cast<TSignalTypeSoft>(record[0]));
    }
    SetFrequency(read(8));
    // The record holds degrees while the field holds turns, so 90 becomes 0.25.
    SetPhase(read(16) * (1.0 / 360.0));
    SetAmplitude(read(24));
    SetOffset(read(32));
    SetSymmetry(read(40));
    SetResolution(resolution);
    SetFixedRange(fixed != 0);
    return result;
}

std::uint32_t
TSourceSignalGenerator::SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions)
{
    const std::uint32_t result =
        TInterfaced::SaveData(aIFF, aChunk, dwOptions | LoadSaveWithoutData);
    std::uint8_t record[SettingsSize]{};
    const auto type = static_cast<std::uint32_t>(FSignalType);
    const double phase = FPhase * 360;
    const std::int32_t resolution = GetResolution();
    const std::int32_t fixed = FRangeFixed ? -1 : 0;
    // The offsets have to match those in LoadData. Bytes 4 … 7 keep the 0 of the initialiser, so
    // the doubles start at offset 8.
    std::memcpy(record, &type, 4);
    std::memcpy(record + 8, &FFrequency, 8);
    std::memcpy(record + 16, &phase, 8);
    std::memcpy(record + 24, &FAmplitude, 8);
    std::memcpy(record + 32, &FOffset, 8);
    std::memcpy(record + 40, &FSymmetry, 8);
    std::memcpy(record + 48, &resolution, 4);
    std::memcpy(record + 52, &fixed, 4);
    (void)TIFFHelper(aIFF, aChunk).Write(ChunkSettings, record, SettingsSize, true);
    return result;
}

} // namespace kelvara
