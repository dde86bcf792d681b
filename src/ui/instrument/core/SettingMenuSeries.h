#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// The value series and decisions of the instrument and trigger setting menus, without
// captions: the menus turn each value into its text. Values are in the setting's own unit
// (samples, seconds, percent, per mille, microseconds) unless a name says otherwise.

// The family codes of the setting menus: the GroupIndex of a family's value entries, ORed
// into the Tag of their parent.
namespace setting_family {
inline constexpr std::int32_t SampleFrequency = 1;
inline constexpr std::int32_t DataSize = 2;
inline constexpr std::int32_t Coupling = 3;
inline constexpr std::int32_t Range = 4;
inline constexpr std::int32_t Mode = 5;
inline constexpr std::int32_t PreTrigger = 6;
inline constexpr std::int32_t Clock = 7;
inline constexpr std::int32_t TimeOut = 8;
inline constexpr std::int32_t Level = 9;
inline constexpr std::int32_t Hysteresis = 10;
inline constexpr std::int32_t Kind = 11;
inline constexpr std::int32_t Source = 12;
inline constexpr std::int32_t ChannelCount = 13;
inline constexpr std::int32_t ResolutionMode = 14;
inline constexpr std::int32_t Resolution = 15;
inline constexpr std::int32_t HoldOff = 16;
inline constexpr std::int32_t MeasurementTime = 17;
inline constexpr std::int32_t TimePerDiv = 18;
inline constexpr std::int32_t ConditionTime = 19;
inline constexpr std::int32_t Delay = 20;
inline constexpr std::int32_t Level2 = 21;
inline constexpr std::int32_t Hysteresis2 = 22;
inline constexpr std::int32_t Condition = 23;
} // namespace setting_family

// The Tag of the entry that opens a value dialog; the time-out menu's has its own.
inline constexpr std::int64_t DialogEntryTag = -1;
inline constexpr std::int64_t TimeOutDialogTag = -2000;
inline constexpr std::int64_t TimeOutInfiniteTag = -1000;
inline constexpr std::int64_t HoldOffAutoTag = -2;

// One record length of the record-length menu. Binary entries show with a binary prefix;
// the first decimal entry starts a new column.
struct TRecordLengthEntry
{
    std::int64_t Value = 0;
    bool Binary = false;
    bool IsBreak = false;
    bool operator==(const TRecordLengthEntry &) const = default;
};

// The record lengths offered up to `max`: max itself (binary when a power of two), the
// powers of two below it down to 64, then from a new column the 5, 2 and 1 multiples of the
// powers of ten up to max down to 50. Nothing but what max itself gives for max below 64.
std::vector<TRecordLengthEntry> RecordLengthSeries(std::int64_t max);

// One time of the measurement-time or time-per-division menu: mantissa 1, 2 or 5 times
// 10^Exponent seconds, and the Tag that keeps both (MenuTimeTag).
struct TMenuTimeEntry
{
    std::int32_t Mantissa = 0;
    std::int32_t Exponent = 0;
    std::int64_t Tag = 0;
    double Value = 0;
};

// The 1-2-5 times from the first at or above `lowest` up to `highest`.
std::vector<TMenuTimeEntry> MenuTimeSeries(double lowest, double highest);
// The measurement times (perDivision false: 100 samples at the fastest rate to 1 s) or the
// times per division (10 samples to 0.1 s) for the maximum sample frequency `maxFrequency`
// in Hz; nothing when that is not a positive finite number.
std::vector<TMenuTimeEntry> MenuTimeSeriesFor(double maxFrequency, bool perDivision);
// The entry's time equals `current` (seconds) to a relative 1e-9; a negative current (not
// readable) matches nothing.
bool MenuTimeMatches(const TMenuTimeEntry &entry, double current) noexcept;
// The current measurement time (or time per division) of a record of `dataSize` samples at
// `sampleFrequency` Hz; -1 when either is missing or not positive.
double MenuCurrentTime(std::optional<double> dataSize,
                       std::optional<double> sampleFrequency,
                       bool perDivision) noexcept;

// The delay and condition-time values in microseconds: 0, then 10, 20, 50, 100, ... up to
// `limitMicroseconds`; nothing for a negative limit.
std::vector<std::int64_t> MicrosecondSeries(double limitMicroseconds);
// The limit of the delay menu: the smaller of the maximum delay and 5 s, in microseconds.
double DelayMenuLimit(std::optional<double> maxDelaySeconds) noexcept;

// The pre-trigger percentages 0, 10, ..., 100.
std::vector<std::int64_t> PreTriggerMenuTags();
// The level Tags in per mille, 875 down to 125; the hysteresis menu adds 50.
std::vector<std::int64_t> LevelMenuTags(bool hysteresis);
// The time-out Tags in milliseconds: -1000 (no limit), 0, 10, 100, 1000, 10000.
std::vector<std::int64_t> TimeOutMenuTags();

// One row of the coupling menu: the coupling's ordinal (its Tag and its bit in the mask of
// couplings) and whether it is the present one.
struct TCouplingRow
{
    std::int32_t Coupling = 0;
    bool Checked = false;
    bool operator==(const TCouplingRow &) const = default;
};

// The coupling rows: AC and DC volts from `couplings` (the mask as first read; 3 when it
// could not be read), then AC and DC amperes and ohms from `secondRead` when a second read
// gave one. `current` is the present coupling as its one-bit setting value; AC volts count
// as present for 0 as well.
std::vector<TCouplingRow> CouplingRows(std::uint64_t couplings,
                                       std::optional<std::uint64_t> secondRead,
                                       std::optional<std::int64_t> current);

// What the trigger source menu offers: the channel entries, the input entries or the
// further source bits, a separator, "none", the four combinations and the dialog entry.
struct TSourceMenuInput
{
    bool IsInstrument = false;
    std::int32_t ChannelCount = 0;
    std::uint64_t Sources = 0;
    // Per channel below ChannelCount: its trigger can natively take the setting Used.
    std::vector<bool> ChannelCanBeUsed;
    // The object offers trigger inputs (it may have none of them).
    bool HasInputs = false;
    // Per trigger input: Used can be written now.
    std::vector<bool> InputWritable;
    // Native and present write masks of the OR and AND settings.
    bool OrNative = false;
    bool AndNative = false;
    bool OrNow = false;
    bool AndNow = false;
    // The source bits that have a text.
    std::uint64_t BitsWithText = ~std::uint64_t{0};
};

struct TSourceMenuEntry
{
    enum class TKind : std::uint8_t { Channel, Input, SourceBit, Separator, Fixed, Dialog };
    TKind Kind = TKind::Fixed;
    std::int64_t Tag = 0;
    bool Enabled = true;
    bool operator==(const TSourceMenuEntry &) const = default;
};

std::vector<TSourceMenuEntry> TriggerSourceMenuEntries(const TSourceMenuInput &input);

// The source entry to check for the trigger's masks `sourceOR` and `sourceAND`, its
// offered sources and which of its inputs are used; -1 for the dialog entry.
std::int64_t TriggerSourceMenuValue(std::int64_t sourceOR,
                                    std::int64_t sourceAND,
                                    std::int64_t sources,
                                    const std::vector<bool> &inputsUsed);

// The refresh's reading of a ratio setting (x 2^52) in the menu's unit (100: percent,
// 1000: per mille) matches `tag` within 0.001.
bool RatioMatchesTag(std::int64_t setting, double unit, std::int64_t tag) noexcept;
// The time-out entry for a time-out setting (seconds x 2^32): its Tag in milliseconds, or
// nothing below -1000 ms (the dialog entry then).
std::optional<std::int64_t> TimeOutMenuTag(std::int64_t setting);
// The hold-off entry: -1 gives -2, 0 gives 0, any other value -1 (the dialog entry).
std::int64_t HoldOffMenuTag(std::int64_t setting) noexcept;
// A time setting (seconds x 2^40) in whole microseconds.
std::int64_t MicrosecondTag(std::int64_t setting);

} // namespace kelvara
