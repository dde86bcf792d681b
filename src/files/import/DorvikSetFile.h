#pragma once

#include "foundation/UIEnumerations.h"
#include "platform/rtl/TDateTime.h"
#include "platform/rtl/TRect.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvara {

class TMemIniFile;

// What a setting file of the older Dorvik software (".SET", or the ".GEG" beside a ".DAT"
// data file) asks of this program, read without touching an instrument or a window: the
// instrument settings, the processing of each channel, the graph's lines, ranges, comments
// and cursors, and the meter of the old voltmeter. ImportDorvikSetFile (files/import/setup)
// carries the plan out. Pure functions over an in-memory ini; any thread.

// The old software's screens.
enum class TDorvikDevice : std::uint8_t {
    dvNone,
    dvOscilloscope,
    dvTransientRecorder,
    dvSpectrumAnalyzer,
    dvVoltmeter
};

// Result bits of an import.
inline constexpr std::uint32_t DorvikImportMeasuring = 0x2000000;
inline constexpr std::uint32_t DorvikImportNotCompatible = 0x80000000;
inline constexpr std::uint32_t DorvikImportNoChannels = 0x84000000;

// [Common] "Active device"; dvNone for any text it does not know (any letter case).
TDorvikDevice DorvikDeviceOf(std::u16string_view text) noexcept;
// The section of the device's own settings and the prefixes of its comment and cursor
// readout sections ("" for dvNone).
std::u16string_view DorvikDeviceSection(TDorvikDevice device) noexcept;
std::u16string_view DorvikCommentPrefix(TDorvikDevice device) noexcept;
std::u16string_view DorvikReadoutPrefix(TDorvikDevice device) noexcept;

// The instrument trigger's source masks for [Trigger] Source; an unknown source is
// channel 1.
struct TDorvikTriggerSource
{
    std::int64_t SourceOR = 1;
    std::int64_t SourceAND = 0;
};
TDorvikTriggerSource DorvikTriggerSourceOf(std::u16string_view text) noexcept;
// The channel trigger kind code for [Trigger] Kind: rising 0, falling 1, in window 2, out of
// window 3; every other kind 0.
std::uint32_t DorvikTriggerKindOf(std::u16string_view text) noexcept;
// The standard measurements the old software kept under `key` (any letter case): one, or
// both duty cycles for "Duty cycle"; empty for an unknown key.
TStdMeasurements DorvikMeasurementsOfKey(std::u16string_view key) noexcept;
// The key of a measurement in the old files.
std::u16string_view DorvikMeasurementKey(TStdMeasurement measurement) noexcept;

// The channel trigger's level and hysteresis as ratios of the range span from the old
// volts: (v / s + 1) / 2 and v / s / 2, with 0.5 and 0.0625 for a value that is no number
// and for a sensitivity that is not above 0.
double DorvikTriggerLevel(std::u16string_view value, double sensitivity) noexcept;
double DorvikTriggerHysteresis(std::u16string_view value, double sensitivity) noexcept;
// The pre-trigger ratio for the post samples of a record of dataSize samples, never below
// 0 (and 0 without samples).
double DorvikPreSamples(double postSamples, std::int64_t dataSize) noexcept;

// A relative range; 0 .. 1 stands in where the old values give none.
struct TDorvikRange
{
    double Low = 0;
    double High = 1;
};
// The vertical axis range of a channel of the given sensitivity (volts over half the
// screen), offset and zoom.
TDorvikRange DorvikAxisRange(double sensitivity, double offset, double gain) noexcept;
// The horizontal scroll range: offset / unit .. offset / unit + 1 / gain, where the unit is
// the record length, or for a spectrum 2^(floor(log2(post samples)) - 1).
TDorvikRange DorvikScrollRange(
    bool spectrum, double offset, double gain, double recordLength, double postSamples) noexcept;

// One comment of the old screen: its text lines and its box and pointer in the old
// screen's pixels.
struct TDorvikComment
{
    std::vector<WideString> Lines;
    std::int32_t ShapeLeft = 0;
    std::int32_t ShapeTop = 0;
    std::int32_t Shape = 0;
    // 0: no pointer line; 1 .. 4: the left, top, right or bottom side of the box.
    std::int32_t LineStart = 0;
    std::int32_t LineWidth = 0;
    std::int32_t LineHeight = 0;
};

// Measures text as the old screen drew its comments (8-point sans serif): the width of a
// text and its line height, in pixels.
struct TDorvikTextMeasurer
{
    std::function<std::int32_t(std::u16string_view)> Width;
    std::function<std::int32_t(std::u16string_view)> Height;
};

// Where a comment goes on a graph whose draw rectangle is `drawRect`, the old screen having
// been oldWidth x oldHeight pixels. Centre -1, -1 centres it (an old size of 0).
struct TDorvikCommentPlace
{
    WideString Text;
    std::int32_t X = -1;
    std::int32_t Y = -1;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // The pointer's end as an offset within the draw rectangle.
    std::optional<TPoint> PointerEnd;
};
TDorvikCommentPlace DorvikCommentPlace(const TDorvikComment &comment,
                                       const TDorvikTextMeasurer &measurer,
                                       const TRect &drawRect,
                                       std::int32_t oldWidth,
                                       std::int32_t oldHeight);

// One channel of the file.
struct TDorvikChannelPlan
{
    // The channel is imported and shown.
    bool Used = true;
    // A reference line is loaded for it.
    bool RefUsed = false;
    // Only for used channels:
    bool CouplingAC = true;
    double Sensitivity = 0.2;
    bool AutoRanging = true;
    double ProbeGain = 1;
    double TriggerLevel = 0.5;
    double TriggerHysteresis = 0.0625;
    // The unit conversion: gain (negated for an inverted channel), output offset and unit.
    double UnitsGain = 1;
    double UnitsOffset = 0;
    WideString Unit;
    TDorvikRange AxisRange;
};

// The whole plan of one import.
struct TDorvikSetPlan
{
    TDorvikDevice Device = TDorvikDevice::dvNone;
    // No data is loaded (a ".SET" or ".GEG" file, or a voltmeter).
    bool SettingsOnly = true;
    // The result the import answers when nothing fails.
    std::uint32_t Result = 0;
    // Channels in the file (2 or 4) and channels imported (at most the instrument's).
    std::int32_t FileChannels = 2;
    std::int32_t Count = 0;
    std::vector<TDorvikChannelPlan> Channels;

    bool StreamMode = false;
    std::int64_t DataSize = 512;
    std::uint32_t Resolution = 0;
    // Not written when it is no number above 0.
    std::optional<double> SampleFrequency;
    std::int64_t RecordLength = 512;
    // Within 0 .. RecordLength.
    double PostSamples = 512;
    TDorvikTriggerSource TriggerSource;
    double TriggerTimeOut = 1;
    std::uint32_t TriggerKind = 0;

    // Averaging blocks' count (none below 2) and their current count at the end.
    std::uint32_t AverageCount = 1;
    std::uint32_t AverageCurrent = 1;
    // The add/subtract block's operation mask over channels 1 and 2.
    std::optional<std::uint32_t> MathMask;
    bool XY = false;
    TDorvikRange ScrollRange;

    std::int32_t PreviousWidth = 0;
    std::int32_t PreviousHeight = 0;
    std::vector<TDorvikComment> Comments;
    bool ShowVCursors = false;
    double Cursor0 = 0;
    double Cursor1 = 1;
    TStdMeasurements ReadoutMeasurements;
    TStdMeasurements VoltmeterMeasurements;
    // [Common] MeasureMoment as written.
    WideString MeasureMoment;

    // Which measurement the old instrument was taking: 0 for a settings-only import,
    // otherwise the moment, `now` when it is empty or no date, and never 0.
    TDateTime MeasurementTime(TDateTime now) const noexcept;
};

// Reads the plan from a setting file. currentRanges holds the instrument's channel ranges
// (its size is the instrument's channel count), which stand for the sensitivity of the
// channels the file does not set. settingsOnly: the file holds no data; withGraph: a graph
// is rebuilt. A file of an unknown device or a record length below 1 answers
// DorvikImportNotCompatible, one that selects no channel DorvikImportNoChannels; the rest of
// the plan is then not read.
TDorvikSetPlan ReadDorvikSetPlan(const TMemIniFile &ini,
                                 const std::vector<double> &currentRanges,
                                 bool settingsOnly,
                                 bool withGraph);

// The file name is a setting file (extension ".SET" or ".GEG" in any case).
bool IsDorvikSettingsOnlyFile(std::u16string_view fileName) noexcept;
// The data file of an import: the name with the extension ".DAT".
WideString DorvikDataFileName(const WideString &fileName);

} // namespace kelvara
