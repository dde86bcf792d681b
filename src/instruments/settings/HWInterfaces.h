#pragma once

#include "foundation/CommonInterfaces.h"
#include "platform/rtl/TEnumSet.h"
#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// Enumerations of the instrument and channel settings. An enumerated setting stores the
// single bit 1 shl ordinal. Display texts of the first six are registered by
// RegisterInstruments.
enum class TMeasuringMode : std::uint8_t { mmStream, mmBlock };
enum class TResolutionMode : std::uint8_t { rmFixed, rmAutoNative, rmAutoAll };
enum class TCoupling : std::uint8_t { clDCV, clACV, clDCA, clACA, clOhm };
enum class TClockSource : std::uint8_t { csExternal, csInternal, csExternalDifferential };
enum class TClockOutput : std::uint8_t { coDisabled, coSample, coFixed };
enum class TFixedBaseSetting : std::uint8_t { fbSampleFrequency, fbDataSize };
enum class TCouplingUnit : std::uint8_t { cuV, cuA, cuOhm };
enum class TConnectorKind : std::uint8_t { ckBNC, ckDualBanana };

using TMeasuringModes = TEnumSet<TMeasuringMode, 2>;
using TResolutionModes = TEnumSet<TResolutionMode, 3>;
using TCouplings = TEnumSet<TCoupling, 5>;
using TClockSources = TEnumSet<TClockSource, 3>;
using TClockOutputs = TEnumSet<TClockOutput, 3>;
using TFixedBaseSettings = TEnumSet<TFixedBaseSetting, 2>;

inline constexpr std::array<std::string_view, 2> MeasuringModeNames{"mmStream", "mmBlock"};
inline constexpr std::array<std::string_view, 3> ResolutionModeNames{
    "rmFixed", "rmAutoNative", "rmAutoAll"};
inline constexpr std::array<std::string_view, 5> CouplingNames{
    "clDCV", "clACV", "clDCA", "clACA", "clOhm"};
inline constexpr std::array<std::string_view, 3> ClockSourceNames{
    "csExternal", "csInternal", "csExternalDifferential"};
inline constexpr std::array<std::string_view, 3> ClockOutputNames{
    "coDisabled", "coSample", "coFixed"};
inline constexpr std::array<std::string_view, 2> FixedBaseSettingNames{"fbSampleFrequency",
                                                                        "fbDataSize"};

inline constexpr TTypeInfo TypeInfoMeasuringMode =
    EnumerationTypeInfo("TMeasuringMode", MeasuringModeNames);
inline constexpr TTypeInfo TypeInfoResolutionMode =
    EnumerationTypeInfo("TResolutionMode", ResolutionModeNames);
inline constexpr TTypeInfo TypeInfoCoupling = EnumerationTypeInfo("TCoupling", CouplingNames);
inline constexpr TTypeInfo TypeInfoClockSource =
    EnumerationTypeInfo("TClockSource", ClockSourceNames);
inline constexpr TTypeInfo TypeInfoClockOutput =
    EnumerationTypeInfo("TClockOutput", ClockOutputNames);
inline constexpr TTypeInfo TypeInfoFixedBaseSetting =
    EnumerationTypeInfo("TFixedBaseSetting", FixedBaseSettingNames);
inline constexpr TTypeInfo TypeInfoResolutionModes =
    SetTypeInfo("TResolutionModes", TypeInfoResolutionMode);
inline constexpr TTypeInfo TypeInfoCouplings = SetTypeInfo("TCouplings", TypeInfoCoupling);
inline constexpr TTypeInfo TypeInfoClockSources = SetTypeInfo("TClockSources", TypeInfoClockSource);
inline constexpr TTypeInfo TypeInfoClockOutputs = SetTypeInfo("TClockOutputs", TypeInfoClockOutput);
inline constexpr TTypeInfo TypeInfoFixedBaseSettings =
    SetTypeInfo("TFixedBaseSettings", TypeInfoFixedBaseSetting);

// Setting indices of an instrument.
namespace instrument_index {
inline constexpr TSettingIndex CanRead = TSettingIndex::si0;
inline constexpr TSettingIndex CanWrite = TSettingIndex::si1;
inline constexpr TSettingIndex ChannelCount = TSettingIndex::si2;
// -1 measures continuously, n > 0 n times; in the current settings non-zero while measuring.
inline constexpr TSettingIndex MeasureCount = TSettingIndex::si3;
inline constexpr TSettingIndex RemainingMeasureCount = TSettingIndex::si4;
inline constexpr TSettingIndex Mode = TSettingIndex::si5;
inline constexpr TSettingIndex SampleFrequency = TSettingIndex::si12;
// Read with Value = i: entry i; entry 0 is the highest sample frequency.
inline constexpr TSettingIndex SampleFrequencies = TSettingIndex::si13;
inline constexpr TSettingIndex SampleFrequencyCount = TSettingIndex::si14;
inline constexpr TSettingIndex DataSize = TSettingIndex::si15;
inline constexpr TSettingIndex DataSizeMax = TSettingIndex::si16;
inline constexpr TSettingIndex Resolution = TSettingIndex::si17;
inline constexpr TSettingIndex Resolutions = TSettingIndex::si18;
inline constexpr TSettingIndex ResolutionCount = TSettingIndex::si19;
inline constexpr TSettingIndex ClockSource = TSettingIndex::si20;
inline constexpr TSettingIndex ResolutionMode = TSettingIndex::si22;
inline constexpr TSettingIndex ClockOutput = TSettingIndex::si23;
inline constexpr TSettingIndex FixedBaseSettings = TSettingIndex::si24;
inline constexpr TSettingIndex MeasurementTime = TSettingIndex::si25;
// Read with 0: the present value; -1: the number of allowed values; i >= 1: the i-th.
inline constexpr TSettingIndex ClockSourceFrequency = TSettingIndex::si26;
inline constexpr TSettingIndex ClockOutputFrequency = TSettingIndex::si27;
} // namespace instrument_index

// Setting indices of a channel.
namespace channel_index {
inline constexpr TSettingIndex CanRead = TSettingIndex::si0;
inline constexpr TSettingIndex CanWrite = TSettingIndex::si1;
inline constexpr TSettingIndex Enabled = TSettingIndex::si6;
inline constexpr TSettingIndex Coupling = TSettingIndex::si7;
inline constexpr TSettingIndex Range = TSettingIndex::si8;
inline constexpr TSettingIndex Ranges = TSettingIndex::si9;
inline constexpr TSettingIndex RangeCount = TSettingIndex::si10;
inline constexpr TSettingIndex AutoRanging = TSettingIndex::si11;
inline constexpr TSettingIndex SampleFrequency = TSettingIndex::si12;
inline constexpr TSettingIndex DataSize = TSettingIndex::si15;
inline constexpr TSettingIndex Resolution = TSettingIndex::si17;
inline constexpr TSettingIndex Resolutions = TSettingIndex::si18;
inline constexpr TSettingIndex ResolutionCount = TSettingIndex::si19;
inline constexpr TSettingIndex Couplings = TSettingIndex::si21;
// Read with 0: the present value; -1: the number of bandwidths; i >= 1: the i-th.
inline constexpr TSettingIndex Bandwidth = TSettingIndex::si28;
inline constexpr TSettingIndex SafeGroundEnabled = TSettingIndex::si29;
inline constexpr TSettingIndex SafeGroundThreshold = TSettingIndex::si30;
} // namespace channel_index

// Indices 0 to 30 of instrument and channel settings are saved.
inline constexpr std::uint64_t ScopeSettingsSaveMask = 0x7FFFFFFF;
// The cache masks of the current and next settings of instruments and channels: plain
// values of indices 0, 1, 2, 5, 6, 7, 8, 10, 11, 12, 14, 15, 16, 19, 21, 24, 25, 29, 30;
// list answers of indices 8, 12, 17, 28.
inline constexpr std::uint64_t ScopeSettingsCachable = 0x6329DDE7;
inline constexpr std::uint64_t ScopeSettingsCachableIndices = 0x10021100;

// Settings of an oscilloscope or one of its channels.
class IScopeHWSettings : public ISettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{942CEFFF-CECB-4AF5-86EA-75B6DEA8EE6B}");

protected:
    ~IScopeHWSettings() = default;
};

// Typed access to the settings of an instrument, in physical units (Hz, s).
class IInstrumentSettings : public IScopeHWSettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1260D829-75A9-47F3-877B-CD6C85A5C9C6}");

    virtual TMeasuringMode GetMode() = 0;
    virtual void SetMode(TMeasuringMode value) = 0;
    virtual double GetSampleFrequency() = 0;
    virtual void SetSampleFrequency(double value) = 0;
    virtual double GetSampleFrequencies(std::int32_t i) = 0;
    virtual std::int32_t GetSampleFrequencyCount() = 0;
    virtual std::int64_t GetDataSize() = 0;
    virtual void SetDataSize(std::int64_t value) = 0;
    virtual std::int64_t GetDataSizeMax() = 0;
    virtual TFixedBaseSettings GetFixedBaseSettings() = 0;
    virtual void SetFixedBaseSettings(TFixedBaseSettings value) = 0;
    virtual double GetMeasurementTime() = 0;
    virtual void SetMeasurementTime(double value) = 0;
    virtual double GetMeasurementTimeMin() = 0;
    virtual double GetMeasurementTimeMax() = 0;
    virtual TResolutionModes GetResolutionModes() = 0;
    // The ordinal of the lowest set bit of the stored value; -1 when it is 0.
    virtual std::int32_t GetResolutionMode() = 0;
    virtual void SetResolutionMode(TResolutionMode value) = 0;
    virtual std::uint32_t GetResolution() = 0;
    virtual void SetResolution(std::uint32_t value) = 0;
    virtual std::uint32_t GetResolutions(std::int32_t i) = 0;
    virtual std::int32_t GetResolutionCount() = 0;
    virtual TClockSource GetClockSource() = 0;
    virtual void SetClockSource(TClockSource value) = 0;
    virtual double GetClockSourceFrequency() = 0;
    virtual void SetClockSourceFrequency(double value) = 0;
    virtual double GetClockSourceFrequencies(std::int32_t i) = 0;
    virtual std::int32_t GetClockSourceFrequencyCount() = 0;
    virtual TClockOutput GetClockOutput() = 0;
    virtual void SetClockOutput(TClockOutput value) = 0;
    virtual double GetClockOutputFrequency() = 0;
    virtual void SetClockOutputFrequency(double value) = 0;
    virtual double GetClockOutputFrequencies(std::int32_t i) = 0;
    virtual std::int32_t GetClockOutputFrequencyCount() = 0;

protected:
    ~IInstrumentSettings() = default;
};

// Typed access to the settings of a channel, in physical units (Hz, the coupling's unit,
// A).
class IChannelSettings : public IScopeHWSettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{4AD9BEEA-E905-4D3A-B388-E4E1D47E59F9}");

    virtual bool GetEnabled() = 0;
    virtual void SetEnabled(bool value) = 0;
    virtual double GetBandwidth() = 0;
    virtual void SetBandwidth(double value) = 0;
    virtual double GetBandwidths(std::int32_t i) = 0;
    virtual std::int32_t GetBandwidthCount() = 0;
    virtual TCoupling GetCoupling() = 0;
    virtual void SetCoupling(TCoupling value) = 0;
    virtual TCouplings GetCouplings() = 0;
    virtual double GetRange() = 0;
    virtual void SetRange(double value) = 0;
    virtual double GetRanges(std::int32_t i) = 0;
    virtual std::int32_t GetRangeCount() = 0;
    virtual bool GetAutoRanging() = 0;
    virtual std::uint32_t GetResolution() = 0;
    virtual std::uint32_t GetResolutions(std::int32_t i) = 0;
    virtual std::int32_t GetResolutionCount() = 0;
    virtual void SetAutoRanging(bool value) = 0;
    virtual bool GetSafeGroundEnabled() = 0;
    virtual void SetSafeGroundEnabled(bool value) = 0;
    virtual double GetSafeGroundThreshold() = 0;
    virtual void SetSafeGroundThreshold(double value) = 0;
    virtual double GetSampleFrequency() = 0;
    virtual std::int64_t GetDataSize() = 0;

protected:
    ~IChannelSettings() = default;
};

// The unit kind of a coupling stored as its bit: cuA for 4 and 8, cuOhm for 16, cuV for
// every other value.
constexpr TCouplingUnit CouplingToUnit(std::uint32_t couplingBit) noexcept
{
    if (couplingBit == 4 || couplingBit == 8) {
        return TCouplingUnit::cuA;
    }
    return couplingBit == 16 ? TCouplingUnit::cuOhm : TCouplingUnit::cuV;
}

// Ranges of every coupling but ohm are symmetric around 0.
constexpr bool CouplingIsNotOhm(std::uint32_t couplingBit) noexcept
{
    return couplingBit != 16;
}

constexpr bool CouplingOrdinalIsNotOhm(TCoupling coupling) noexcept
{
    return coupling != TCoupling::clOhm;
}

// The classic coupling of an instrument: a data-OK line between coupled instruments. The
// instrument may have a data-OK input, and its use can be switched. Main thread.
class ICoupling : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{137831A6-4037-4BB3-9B30-F89AAA23F04A}");

    virtual bool GetHasDataOKIn() = 0;
    virtual bool GetUseDataOKIn() = 0;
    virtual void SetUseDataOKIn(bool value) = 0;

protected:
    ~ICoupling() = default;
};

} // namespace kelvara
