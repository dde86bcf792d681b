/*
 * Turns the raw settings of an instrument or channel into what its dock-bar items show, and turns
 * a chosen list line or a step back into a raw setting value. A displayed quantity is read with
 * ReadSetting, scaled where the setting is fixed point, formatted and joined with texts from the
 * table; a failed read travels as an empty optional until it becomes "-", a disabled state or a
 * shorter list. The visibility functions take a pointer because nil means that nothing is bound,
 * while the others take a reference and need bound settings. A list function, its selection
 * function and its line function share one numbering of objects and have to change together.
 * Nothing is cached, so each call reads the settings again.
 */
#include "ui/instrument/core/ScopeItemRules.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "instruments/hw/CouplingUnitTexts.h"
#include "instruments/settings/HWInterfaces.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/ScopeActionRules.h"
#include "ui/instrument/core/ScopeStepRules.h"

#include <cmath>

namespace kelvara {

namespace {

// Ids for Text(). Ids used below but not defined here, such as JXID_UnitHertz, come from the
// included headers.
constexpr std::uint32_t JXID_UnitPointsLabel = 0x100271;
constexpr std::uint32_t JXID_UnitBits = 0x1000A1;
constexpr std::uint32_t JXID_SampleFrequency = 0x10006B;
constexpr std::uint32_t JXID_RecordLength = 0x10006C;
constexpr std::uint32_t JXID_Resolution = 0x100105;
constexpr std::uint32_t JXID_TimeBase = 0x10015A;
constexpr std::uint32_t JXID_FullBandwidth = 0x100010;
constexpr std::uint32_t JXID_InstrumentName = 0x100191;
constexpr std::uint32_t JXID_InstrumentNameShort = 0x100192;
constexpr std::uint32_t JXID_NamePanel = 0x1002F4;
constexpr std::uint32_t JXID_NamePanelShort = 0x1002F5;
constexpr std::uint32_t JXID_SerialNumber = 0x10005E;

namespace ins = instrument_index;
namespace chn = channel_index;

// The settings are fixed-point integers, and dividing by these scales gives hertz, range units and
// seconds. For example, 50 MHz is stored as 50000000 * 2^24 = 838860800000000, and half a second
// as 2^39.
constexpr double FrequencyScale = 16777216.0; // 2^24
constexpr double RangeScale = 4294967296.0;   // 2^32
constexpr double TimeScale = 1099511627776.0; // 2^40
// Removes the fixed-point scale and takes a quarter of the range in one factor: a range of 80 is
// stored as 80 * 2^32 and gives 20 per division.
constexpr double RangePerDivision = 0.25 / RangeScale;
// Coupling bit 4 (1 << 4), the index whose picture in CouplingImageIndex is the ohm one.
constexpr std::int64_t OhmCoupling = 16;
// Bounds the loop in CouplingList and sizes the picture table in CouplingImageIndex. If it is
// raised without a new table entry, the missing picture silently becomes 0.
constexpr std::int32_t CouplingKinds = 5;

WideString Text(std::uint32_t id)
{
    return UITexts.GetItem(id);
}

WideString SI(double value)
{
    return FloatToStrSI(value, 6, 3, false);
}

WideString FrequencyText(std::int64_t setting)
{
    return ItemValueText(static_cast<double>(setting) / FrequencyScale, Text(JXID_UnitHertz));
}

// Stays empty on a failed read instead of answering "-", so that the caller decides how much of
// its text is lost: TimebaseLabel1Text replaces only this part, FrequencyResolutionPanelText the
// whole text.
std::optional<WideString> SampleFrequencyText(ISettings &next)
{
    if (const std::optional<std::int64_t> frequency = ReadSetting(next, ins::SampleFrequency)) {
        return FrequencyText(*frequency);
    }
    return std::nullopt;
}

WideString OrUnreadable(const std::optional<WideString> &text)
{
    return text ? *text : WideString(UnreadableText);
}

TItemTexts NamedTexts(std::uint32_t nameID, const WideString &value)
{
    return {value, Text(nameID) + u": " + value};
}

// The bandwidth list's count and present value, both read and the count above 0.
struct TBandwidths
{
    std::int64_t Count;
    std::int64_t Present;
};
// One setting answers both reads, told apart by the query: 0 for the present bandwidth, -1 for the
// count. Callers can rely on a Count of at least 1, but not on Present being one of the entries.
std::optional<TBandwidths> ReadBandwidths(ISettings &next)
{
    const std::optional<std::int64_t> present = ReadSetting(next, chn::Bandwidth, 0);
    const std::optional<std::int64_t> count = ReadSetting(next, chn::Bandwidth, -1);
    if (!present || !count || *count <= 0) {
        return std::nullopt;
    }
    return TBandwidths{*count, *present};
}

struct TRanges
{
    std::int64_t Count;
    std::int64_t Present;
};
// Same contract as ReadBandwidths, except that the count is a setting of its own, so no query is
// involved.
std::optional<TRanges> ReadRanges(ISettings &next)
{
    const std::optional<std::int64_t> present = ReadSetting(next, chn::Range);
    const std::optional<std::int64_t> count = ReadSetting(next, chn::RangeCount);
    if (!present || !count || *count <= 0) {
        return std::nullopt;
    }
    return TRanges{*count, *present};
}

// Filling the range list takes all three: the present range, the entries and their count.
constexpr std::uint64_t RangeListReadMask =
    SettingBit(chn::Range) | SettingBit(chn::Ranges) | SettingBit(chn::RangeCount);

} // namespace

WideString ItemValueText(double value, const WideString &unit)
{
    return SI(value) + unit;
}

// "50 MHz" becomes "50", a line break and "MHz". Later spaces stay, and a text without a space,
// such as "-", comes back unchanged.
WideString NumberAboveUnit(const WideString &text)
{
    WideString result = text;
    if (const std::size_t space = result.find(u' '); space != WideString::npos) {
        result.replace(space, 1, u"\r\n");
    }
    return result;
}

bool ItemVisible(ISettings *settings, std::uint64_t nativeGet, std::uint64_t nativeSet)
{
    return VisibleForNativeMasks(settings, nativeGet, nativeSet);
}

// Tests for the whole mask, not for an overlap: mask 6 against supported bits 2 is false, and an
// empty mask is true. ItemVisible asks what the instrument supports at all, this asks what it
// accepts at present, so an item can stay visible while it is disabled.
bool ItemWritable(ISettings &settings, std::uint64_t mask)
{
    return (settings.GetSupportsSet().Bits() & mask) == mask;
}

bool ItemReadable(ISettings &settings, std::uint64_t mask)
{
    return (settings.GetSupportsGet().Bits() & mask) == mask;
}

// The resolution case leaves the switch to reach the final return, which gives every path a
// result. The other two label functions are built the same way.
TSettingIndex ScopeValueLabelSetting(TScopeValueLabel label) noexcept
{
    switch (label) {
    case TScopeValueLabel::vlSampleFrequency:
        return ins::SampleFrequency;
    case TScopeValueLabel::vlDataSize:
        return ins::DataSize;
    case TScopeValueLabel::vlResolution:
        break;
    }
    return ins::Resolution;
}

WideString ScopeValueLabelPlaceholder(TScopeValueLabel label)
{
    switch (label) {
    case TScopeValueLabel::vlSampleFrequency:
        return ItemValueText(50000000, Text(JXID_UnitHertz));
    case TScopeValueLabel::vlDataSize:
        return u"5000 " + Text(JXID_UnitPointsLabel);
    case TScopeValueLabel::vlResolution:
        break;
    }
    return u"12 " + Text(JXID_UnitBits);
}

TItemTexts ScopeValueLabelTexts(TScopeValueLabel label, ISettings &next)
{
    const std::optional<std::int64_t> value = ReadSetting(next, ScopeValueLabelSetting(label));
    switch (label) {
    case TScopeValueLabel::vlSampleFrequency:
        return NamedTexts(JXID_SampleFrequency,
                          value ? FrequencyText(*value) : WideString(UnreadableText));
    case TScopeValueLabel::vlDataSize:
        return NamedTexts(
            JXID_RecordLength,
            value ? ItemValueText(static_cast<double>(*value), Text(JXID_UnitPointsLabel))
                  : WideString(UnreadableText));
    case TScopeValueLabel::vlResolution:
        break;
    }
    return NamedTexts(JXID_Resolution,
                      value ? ItemValueText(static_cast<double>(*value), Text(JXID_UnitBits))
                            : WideString(UnreadableText));
}

WideString MeasurementTimePlaceholder(double divisions, const WideString &unit)
{
    return NumberAboveUnit(ItemValueText(0.2 / divisions, unit));
}

// The time can come from its own setting or be computed from sample frequency and record length,
// the same two sources MeasurementTimeTexts uses. Two separate tests are needed, because one
// merged mask would demand all three settings. Nil settings already pass the first test.
bool MeasurementTimeVisible(ISettings *next)
{
    return ItemVisible(next, SettingBit(ins::MeasurementTime), 0)
           || ItemVisible(next, SettingBit(ins::SampleFrequency) | SettingBit(ins::DataSize), 0);
}

// Either the time itself or both settings that determine it must be writable; the sample frequency
// alone is not enough.
bool MeasurementTimeEnabled(ISettings &next)
{
    const bool writable =
        ItemWritable(next, SettingBit(ins::MeasurementTime))
        || ItemWritable(next, SettingBit(ins::SampleFrequency) | SettingBit(ins::DataSize));
    // An empty optional never equals a value, so a failed read of the mode disables the item.
    return writable && ReadSetting(next, ins::Mode) == BlockMeasureMode;
}

TItemTexts MeasurementTimeTexts(ISettings &next, double divisions, const WideString &unit)
{
    std::optional<double> seconds;
    // The instrument's own measurement time wins; the other two settings are read only when this
    // read fails.
    if (const std::optional<std::int64_t> time = ReadSetting(next, ins::MeasurementTime)) {
        seconds = static_cast<double>(*time) / TimeScale / divisions;
    } else {
        const std::optional<std::int64_t> frequency = ReadSetting(next, ins::SampleFrequency);
        const std::optional<std::int64_t> length = ReadSetting(next, ins::DataSize);
        // No division by a sample frequency of 0 or less: it counts as unreadable.
        if (frequency && length && *frequency > 0) {
            // The scale divides the frequency, which puts the divisor in hertz. With 5000 samples
            // at 50 MHz and 10 divisions this is 5000 / (10 * 50000000) = 0.00001 seconds per
            // division.
            seconds = static_cast<double>(*length)
                      / (divisions * static_cast<double>(*frequency) / FrequencyScale);
        }
    }
    const WideString text = seconds ? ItemValueText(*seconds, unit) : WideString(UnreadableText);
    return {NumberAboveUnit(text), Text(JXID_TimeBase) + u": " + text};
}

WideString TimebaseLabel0Text()
{
    return Text(JXID_TimeBase) + u":";
}

WideString TimebaseLabel1Text(ISettings &next)
{
    const std::optional<std::int64_t> length = ReadSetting(next, ins::DataSize);
    // FloatToStrPrefix is called here instead of ItemValueText, which would write 32768 with a
    // decimal prefix as 32.768 k rather than 32 Ki.
    const WideString lengthText =
        length ? FloatToStrPrefix(static_cast<double>(*length), 6, 3, false) + Text(JXID_Samples)
               : WideString(UnreadableText);
    return OrUnreadable(SampleFrequencyText(next)) + u", " + lengthText;
}

WideString TimebaseLabel1Placeholder()
{
    return u"50 M" + Text(JXID_UnitHertz) + u", 5 k" + Text(JXID_Samples);
}

// Writes the exact integer without a prefix, so a length of 32768 stays "32768" here, while
// TimebaseLabel1Text shortens it.
WideString RecordLengthPanelText(ISettings &next)
{
    if (const std::optional<std::int64_t> length = ReadSetting(next, ins::DataSize)) {
        return IntToStr(*length) + u" " + Text(JXID_Samples);
    }
    return UnreadableText;
}

WideString RecordLengthPanelPlaceholder()
{
    return u"5000 " + Text(JXID_Samples);
}

WideString FrequencyResolutionPanelText(ISettings &next)
{
    const std::optional<WideString> frequency = SampleFrequencyText(next);
    const std::optional<std::int64_t> bits = ReadSetting(next, ins::Resolution);
    if (!frequency || !bits) {
        return UnreadableText;
    }
    return *frequency + u" @ " + IntToStr(*bits) + u" " + Text(JXID_UnitBits);
}

WideString FrequencyResolutionPanelPlaceholder()
{
    return u"50 M" + Text(JXID_UnitHertz) + u" @ 12 " + Text(JXID_UnitBits);
}

WideString FrequencyPanelText(ISettings &next)
{
    return OrUnreadable(SampleFrequencyText(next));
}

WideString FrequencyPanelPlaceholder()
{
    return u"50 M" + Text(JXID_UnitHertz);
}

WideString TimebasePanelCaption()
{
    return Text(JXID_TimeBase) + u": " + Text(JXID_SampleFrequency) + u" + "
           + Text(JXID_RecordLength);
}

// Extends SizeFreqPanelCaption, so a change to that caption shows up here as well.
WideString SizeFreqResPanelCaption()
{
    return SizeFreqPanelCaption() + u" + " + Text(JXID_Resolution);
}

WideString SizeFreqPanelCaption()
{
    return Text(JXID_RecordLength) + u" + " + Text(JXID_SampleFrequency);
}

WideString NameSerialPanelCaption(bool shortName)
{
    return Text(shortName ? JXID_NamePanelShort : JXID_NamePanel) + u" + "
           + Text(JXID_SerialNumber);
}

WideString InstrumentNamePlaceholder(bool shortName)
{
    return Text(shortName ? JXID_InstrumentNameShort : JXID_InstrumentName);
}

WideString BandwidthLabelPlaceholder()
{
    return u"250 M" + Text(JXID_UnitHertz);
}

// The value itself does not tell whether it is the full bandwidth, so the last list entry is read,
// using the count as the query, and compared with it. If the count or that entry cannot be read,
// the comparison fails and the plain frequency is shown.
TItemTexts BandwidthLabelTexts(ISettings &next)
{
    const std::optional<std::int64_t> value = ReadSetting(next, chn::Bandwidth, 0);
    if (!value) {
        return NamedTexts(JXID_Bandwidth, UnreadableText);
    }
    const std::optional<std::int64_t> count = ReadSetting(next, chn::Bandwidth, -1);
    if (count && *count > 0 && ReadSetting(next, chn::Bandwidth, *count) == value) {
        return NamedTexts(JXID_Bandwidth, Text(JXID_FullBandwidth));
    }
    return NamedTexts(JXID_Bandwidth, FrequencyText(*value));
}

WideString RangeLabelPlaceholder()
{
    return Text(JXID_Range) + u": 80 " + Text(JXID_UnitVolt);
}

TItemTexts RangeLabelTexts(ISettings &next)
{
    // Replaced only when the range can be read. A failed coupling read costs just the unit: the
    // number is still shown, with nothing behind it.
    WideString value = UnreadableText;
    if (const std::optional<std::int64_t> range = ReadSetting(next, chn::Range)) {
        const std::optional<std::int64_t> coupling = ReadSetting(next, chn::Coupling);
        const WideString unit =
            coupling ? ValueKindDisplayUnitText(static_cast<std::uint32_t>(*coupling))
                     : WideString();
        value = ItemValueText(static_cast<double>(*range) / RangeScale, unit);
    }
    return {Text(JXID_Range) + u":\n\r" + value, Text(JXID_Range) + u": " + value};
}

WideString UnitPerDivPlaceholder()
{
    return NumberAboveUnit(ItemValueText(1, Text(JXID_UnitVolt)) + u"/" + Text(JXID_UnitDivision));
}

TItemTexts UnitPerDivTexts(ISettings &next)
{
    WideString text = UnreadableText;
    // Without a range the text stays a bare "-", with no division text behind it.
    if (const std::optional<std::int64_t> range = ReadSetting(next, chn::Range)) {
        double factor = RangePerDivision;
        WideString unit;
        if (const std::optional<std::int64_t> coupling = ReadSetting(next, chn::Coupling)) {
            unit = ValueKindDisplayUnitText(static_cast<std::uint32_t>(*coupling));
            if (*coupling == OhmCoupling) {
                // A range of 1000 gives 125 per division for ohm and 250 for the other couplings.
                // When the coupling cannot be read, the quarter is kept and the unit is empty.
                factor /= 2;
            }
        }
        text = ItemValueText(static_cast<double>(*range) * factor, unit) + u"/"
               + Text(JXID_UnitDivision);
    }
    return {NumberAboveUnit(text), Text(JXID_Range) + u": " + text};
}

// A failed read of the on state counts as off and leads to the second test; a failed read there
// disables the item.
bool ChannelNameEnabled(ISettings &next)
{
    const std::optional<std::int64_t> on = ReadSetting(next, chn::Enabled);
    if (on && *on != 0) {
        return true;
    }
    // Setting 1 is the write mask read as an ordinary value; its bit for the enabled setting tells
    // whether the channel can be switched on.
    const std::optional<std::int64_t> writable = ReadSetting(next, TSettingIndex::si1);
    return writable && (static_cast<std::uint64_t>(*writable) & SettingBit(chn::Enabled)) != 0;
}

WideString ChannelNamePlaceholder()
{
    return Text(JXID_ChannelShort) + u"1";
}

bool BandwidthListVisible(ISettings *next)
{
    return ItemVisible(next, SettingBit(chn::Bandwidth), SettingBit(chn::Bandwidth));
}

bool BandwidthListEnabled(ISettings &next)
{
    return ItemReadable(next, SettingBit(chn::Bandwidth))
           && ItemWritable(next, SettingBit(chn::Bandwidth));
}

TItemList BandwidthList(ISettings &next)
{
    TItemList list;
    const std::optional<TBandwidths> bandwidths = ReadBandwidths(next);
    if (!bandwidths) {
        return list;
    }
    // Positions run from 1 to Count and are walked downwards to put the highest bandwidth on top.
    // A failed read at position k keeps the lines already added for the positions above it.
    for (std::int64_t k = bandwidths->Count; k >= 1; --k) {
        const std::optional<std::int64_t> value = ReadSetting(next, chn::Bandwidth, k);
        if (!value) {
            break;
        }
        // The top entry is recognised by its position, not by its value, and shows the
        // full-bandwidth text instead of a frequency.
        const WideString text =
            k == bandwidths->Count ? Text(JXID_FullBandwidth) : FrequencyText(*value);
        // Has to run before the push, while the size is still the index of the line about to be
        // added. Should two entries hold the present value, the later line with the lower position
        // wins, which is also the one BandwidthSelection finds first.
        if (*value == bandwidths->Present) {
            list.Selected = static_cast<std::int32_t>(list.Lines.size());
        }
        list.Lines.push_back({text, static_cast<std::int32_t>(k - 1)});
    }
    return list;
}

// Answers an object, not a line index. With three bandwidths and the highest one present, this
// gives 2, while BandwidthList puts that line first and sets Selected to 0.
std::optional<std::int32_t> BandwidthSelection(ISettings &next)
{
    const std::optional<TBandwidths> bandwidths = ReadBandwidths(next);
    if (!bandwidths) {
        return std::nullopt;
    }
    for (std::int64_t k = 1; k <= bandwidths->Count; ++k) {
        const std::optional<std::int64_t> value = ReadSetting(next, chn::Bandwidth, k);
        if (!value) {
            break;
        }
        if (*value == bandwidths->Present) {
            return static_cast<std::int32_t>(k - 1);
        }
    }
    return std::nullopt;
}

std::optional<std::int64_t> BandwidthOfLine(ISettings &next, std::int32_t object)
{
    // Undoes the k - 1 stored by BandwidthList. The object must come from a list line: -1 would
    // ask for position 0, which is the present bandwidth and not an entry. Widening before the
    // addition keeps the sum from overflowing.
    return ReadSetting(next, chn::Bandwidth, std::int64_t{object} + 1);
}

bool BandwidthSpinVisible(ISettings *next)
{
    // ItemVisible would accept nil as well, but the count below is read through the pointer, so
    // nil has to leave here.
    if (!next) {
        return true;
    }
    if (!ItemVisible(next, SettingBit(chn::Bandwidth), SettingBit(chn::Bandwidth))) {
        return false;
    }
    const std::optional<std::int64_t> count = ReadSetting(*next, chn::Bandwidth, -1);
    return count && *count > 1;
}

// Only finds the value and writes nothing; an empty result means that there is no further step or
// that a read failed.
std::optional<std::int64_t> BandwidthStep(ISettings &next, bool up)
{
    const std::optional<TBandwidths> bandwidths = ReadBandwidths(next);
    if (!bandwidths) {
        return std::nullopt;
    }
    // The lowest entry cannot be a step up nor the highest a step down, so each walk starts one
    // position in. With a single entry the start is 2 or 0, both outside the loop's bounds, and
    // nothing is returned.
    const std::int64_t first = up ? 2 : bandwidths->Count - 1;
    const std::int64_t step = up ? 1 : -1;
    for (std::int64_t k = first; k >= 1 && k <= bandwidths->Count; k += step) {
        const std::optional<std::int64_t> value = ReadSetting(next, chn::Bandwidth, k);
        if (!value) {
            break;
        }
        // Compares values rather than positions, so the present bandwidth need not be listed. With
        // entries 20, 100 and 250, a present value of 100 steps up to 250 and down to 20, and a
        // present value of 50 steps up to 100.
        if (up ? *value > bandwidths->Present : *value < bandwidths->Present) {
            return value;
        }
    }
    return std::nullopt;
}

bool RangeListVisible(ISettings *next)
{
    return ItemVisible(next, RangeListReadMask, SettingBit(chn::Range));
}

bool RangeListEnabled(ISettings &next)
{
    return ItemWritable(next, SettingBit(chn::Range)) && ItemReadable(next, RangeListReadMask);
}

TItemList RangeList(ISettings &next)
{
    TItemList list;
    // The coupling supplies only the unit; when it cannot be read, the lines are still built, with
    // bare numbers.
    const std::optional<std::int64_t> coupling = ReadSetting(next, chn::Coupling);
    const WideString unit =
        coupling ? ValueKindDisplayUnitText(static_cast<std::uint32_t>(*coupling)) : WideString();
    const std::optional<TRanges> ranges = ReadRanges(next);
    if (!ranges) {
        return list;
    }
    // Range positions start at 0, so the position serves as the object without an offset. Three
    // ranges give the objects 2, 1 and 0 from top to bottom, and a failed read ends the list
    // there.
    for (std::int64_t i = ranges->Count - 1; i >= 0; --i) {
        const std::optional<std::int64_t> value = ReadSetting(next, chn::Ranges, i);
        if (!value) {
            break;
        }
        // The raw settings are compared, not the scaled numbers, so rounding in the text cannot
        // affect which line is selected.
        if (*value == ranges->Present) {
            list.Selected = static_cast<std::int32_t>(list.Lines.size());
        }
        list.Lines.push_back({ItemValueText(static_cast<double>(*value) / RangeScale, unit),
                              static_cast<std::int32_t>(i)});
    }
    return list;
}

// Like BandwidthSelection this is an object, not a line index, and it is found by walking upwards
// from position 0.
std::optional<std::int32_t> RangeSelection(ISettings &next)
{
    const std::optional<TRanges> ranges = ReadRanges(next);
    if (!ranges) {
        return std::nullopt;
    }
    for (std::int64_t i = 0; i < ranges->Count; ++i) {
        const std::optional<std::int64_t> value = ReadSetting(next, chn::Ranges, i);
        if (!value) {
            break;
        }
        if (*value == ranges->Present) {
            return static_cast<std::int32_t>(i);
        }
    }
    return std::nullopt;
}

// The object is passed on unchanged as the query, unlike in BandwidthOfLine, because range
// positions count from 0.
std::optional<std::int64_t> RangeOfLine(ISettings &next, std::int32_t object)
{
    return ReadSetting(next, chn::Ranges, object);
}

bool RangeSpinVisible(ISettings *next)
{
    // Keeps nil away from the count read below, as in BandwidthSpinVisible.
    if (!next) {
        return true;
    }
    if (!RangeListVisible(next)) {
        return false;
    }
    const std::optional<std::int64_t> count = ReadSetting(*next, chn::RangeCount);
    return count && *count > 1;
}

std::optional<std::int64_t> RangeStep(ISettings &next, bool up)
{
    return ListStepValue(next, RangeStepSettings, up);
}

// The allowed set is only read, so the write mask holds just the coupling itself.
bool CouplingListVisible(ISettings *next)
{
    return ItemVisible(
        next, SettingBit(chn::Coupling) | SettingBit(chn::Couplings), SettingBit(chn::Coupling));
}

bool CouplingListEnabled(ISettings &next)
{
    return ItemWritable(next, SettingBit(chn::Coupling))
           && ItemReadable(next, SettingBit(chn::Coupling) | SettingBit(chn::Couplings));
}

TItemList CouplingList(ISettings &next)
{
    TItemList list;
    const std::optional<std::int64_t> present = ReadSetting(next, chn::Coupling);
    const std::optional<std::int64_t> allowed = ReadSetting(next, chn::Couplings);
    if (!present || !allowed) {
        return list;
    }
    // Couplings that are not allowed are skipped, so line indices and objects drift apart. An
    // allowed set of 10 (bits 1 and 3) gives two lines with the objects 1 and 3, and a present
    // coupling of 8 then sets Selected to 1, the second line.
    for (std::int32_t i = 0; i < CouplingKinds; ++i) {
        const std::int64_t bit = std::int64_t{1} << i;
        if ((*allowed & bit) == 0) {
            continue;
        }
        // Matches only when the present coupling is exactly this one bit; otherwise Selected stays
        // -1.
        if (*present == bit) {
            list.Selected = static_cast<std::int32_t>(list.Lines.size());
        }
        list.Lines.push_back({IntToStr(i), i});
    }
    return list;
}

// Turns the coupling bit into its index, so 8 gives object 3. The allowed set is not consulted, so
// the index may belong to a coupling for which CouplingList has no line.
std::optional<std::int32_t> CouplingSelection(ISettings &next)
{
    if (const std::optional<std::int64_t> present = ReadSetting(next, chn::Coupling)) {
        return LowestSetBitIndex(static_cast<std::uint64_t>(*present));
    }
    return std::nullopt;
}

std::int32_t CouplingImageIndex(std::int32_t coupling) noexcept
{
    // The strip holds AC ampere, AC volt, DC ampere, DC volt, ohm.
    constexpr std::int32_t Pictures[CouplingKinds] = {3, 1, 2, 0, 4};
    // The range is tested before the table is indexed, so any other number gives -1 without an
    // access outside the table.
    return coupling >= 0 && coupling < CouplingKinds ? Pictures[coupling] : -1;
}

} // namespace kelvara
