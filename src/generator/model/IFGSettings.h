#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/PublishedTypes.h"
#include "platform/rtl/TEnumSet.h"
#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// Enumerations of the generator settings; an enumerated setting stores 1 shl ordinal.
enum class TGeneratorMode : std::uint8_t { gmSignalFrequency, gmSampleFrequency };
enum class TGeneratorSignalType : std::uint8_t {
    gstSine,
    gstTriangle,
    gstSquare,
    gstDC,
    gstNoise,
    gstArbitrary,
    gstPulse,
};
enum class TBurstMode : std::uint8_t {
    bmDisabled,
    bmCount,
    bmGatedPeriods,
    bmGated,
    bmGatedPeriodStart,
    bmGatedPeriodFinish,
    bmGatedRun,
    bmGatedRunOutput,
    bmSampleCount,
    bmSampleCountOutput,
};
inline constexpr int GeneratorModeCount = 2;
inline constexpr int GeneratorSignalTypeCount = 7;
inline constexpr int BurstModeCount = 10;

using TGeneratorModes = TEnumSet<TGeneratorMode, GeneratorModeCount>;
using TGeneratorSignalTypes = TEnumSet<TGeneratorSignalType, GeneratorSignalTypeCount>;
using TBurstModes = TEnumSet<TBurstMode, BurstModeCount>;

inline constexpr std::array<std::string_view, GeneratorModeCount> GeneratorModeNames{
    "gmSignalFrequency", "gmSampleFrequency"};
inline constexpr std::array<std::string_view, GeneratorSignalTypeCount> GeneratorSignalTypeNames{
    "gstSine", "gstTriangle", "gstSquare", "gstDC", "gstNoise", "gstArbitrary", "gstPulse"};
inline constexpr std::array<std::string_view, BurstModeCount> BurstModeNames{"bmDisabled",
                                                                             "bmCount",
                                                                             "bmGatedPeriods",
                                                                             "bmGated",
                                                                             "bmGatedPeriodStart",
                                                                             "bmGatedPeriodFinish",
                                                                             "bmGatedRun",
                                                                             "bmGatedRunOutput",
                                                                             "bmSampleCount",
                                                                             "bmSampleCountOutput"};

inline constexpr TTypeInfo TypeInfoGeneratorMode =
    EnumerationTypeInfo("TGeneratorMode", GeneratorModeNames);
inline constexpr TTypeInfo TypeInfoGeneratorSignalType =
    EnumerationTypeInfo("TGeneratorSignalType", GeneratorSignalTypeNames);
inline constexpr TTypeInfo TypeInfoBurstMode = EnumerationTypeInfo("TBurstMode", BurstModeNames);
inline constexpr TTypeInfo TypeInfoGeneratorSignalTypes =
    SetTypeInfo("TGeneratorSignalTypes", TypeInfoGeneratorSignalType);
inline constexpr TTypeInfo TypeInfoBurstModes = SetTypeInfo("TBurstModes", TypeInfoBurstMode);

// Setting indices of a generator. Frequencies are stored x 2^24, amplitudes, offsets and the
// phase x 2^32, the symmetry, the pulse width and the edge times x 2^52.
namespace fg_index {
inline constexpr TSettingIndex CanRead = TSettingIndex::si0;
inline constexpr TSettingIndex CanWrite = TSettingIndex::si1;
inline constexpr TSettingIndex OutputOn = TSettingIndex::si2;
// 0 stopped; writing n starts n periods (-1 until stopped, 0 the burst count).
inline constexpr TSettingIndex Running = TSettingIndex::si3;
// Write-only stop command (value 0).
inline constexpr TSettingIndex Stop = TSettingIndex::si4;
inline constexpr TSettingIndex Mode = TSettingIndex::si5;
inline constexpr TSettingIndex BurstCount = TSettingIndex::si6;
inline constexpr TSettingIndex BurstCountMax = TSettingIndex::si7;
inline constexpr TSettingIndex SignalType = TSettingIndex::si8;
inline constexpr TSettingIndex SignalTypes = TSettingIndex::si9;
inline constexpr TSettingIndex Frequency = TSettingIndex::si10;
inline constexpr TSettingIndex FrequencyMax = TSettingIndex::si11;
inline constexpr TSettingIndex Amplitude = TSettingIndex::si12;
inline constexpr TSettingIndex AmplitudeMax = TSettingIndex::si13;
inline constexpr TSettingIndex Offset = TSettingIndex::si14;
inline constexpr TSettingIndex OffsetMin = TSettingIndex::si15;
inline constexpr TSettingIndex OffsetMax = TSettingIndex::si16;
inline constexpr TSettingIndex Symmetry = TSettingIndex::si17;
inline constexpr TSettingIndex DataSizeArbitrary = TSettingIndex::si18;
inline constexpr TSettingIndex DataSizeArbitraryMax = TSettingIndex::si19;
inline constexpr TSettingIndex FrequencyMin = TSettingIndex::si20;
inline constexpr TSettingIndex Resolution = TSettingIndex::si21;
inline constexpr TSettingIndex DataSizeCurrent = TSettingIndex::si22;
inline constexpr TSettingIndex Phase = TSettingIndex::si23;
// A read with -1 on entry answers the allowed burst modes.
inline constexpr TSettingIndex BurstMode = TSettingIndex::si24;
inline constexpr TSettingIndex OutputInvert = TSettingIndex::si25;
inline constexpr TSettingIndex Width = TSettingIndex::si27;
inline constexpr TSettingIndex BurstSampleCount = TSettingIndex::si28;
inline constexpr TSettingIndex BurstSampleCountMax = TSettingIndex::si29;
inline constexpr TSettingIndex LeadingEdgeTime = TSettingIndex::si30;
inline constexpr TSettingIndex TrailingEdgeTime = TSettingIndex::si31;
// Reported as changed only: the waveform data and the arbitrary data changed.
inline constexpr TSettingIndex WaveformDataChanged = TSettingIndex::si62;
inline constexpr TSettingIndex ArbitraryDataChanged = TSettingIndex::si63;
} // namespace fg_index

// Indices 0 to 29 are saved; the edge times never are.
inline constexpr std::uint64_t FGSettingsSaveMask = 0x3FFFFFFF;
// Every index except 3, 4, 5, 6, 9, 18, 19, 24 and 26 is cached; list answers never are.
inline constexpr std::uint64_t FGSettingsCachable = 0xFAF3FD87;
// The native-supports options of the generator settings (selector 8), bit 0 read/write.
inline constexpr std::uint32_t FGNativeSupportsGet = 0x800;
inline constexpr std::uint32_t FGNativeSupportsSet = 0x801;

// The typed settings of a function generator in physical units (Hz, V, s). Its identifier
// is all zero: it cannot be asked for by identifier and comes only from a generator's
// GetCurrent. The setters return nothing; callers that need the result code use Put.
class IFGSettings : public ISettings
{
public:
    static constexpr TGUID IID{};

    virtual void SetOutputOn(bool value) = 0;
    virtual void SetOutputInvert(bool value) = 0;
    virtual void StartCount(std::int64_t aCount) = 0;
    virtual void Stop() = 0;
    virtual void SetMode(TGeneratorMode value) = 0;
    virtual void SetBurstMode(TBurstMode value) = 0;
    virtual void SetBurstCount(std::int32_t value) = 0;
    virtual void SetBurstSampleCount(std::uint32_t value) = 0;
    virtual void SetSignalType(TGeneratorSignalType value) = 0;
    virtual void SetFrequency(double value) = 0;
    virtual void SetPeriod(double value) = 0;
    virtual void SetAmplitude(double value) = 0;
    virtual void SetOffset(double value) = 0;
    virtual void SetSymmetry(TPercentage value) = 0;
    virtual void SetPhase(TAngle value) = 0;
    virtual void SetLeadingEdgeTime(double value) = 0;
    virtual void SetTrailingEdgeTime(double value) = 0;
    virtual void SetWidth(double value) = 0;
    virtual void SetDataSizeArbitrary(std::uint32_t value) = 0;

    virtual bool GetOutputOn() = 0;
    virtual bool GetOutputInvert() = 0;
    // The enumerated getters answer the ordinal of the lowest set bit, 255 for a value with
    // no bit set, and 0 when the read fails.
    virtual TGeneratorMode GetMode() = 0;
    virtual TBurstMode GetBurstMode() = 0;
    virtual TBurstModes GetBurstModes() = 0;
    virtual std::int32_t GetBurstCount() = 0;
    virtual std::uint32_t GetBurstCountMax() = 0;
    virtual std::uint32_t GetBurstSampleCount() = 0;
    virtual std::uint32_t GetBurstSampleCountMax() = 0;
    virtual TGeneratorSignalType GetSignalType() = 0;
    virtual TGeneratorSignalTypes GetSignalTypes() = 0;
    virtual double GetFrequency() = 0;
    virtual double GetFrequencyMin() = 0;
    virtual double GetFrequencyMax() = 0;
    // The periods answer 0 for a frequency of 0.
    virtual double GetPeriod() = 0;
    virtual double GetPeriodMin() = 0;
    virtual double GetPeriodMax() = 0;
    virtual double GetAmplitude() = 0;
    virtual double GetAmplitudeMax() = 0;
    virtual double GetOffset() = 0;
    virtual double GetOffsetMin() = 0;
    virtual double GetOffsetMax() = 0;
    virtual double GetOutputValueMin() = 0;
    virtual double GetOutputValueMax() = 0;
    virtual TPercentage GetSymmetry() = 0;
    virtual TAngle GetPhase() = 0;
    virtual double GetLeadingEdgeTime() = 0;
    virtual double GetTrailingEdgeTime() = 0;
    virtual double GetWidth() = 0;
    virtual bool GetEnabled() = 0;
    virtual std::uint32_t GetDataSizeArbitrary() = 0;
    virtual std::uint32_t GetDataSizeArbitraryMax() = 0;
    virtual std::uint32_t GetDataSizeCurrent() = 0;
    virtual std::uint32_t GetResolution() = 0;

protected:
    ~IFGSettings() = default;
};

} // namespace kelvara
