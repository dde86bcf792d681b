/*
 * Holds the fixed rules for the instrument dock: where toolbars go and which menu a label or panel
 * opens. Toolbar places are computed from the tag and the channel count and can be overridden by
 * values in an ini file. Menus come from constant tables searched by exact class name, where an
 * unknown name gives a default menu value. ToolbarItemClassName strips a channel prefix from
 * component names, leaving the part that follows it.
 */
#include "app/mainwindow/logic/InstrumentDockRules.h"

#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TMemIniFile.h"

#include <algorithm>
#include <array>
#include <utility>

namespace kelvara {

namespace {

// Each mask holds a DC and AC pair: bits 0 and 1 for volts, bits 2 and 3 for amperes.
constexpr std::int64_t VoltsDCAC = 0x3;
constexpr std::int64_t AmperesDCAC = 0xC;

// Kinds of the instrument setting menus.
constexpr std::int32_t SampleFrequencyKind = 3;
constexpr std::int32_t RecordLengthKind = 4;
constexpr std::int32_t ResolutionKind = 6;
constexpr std::int32_t RangeKind = 9;
constexpr std::int32_t UnitPerDivKind = 10;
constexpr std::int32_t MeasurementTimeKind = 11;
constexpr std::int32_t TimePerDivKind = 12;
// Kinds of the trigger setting menus.
constexpr std::int32_t PresamplesKind = 1;
constexpr std::int32_t TimeOutKind = 4;
constexpr std::int32_t SourceKind = 5;

using TClassMenu = std::pair<std::u16string_view, TLabelMenu>;

constexpr TLabelMenu Setting(std::int32_t kind) noexcept
{
    return {TLabelMenuKind::lmInstrumentSetting, kind, false};
}
constexpr TLabelMenu Trigger(std::int32_t kind) noexcept
{
    // The source kind is the only one that sets the last member.
    return {TLabelMenuKind::lmTriggerSetting, kind, kind == SourceKind};
}
constexpr TLabelMenu ObjectMenu{TLabelMenuKind::lmObjectMenu, 0, false};

// The array size must match the number of entries. With too few, the rest would be entries with an
// empty name, and an empty class name would match them.
constexpr std::array<TClassMenu, 9> ScopeLabelMenus{{
    {u"TItemScopeLabelSampleFrequency", Setting(SampleFrequencyKind)},
    {u"TItemScopeLabelDataSize", Setting(RecordLengthKind)},
    {u"TItemScopeLabelMeasurementTime", Setting(MeasurementTimeKind)},
    {u"TItemScopeLabelTimePerDiv", Setting(TimePerDivKind)},
    {u"TItemScopeLabelResolution", Setting(ResolutionKind)},
    {u"TItemScopeLabelRange", Setting(RangeKind)},
    {u"TItemScopeLabelUnitPerDiv", Setting(UnitPerDivKind)},
    {u"TItemScopeLabelName", ObjectMenu},
    {u"TItemScopeLabelNameShort", ObjectMenu},
}};

constexpr std::array<TClassMenu, 3> TriggerLabelMenus{{
    {u"TItemTriggerLabelPresamples", Trigger(PresamplesKind)},
    {u"TItemTriggerLabelTimeOut", Trigger(TimeOutKind)},
    {u"TItemTriggerLabelSource", Trigger(SourceKind)},
}};

// Panels: the menus of label 0 and of label 1; a panel whose labels all open one menu opens
// it from anywhere on the panel.
struct TPanelMenus
{
    std::u16string_view ClassName;
    TLabelMenu First;
    TLabelMenu Second;
    // When set, the label index is ignored and First is used for the whole panel.
    bool Whole = false;
};
constexpr TLabelMenu TimebaseItems{TLabelMenuKind::lmTimebaseItems, 0, false};
constexpr std::array<TPanelMenus, 5> PanelLabelMenus{{
    {u"TItemScopePanelNameSerial", ObjectMenu, ObjectMenu, true},
    {u"TItemScopePanelSizeFreqRes", Setting(RecordLengthKind), Setting(SampleFrequencyKind)},
    {u"TItemScopePanelSizeFreq", Setting(RecordLengthKind), Setting(SampleFrequencyKind)},
    {u"TItemScopePanelTimebase", TimebaseItems, TimebaseItems, true},
    {u"TItemTriggerPanelTimeOutSrc", Trigger(TimeOutKind), Trigger(SourceKind)},
}};

template <std::size_t N>
TLabelMenu Lookup(const std::array<TClassMenu, N> &table, std::u16string_view className) noexcept
{
    // The first match wins, so a class name should stand only once in a table.
    for (const TClassMenu &entry : table) {
        if (entry.first == className) {
            return entry.second;
        }
    }
    return {};
}

} // namespace

WideString InstrumentDockSection(std::int32_t channelCount)
{
    // Each channel count has its own section, such as "InstrumentDockbar 4", so places stored for
    // two channels do not disturb those for four.
    return u"InstrumentDockbar " + IntToStr(channelCount);
}

TDockToolbarPlace DefaultDockToolbarPlace(std::int32_t tag, std::int32_t channelCount) noexcept
{
    if (tag == QuickSetupToolbarTag) {
        return {1, 0};
    }
    if (tag <= InstrumentToolbarTag) {
        return {0, 0};
    }
    // Channel toolbars fill two blocks, the second half of the channels at the row end. With 4
    // channels half is 2: tag 2 has c = 1 and gets row 2, position 1, while tag 4 has c = 3 and
    // gets row 2, position 1 + DockRowEndPosition.
    const std::int32_t c = tag - 1;
    // Rounds up, so 5 channels give 3. The lower limit of 1 prevents a division by zero in the
    // remainders below when there are no channels.
    const std::int32_t half = std::max((channelCount + 1) / 2, 1);
    // One or two channels share row 1; with two, the second goes to the row end because half is 1.
    const std::int32_t row = channelCount < 3 ? 1 : 1 + c % half;
    const std::int32_t position = c % half + (c >= half ? DockRowEndPosition : 0);
    return {row, position};
}

TDockToolbarPlace
ReadDockToolbarPlace(const TMemIniFile &ini, std::int32_t tag, std::int32_t channelCount)
{
    const TDockToolbarPlace place = DefaultDockToolbarPlace(tag, channelCount);
    // This toolbar keeps its default place; entries for it in the ini file are not read.
    if (tag == QuickSetupToolbarTag) {
        return place;
    }
    const WideString section = InstrumentDockSection(channelCount);
    const WideString key = u"Toolbar" + IntToStr(tag);
    // Row and position fall back separately, so when only "Toolbar2 row" is stored, the position
    // is still the default one.
    return {ini.ReadInteger(section, key + u" row", place.Row),
            ini.ReadInteger(section, key + u" position", place.Position)};
}

TCouplingNaming CouplingNamingOf(std::optional<std::int64_t> couplings) noexcept
{
    if (!couplings) {
        return TCouplingNaming::cnFactoryNames;
    }
    // The whole value must equal one pair. DC volts alone (0x1) or volts and amperes together
    // (0xF) are given as a list.
    return *couplings == VoltsDCAC || *couplings == AmperesDCAC ? TCouplingNaming::cnToggle
                                                                : TCouplingNaming::cnList;
}

std::u16string_view ToolbarItemClassName(std::u16string_view componentName) noexcept
{
    // The shortest name with a prefix is "Ch1_" with four characters; anything shorter is returned
    // unchanged.
    if (componentName.size() < 4 || componentName.substr(0, 2) != u"Ch") {
        return componentName;
    }
    std::size_t i = 2;
    while (i < componentName.size() && componentName[i] >= u'0' && componentName[i] <= u'9') {
        ++i;
    }
    // At least one digit and then an underscore are required, so "Ch_Range" and "Ch12" stay whole,
    // while "Ch12_TItemScopeLabelRange" gives "TItemScopeLabelRange".
    if (i == 2 || i >= componentName.size() || componentName[i] != u'_') {
        return componentName;
    }
    // The result is a view into the caller's text and is valid only as long as that text.
    return componentName.substr(i + 1);
}

TLabelMenu ScopeLabelMenu(std::u16string_view className) noexcept
{
    return Lookup(ScopeLabelMenus, className);
}

TLabelMenu TriggerLabelMenu(std::u16string_view className) noexcept
{
    return Lookup(TriggerLabelMenus, className);
}

TLabelMenu PanelLabelMenu(std::u16string_view className, std::int32_t label) noexcept
{
    for (const TPanelMenus &entry : PanelLabelMenus) {
        if (entry.ClassName != className) {
            continue;
        }
        // Label 0 and panels with a single menu take First, even for a label index that does not
        // exist.
        if (entry.Whole || label == 0) {
            return entry.First;
        }
        // On panels with separate menus, labels other than 0 and 1 get the same default value as
        // an unknown class.
        return label == 1 ? entry.Second : TLabelMenu{};
    }
    return {};
}

} // namespace kelvara
