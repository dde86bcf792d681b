#pragma once

#include "foundation/UIEnumerations.h"
#include "instruments/devices/JxDevices.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/rtl/TMemIniFile.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvara {

// A value per measuring mode, indexed by the ordinal of TMeasuringMode (stream 0, block 1).
template <class T>
using TPerMode = std::array<T, 2>;

constexpr std::size_t ModeIndex(TMeasuringMode mode) noexcept
{
    return static_cast<std::size_t>(mode);
}

// What a validated instrument can do as a whole, read from its description. Frequencies are
// in Hz x 2^24; record lengths, hold-off and delay counts in samples. Lists "per resolution"
// have one entry serving every resolution or one entry per resolution of `byarResolutions`.
struct TScopeLimits
{
    TMeasuringModes MeasuringModes;
    TPerMode<std::vector<std::int64_t>> narSampleFrequencyMax;
    std::int64_t nMainSampleClockFrequency = 0;
    std::int64_t nSampleClockDividerMin = 1;
    std::int64_t nSampleClockDividerMax = 1;
    std::vector<std::vector<std::int64_t>> narSampleFrequencyExceptions;
    std::vector<std::uint8_t> byarSampleFrequencyScalerShifts;
    TPerMode<std::vector<std::int64_t>> narDataSizeMax;
    // The record-length maximum of the default resolution.
    TPerMode<std::int64_t> nDataSizeMax{};
    std::vector<std::uint8_t> byarResolutions;
    std::vector<bool> barResolutionIsEnhanced;
    std::uint8_t byResolutionIndexDefault = 0;
    // Bits of TResolutionMode.
    std::int64_t nResolutionModes = 0;
    // Per mode and resolution, the 0-based channels that may run at double rate.
    TPerMode<std::vector<std::vector<std::uint8_t>>> byarDualRateChannels;
    TPerMode<std::vector<bool>> barDualRateAnyChannel;
    TPerMode<std::vector<bool>> barQuadRateAnyChannel;
    // Groups of 0-based channels that share hardware.
    std::vector<std::vector<std::uint8_t>> byarSharedHardware;
    // Bits of TClockSource; frequencies in Hz per source ordinal.
    std::int64_t nClockSources = 0;
    std::array<std::vector<double>, 3> darClockSourceFrequencies;
    // Bits of TClockOutput; frequencies in Hz per output ordinal.
    std::int64_t nClockOutputs = 0;
    std::array<std::vector<double>, 3> darClockOutputFrequencies;
    bool bHasConnectionTest = false;
    // The first trigger input whose ID is that of external input 1; -1 when none.
    std::int32_t nTriggerInputIndexExt1 = -1;
    // Trigger-source masks (bits 0 to 31 channels, 57 to 63 external and generator sources).
    TPerMode<std::int64_t> narTriggerSources{};
    bool bAndTriggeringPossible = false;
    TPerMode<std::int64_t> narTriggerHoldOffMax{};
    TPerMode<std::int64_t> narTriggerDelaySampleCountMax{};
};

// What one channel can do. Ranges in units x 2^32, SafeGround thresholds x 2^52.
struct TChannelLimits
{
    std::vector<double> darBandwidths;
    // Bits of TCoupling.
    std::uint32_t dwCouplings = 0;
    // The ranges of the coupling chosen in each settings group; kept by the value store, not
    // by the parser.
    std::array<std::vector<std::int64_t>, 3> narRanges;
    // Per TCouplingUnit.
    std::array<std::vector<std::int64_t>, 3> narAllRanges;
    bool bIsRangeMaxReachable = false;
    bool bHasConnectionTest = false;
    bool bHasSafeGround = false;
    std::int64_t nSafeGroundThresholdMin = 0;
    std::int64_t nSafeGroundThresholdMax = 0;
    // Bits of TTriggerKind per mode.
    TPerMode<std::int64_t> narTriggerKinds{};
    // Bits of TTriggerLevelMode.
    std::int64_t nTriggerLevelModes = 0;
    // Per mode, the bits of TTriggerCondition allowed with each trigger kind (by ordinal).
    TPerMode<std::array<std::int64_t, 15>> nararTriggerConditions{};
};

struct TTriggerInputLimits
{
    std::uint32_t dwID = 0;
    TPerMode<bool> barAvailable{};
    TPerMode<std::int64_t> narTriggerKinds{};
};

struct TTriggerOutputLimits
{
    std::uint32_t dwID = 0;
    // Bits of TTriggerOutputEvent.
    std::uint32_t toeTriggerEvents = 0;
};

// A parsed instrument description: the ini it came from (kept for saving and cloning) and
// the limit records read from it. Built once when an instrument is made; afterwards only
// the per-group range lists of the channels change.
struct TInstrumentDescription
{
    TMemIniFile FInitINI;
    WideString Name;
    WideString NameShort;
    TScopeType FScopeType = TScopeType::stNone;
    std::int32_t FNumChannels = 0;
    std::int32_t FTriggerInputCount = 0;
    std::int32_t FTriggerOutputCount = 0;
    // The measuring mode the instrument starts in: block unless the description has none.
    TMeasuringMode FMode = TMeasuringMode::mmBlock;
    TScopeLimits FLimits;
    std::vector<TChannelLimits> FChannelLimits;
    std::vector<TTriggerInputLimits> FTriggerInputLimits;
    std::vector<TTriggerOutputLimits> FTriggerOutputLimits;
    // The largest record length the time-base arithmetic aims for.
    std::int64_t FSpecialTimeBaseDataSizeMax = 100000;

    bool Supports(TMeasuringMode mode) const noexcept
    {
        return FLimits.MeasuringModes.Contains(mode);
    }
};

// What the instrument being built may add to the parse: it sees the ini before anything
// is read, and may narrow each position after its parse step (position 0 the instrument,
// 1..ChannelCount the channels, then the trigger inputs).
class TDescriptionHooks
{
public:
    virtual ~TDescriptionHooks() = default;
    virtual void ReceiveDescription(TMemIniFile &ini);
    // Runs the parse step of the position; an override calls ParseDescriptionPosition and
    // then narrows what it supports.
    virtual void ParseDescription(TInstrumentDescription &description, std::int32_t position);
};

// The model's short name ("CS21D") and display name; empty for stNone.
std::u16string_view ScopeTypeShortName(TScopeType scopeType) noexcept;
std::u16string_view ScopeTypeDisplayName(TScopeType scopeType) noexcept;
// The model whose short name is the longest case-sensitive prefix of `text` (of equally
// long ones the earlier); stNone when none.
TScopeType ScopeTypeFromDescription(std::u16string_view text) noexcept;
// The built-in description of a model as ini text; empty for stNone.
WideString ScopeTypeTemplate(TScopeType scopeType);

// Parses a description text: a model's short name selects its template, under which the
// text (from its first "[" on) is merged; any other text is used as it is. Raises
// Exception with the description error, or the conversion error of an unreadable number.
TInstrumentDescription ParseInstrumentDescription(std::u16string_view text,
                                                  TDescriptionHooks *hooks = nullptr);
// The parse step of one position of an already sized description.
void ParseDescriptionPosition(TInstrumentDescription &description, std::int32_t position);

} // namespace kelvara
