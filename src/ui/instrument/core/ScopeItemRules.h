#pragma once

#include "foundation/CommonInterfaces.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kelvara {

// What the text, list and spin items of the instrument and channel dock bars show, free of
// windows: their placeholders, captions, hints, visible and enabled states, the lines of
// the bandwidth, range and coupling lists and the values their steps write. Every function
// reads the next settings group of the bound instrument or channel; a failed read shows
// "-" in a text and ends a list where it stands. Numbers are written with 6 digits, at
// most 3 decimals and no trailing zeros, the unit text directly behind the prefix. Main
// thread (the texts come from the user-interface text table).

// Caption and hint of a text item.
struct TItemTexts
{
    WideString Caption;
    WideString Hint;
    friend bool operator==(const TItemTexts &, const TItemTexts &) = default;
};

// The text shown for a value that cannot be read.
inline constexpr char16_t UnreadableText[] = u"-";

// `value` as the items write numbers ("50 M" for 5e7), followed directly by `unit`.
WideString ItemValueText(double value, const WideString &unit);
// `text` with its first space replaced by a carriage return and line feed, so that the
// number stands above its unit.
WideString NumberAboveUnit(const WideString &text);

// Nil settings (nothing bound: everything shows) or settings that `nativeGet` are all
// natively readable and `nativeSet` all natively writable. Bits as SettingBit gives them.
bool ItemVisible(ISettings *settings, std::uint64_t nativeGet, std::uint64_t nativeSet);
// Every setting of `mask` is writable now (`GetSupportsSet`).
bool ItemWritable(ISettings &settings, std::uint64_t mask);
// Every setting of `mask` is readable now (`GetSupportsGet`).
bool ItemReadable(ISettings &settings, std::uint64_t mask);

// The three value labels of the instrument's dock bar.
enum class TScopeValueLabel { vlSampleFrequency, vlDataSize, vlResolution };
// The setting each shows: 12, 15 or 17.
TSettingIndex ScopeValueLabelSetting(TScopeValueLabel label) noexcept;
// "50 M" + frequency unit, "5000 " + record-length unit, "12 " + resolution unit.
WideString ScopeValueLabelPlaceholder(TScopeValueLabel label);
// The value with its unit, hint = the setting's name, ": " and that caption.
TItemTexts ScopeValueLabelTexts(TScopeValueLabel label, ISettings &next);

// The measurement-time labels: the measurement time divided by `divisions` (1 for the
// measurement time, 10 for the time per division), followed by `unit`.
WideString MeasurementTimePlaceholder(double divisions, const WideString &unit);
bool MeasurementTimeVisible(ISettings *next);
// Writable and measuring in blocks (setting 5 reads 2).
bool MeasurementTimeEnabled(ISettings &next);
// From setting 25 when it can be read, else from the record length and the sample
// frequency; "-" when neither works (a sample frequency of 0 or less counts as unreadable).
// The caption stands on two lines, the hint on one.
TItemTexts MeasurementTimeTexts(ISettings &next, double divisions, const WideString &unit);

// The panels' texts. Label 0 of the time base, which keeps its text.
WideString TimebaseLabel0Text();
// Sample frequency and record length, the length with a binary prefix when it is a power
// of two: "50 MHz, 32 KiSa"; each part "-" when it cannot be read.
WideString TimebaseLabel1Text(ISettings &next);
WideString TimebaseLabel1Placeholder();
// "5000 " + record-length unit, or "-".
WideString RecordLengthPanelText(ISettings &next);
WideString RecordLengthPanelPlaceholder();
// Sample frequency, " @ ", resolution in bits and its unit; "-" when either fails.
WideString FrequencyResolutionPanelText(ISettings &next);
WideString FrequencyResolutionPanelPlaceholder();
// Sample frequency with unit, or "-".
WideString FrequencyPanelText(ISettings &next);
WideString FrequencyPanelPlaceholder();
// The names of the panels in the toolbar customisation.
WideString TimebasePanelCaption();
WideString SizeFreqResPanelCaption();
WideString SizeFreqPanelCaption();
WideString NameSerialPanelCaption(bool shortName);
// The name placeholder of the name label and panel: long or short.
WideString InstrumentNamePlaceholder(bool shortName);
// The serial number shown while nothing is bound.
inline constexpr char16_t SerialNumberPlaceholder[] = u"12620";

// The channel labels.
WideString BandwidthLabelPlaceholder();
// The full-bandwidth text when the bandwidth is the last entry of its list.
TItemTexts BandwidthLabelTexts(ISettings &next);
WideString RangeLabelPlaceholder();
// Caption: range name, ":", a line feed and carriage return, then the value; hint on one
// line.
TItemTexts RangeLabelTexts(ISettings &next);
WideString UnitPerDivPlaceholder();
// The range over its divisions: a quarter of the range (an eighth for the ohm coupling,
// whose range starts at 0), unit, "/" and the division text.
TItemTexts UnitPerDivTexts(ISettings &next);

// The name item of a channel is disabled only while the channel is off and cannot be
// switched on.
bool ChannelNameEnabled(ISettings &next);
// Placeholder of the channel name item.
WideString ChannelNamePlaceholder();

// One line of a drop-down list: its text and its object (the position it stands for).
struct TItemListLine
{
    WideString Text;
    std::int32_t Object = 0;
    friend bool operator==(const TItemListLine &, const TItemListLine &) = default;
};
// The lines of a list, highest value first, and the line of the present value (-1: none).
struct TItemList
{
    std::vector<TItemListLine> Lines;
    std::int32_t Selected = -1;
};

// The bandwidth list (setting 28: position 0 the present bandwidth, -1 the count, 1 to n
// the allowed ones ascending, n the full bandwidth). Objects: position - 1.
bool BandwidthListVisible(ISettings *next);
bool BandwidthListEnabled(ISettings &next);
TItemList BandwidthList(ISettings &next);
// The object of the line to select for the present bandwidth; nothing when it is not
// listed or a read fails.
std::optional<std::int32_t> BandwidthSelection(ISettings &next);
// The bandwidth of the line with `object`; nothing when it cannot be read.
std::optional<std::int64_t> BandwidthOfLine(ISettings &next, std::int32_t object);
// The spin: visible with more than one bandwidth; the next allowed bandwidth above
// (below) the present one.
bool BandwidthSpinVisible(ISettings *next);
std::optional<std::int64_t> BandwidthStep(ISettings &next, bool up);

// The range list (setting 8, its list 9 and count 10). Objects: the 0-based position.
bool RangeListVisible(ISettings *next);
bool RangeListEnabled(ISettings &next);
TItemList RangeList(ISettings &next);
std::optional<std::int32_t> RangeSelection(ISettings &next);
std::optional<std::int64_t> RangeOfLine(ISettings &next, std::int32_t object);
bool RangeSpinVisible(ISettings *next);
std::optional<std::int64_t> RangeStep(ISettings &next, bool up);

// The coupling list (setting 7, one bit; the allowed set 21). Objects: the coupling index
// 0 to 4 (bit i), lines in that order.
bool CouplingListVisible(ISettings *next);
bool CouplingListEnabled(ISettings &next);
TItemList CouplingList(ISettings &next);
std::optional<std::int32_t> CouplingSelection(ISettings &next);
// The picture of coupling index 0 to 4 in the coupling strip; -1 for others.
std::int32_t CouplingImageIndex(std::int32_t coupling) noexcept;

} // namespace kelvara
