/*
 * Translates between typed values in physical units and the raw 64-bit integers that the settings
 * cache stores under an index. Setters scale or encode a value and pass it to WriteSetting;
 * getters read the integer back through ReadFixed or ReadOrdinal and undo the same step. Physical
 * quantities travel as fixed-point numbers, choices such as the mode as a mask with one bit set,
 * and counts and sizes as plain integers. Periods have no index of their own and are worked out
 * from the frequencies. A table publishes the accessors and some plain fields by name.
 */
#include "generator/model/TFGSettings.h"

#include "instruments/settings/FixedPoint.h"
#include "instruments/settings/PublishedSettings.h"
#include "platform/rtl/PublishedMembers.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

namespace idx = fg_index;

namespace {

// Lies outside the bit positions 0 to 63 of a 64-bit mask, so it cannot be confused with a real
// ordinal.
constexpr std::uint8_t NoOrdinal = 255;

// Keeps the value modulo 2^32: -1 becomes 4294967295 and 4294967296 becomes 0.
std::uint32_t Low32(std::int64_t value) noexcept
{
    return static_cast<std::uint32_t>(value);
}

// Ordinal 3 gives 8. The one is 64 bits wide so that ordinals above 30 do not overflow an int; the
// ordinal has to stay below 63 for a positive result.
std::int64_t OrdinalBit(unsigned ordinal) noexcept
{
    return std::int64_t{1} << ordinal;
}

// 1 / x, or 0 where the division fails (x = 0).
double Reciprocal(double x) noexcept
{
    return x == 0 ? 0 : 1.0 / x;
}

using S = TFGSettings;

} // namespace

// An entry with a getter alone has no way to be written through the table. The entries from
// OutputValueMin on name a field directly, so they go past the put and get functions and no index
// is involved.
constexpr TPublishedProperty FGSettingsProperties[] = {
    published_settings::SettingProperty<&S::GetOutputOn, &S::SetOutputOn>("OutputOn",
                                                                           TypeInfoBoolean),
    published_settings::SettingProperty<&S::GetEnabled>("Enabled", TypeInfoLongBool),
    published_settings::SettingProperty<&S::GetMode, &S::SetMode>("Mode", TypeInfoGeneratorMode),
    published_settings::SettingProperty<&S::GetBurstCount, &S::SetBurstCount>("BurstCount",
                                                                               TypeInfoInteger),
    published_settings::SettingProperty<&S::GetBurstCountMax>("BurstCountMax", TypeInfoCardinal),
    published_settings::SettingProperty<&S::GetSignalType, &S::SetSignalType>(
        "SignalType", TypeInfoGeneratorSignalType),
    published_settings::SettingProperty<&S::GetSignalTypes>("SignalTypes",
                                                             TypeInfoGeneratorSignalTypes),
    published_settings::SettingProperty<&S::GetFrequency, &S::SetFrequency>("Frequency",
                                                                             TypeInfoDouble),
    published_settings::SettingProperty<&S::GetPeriod, &S::SetPeriod>("Period", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetFrequencyMax>("FrequencyMax", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetPeriodMin>("PeriodMin", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetAmplitude, &S::SetAmplitude>("Amplitude",
                                                                             TypeInfoDouble),
    published_settings::SettingProperty<&S::GetAmplitudeMax>("AmplitudeMax", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetAmplitudeMin>("AmplitudeMin", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetOffset, &S::SetOffset>("Offset", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetOffsetMin>("OffsetMin", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetOffsetMax>("OffsetMax", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetSymmetry, &S::SetSymmetry>("Symmetry",
                                                                           TypeInfoPercentage),
    published_settings::SettingProperty<&S::GetDataSizeArbitrary, &S::SetDataSizeArbitrary>(
        "DataSizeArbitrary", TypeInfoCardinal),
    published_settings::SettingProperty<&S::GetDataSizeArbitraryMax>("DataSizeArbitraryMax",
                                                                      TypeInfoCardinal),
    published_settings::SettingProperty<&S::GetFrequencyMin>("FrequencyMin", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetPeriodMax>("PeriodMax", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetResolution>("Resolution", TypeInfoCardinal),
    published_settings::SettingProperty<&S::GetDataSizeCurrent>("DataSizeCurrent",
                                                                 TypeInfoCardinal),
    published_settings::SettingProperty<&S::GetPhase, &S::SetPhase>("Phase", TypeInfoAngle),
    published_settings::SettingProperty<&S::GetBurstMode, &S::SetBurstMode>("BurstMode",
                                                                             TypeInfoBurstMode),
    published_settings::SettingProperty<&S::GetBurstModes>("BurstModes", TypeInfoBurstModes),
    published_settings::SettingProperty<&S::GetOutputInvert, &S::SetOutputInvert>("OutputInvert",
                                                                                   TypeInfoBoolean),
    published_settings::SettingProperty<&S::GetWidth, &S::SetWidth>("Width", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetBurstSampleCount, &S::SetBurstSampleCount>(
        "BurstSampleCount", TypeInfoCardinal),
    published_settings::SettingProperty<&S::GetBurstSampleCountMax>("BurstSampleCountMax",
                                                                     TypeInfoCardinal),
    published_settings::SettingProperty<&S::GetLeadingEdgeTime, &S::SetLeadingEdgeTime>(
        "LeadingEdgeTime", TypeInfoDouble),
    published_settings::SettingProperty<&S::GetTrailingEdgeTime, &S::SetTrailingEdgeTime>(
        "TrailingEdgeTime", TypeInfoDouble),
    PublishedProperty<&S::FOutputValueMin, &S::FOutputValueMin>("OutputValueMin", TypeInfoDouble),
    PublishedProperty<&S::FOutputValueMax, &S::FOutputValueMax>("OutputValueMax", TypeInfoDouble),
    PublishedProperty<&S::FLeadingEdgeTimeMin, &S::FLeadingEdgeTimeMin>("LeadingEdgeTimeMin",
                                                                        TypeInfoDouble),
    PublishedProperty<&S::FLeadingEdgeTimeMax, &S::FLeadingEdgeTimeMax>("LeadingEdgeTimeMax",
                                                                        TypeInfoDouble),
    PublishedProperty<&S::FTrailingEdgeTimeMin, &S::FTrailingEdgeTimeMin>("TrailingEdgeTimeMin",
                                                                          TypeInfoDouble),
    PublishedProperty<&S::FTrailingEdgeTimeMax, &S::FTrailingEdgeTimeMax>("TrailingEdgeTimeMax",
                                                                          TypeInfoDouble),
    PublishedProperty<&S::FWidthMin, &S::FWidthMin>("WidthMin", TypeInfoDouble),
    PublishedProperty<&S::FWidthMax, &S::FWidthMax>("WidthMax", TypeInfoDouble),
};
// StartCount takes an argument and is not listed; Start stands in for it with a fixed count.
constexpr TPublishedMethod FGSettingsMethods[] = {
    PublishedMethod<&S::Start>("Start"),
    PublishedMethod<&S::Stop>("Stop"),
};
// Initialised at compile time, so it is ready before any dynamic initialisation runs. The first
// member links to the table of TObject, the published base.
constinit const TPublishedClass TFGSettings::Published{
    &TObject::Published, FGSettingsProperties, FGSettingsMethods};

// The supports function goes to the base and is also kept here, because the two native-supports
// overrides call it with the generator's own selectors.
TFGSettings::TFGSettings(IInterface *controller,
                         TPutFunction putFunction,
                         TGetFunction getFunction,
                         TGetSupports nativeSupportsGetFunction)
    : TSettingsInterfaces(controller, putFunction, getFunction, nativeSupportsGetFunction)
    , FNativeSupports(nativeSupportsGetFunction)
{}

TSettingMask TFGSettings::SaveMask() const noexcept
{
    return TSettingMask::FromBits(FGSettingsSaveMask);
}

bool TFGSettings::GetInterface(const TGUID &iid, void **obj) noexcept
{
    // Names TCachedSettings outright and so passes over the TSettingsInterfaces layer between the
    // two classes. Calling that layer instead would change which interfaces a query can find.
    return TCachedSettings::GetInterface(iid, obj);
}

TSettingMask TFGSettings::GetNativeSupportsGet()
{
    // With no function set the mask is empty, which means that nothing is natively supported.
    return FNativeSupports ? FNativeSupports(FGNativeSupportsGet) : TSettingMask{};
}

TSettingMask TFGSettings::GetNativeSupportsSet()
{
    return FNativeSupports ? FNativeSupports(FGNativeSupportsSet) : TSettingMask{};
}

void TFGSettings::SetOutputOn(bool value)
{
    WriteSetting(idx::OutputOn, value ? 1 : 0);
}

void TFGSettings::SetOutputInvert(bool value)
{
    WriteSetting(idx::OutputInvert, value ? 1 : 0);
}

void TFGSettings::StartCount(std::int64_t aCount)
{
    // The count is passed on unchanged, negative values included. GetEnabled reads this same
    // index.
    WriteSetting(idx::Running, aCount);
}

void TFGSettings::Start()
{
    StartCount(-1);
}

void TFGSettings::Stop()
{
    // The index itself carries the command and the value 0 holds no information. Running is not
    // written here.
    WriteSetting(idx::Stop, 0);
}

void TFGSettings::SetMode(TGeneratorMode value)
{
    // The setting holds a mask, not the ordinal: ordinal 2 is written as 4, and ReadOrdinal turns
    // 4 back into 2. Writing the ordinal itself would select a different mode.
    WriteSetting(idx::Mode, OrdinalBit(static_cast<unsigned>(value)));
}

void TFGSettings::SetBurstMode(TBurstMode value)
{
    WriteSetting(idx::BurstMode, OrdinalBit(static_cast<unsigned>(value)));
}

void TFGSettings::SetBurstCount(std::int32_t value)
{
    // The signed value is widened with its sign, so -1 is stored as -1 in 64 bits. The unsigned
    // setters widen with zeros instead.
    WriteSetting(idx::BurstCount, value);
}

void TFGSettings::SetBurstSampleCount(std::uint32_t value)
{
    WriteSetting(idx::BurstSampleCount, value);
}

void TFGSettings::SetSignalType(TGeneratorSignalType value)
{
    WriteSetting(idx::SignalType, OrdinalBit(static_cast<unsigned>(value)));
}

void TFGSettings::SetFrequency(double value)
{
    // The number of binary places must be the one GetFrequency and its limits use, or values come
    // back scaled wrongly. The same pairing holds for every scaled setter below.
    WriteSetting(idx::Frequency, FixedFromDouble(value, FixedFrequencyBits));
}

void TFGSettings::SetPeriod(double value)
{
    // 0.001 s is written as 1000 Hz. Zero is left out because its reciprocal is infinite; the
    // present frequency then stays as it is.
    if (value != 0) {
        SetFrequency(1.0 / value);
    }
}

void TFGSettings::SetAmplitude(double value)
{
    // Amplitude and offset, with their limits, share one scale.
    WriteSetting(idx::Amplitude, FixedFromDouble(value, FixedRangeBits));
}

void TFGSettings::SetOffset(double value)
{
    WriteSetting(idx::Offset, FixedFromDouble(value, FixedRangeBits));
}

void TFGSettings::SetSymmetry(TPercentage value)
{
    // NaN has to be caught before the clamp, whose comparisons are all false for it and could not
    // bring it into range. Other values are pulled to the nearer end, so 1.2 is written as 1.
    if (!std::isnan(value)) {
        WriteSetting(idx::Symmetry, FixedFromDouble(std::clamp(value, 0.0, 1.0), FixedFineBits));
    }
}

void TFGSettings::SetPhase(TAngle value)
{
    if (!std::isnan(value)) {
        // A phase of -1.5 is written as -1. The scale is that of the amplitude, not the finer one
        // of the symmetry.
        WriteSetting(idx::Phase, FixedFromDouble(std::clamp(value, -1.0, 1.0), FixedRangeBits));
    }
}

void TFGSettings::SetLeadingEdgeTime(double value)
{
    // The edge-time limits kept as fields are not applied here; the value goes on as given. The
    // trailing edge and the width are handled alike.
    WriteSetting(idx::LeadingEdgeTime, FixedFromDouble(value, FixedFineBits));
}

void TFGSettings::SetTrailingEdgeTime(double value)
{
    WriteSetting(idx::TrailingEdgeTime, FixedFromDouble(value, FixedFineBits));
}

void TFGSettings::SetWidth(double value)
{
    WriteSetting(idx::Width, FixedFromDouble(value, FixedFineBits));
}

void TFGSettings::SetDataSizeArbitrary(std::uint32_t value)
{
    WriteSetting(idx::DataSizeArbitrary, value);
}

// Returns the raw integer; scaling, narrowing or testing for zero is left to the caller. Flags and
// counts come through here as well as fixed-point values.
std::int64_t TFGSettings::ReadFixed(TSettingIndex setting)
{
    return ReadSetting(setting, 0);
}

// Calls Get itself to tell a failed read from a mask without bits: failure gives 0, an empty mask
// 255. A mask of 4 gives 2, and with several bits set the lowest counts, so 6 gives 1.
std::uint8_t TFGSettings::ReadOrdinal(TSettingIndex setting)
{
    std::int64_t value = 0;
    if (Failed(Get(setting, value))) {
        return 0;
    }
    const int bit = LowestSetBitIndex(static_cast<std::uint64_t>(value));
    return bit < 0 ? NoOrdinal : static_cast<std::uint8_t>(bit);
}

bool TFGSettings::GetOutputOn()
{
    return ReadFixed(idx::OutputOn) != 0;
}

bool TFGSettings::GetOutputInvert()
{
    return ReadFixed(idx::OutputInvert) != 0;
}

TGeneratorMode TFGSettings::GetMode()
{
    // The cast does no check, so 255 for an empty mask reaches the caller as a mode with that
    // value. The burst mode and the signal type behave the same.
    return static_cast<TGeneratorMode>(ReadOrdinal(idx::Mode));
}

TBurstMode TFGSettings::GetBurstMode()
{
    return static_cast<TBurstMode>(ReadOrdinal(idx::BurstMode));
}

TBurstModes TFGSettings::GetBurstModes()
{
    // Uses the index of GetBurstMode but passes -1, all bits set, where ReadFixed passes 0. That
    // argument is all that sets this query apart, so it must not be replaced by ReadFixed.
    return TBurstModes::FromBits(static_cast<std::uint64_t>(ReadSetting(idx::BurstMode, -1)));
}

std::int32_t TFGSettings::GetBurstCount()
{
    // Going through the low 32 bits and then to a signed type brings a stored -1 back as -1.
    return static_cast<std::int32_t>(Low32(ReadFixed(idx::BurstCount)));
}

std::uint32_t TFGSettings::GetBurstCountMax()
{
    return Low32(ReadFixed(idx::BurstCountMax));
}

std::uint32_t TFGSettings::GetBurstSampleCount()
{
    return Low32(ReadFixed(idx::BurstSampleCount));
}

std::uint32_t TFGSettings::GetBurstSampleCountMax()
{
    return Low32(ReadFixed(idx::BurstSampleCountMax));
}

TGeneratorSignalType TFGSettings::GetSignalType()
{
    return static_cast<TGeneratorSignalType>(ReadOrdinal(idx::SignalType));
}

TGeneratorSignalTypes TFGSettings::GetSignalTypes()
{
    // Keeps the whole mask, while GetSignalType reduces its own to one ordinal.
    return TGeneratorSignalTypes::FromBits(static_cast<std::uint64_t>(ReadFixed(idx::SignalTypes)));
}

double TFGSettings::GetFrequency()
{
    return FixedToDouble(ReadFixed(idx::Frequency), FixedFrequencyBits);
}

double TFGSettings::GetFrequencyMin()
{
    return FixedToDouble(ReadFixed(idx::FrequencyMin), FixedFrequencyBits);
}

double TFGSettings::GetFrequencyMax()
{
    return FixedToDouble(ReadFixed(idx::FrequencyMax), FixedFrequencyBits);
}

double TFGSettings::GetPeriod()
{
    // 50 Hz gives 0.02 s. A frequency of 0, which is also what a failed read gives, yields a
    // period of 0 and not infinity.
    return Reciprocal(GetFrequency());
}

double TFGSettings::GetPeriodMin()
{
    // The limits change places: the shortest period belongs to the highest frequency, so a maximum
    // of 1000 Hz gives 0.001 s. A result of 0 means that the frequency limit is 0 or could not be
    // read.
    return Reciprocal(GetFrequencyMax());
}

double TFGSettings::GetPeriodMax()
{
    return Reciprocal(GetFrequencyMin());
}

double TFGSettings::GetAmplitude()
{
    return FixedToDouble(ReadFixed(idx::Amplitude), FixedRangeBits);
}

double TFGSettings::GetAmplitudeMax()
{
    return FixedToDouble(ReadFixed(idx::AmplitudeMax), FixedRangeBits);
}

double TFGSettings::GetAmplitudeMin()
{
    // With a largest amplitude of 12 this is -12 or 0, depending on the flag the owner sets. The
    // limit is read only when the flag is on.
    return FHasSymmetricalAmplitudeRange ? -GetAmplitudeMax() : 0;
}

double TFGSettings::GetOffset()
{
    return FixedToDouble(ReadFixed(idx::Offset), FixedRangeBits);
}

double TFGSettings::GetOffsetMin()
{
    return FixedToDouble(ReadFixed(idx::OffsetMin), FixedRangeBits);
}

double TFGSettings::GetOffsetMax()
{
    return FixedToDouble(ReadFixed(idx::OffsetMax), FixedRangeBits);
}

TPercentage TFGSettings::GetSymmetry()
{
    return FixedToDouble(ReadFixed(idx::Symmetry), FixedFineBits);
}

TAngle TFGSettings::GetPhase()
{
    return FixedToDouble(ReadFixed(idx::Phase), FixedRangeBits);
}

double TFGSettings::GetLeadingEdgeTime()
{
    return FixedToDouble(ReadFixed(idx::LeadingEdgeTime), FixedFineBits);
}

double TFGSettings::GetTrailingEdgeTime()
{
    return FixedToDouble(ReadFixed(idx::TrailingEdgeTime), FixedFineBits);
}

double TFGSettings::GetWidth()
{
    return FixedToDouble(ReadFixed(idx::Width), FixedFineBits);
}

bool TFGSettings::GetEnabled()
{
    // Any value but 0 counts as running, so the -1 that Start writes does too.
    return ReadFixed(idx::Running) != 0;
}

std::uint32_t TFGSettings::GetDataSizeArbitrary()
{
    // Sizes are written from 32 bits, so one that is stored unchanged comes back whole.
    return Low32(ReadFixed(idx::DataSizeArbitrary));
}

std::uint32_t TFGSettings::GetDataSizeArbitraryMax()
{
    return Low32(ReadFixed(idx::DataSizeArbitraryMax));
}

std::uint32_t TFGSettings::GetDataSizeCurrent()
{
    // An index apart from the arbitrary size, with no setter in this class; the resolution below
    // is read-only in the same way.
    return Low32(ReadFixed(idx::DataSizeCurrent));
}

std::uint32_t TFGSettings::GetResolution()
{
    return Low32(ReadFixed(idx::Resolution));
}

} // namespace kelvara
