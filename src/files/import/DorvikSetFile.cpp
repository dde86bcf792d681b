/*
 * Turns an old setting file, held as an in-memory ini, into a TDorvikSetPlan, and computes where
 * its comments and trigger settings land. ReadDorvikSetPlan drives the work: it rejects unusable
 * files first, narrows the channels by the measure mode, reads each remaining channel, and then
 * settles references, ranges, comments, cursors and measurements. Texts become codes through
 * constant tables, and values that give no usable number fall back to fixed defaults. The order
 * matters, because later steps rely on the device, record length and channel flags set before.
 * Comment placement and the measurement time are worked out afterwards from the finished plan.
 */
#include "files/import/DorvikSetFile.h"

#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "platform/rtl/DateText.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <limits>

namespace kelvara {

namespace {

// Text is matched against the file, while the other texts name sections. Both prefixes end in a
// space because a number is appended directly, as in "ScopeMemo 1".
struct TDeviceRow
{
    std::u16string_view Text;
    TDorvikDevice Device;
    std::u16string_view Section;
    std::u16string_view CommentPrefix;
    std::u16string_view ReadoutPrefix;
};

// The voltmeter shares the oscilloscope's section and prefixes, so a section name does not tell
// the device; code that must tell the two apart has to test Device.
constexpr std::array<TDeviceRow, 4> DeviceRows{{
    {u"Oscilloscope",
     TDorvikDevice::dvOscilloscope,
     u"Oscilloscope",
     u"ScopeMemo ",
     u"SCOPE CURSOR READOUT Channel "},
    {u"Transient recorder",
     TDorvikDevice::dvTransientRecorder,
     u"Transient Recorder",
     u"TransientMemo ",
     u"TRANS CURSOR READOUT Channel "},
    {u"Spectrum analyzer",
     TDorvikDevice::dvSpectrumAnalyzer,
     u"Spectrum Analyzer",
     u"SpectrumMemo ",
     u"SPECTRUM CURSOR READOUT Channel "},
    {u"Voltmeter",
     TDorvikDevice::dvVoltmeter,
     u"Oscilloscope",
     u"ScopeMemo ",
     u"SCOPE CURSOR READOUT Channel "},
}};

// Returns a pointer into the constant table, so it stays valid for the whole run. dvNone has no
// row and gives null, which the three section lookups turn into an empty view.
const TDeviceRow *RowOf(TDorvikDevice device) noexcept
{
    for (const TDeviceRow &row : DeviceRows) {
        if (row.Device == device) {
            return &row;
        }
    }
    return nullptr;
}

// The masks are unsigned here so that bit 63, used by "External", can be written as a plain
// constant. DorvikTriggerSourceOf casts them to the signed fields.
struct TSourceRow
{
    std::u16string_view Text;
    std::uint64_t SourceOR;
    std::uint64_t SourceAND;
};

// "And" fills the AND mask and "Or" the OR mask for channels 1 and 2. Rows with two zero masks are
// not redundant: a text missing from the table gets the default OR mask 1 instead.
constexpr std::array<TSourceRow, 16> SourceRows{{
    {u"Ch1", 0x1, 0},
    {u"Ch2", 0x2, 0},
    {u"Ch3", 0x4, 0},
    {u"Ch4", 0x8, 0},
    {u"External", 0x8000000000000000, 0},
    {u"Analog external", 0x4000000000000000, 0},
    {u"And", 0, 0x3},
    {u"Or", 0x3, 0},
    {u"Xor", 0, 0},
    {u"NoTrig", 0, 0},
    {u"NeverTrig", 0, 0},
    {u"PxiExt", 0x2000000000000000, 0},
    {u"GenStart", 0x1000000000000000, 0},
    {u"GenStop", 0x0400000000000000, 0},
    {u"GenNew", 0x0800000000000000, 0},
    {u"Unknown", 0, 0},
}};

// In the order of TStdMeasurement; the duty cycle stands twice.
constexpr std::array<std::u16string_view, StdMeasurementCount> MeasurementKeys{
    u"Voltage left",
    u"Voltage right",
    u"Voltage difference",
    u"smTop",
    u"smBottom",
    u"smTopMinBottom",
    u"Slope",
    u"Maximum",
    u"Minimum",
    u"Peak-Peak",
    u"True RMS",
    u"Mean",
    u"Variance",
    u"StdDev",
    u"Frequency",
    u"Period",
    u"Duty cycle",
    u"Duty cycle",
    u"THD",
    u"Crest",
    u"Rise time left",
    u"Fall time",
    u"Slew rate left",
    u"Power",
    u"dBm",
    u"PeriodCount",
    u"PulseCount",
    u"PulseCountNegative",
    u"EdgeCountRising",
    u"EdgeCountFalling"};

// Folds just A to Z by adding 32; other characters, accented letters included, pass unchanged.
char16_t LowerAscii(char16_t ch) noexcept
{
    return ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch;
}

bool ContainsTextAscii(std::u16string_view text, std::u16string_view part) noexcept
{
    return std::search(text.begin(),
                       text.end(),
                       part.begin(),
                       part.end(),
                       [](char16_t a, char16_t b) { return LowerAscii(a) == LowerAscii(b); })
           != text.end();
}

// A plain substring search for the digits, enough for channel numbers 1 to 4: "Ch1Ch2" contains
// both 1 and 2.
bool ContainsNumber(std::u16string_view text, std::int32_t number)
{
    const WideString digits = IntToStr(number);
    return text.find(digits) != std::u16string_view::npos;
}

// Channel indexes count from 0 in the plan and from 1 in the file, so index 0 reads "Ch1".
WideString ChannelSection(std::int32_t i)
{
    return u"Ch" + IntToStr(i + 1);
}

// A number of the file; nothing for a missing key, a text that is no number, or an
// infinite value.
std::optional<double>
ReadNumber(const TMemIniFile &ini, std::u16string_view section, std::u16string_view key)
{
    // NaN as the default lets one isfinite test catch a missing key together with NaN and infinite
    // values.
    const double value = ini.ReadFloat(section, key, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double ReadFinite(const TMemIniFile &ini,
                  std::u16string_view section,
                  std::u16string_view key,
                  double defaultValue)
{
    return ReadNumber(ini, section, key).value_or(defaultValue);
}

std::int64_t RoundToInt64(double value) noexcept
{
    constexpr double limit = 9.2e18;
    return static_cast<std::int64_t>(std::nearbyint(std::clamp(value, -limit, limit)));
}

// Clamping to 2e9 rather than to the int32 maximum leaves room for the small margins
// DorvikCommentPlace adds to the result.
std::int32_t ScaleRound(double value) noexcept
{
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(value, -2e9, 2e9)));
}

// The channels MeasureMode leaves in use; false when it selects none.
bool NarrowChannels(std::u16string_view mode, std::vector<TDorvikChannelPlan> &channels)
{
    // Flags are cleared here but never set, so a channel already switched off stays off.
    for (std::size_t i = 0; i < channels.size(); ++i) {
        bool &used = channels[i].Used;
        // "Chop" has to be tested before "Ch": it contains "Ch" but no digit, so the next branch
        // would switch off both of its channels.
        if (SameTextAscii(mode, u"Chop")) {
            used = used && i < 2;
        } else if (ContainsTextAscii(mode, u"Ch")) {
            // The mode text lists the channels by number, so "Ch2" keeps index 1 and clears the
            // others.
            used = used && ContainsNumber(mode, std::int32_t(i) + 1);
        } else if (SameTextAscii(mode, u"None")) {
            used = false;
        } else {
            // Any other mode, "XY" among them, works on the first two channels.
            used = used && i < 2;
        }
    }
    return !SameTextAscii(mode, u"None");
}

// Works like NarrowChannels on the reference flags: "Both" keeps the first two, "Ref2" keeps index
// 1, and any other text, including the default "None", clears them all.
void NarrowReferences(std::u16string_view mode, std::vector<TDorvikChannelPlan> &channels)
{
    for (std::size_t i = 0; i < channels.size(); ++i) {
        bool &ref = channels[i].RefUsed;
        if (SameTextAscii(mode, u"Both")) {
            ref = ref && i < 2;
        } else if (ContainsTextAscii(mode, u"Ref")) {
            ref = ref && ContainsNumber(mode, std::int32_t(i) + 1);
        } else {
            ref = false;
        }
    }
}

// The loop index serves both as table position and as enum value, so the key table must keep the
// enum's order. A true "Duty cycle" sets two measurements, as that key stands twice.
TStdMeasurements ReadMeasurementKeys(const TMemIniFile &ini, std::u16string_view section)
{
    TStdMeasurements set;
    for (unsigned m = 0; m < StdMeasurementCount; ++m) {
        if (ini.ReadBool(section, MeasurementKeys[m], false)) {
            set.Include(static_cast<TStdMeasurement>(m));
        }
    }
    return set;
}

// Comment sections are numbered from 1 and the first missing number ends the list, so a comment
// behind a gap is not read.
std::vector<TDorvikComment> ReadComments(const TMemIniFile &ini, std::u16string_view prefix)
{
    std::vector<TDorvikComment> comments;
    for (std::int32_t k = 1;; ++k) {
        const WideString section = WideString(prefix) + IntToStr(k);
        if (!ini.SectionExists(section)) {
            break;
        }
        TDorvikComment comment;
        for (std::int32_t line = 1;; ++line) {
            const WideString text = ini.ReadString(section, u"Line " + IntToStr(line), u"");
            // An empty or missing line ends the text. A blank line inside a comment therefore has
            // to be stored with at least its leading character.
            if (text.empty()) {
                break;
            }
            // The first stored character is not part of the text and is dropped. The line is known
            // not to be empty here, so substr(1) cannot throw.
            comment.Lines.push_back(text.substr(1));
        }
        comment.ShapeLeft = ini.ReadInteger(section, u"Shape left", 0);
        comment.ShapeTop = ini.ReadInteger(section, u"Shape top", 0);
        comment.Shape = ini.ReadInteger(section, u"Shape", 0);
        comment.LineStart = ini.ReadInteger(section, u"Line start point", 0);
        comment.LineWidth = ini.ReadInteger(section, u"Line width", 0);
        comment.LineHeight = ini.ReadInteger(section, u"Line height", 0);
        comments.push_back(std::move(comment));
    }
    return comments;
}

} // namespace

TDorvikDevice DorvikDeviceOf(std::u16string_view text) noexcept
{
    for (const TDeviceRow &row : DeviceRows) {
        if (SameTextAscii(text, row.Text)) {
            return row.Device;
        }
    }
    return TDorvikDevice::dvNone;
}

std::u16string_view DorvikDeviceSection(TDorvikDevice device) noexcept
{
    const TDeviceRow *row = RowOf(device);
    return row != nullptr ? row->Section : std::u16string_view();
}

std::u16string_view DorvikCommentPrefix(TDorvikDevice device) noexcept
{
    const TDeviceRow *row = RowOf(device);
    return row != nullptr ? row->CommentPrefix : std::u16string_view();
}

std::u16string_view DorvikReadoutPrefix(TDorvikDevice device) noexcept
{
    const TDeviceRow *row = RowOf(device);
    return row != nullptr ? row->ReadoutPrefix : std::u16string_view();
}

TDorvikTriggerSource DorvikTriggerSourceOf(std::u16string_view text) noexcept
{
    for (const TSourceRow &row : SourceRows) {
        if (SameTextAscii(text, row.Text)) {
            // The cast keeps the bit pattern, so "External" becomes the most negative 64-bit
            // value. Treat the result as a mask, not as a number.
            return {static_cast<std::int64_t>(row.SourceOR),
                    static_cast<std::int64_t>(row.SourceAND)};
        }
    }
    return {};
}

std::uint32_t DorvikTriggerKindOf(std::u16string_view text) noexcept
{
    // The position in this list is the returned code, so the order must not change.
    static constexpr std::array<std::u16string_view, 4> kinds{
        u"Rising", u"Falling", u"InWindow", u"OutWindow"};
    for (std::uint32_t i = 0; i < kinds.size(); ++i) {
        if (SameTextAscii(text, kinds[i])) {
            return i;
        }
    }
    return 0;
}

TStdMeasurements DorvikMeasurementsOfKey(std::u16string_view key) noexcept
{
    TStdMeasurements set;
    for (unsigned m = 0; m < StdMeasurementCount; ++m) {
        // The loop goes on after a match because "Duty cycle" has to find both of its entries.
        if (SameTextAscii(key, MeasurementKeys[m])) {
            set.Include(static_cast<TStdMeasurement>(m));
        }
    }
    return set;
}

std::u16string_view DorvikMeasurementKey(TStdMeasurement measurement) noexcept
{
    const auto m = static_cast<std::size_t>(measurement);
    // The bound check covers enum values outside the key table, which give an empty key.
    return m < MeasurementKeys.size() ? MeasurementKeys[m] : std::u16string_view();
}

// Maps -sensitivity to 0, zero volts to 0.5 and +sensitivity to 1: 0.1 V at sensitivity 0.2 gives
// (0.5 + 1) / 2 = 0.75.
double DorvikTriggerLevel(std::u16string_view value, double sensitivity) noexcept
{
    double v = 0;
    // Writing !(sensitivity > 0) also rejects NaN, which a test for <= 0 would let through.
    if (!TryStrToFloat(value, v) || !std::isfinite(v) || !(sensitivity > 0)) {
        return 0.5;
    }
    const double level = (v / sensitivity + 1) / 2;
    // A finite value divided by a very small sensitivity can still overflow, hence the second
    // finite test.
    return std::isfinite(level) ? level : 0.5;
}

// A hysteresis is a width, not a position, so the + 1 of the level formula is absent: 0.05 V at
// sensitivity 0.2 gives 0.125.
double DorvikTriggerHysteresis(std::u16string_view value, double sensitivity) noexcept
{
    double v = 0;
    if (!TryStrToFloat(value, v) || !std::isfinite(v) || !(sensitivity > 0)) {
        return 0.0625;
    }
    const double hysteresis = v / sensitivity / 2;
    return std::isfinite(hysteresis) ? hysteresis : 0.0625;
}

double DorvikPreSamples(double postSamples, std::int64_t dataSize) noexcept
{
    if (dataSize <= 0 || !std::isfinite(postSamples)) {
        return 0;
    }
    // 128 post samples of 512 give 0.75. More post samples than the record holds would go negative
    // and are cut to 0; a negative count would exceed 1, but the plan's PostSamples is clamped
    // beforehand.
    return std::max(0.0, 1 - postSamples / double(dataSize));
}

// With sensitivity 0.2 and offset 0, gain 1 gives 0 .. 1 and gain 2 gives 0.25 .. 0.75. An offset
// of 0.1 at gain 1 shifts the range down to -0.25 .. 0.75.
TDorvikRange DorvikAxisRange(double sensitivity, double offset, double gain) noexcept
{
    const double span = 2 * sensitivity * gain;
    const TDorvikRange range{(-sensitivity - offset) / span + 0.5,
                             (sensitivity - offset) / span + 0.5};
    // The division has already run, so a zero span or overflow shows up here and is replaced by
    // the full range 0 .. 1.
    if (span == 0 || !std::isfinite(range.Low) || !std::isfinite(range.High)) {
        return {};
    }
    return range;
}

TDorvikRange DorvikScrollRange(
    bool spectrum, double offset, double gain, double recordLength, double postSamples) noexcept
{
    double unit = recordLength;
    // For 1000 post samples log2 is about 9.97, floored to 9, so the unit is 2^8 = 256. Zero post
    // samples have no logarithm and give the default range.
    if (spectrum) {
        if (!(postSamples > 0) || !std::isfinite(postSamples)) {
            return {};
        }
        unit = std::ldexp(1.0, static_cast<int>(std::floor(std::log2(postSamples))) - 1);
    }
    if (unit == 0 || gain == 0) {
        return {};
    }
    // For a record of 1000 samples, offset 250 and gain 2 give 0.25 .. 0.75.
    const TDorvikRange range{offset / unit, offset / unit + 1 / gain};
    if (!std::isfinite(range.Low) || !std::isfinite(range.High)) {
        return {};
    }
    return range;
}

TDorvikCommentPlace DorvikCommentPlace(const TDorvikComment &comment,
                                       const TDorvikTextMeasurer &measurer,
                                       const TRect &drawRect,
                                       std::int32_t oldWidth,
                                       std::int32_t oldHeight)
{
    TDorvikCommentPlace place;
    for (std::size_t i = 0; i < comment.Lines.size(); ++i) {
        if (i > 0) {
            place.Text += u"\n";
        }
        place.Text += comment.Lines[i];
    }
    std::int64_t w = 0;
    // The box starts with 2 pixels of height and gains 1 per line; the width follows the widest
    // line plus 1.
    std::int64_t h = 2;
    for (const WideString &line : comment.Lines) {
        w = std::max<std::int64_t>(w, measurer.Width(line));
        // The leading "W" gives a blank line a character to measure.
        h += std::int64_t(measurer.Height(u"W" + line)) + 1;
    }
    w += 1;
    double wf = double(w);
    double hf = double(h);
    // The text size is enlarged by shape code. One line of 49 x 13 pixels gives w = 50 and h = 16;
    // shape 0 makes that 60 x 19, and the place becomes 65 x 28 with the margins below.
    if (comment.Shape == 0 || comment.Shape == 2) {
        wf *= 1.2;
        hf *= 1.2;
    } else if (comment.Shape == 4) {
        wf *= 1.5;
        hf *= 1.2;
    }
    const std::int32_t boxW = ScaleRound(wf);
    const std::int32_t boxH = ScaleRound(hf);
    place.Width = boxW + 1 + 4;
    place.Height = boxH + 1 + 8;
    // Without an old screen size nothing can be scaled. The text and size are still returned, with
    // the default position and no pointer.
    if (oldWidth <= 0 || oldHeight <= 0) {
        return place;
    }
    const std::int64_t drawW = drawRect.Width();
    const std::int64_t drawH = drawRect.Height();
    // X and Y are the box centre. The old corner is scaled, but half the box is added unscaled,
    // because text keeps its pixel size: ShapeLeft 100 on a 400 pixel screen, drawn 800 wide from
    // 0 with boxW 60, gives 200 + 30 = 230. The 64-bit products avoid overflow before the clamp.
    place.X = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        drawRect.Left + drawW * comment.ShapeLeft / oldWidth + (std::int64_t(boxW) + 1) / 2,
        INT32_MIN,
        INT32_MAX));
    place.Y = static_cast<std::int32_t>(std::clamp<std::int64_t>(
        drawRect.Top + drawH * comment.ShapeTop / oldHeight + (std::int64_t(boxH) + 1) / 2,
        INT32_MIN,
        INT32_MAX));
    if (comment.LineStart == 0) {
        return place;
    }
    // The pointer is worked out in old screen pixels from the box side given by LineStart, then
    // scaled once at the end.
    const std::int64_t l = comment.ShapeLeft;
    const std::int64_t t = comment.ShapeTop;
    const std::int64_t r = l + boxW;
    const std::int64_t b = t + boxH;
    std::int64_t x = l;
    std::int64_t y = t;
    switch (comment.LineStart) {
    case 1:
        y = (t + b - 2) / 2;
        break;
    case 2:
        x = (l + r - 2) / 2;
        break;
    case 3:
        // With ShapeLeft 100 and boxW 60 the start is x = 158; a LineWidth of 42 leads to 200,
        // which scales to 400 when 400 old pixels become 800.
        x = r - 2;
        y = (t + b - 2) / 2;
        break;
    case 4:
        x = (l + r - 2) / 2;
        y = b - 2;
        break;
    // Other nonzero codes start at the box's top left corner.
    default:
        break;
    }
    x += comment.LineWidth;
    y += comment.LineHeight;
    place.PointerEnd =
        TPoint{static_cast<std::int32_t>(
                   std::clamp<std::int64_t>(x * drawW / oldWidth, INT32_MIN, INT32_MAX)),
               static_cast<std::int32_t>(
                   std::clamp<std::int64_t>(y * drawH / oldHeight, INT32_MIN, INT32_MAX))};
    return place;
}

TDateTime TDorvikSetPlan::MeasurementTime(TDateTime now) const noexcept
{
    if (SettingsOnly) {
        return 0;
    }
    double moment = 0;
    if (MeasureMoment.empty() || !TryTextToDate(MeasureMoment, moment)) {
        moment = now;
    }
    // 0 is kept for settings-only imports, so a real moment of 0 is moved to 1.
    return moment == 0 ? 1 : moment;
}

TDorvikSetPlan ReadDorvikSetPlan(const TMemIniFile &ini,
                                 const std::vector<double> &currentRanges,
                                 bool settingsOnly,
                                 bool withGraph)
{
    TDorvikSetPlan plan;
    plan.Device = DorvikDeviceOf(ini.ReadString(u"Common", u"Active device", u"None"));
    const std::optional<double> recordLength = ReadNumber(ini, u"Horizontal", u"RecordLength");
    const double records = recordLength.value_or(512);
    // Records of at least 1 keep the cursor divisions below valid, and the upper bound keeps the
    // length within 32 bits. On this return the plan still has its defaults, SettingsOnly = true
    // included.
    if (plan.Device == TDorvikDevice::dvNone || !(records >= 1) || records > INT32_MAX) {
        plan.Result = DorvikImportNotCompatible;
        return plan;
    }
    const bool spectrum = plan.Device == TDorvikDevice::dvSpectrumAnalyzer;
    plan.SettingsOnly = settingsOnly || plan.Device == TDorvikDevice::dvVoltmeter;
    plan.FileChannels = ini.SectionExists(u"Ch3") ? 4 : 2;
    // Channels beyond the instrument's are dropped; with empty currentRanges the count is 0 and
    // the channel loops do nothing.
    plan.Count =
        std::min<std::int32_t>(plan.FileChannels, static_cast<std::int32_t>(currentRanges.size()));
    plan.Channels.resize(static_cast<std::size_t>(plan.Count));
    for (std::int32_t i = 0; i < plan.Count; ++i) {
        TDorvikChannelPlan &channel = plan.Channels[std::size_t(i)];
        // The instrument's present range stays in place for channels that the loop below skips.
        channel.Sensitivity = currentRanges[std::size_t(i)];
        // This marks mere candidates; the reference mode and the Used flags narrow them further
        // down.
        channel.RefUsed = !(plan.SettingsOnly || !withGraph || spectrum);
    }

    const WideString acquisition = ini.ReadString(u"Mode", u"AcquisitionMode", u"Hold");
    if (SameTextAscii(acquisition, u"Continuous") || SameTextAscii(acquisition, u"OneShot")) {
        plan.Result |= DorvikImportMeasuring;
    }
    // Must run before the channel loop, which reads settings just for channels still marked Used.
    if (!NarrowChannels(ini.ReadString(u"Mode", u"MeasureMode", u"None"), plan.Channels)) {
        // Assigned rather than or-ed, so a measuring bit set above is dropped.
        plan.Result = DorvikImportNoChannels;
        return plan;
    }

    plan.Resolution =
        static_cast<std::uint32_t>(ini.ReadInteger(u"Common", u"HardwareResolution", 0));
    plan.RecordLength = static_cast<std::int64_t>(records);
    // A frequency that is no number is as invalid as one that is not above 0.
    double frequency = 25000000;
    const WideString frequencyText = ini.ReadString(u"Horizontal", u"SampleFrequency", u"");
    // An absent key keeps the 25000000 default and is accepted; a text that fails to parse leaves
    // SampleFrequency unset.
    if ((frequencyText.empty() || TryStrToFloat(frequencyText, frequency)) && frequency > 0
        && std::isfinite(frequency)) {
        plan.SampleFrequency = frequency;
    }
    plan.StreamMode = plan.Device == TDorvikDevice::dvTransientRecorder;
    // A stream block holds a tenth of a second: 1000 samples per second give 100. The minimum of 2
    // also applies when the frequency is unset.
    plan.DataSize =
        plan.StreamMode
            ? std::max<std::int64_t>(2, RoundToInt64(plan.SampleFrequency.value_or(0) / 10))
            : plan.RecordLength;
    plan.PostSamples = std::clamp(
        ReadFinite(ini, u"Horizontal", u"PostSamples", 512), 0.0, double(plan.RecordLength));
    plan.TriggerSource = DorvikTriggerSourceOf(ini.ReadString(u"Trigger", u"Source", u"Ch1"));
    plan.TriggerTimeOut = ReadFinite(ini, u"Trigger", u"TimeOut", 1);
    plan.TriggerKind = DorvikTriggerKindOf(ini.ReadString(u"Trigger", u"Kind", u"Rising"));

    const WideString volt = GlobalUnitText(VoltUnitTextID);
    for (std::int32_t i = 0; i < plan.Count; ++i) {
        TDorvikChannelPlan &channel = plan.Channels[std::size_t(i)];
        const WideString section = ChannelSection(i);
        // ShowChannel defaults to false, so a channel without that key is switched off even if the
        // measure mode selected it.
        if (!channel.Used || !ini.SectionExists(section)
            || !ini.ReadBool(section, u"ShowChannel", false)) {
            channel.Used = false;
            continue;
        }
        channel.CouplingAC = SameTextAscii(ini.ReadString(section, u"Coupling", u"AC"), u"AC");
        // Read before the trigger values and the axis range, which all divide by it.
        channel.Sensitivity = ReadFinite(ini, section, u"Sensitivity", 0.2);
        channel.AutoRanging = ini.ReadBool(section, u"AutoRanging", true);
        channel.ProbeGain = ini.ReadBool(section, u"Probe x10", false) ? 10 : 1;
        const WideString number = IntToStr(i + 1);
        // The default text is not a number, so a missing level ends up at 0.5; the hysteresis
        // below falls back to 0.0625 in the same way.
        channel.TriggerLevel = DorvikTriggerLevel(
            ini.ReadString(u"Trigger", u"Ch" + number + u" Level", u"AutoLevelPeakPeak"),
            channel.Sensitivity);
        channel.TriggerHysteresis = DorvikTriggerHysteresis(
            ini.ReadString(u"Trigger", u"Ch" + number + u" rHysteresis", u"AutoHystPeakPeak"),
            channel.Sensitivity);
        channel.UnitsGain = ReadFinite(ini, section, u"UnitsGain", 1);
        if (SameTextAscii(ini.ReadString(section, u"Invert", u"Off"), u"On")) {
            channel.UnitsGain = -channel.UnitsGain;
        }
        channel.UnitsOffset = ReadFinite(ini, section, u"UnitsOffset", 0);
        channel.Unit = UnitFromStoredTextDef(ini.ReadString(section, u"Units", u"V"), volt);
        channel.AxisRange = DorvikAxisRange(channel.Sensitivity,
                                            ReadFinite(ini, section, u"Offset", 0),
                                            ReadFinite(ini, section, u"Gain", 1));
    }

    const std::int32_t average = ini.ReadInteger(u"Mode", u"AverageNumber", 1);
    plan.AverageCount = average > 1 ? std::uint32_t(average) : 1;
    plan.AverageCurrent = static_cast<std::uint32_t>(
        std::max(0, ini.ReadInteger(u"Mode", u"Current average measurement", 1)));
    // MathMask stays empty for any other mode, which differs from 0, the mask for adding.
    if (plan.Count > 1) {
        const WideString math = ini.ReadString(u"Mode", u"MathMode", u"");
        if (SameTextAscii(math, u"Ch1plusCh2")) {
            plan.MathMask = 0;
        } else if (SameTextAscii(math, u"Ch1MinCh2")) {
            plan.MathMask = 2;
        } else if (SameTextAscii(math, u"Ch2MinCh1")) {
            plan.MathMask = 1;
        }
    }

    const std::u16string_view device = DorvikDeviceSection(plan.Device);
    // A spectrum keeps its scroll values in the device's own section, with a whole-number offset;
    // the other devices share [Horizontal].
    if (spectrum) {
        plan.ScrollRange = DorvikScrollRange(true,
                                             ini.ReadInteger(device, u"Offset", 0),
                                             ReadFinite(ini, device, u"Gain", 1),
                                             double(plan.RecordLength),
                                             plan.PostSamples);
    } else {
        plan.ScrollRange = DorvikScrollRange(false,
                                             ReadFinite(ini, u"Horizontal", u"Offset", 0),
                                             ReadFinite(ini, u"Horizontal", u"Gain", 1),
                                             double(plan.RecordLength),
                                             plan.PostSamples);
    }

    if (!plan.SettingsOnly) {
        NarrowReferences(ini.ReadString(u"Mode", u"ReferenceMode", u"None"), plan.Channels);
    }
    plan.XY = SameTextAscii(ini.ReadString(u"Mode", u"MeasureMode", u"None"), u"XY");
    if (plan.XY) {
        if (plan.Count < 2) {
            for (TDorvikChannelPlan &channel : plan.Channels) {
                channel.RefUsed = false;
            }
        } else if (plan.Channels[0].RefUsed || plan.Channels[1].RefUsed) {
            // An XY graph pairs the first two channels, so a reference for one of them brings in
            // the other.
            plan.Channels[0].RefUsed = plan.Channels[1].RefUsed = true;
        }
    } else {
        for (TDorvikChannelPlan &channel : plan.Channels) {
            // Needs the final Used flags, so it has to follow the channel loop.
            channel.RefUsed = channel.RefUsed && channel.Used;
        }
    }

    plan.PreviousWidth = ini.ReadInteger(device, u"Previous width", 0);
    plan.PreviousHeight = ini.ReadInteger(device, u"Previous height", 0);
    plan.Comments = ReadComments(ini, DorvikCommentPrefix(plan.Device));
    const WideString cursors = ini.ReadString(device, u"CursorType", u"NoCursors");
    plan.ShowVCursors = SameTextAscii(cursors, u"Large") || SameTextAscii(cursors, u"Small");
    const double length = double(plan.RecordLength);
    plan.Cursor0 = ReadFinite(ini, device, u"LeftCursorSampleNrCh1", 0) / length;
    // A missing right cursor falls on the last sample: 511 / 512 for a record of 512.
    plan.Cursor1 = ReadFinite(ini, device, u"RightCursorSampleNrCh1", length - 1) / length;
    // Readout sections count channels from 0, unlike the "Ch1" sections. The measurements of all
    // imported channels are merged into one set, unused channels included.
    for (std::int32_t c = 0; c < plan.Count; ++c) {
        plan.ReadoutMeasurements =
            plan.ReadoutMeasurements
            | ReadMeasurementKeys(ini, WideString(DorvikReadoutPrefix(plan.Device)) + IntToStr(c));
    }
    if (plan.Device == TDorvikDevice::dvVoltmeter) {
        for (std::int32_t i = 0; i < plan.Count; ++i) {
            if (!plan.Channels[std::size_t(i)].Used) {
                continue;
            }
            for (std::int32_t d = 1; d <= 3; ++d) {
                // Here display and channel both count from 1, so display 2 of the first channel is
                // "Voltmeter display 2,1". A missing section yields an empty key, which matches no
                // measurement.
                const WideString section =
                    u"Voltmeter display " + IntToStr(d) + u"," + IntToStr(i + 1);
                plan.VoltmeterMeasurements =
                    plan.VoltmeterMeasurements
                    | DorvikMeasurementsOfKey(ini.ReadString(section, u"Measurement", u""));
            }
        }
    }
    // Kept as text because parsing needs a fallback time, which MeasurementTime receives later.
    plan.MeasureMoment = ini.ReadString(u"Common", u"MeasureMoment", u"");
    return plan;
}

bool IsDorvikSettingsOnlyFile(std::u16string_view fileName) noexcept
{
    if (fileName.size() < 4) {
        return false;
    }
    // Compares the last four characters without parsing a path; the length test above keeps substr
    // in range.
    const std::u16string_view extension = fileName.substr(fileName.size() - 4);
    return SameTextAscii(extension, u".SET") || SameTextAscii(extension, u".GEG");
}

WideString DorvikDataFileName(const WideString &fileName)
{
    std::filesystem::path path(WideToUtf8(fileName));
    // A data file name is returned as given, so "a.dat" keeps its lower case. Otherwise just the
    // last extension is replaced: "a.b.SET" becomes "a.b.DAT".
    if (SameTextAscii(Utf8ToWide(path.extension().string()), u".DAT")) {
        return fileName;
    }
    path.replace_extension(".DAT");
    return Utf8ToWide(path.string());
}

} // namespace kelvara
