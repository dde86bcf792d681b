/*
 * Translates the stored 64-bit settings of a channel into physical units, booleans and
 * enumerations, and back. Each getter decodes what ReadSetting returns, and each setter encodes
 * its argument for WriteSetting, so the two must agree on scale and bit layout. Frequencies,
 * ranges and the safe ground threshold use different fixed-point scales. The property table at the
 * top publishes the same accessors by name.
 */
#include "instruments/settings/TChannelSettings.h"

#include "foundation/PublishedTypes.h"
#include "instruments/hw/CouplingUnitTexts.h"
#include "instruments/settings/PublishedSettings.h"
#include "instruments/settings/ScopeSettingsAccess_p.h"

#include <cmath>

namespace kelvara {

namespace ch = channel_index;
using published_settings::SettingProperty;

// TGetter matches only getters without parameters, so the indexed lists (GetBandwidths, GetRanges,
// GetResolutions) cannot be entries here; their counts can.
constexpr TPublishedProperty ChannelSettingsProperties[] = {
    SettingProperty<&TChannelSettings::GetEnabled, &TChannelSettings::SetEnabled>(
        "Enabled", TypeInfoLongBool),
    SettingProperty<&TChannelSettings::GetBandwidth, &TChannelSettings::SetBandwidth>(
        "Bandwidth", TypeInfoDouble),
    SettingProperty<&TChannelSettings::GetBandwidthCount>("BandwidthCount", TypeInfoInteger),
    SettingProperty<&TChannelSettings::GetCoupling, &TChannelSettings::SetCoupling>(
        "Coupling", TypeInfoCoupling),
    SettingProperty<&TChannelSettings::GetCouplings>("Couplings", TypeInfoCouplings),
    SettingProperty<&TChannelSettings::GetRange, &TChannelSettings::SetRange>("Range",
                                                                              TypeInfoDouble),
    SettingProperty<&TChannelSettings::GetRangeCount>("RangeCount", TypeInfoInteger),
    SettingProperty<&TChannelSettings::RangeUnit>("RangeUnit", TypeInfoWideString),
    SettingProperty<&TChannelSettings::GetAutoRanging, &TChannelSettings::SetAutoRanging>(
        "AutoRanging", TypeInfoLongBool),
    SettingProperty<&TChannelSettings::GetSafeGroundEnabled,
                    &TChannelSettings::SetSafeGroundEnabled>("SafeGroundEnabled",
                                                             TypeInfoLongBool),
    SettingProperty<&TChannelSettings::GetSafeGroundThreshold,
                    &TChannelSettings::SetSafeGroundThreshold>("SafeGroundThreshold",
                                                               TypeInfoDouble),
    SettingProperty<&TChannelSettings::GetResolution>("Resolution", TypeInfoCardinal),
    SettingProperty<&TChannelSettings::GetResolutionCount>("ResolutionCount", TypeInfoInteger),
    SettingProperty<&TChannelSettings::GetSampleFrequency>("SampleFrequency", TypeInfoDouble),
    SettingProperty<&TChannelSettings::GetDataSize>("DataSize", TypeInfoDataSize),
};
constinit const TPublishedClass TChannelSettings::Published{
    &TCachedSettings::Published, ChannelSettingsProperties, {}};

// Adds only OnChangedCalled; the channel properties come through the parent table.
constinit const TPublishedClass TChannelSettingsEx::Published{
    &TChannelSettings::Published, published_settings::ChangedCalledProperties, {}};

namespace {

// 2048 is 2^11, and 2^11 x 2^52 = 2^63 is the first product that no longer fits an Int64.
constexpr double SafeGroundLimit = 2048.0; // A

bool LongBool(std::int64_t value) noexcept
{
    using namespace scope_settings;
    // Only the low 32 bits decide: -1 and 1 are true, while 2^32 is false.
    return Low32(value) != 0;
}

std::int64_t StoredLongBool(bool value) noexcept
{
    // True sets all 64 bits, so the low half that LongBool tests is non-zero.
    return value ? -1 : 0;
}

// The stored range rounded to 1e-9; |stored| / 2^32 x 1e9 stays below 2^63.
double Range(std::int64_t stored)
{
    // Rounding hides the error of the binary scale: 0.2 is stored as 858993459, which divides back
    // to 0.19999999995; times 1e9 that rounds to 200000000, giving 0.2 again.
    return static_cast<double>(Round(FixedToDouble(stored, FixedRangeBits) * 1e9)) * 1e-9;
}

} // namespace

TSettingMask TChannelSettings::SaveMask() const noexcept
{
    // The highest channel index is 30, the last bit of this mask; a setting added above it would
    // need a wider mask.
    return TSettingMask::FromBits(ScopeSettingsSaveMask);
}

bool TChannelSettings::GetEnabled()
{
    return LongBool(ReadSetting(ch::Enabled));
}

void TChannelSettings::SetEnabled(bool value)
{
    WriteSetting(ch::Enabled, StoredLongBool(value));
}

double TChannelSettings::GetBandwidth()
{
    using namespace scope_settings;
    // The 0 asks for the present bandwidth; the same index also serves the list and its count.
    return Frequency(ReadSetting(ch::Bandwidth, 0));
}

void TChannelSettings::SetBandwidth(double value)
{
    using namespace scope_settings;
    // 20 MHz is stored as 20000000 x 2^24 = 335544320000000. Zero and negative values become 1,
    // the smallest positive stored value, and NaN gives an empty optional.
    WriteSetting(ch::Bandwidth, StoredFrequency(value));
}

double TChannelSettings::GetBandwidths(std::int32_t i)
{
    using namespace scope_settings;
    // List entries start at 1 in the setting, so i = 0 reads entry 1. i must not be negative: -1
    // would read the present value and -2 the count. Widening before the addition keeps the
    // largest i from overflowing.
    return Frequency(ReadSetting(ch::Bandwidth, std::int64_t{i} + 1));
}

std::int32_t TChannelSettings::GetBandwidthCount()
{
    using namespace scope_settings;
    return Low32(ReadSetting(ch::Bandwidth, -1));
}

TCoupling TChannelSettings::GetCoupling()
{
    const std::int64_t stored = ReadSetting(ch::Coupling);
    for (unsigned ordinal = 0; ordinal < 5; ++ordinal) {
        // The whole value must equal one bit: 16 gives ordinal 4, clOhm. Zero, combined bits such
        // as 3, and higher bits match nothing and fall back to clACV.
        if (stored == (std::int64_t{1} << ordinal)) {
            return static_cast<TCoupling>(ordinal);
        }
    }
    return TCoupling::clACV;
}

void TChannelSettings::SetCoupling(TCoupling value)
{
    WriteSetting(ch::Coupling, std::int64_t{1} << static_cast<unsigned>(value));
}

TCouplings TChannelSettings::GetCouplings()
{
    return ReadSet<TCouplings>(ch::Couplings);
}

double TChannelSettings::GetRange()
{
    return Range(ReadSetting(ch::Range));
}

void TChannelSettings::SetRange(double value)
{
    // Unlike the bandwidth, the range is not clamped to positive values: 0 stays 0 and negative
    // values keep their sign. Only results beyond the Int64 ends saturate.
    WriteSetting(ch::Range, FixedFromDouble(value, FixedRangeBits));
}

double TChannelSettings::GetRanges(std::int32_t i)
{
    // The list has its own index, so i goes through unshifted, unlike in GetBandwidths.
    return Range(ReadSetting(ch::Ranges, i));
}

std::int32_t TChannelSettings::GetRangeCount()
{
    using namespace scope_settings;
    return Low32(ReadSetting(ch::RangeCount));
}

bool TChannelSettings::GetAutoRanging()
{
    return LongBool(ReadSetting(ch::AutoRanging));
}

void TChannelSettings::SetAutoRanging(bool value)
{
    WriteSetting(ch::AutoRanging, StoredLongBool(value));
}

std::uint32_t TChannelSettings::GetResolution()
{
    // Keeps the low 32 bits, read as unsigned.
    return static_cast<std::uint32_t>(ReadSetting(ch::Resolution));
}

std::uint32_t TChannelSettings::GetResolutions(std::int32_t i)
{
    return static_cast<std::uint32_t>(ReadSetting(ch::Resolutions, i));
}

std::int32_t TChannelSettings::GetResolutionCount()
{
    using namespace scope_settings;
    return Low32(ReadSetting(ch::ResolutionCount));
}

bool TChannelSettings::GetSafeGroundEnabled()
{
    return LongBool(ReadSetting(ch::SafeGroundEnabled));
}

void TChannelSettings::SetSafeGroundEnabled(bool value)
{
    WriteSetting(ch::SafeGroundEnabled, StoredLongBool(value));
}

double TChannelSettings::GetSafeGroundThreshold()
{
    return FixedToDouble(ReadSetting(ch::SafeGroundThreshold), FixedFineBits);
}

void TChannelSettings::SetSafeGroundThreshold(double value)
{
    // 0.5 A is stored as 2^51. From 2048 A up the largest Int64 is stored, which reads back as
    // 2048; zero and negative values are stored as 1, so a threshold of exactly 0 cannot be set.
    WriteSetting(ch::SafeGroundThreshold,
                 FixedFromDoubleClamped(value, FixedFineBits, SafeGroundLimit));
}

double TChannelSettings::GetSampleFrequency()
{
    using namespace scope_settings;
    return Frequency(ReadSetting(ch::SampleFrequency));
}

std::int64_t TChannelSettings::GetDataSize()
{
    // Passed on with all 64 bits, unlike the counts, which are cut to 32.
    return ReadSetting(ch::DataSize);
}

WideString TChannelSettings::RangeUnit()
{
    // Takes the ordinal from GetCoupling, not the stored bit, so an unrecognised coupling gets the
    // text for clACV.
    return CouplingUnitText(static_cast<std::int32_t>(GetCoupling()));
}

} // namespace kelvara
