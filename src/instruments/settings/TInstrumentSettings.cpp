/*
 * Implements the typed accessors of the instrument settings as conversions between physical values
 * or enums and the 64-bit integers kept under setting indices. A getter decodes what ReadSetting
 * returns and its setter encodes with the matching conversion before WriteSetting, so both sides
 * of a pair must change together. Some indices answer several queries, told apart by a second
 * argument to ReadSetting. The measurement time limits are computed from other settings and the
 * verify function. LoadInstrumentSettings restores a saved chunk in two passes, because the first
 * decides what the second may load.
 */
#include "instruments/settings/TInstrumentSettings.h"

#include "foundation/PublishedTypes.h"
#include "instruments/hw/InstrumentShared_p.h"
#include "instruments/settings/PublishedSettings.h"
#include "instruments/settings/ScopeSettingsAccess_p.h"

namespace kelvara {

namespace ins = instrument_index;
using published_settings::SettingProperty;

namespace {


} // namespace

// Maps property names to accessors. An entry with one accessor has no setter to go through. The
// list entries bind to the public vector fields instead, so they show what was last filled in
// there and do not query the instrument; the indexed getters have no entry of their own.
constexpr TPublishedProperty InstrumentSettingsProperties[] = {
    SettingProperty<&TInstrumentSettings::GetMode, &TInstrumentSettings::SetMode>(
        "Mode", TypeInfoMeasuringMode),
    SettingProperty<&TInstrumentSettings::GetSampleFrequency,
                    &TInstrumentSettings::SetSampleFrequency>("SampleFrequency", TypeInfoDouble),
    SettingProperty<&TInstrumentSettings::SampleFrequencyMax>("SampleFrequencyMax",
                                                              TypeInfoDouble),
    SettingProperty<&TInstrumentSettings::GetSampleFrequencyCount>("SampleFrequencyCount",
                                                                   TypeInfoInteger),
    PublishedProperty<&TInstrumentSettings::FSampleFrequencys>("SampleFrequencys",
                                                               TypeInfoDoubleArray),
    SettingProperty<&TInstrumentSettings::GetDataSize, &TInstrumentSettings::SetDataSize>(
        "DataSize", TypeInfoDataSize),
    SettingProperty<&TInstrumentSettings::GetDataSizeMax>("DataSizeMax", TypeInfoDataSize),
    SettingProperty<&TInstrumentSettings::GetFixedBaseSettings,
                    &TInstrumentSettings::SetFixedBaseSettings>("FixedBaseSettings",
                                                                TypeInfoFixedBaseSettings),
    SettingProperty<&TInstrumentSettings::GetMeasurementTime,
                    &TInstrumentSettings::SetMeasurementTime>("MeasurementTime", TypeInfoDouble),
    PublishedProperty<&TInstrumentSettings::FMeasurementTimes>("MeasurementTimes",
                                                               TypeInfoDoubleArray),
    SettingProperty<&TInstrumentSettings::GetMeasurementTimeMin>("MeasurementTimeMin",
                                                                 TypeInfoDouble),
    SettingProperty<&TInstrumentSettings::GetMeasurementTimeMax>("MeasurementTimeMax",
                                                                 TypeInfoDouble),
    SettingProperty<&TInstrumentSettings::GetResolutionModes>("ResolutionModes",
                                                              TypeInfoResolutionModes),
    SettingProperty<&TInstrumentSettings::GetResolutionMode,
                    &TInstrumentSettings::SetResolutionMode>("ResolutionMode",
                                                             TypeInfoResolutionMode),
    SettingProperty<&TInstrumentSettings::GetResolution, &TInstrumentSettings::SetResolution>(
        "Resolution", TypeInfoCardinal),
    SettingProperty<&TInstrumentSettings::GetResolutionCount>("ResolutionCount",
                                                              TypeInfoInteger),
    SettingProperty<&TInstrumentSettings::GetClockSources>("ClockSources", TypeInfoClockSources),
    SettingProperty<&TInstrumentSettings::GetClockSource, &TInstrumentSettings::SetClockSource>(
        "ClockSource", TypeInfoClockSource),
    SettingProperty<&TInstrumentSettings::GetClockSourceFrequency,
                    &TInstrumentSettings::SetClockSourceFrequency>("ClockSourceFrequency",
                                                                   TypeInfoDouble),
    SettingProperty<&TInstrumentSettings::GetClockSourceFrequencyCount>(
        "ClockSourceFrequencyCount", TypeInfoInteger),
    PublishedProperty<&TInstrumentSettings::FClockSourceFrequencys>("ClockSourceFrequencys",
                                                                    TypeInfoDoubleArray),
    SettingProperty<&TInstrumentSettings::GetClockOutputs>("ClockOutputs", TypeInfoClockOutputs),
    SettingProperty<&TInstrumentSettings::GetClockOutput, &TInstrumentSettings::SetClockOutput>(
        "ClockOutput", TypeInfoClockOutput),
    SettingProperty<&TInstrumentSettings::GetClockOutputFrequency,
                    &TInstrumentSettings::SetClockOutputFrequency>("ClockOutputFrequency",
                                                                   TypeInfoDouble),
    SettingProperty<&TInstrumentSettings::GetClockOutputFrequencyCount>(
        "ClockOutputFrequencyCount", TypeInfoInteger),
    PublishedProperty<&TInstrumentSettings::FClockOutputFrequencys>("ClockOutputFrequencys",
                                                                    TypeInfoDoubleArray),
};
// Links this table to the one of TCachedSettings, which keeps the inherited properties reachable.
// Being constinit, it is ready before any dynamic initialisation runs.
constinit const TPublishedClass TInstrumentSettings::Published{
    &TCachedSettings::Published, InstrumentSettingsProperties, {}};

namespace {

// Gives the one-bit form in which enum settings are written: ordinal 0 becomes 1, ordinal 2
// becomes 4. The 1 is 64 bits wide so that ordinals above 30 also fit; an ordinal of 64 or more
// would be an undefined shift.
template <class E>
std::int64_t BitOf(E value) noexcept
{
    return std::int64_t{1} << static_cast<unsigned>(value);
}

} // namespace

// The mask is a constant, so it depends neither on the values held nor on what the instrument
// supports.
TSettingMask TInstrumentSettings::SaveMask() const noexcept
{
    return TSettingMask::FromBits(ScopeSettingsSaveMask);
}

TMeasuringMode TInstrumentSettings::GetMode()
{
    // Only a stored 1 means streaming. Any other value, including the 0 of a failed read, counts
    // as block mode.
    return ReadSetting(ins::Mode) == 1 ? TMeasuringMode::mmStream : TMeasuringMode::mmBlock;
}

void TInstrumentSettings::SetMode(TMeasuringMode value)
{
    WriteSetting(ins::Mode, BitOf(value));
}

double TInstrumentSettings::GetSampleFrequency()
{
    using namespace scope_settings;
    return Frequency(ReadSetting(ins::SampleFrequency));
}

void TInstrumentSettings::SetSampleFrequency(double value)
{
    using namespace scope_settings;
    WriteSetting(ins::SampleFrequency, StoredFrequency(value));
}

double TInstrumentSettings::SampleFrequencyMax()
{
    using namespace scope_settings;
    // Takes entry 0 as the highest frequency without searching the list, so it relies on the list
    // starting with its maximum.
    return Frequency(ReadSetting(ins::SampleFrequencies, 0));
}

double TInstrumentSettings::GetSampleFrequencies(std::int32_t i)
{
    using namespace scope_settings;
    // The entry number travels as the query value of the read; it is not checked against
    // GetSampleFrequencyCount here.
    return Frequency(ReadSetting(ins::SampleFrequencies, i));
}

std::int32_t TInstrumentSettings::GetSampleFrequencyCount()
{
    using namespace scope_settings;
    return Low32(ReadSetting(ins::SampleFrequencyCount));
}

std::int64_t TInstrumentSettings::GetDataSize()
{
    // A record length is stored as a plain number of samples, so it needs no scaling in either
    // direction.
    return ReadSetting(ins::DataSize);
}

void TInstrumentSettings::SetDataSize(std::int64_t value)
{
    WriteSetting(ins::DataSize, value);
}

std::int64_t TInstrumentSettings::GetDataSizeMax()
{
    return ReadSetting(ins::DataSizeMax);
}

TFixedBaseSettings TInstrumentSettings::GetFixedBaseSettings()
{
    // The set is stored as its bits; the casts here and in the setter change only the signedness.
    // LoadInstrumentSettings relies on this getter to choose its second pass.
    return TFixedBaseSettings::FromBits(
        static_cast<std::uint64_t>(ReadSetting(ins::FixedBaseSettings)));
}

void TInstrumentSettings::SetFixedBaseSettings(TFixedBaseSettings value)
{
    WriteSetting(ins::FixedBaseSettings, static_cast<std::int64_t>(value.Bits()));
}

double TInstrumentSettings::GetMeasurementTime()
{
    // Times are fixed-point seconds with FixedTimeBits fraction bits. The setter must use the same
    // constant, or a value would come back scaled by a power of two.
    return FixedToDouble(ReadSetting(ins::MeasurementTime), FixedTimeBits);
}

void TInstrumentSettings::SetMeasurementTime(double value)
{
    WriteSetting(ins::MeasurementTime, FixedFromDouble(value, FixedTimeBits));
}

double TInstrumentSettings::GetMeasurementTimeMin()
{
    const double frequency = SampleFrequencyMax();
    // A failed read gives 0, and dividing by that would make the result infinite.
    if (frequency <= 0) {
        return 0;
    }
    std::int64_t samples = 1;
    // The verify function may change the 1 sample in place. Its result code is dropped and
    // whatever is left in samples is used: 16 samples at a maximum of 100 MHz give 16 / 1e8 = 160
    // ns.
    if (HasVerifyFunction()) {
        (void)VerifyFunction()(ins::DataSize, samples);
    }
    return static_cast<double>(samples) / frequency;
}

double TInstrumentSettings::GetMeasurementTimeMax()
{
    using namespace scope_settings;
    std::int64_t frequency = 1;
    // The verify function works on the stored form of the frequency, so Frequency decodes the
    // value only after this call.
    if (HasVerifyFunction()) {
        (void)VerifyFunction()(ins::SampleFrequency, frequency);
    }
    return static_cast<double>(GetDataSizeMax()) / Frequency(frequency);
}

TResolutionModes TInstrumentSettings::GetResolutionModes()
{
    // Asks the same index as GetResolutionMode, but for the set of modes on offer instead of the
    // current one.
    return ReadSet<TResolutionModes>(ins::ResolutionMode);
}

std::int32_t TInstrumentSettings::GetResolutionMode()
{
    // Undoes BitOf: a stored 8 gives ordinal 3. If several bits were set, the lowest would win.
    return LowestSetBitIndex(static_cast<std::uint64_t>(ReadSetting(ins::ResolutionMode)));
}

void TInstrumentSettings::SetResolutionMode(TResolutionMode value)
{
    WriteSetting(ins::ResolutionMode, BitOf(value));
}

std::uint32_t TInstrumentSettings::GetResolution()
{
    return static_cast<std::uint32_t>(ReadSetting(ins::Resolution));
}

void TInstrumentSettings::SetResolution(std::uint32_t value)
{
    // The unsigned value widens without a sign, so resolutions from 2^31 upwards stay positive in
    // the stored integer.
    WriteSetting(ins::Resolution, value);
}

std::uint32_t TInstrumentSettings::GetResolutions(std::int32_t i)
{
    // Here i selects the list entry, while GetResolution reads the current value from an index of
    // its own.
    return static_cast<std::uint32_t>(ReadSetting(ins::Resolutions, i));
}

std::int32_t TInstrumentSettings::GetResolutionCount()
{
    using namespace scope_settings;
    return Low32(ReadSetting(ins::ResolutionCount));
}

TClockSources TInstrumentSettings::GetClockSources()
{
    return ReadSet<TClockSources>(ins::ClockSource);
}

TClockSource TInstrumentSettings::GetClockSource()
{
    // The cases are stored bits, not ordinals: 1 is the bit of ordinal 0 and 4 that of ordinal 2.
    // Any other value, also the 0 of a failed read, is taken as the internal clock. A new clock
    // source needs its own case here, since SetClockSource writes a bit for whatever ordinal it
    // gets.
    switch (ReadSetting(ins::ClockSource)) {
    case 1:
        return TClockSource::csExternal;
    case 4:
        return TClockSource::csExternalDifferential;
    default:
        return TClockSource::csInternal;
    }
}

void TInstrumentSettings::SetClockSource(TClockSource value)
{
    WriteSetting(ins::ClockSource, BitOf(value));
}

double TInstrumentSettings::GetClockSourceFrequency()
{
    using namespace scope_settings;
    // One index serves three queries: 0 asks for the current frequency, -1 for the length of the
    // list and 1 upwards for its entries.
    return Frequency(ReadSetting(ins::ClockSourceFrequency, 0));
}

void TInstrumentSettings::SetClockSourceFrequency(double value)
{
    using namespace scope_settings;
    WriteSetting(ins::ClockSourceFrequency, StoredFrequency(value));
}

double TInstrumentSettings::GetClockSourceFrequencies(std::int32_t i)
{
    using namespace scope_settings;
    // Entry i is asked for as i + 1, so entry 0 is query 1 and entry 3 is query 4. The sum is made
    // in 64 bits, so the largest int32 does not overflow. Callers must keep i at 0 or above: -1
    // would become the query for the current frequency.
    return Frequency(ReadSetting(ins::ClockSourceFrequency, std::int64_t{i} + 1));
}

std::int32_t TInstrumentSettings::GetClockSourceFrequencyCount()
{
    using namespace scope_settings;
    return Low32(ReadSetting(ins::ClockSourceFrequency, -1));
}

TClockOutputs TInstrumentSettings::GetClockOutputs()
{
    return ReadSet<TClockOutputs>(ins::ClockOutput);
}

TClockOutput TInstrumentSettings::GetClockOutput()
{
    // As with the clock source, the cases are stored bits: 2 belongs to ordinal 1 and 4 to ordinal
    // 2. Everything else, a failed read included, reads as a disabled output.
    switch (ReadSetting(ins::ClockOutput)) {
    case 2:
        return TClockOutput::coSample;
    case 4:
        return TClockOutput::coFixed;
    default:
        return TClockOutput::coDisabled;
    }
}

void TInstrumentSettings::SetClockOutput(TClockOutput value)
{
    WriteSetting(ins::ClockOutput, BitOf(value));
}

double TInstrumentSettings::GetClockOutputFrequency()
{
    using namespace scope_settings;
    // Uses the same query numbers as the clock source frequency: 0 for the current value, -1 for
    // the count, i + 1 for entry i.
    return Frequency(ReadSetting(ins::ClockOutputFrequency, 0));
}

void TInstrumentSettings::SetClockOutputFrequency(double value)
{
    using namespace scope_settings;
    WriteSetting(ins::ClockOutputFrequency, StoredFrequency(value));
}

double TInstrumentSettings::GetClockOutputFrequencies(std::int32_t i)
{
    using namespace scope_settings;
    return Frequency(ReadSetting(ins::ClockOutputFrequency, std::int64_t{i} + 1));
}

std::int32_t TInstrumentSettings::GetClockOutputFrequencyCount()
{
    using namespace scope_settings;
    return Low32(ReadSetting(ins::ClockOutputFrequency, -1));
}

// The passes must keep their order, since the second is chosen from the fixed base settings the
// first has put in place. The result of the first pass is dropped, so an index that failed there
// does not show in the answer.
TSettingMask TInstrumentSettings::LoadInstrumentSettings(TIFFStream *iff, TChunkItem *chunk)
{
    (void)LoadFromIFFStream(
        iff, chunk, {ins::Mode, ins::Resolution, ins::ResolutionMode, ins::FixedBaseSettings});
    // Starts from every index and takes out the four of the first pass, so that they are not
    // loaded twice, and the measure counts and si6, which neither pass loads.
    TSettingMask second = TSettingMask::All()
                          - TSettingMask{ins::MeasureCount,
                                         ins::RemainingMeasureCount,
                                         ins::Mode,
                                         TSettingIndex::si6,
                                         ins::Resolution,
                                         ins::ResolutionMode,
                                         ins::FixedBaseSettings};
    // Without support for fixed base settings there is nothing to choose by, and the sample
    // frequency, record length and measurement time all stay in the second pass.
    if (GetSupportsGet().Contains(ins::FixedBaseSettings)) {
        second = second - TSettingMask{ins::SampleFrequency, ins::DataSize, ins::MeasurementTime};
        // Read back from the settings rather than from the chunk, so the choice follows the value
        // that is really in force after the first pass.
        const TFixedBaseSettings fixed = GetFixedBaseSettings();
        const bool frequencyFixed = fixed.Contains(TFixedBaseSetting::fbSampleFrequency);
        const bool sizeFixed = fixed.Contains(TFixedBaseSetting::fbDataSize);
        if (frequencyFixed) {
            second.Include(ins::SampleFrequency);
        }
        if (sizeFixed) {
            second.Include(ins::DataSize);
        }
        // The measurement time fills in for a value that is not fixed. Both fixed loads frequency
        // and size; only the frequency fixed loads frequency and time; neither fixed loads the
        // time alone.
        if (!(frequencyFixed && sizeFixed)) {
            second.Include(ins::MeasurementTime);
        }
    }
    return LoadFromIFFStream(iff, chunk, second);
}

} // namespace kelvara
