#pragma once

#include "platform/rtl/TEnumSet.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kelvara {

// What an automatic set-up may change; the set is stored as one byte with bit 1 << ordinal.
enum class TSetupKind : std::uint8_t {
    skSampleFrequency,
    skRecordLength,
    skRange,
    skTrigTimeOut,
    skTrigLevel,
    skTrigHyst,
};
using TSetupKinds = TEnumSet<TSetupKind, 6>;

// ssOnce judges every block with all kinds at once; ssTwoStep first settles the range at
// fixed time bases (two amplitude phases), then the time base and the trigger.
enum class TSetupStrategy : std::uint8_t { ssOnce, ssTwoStep };
enum class TSetupPhase : std::uint8_t { spAmplitude1, spAmplitude2, spTimeBase };
enum class TRangeDirection : std::uint8_t { rdUnknown, rdUp, rdDown };

// The decisions of the automatic set-up on plain values. Levels, hystereses and signal
// extremes are in the channel's unit; Lo and Span are the channel's lower value bound and
// the width of its value range; ratios are parts of Span.
namespace autosetup {

inline constexpr std::int64_t TargetRecordLength = 5000;
inline constexpr std::int64_t MinRecordLength = 50;
inline constexpr std::int32_t MaxEventCount = 10;
inline constexpr std::int32_t MaxTryCount = 50;
// Blocks without a change after which a phase ends.
inline constexpr std::int32_t StableBlocks = 3;

// Trigger events among `samples`: for a rising edge a rise to `level` after having been
// below level - hysteresis, otherwise a fall to `level` after having been above level +
// hysteresis. Counting stops at MaxEventCount.
std::int32_t CountTriggerEvents(std::span<const double> samples,
                                bool risingEdge,
                                double level,
                                double hysteresis);

// The trigger of one judged block: level L and hysteresis H in the channel's unit, the
// ratios to write (nothing when the kind is not set up, or the value is not finite), and
// the signal extremes as the later steps use them (narrowed by 15 % on the side away from
// the level when only the hysteresis is set up).
struct TBlockTrigger
{
    double Level = 0;
    double Hysteresis = 0;
    double Min = 0;
    double Max = 0;
    std::optional<double> LevelRatio;
    std::optional<double> HysteresisRatio;
};
// `levelRatio` and `hysteresisRatio` are the present trigger settings.
TBlockTrigger BlockTrigger(double min,
                           double max,
                           double lo,
                           double span,
                           double levelRatio,
                           double hysteresisRatio,
                           TSetupKinds kinds,
                           bool fallingEdge);

// A signal whose extremes lie about equally far on both sides of 0 and that fills at least
// an eighth of the range is symmetric; a nearly exactly centred one is also centred.
struct TSignalShape
{
    bool Symmetric = false;
    bool Centred = false;
};
TSignalShape SignalShape(double min, double max, double span);

// The trigger chosen once the amplitude phases have found the signal's extremes: the ratios
// to write (nothing when the kind is not set up or the value is not finite).
struct TFinalTrigger
{
    std::optional<double> LevelRatio;
    std::optional<double> HysteresisRatio;
};
TFinalTrigger FinalTrigger(double min,
                           double max,
                           double lo,
                           double span,
                           double levelRatio,
                           TSetupKinds kinds,
                           bool fallingEdge);

// The next time base (Longer: towards longer records). `frequencies` is the instrument's
// sample-frequency list, highest first; `maxTime` > 0 limits the record duration. At most
// one value changes: the sample frequency when it differs, else the record length.
struct TTimeBaseStep
{
    std::optional<double> SampleFrequency;
    std::optional<std::int64_t> RecordLength;
    bool Changed() const noexcept { return SampleFrequency || RecordLength; }
};
TTimeBaseStep NextTimeBase(double sampleFrequency,
                           std::int64_t recordLength,
                           std::int64_t recordLengthMax,
                           std::span<const double> frequencies,
                           TSetupKinds kinds,
                           bool longer,
                           double maxTime);

// The trigger time-out for a record: half its duration within 0.1 .. 100 s; nothing when
// the present one already equals it within 2^-32 s or the duration cannot be computed.
std::optional<double>
TriggerTimeOut(double sampleFrequency, std::int64_t recordLength, double presentTimeOut);

// The range seen at a block against the one seen at the block before.
struct TRangeTracking
{
    TRangeDirection Direction = TRangeDirection::rdUnknown;
    bool Changed = false;
    // The range reversed during an amplitude phase: it goes back and forth, the phase ends.
    bool PhaseFinished = false;
};
TRangeTracking
TrackRange(double range, double lastRange, TRangeDirection direction, bool amplitudePhase);

// Whether a one-shot set-up has used up its blocks or its record lasts longer than
// `maxTime`; a duration that cannot be computed counts as too long.
bool OneShotLimitReached(std::int32_t tryCount,
                         std::int64_t recordLength,
                         double sampleFrequency,
                         double maxTime);

} // namespace autosetup
} // namespace kelvara
