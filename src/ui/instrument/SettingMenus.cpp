/*
 * Builds the popup menus from which a user picks a new value for one setting of an instrument,
 * channel or trigger. The two Build functions at the end take a kind number, look up its row in a
 * local table and read the next settings' write masks through FrameOf. If the setting can never be
 * written they return before touching the caller's item. Otherwise a TMenuBuilder is opened, the
 * Add helpers fill it from the values the settings report, and Close finishes it. A chosen value
 * travels to its TMethods handler in the entry's Tag, whose meaning (value, list index, bit
 * number) differs per kind, so entry code and handler must be changed together.
 */
#include "ui/instrument/SettingMenus.h"

#include "common/StringConversionRoutines.h"
#include "common/TextTable.h"
#include "instruments/hw/CouplingUnitTexts.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/FixedPoint.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "instruments/trigger/TriggerTexts.h"
#include "platform/rtl/NumberFormat.h"
#include "ui/instrument/TMethods.h"
#include "ui/instrument/TMethods_p.h"
#include "ui/instrument/core/InstrumentResourceIDs.h"
#include "ui/instrument/core/SettingMenuRules.h"
#include "ui/instrument/core/SettingMenuSeries.h"

#include <bit>
#include <cmath>
#include <string>
#include <vector>

namespace kelvara {

namespace {

using THandler = void (*)(TJxMenuItemEx &);

constexpr std::uint32_t JXID_CustomValue = 0x10009F;
constexpr std::uint32_t JXID_Channels = 0x100061;
constexpr std::uint32_t JXID_Bit = 0x1000A0;
constexpr std::uint32_t JXID_Ampere = 0x1000A5;
constexpr std::uint32_t JXID_Ohm = 0x1000A6;
// Settings hold the coupling as a single bit, while menu tags and the text table use its ordinal:
// ohms is ordinal 4, so its bit is 1 << 4 = 16.
constexpr std::int64_t CouplingOhm = 16;
constexpr TSettingIndex TriggerKinds = TSettingIndex::si10;

// A text as a menu shows it: "&" marks no hot key here.
WideString Literal(const WideString &text)
{
    // Each "&" is doubled, so a channel named "A&B" becomes "A&&B" and the menu shows one "&"
    // instead of underlining the B.
    WideString result;
    for (const char16_t c : text) {
        result += c;
        if (c == u'&') {
            result += u'&';
        }
    }
    return result;
}

WideString MenuText(std::uint32_t id)
{
    return Literal(UITexts.GetItem(id));
}

// The caption part after U+0008 shows flush right.
WideString RightAligned(const WideString &text)
{
    return u" \b" + text;
}

// Callers append the unit directly, with no space between, so that the SI prefix and the unit read
// as one word.
WideString SI(double value)
{
    return FloatToStrSI(value, 6, 3, false);
}

// Lets the setting names of different groups (instrument, channel, trigger) be tested against one
// mask, since they share the TSettingIndex type.
bool Contains(TSettingMask mask, TSettingIndex index)
{
    return mask.Contains(index);
}

// The parent of one setting's values and how its value entries are made.
class TMenuBuilder
{
public:
    // The builder keeps a reference to the item and a plain pointer to the object, so both must
    // outlive it. The object is handed to each entry made here.
    TMenuBuilder(TJxMenuItemEx &item, IInterface *obj, bool makeSubItem)
        : FItem(item)
        , FObj(obj)
        , FMakeSubItem(makeSubItem)
    {}

    // Makes the parent (steps of the frame common to every kind).
    void Open(const WideString &caption,
              const char *name,
              bool enabled,
              std::int32_t code,
              THandler handler)
    {
        // Remembered for the entries added later, which is why Open must run before the Add
        // functions: until then there is no parent to add to.
        FEnabled = enabled;
        FCode = code;
        FHandler = handler;
        FParent = &FItem;
        if (FMakeSubItem) {
            std::unique_ptr<TIMenuItem> sub =
                NewInterfaceMenuItem(FItem, caption, 0, false, enabled, nullptr, 0, name, FObj);
            // A sub item made here carries its own hide action, so Close has nothing left to mark
            // in this mode.
            sub->SetHideAction(THideAction::hiFree);
            // The parent menu takes ownership and the local pointer is empty afterwards; the
            // reference returned by Add is what stays usable.
            FParent = &FItem.Add(std::move(sub));
        }
        // The family code is or-ed in, so bits already in the tag of a caller's item survive. An
        // item that is not a TIMenuItem gets no code.
        if (auto *bound = dynamic_cast<TIMenuItem *>(FParent)) {
            bound->Tag |= code;
        }
        // Applies in both modes, so without a sub item it replaces the click handler the caller's
        // item had.
        FParent->OnClick = &TMethods::ParentMenuClick;
    }

    // For entries that share the enabled state given to Open; those with a state of their own go
    // through AddEnabled.
    TIMenuItem &Add(const WideString &caption, std::int64_t tag, const std::string &name = {})
    {
        return AddEnabled(caption, tag, FEnabled, name);
    }
    TIMenuItem &AddEnabled(const WideString &caption,
                           std::int64_t tag,
                           bool enabled,
                           const std::string &name = {})
    {
        std::unique_ptr<TIMenuItem> entry =
            NewInterfaceMenuItem(*FParent, caption, 0, false, enabled, FHandler, 0, name, FObj);
        entry->Tag = tag;
        // The family code doubles as the radio group, which keeps the entries of one setting apart
        // from those of another setting under the same parent.
        entry->SetRadioItem(true);
        entry->SetGroupIndex(FCode);
        // The cast holds because the object just added is the TIMenuItem created above; callers
        // use the reference to set the check mark or the column break.
        return static_cast<TIMenuItem &>(FParent->Add(std::move(entry)));
    }
    // The dialog entry runs the same handler as the values, so only its tag tells them apart. A
    // menu can pass another tag than the default.
    void AddDialog(std::int64_t tag = DialogEntryTag)
    {
        Add(MenuText(JXID_CustomValue) + u"...", tag);
    }
    void AddSeparator() { FParent->AddSeparator(); }
    TJxMenuItemEx &Parent() const { return *FParent; }
    bool Enabled() const noexcept { return FEnabled; }

    // Without a sub item the caller's item is emptied when the object ends.
    void Close()
    {
        // Nothing is marked for a sub item, before Open, or when no entry was added.
        if (FMakeSubItem || !FParent || FParent->Count() == 0) {
            return;
        }
        // The mark goes on the last entry only, so Close must follow the final Add; an entry added
        // later would come after the marked one.
        if (auto *last = dynamic_cast<TIMenuItem *>(&FParent->Items(FParent->Count() - 1))) {
            last->SetHideAction(THideAction::hiClearParent);
        }
    }

private:
    TJxMenuItemEx &FItem;
    IInterface *FObj;
    bool FMakeSubItem;
    // Null until Open, then either the caller's item or the new sub item inside it.
    TJxMenuItemEx *FParent = nullptr;
    bool FEnabled = true;
    std::int32_t FCode = 0;
    THandler FHandler = nullptr;
};

// The native and present write masks of the next settings.
struct TWritable
{
    TSettingMask Native;
    TSettingMask Now;
};

TWritable WritableOf(ISettings &next)
{
    return {next.GetNativeSupportsSet(), next.GetSupportsSet()};
}

// Kind, its condition (the setting), sub item caption and name, family and handler.
struct TKindRow
{
    TSettingIndex Setting;
    std::uint32_t Caption;
    const char *Name;
    std::int32_t Code;
    THandler Handler;
};

// The kind's row and the next settings with their write masks, and whether the kind's
// setting can be written at all and now; nothing for a kind not listed or without settings.
struct TKindFrame
{
    // Holds a reference for as long as the frame lives; the Build functions work with a reference
    // to this member, so the frame must stay in scope until the menu is done.
    TComPtr<ISettings> Next;
    const TKindRow *Row = nullptr;
    TWritable Writable;
    bool Native = false;
    bool Enabled = false;
};

template <std::size_t N>
std::optional<TKindFrame> FrameOf(ICurNext *obj, const TKindRow (&rows)[N], std::int32_t kind)
{
    // Kinds count from 1: with twelve rows, 1 takes rows[0], 12 takes rows[11], and 0 or 13 gives
    // no frame.
    if (!obj || kind < 1 || kind > static_cast<std::int32_t>(N)) {
        return std::nullopt;
    }
    TKindFrame frame;
    frame.Next = obj->GetNext();
    if (!frame.Next) {
        return std::nullopt;
    }
    frame.Row = &rows[kind - 1];
    frame.Writable = WritableOf(*frame.Next);
    frame.Native = Contains(frame.Writable.Native, frame.Row->Setting);
    frame.Enabled = Contains(frame.Writable.Now, frame.Row->Setting);
    return frame;
}

// A length with a binary prefix, the first length and the remaining ones are each written
// differently. The first is a plain integer and so needs its own space before the unit. The tag is
// the record length in samples.
void AddRecordLengths(TMenuBuilder &menu, std::int64_t max)
{
    const WideString samples = MenuText(JXID_Samples);
    bool first = true;
    for (const TRecordLengthEntry &entry : RecordLengthSeries(max)) {
        const auto value = static_cast<double>(entry.Value);
        WideString caption;
        if (entry.Binary) {
            caption = FloatToStrBinaryPrefix(value, 3, 0, false) + samples;
        } else if (first) {
            caption = IntToStr(entry.Value) + u" " + samples;
        } else {
            caption = SI(value) + samples;
        }
        menu.Add(RightAligned(caption), entry.Value).SetIsBreak(entry.IsBreak);
        first = false;
    }
    menu.AddDialog();
}

// Lists the ranges, or the ranges per division, with the coupling's unit, followed by the auto
// ranging entry. Range tags start at 1 because tag 0 stands for auto ranging.
void AddRanges(TMenuBuilder &menu, ISettings &next, const TWritable &writable, bool perDivision)
{
    using namespace setting_menu_methods;
    const std::optional<std::int64_t> count = Read(next, chn::RangeCount);
    // Auto ranging that can't be read counts as off.
    const std::int64_t automatic = count ? Read(next, chn::AutoRanging).value_or(0) : 0;
    if (count) {
        const std::optional<std::int64_t> coupling = Read(next, chn::Coupling);
        WideString unit =
            coupling ? Literal(ValueKindDisplayUnitText(static_cast<std::uint32_t>(*coupling)))
                     : MenuText(JXID_UnitVolt);
        // Ranges are stored as fixed point numbers, so this factor turns the raw value into units.
        double scale = 1.0 / FixedScale(FixedRangeBits);
        if (perDivision) {
            // An ohm range is divided over 8 divisions, other ranges over 4: a 20 V range shows as
            // 5 V per division, an 8 kOhm range as 1 kOhm. A coupling that can't be read takes the
            // 4 and the volt unit.
            scale /= coupling == CouplingOhm ? 8 : 4;
            unit += u"/" + MenuText(JXID_UnitDivision);
        }
        const std::optional<std::int64_t> current = Read(next, chn::Range);
        for (std::int64_t i = 0; i < *count; ++i) {
            const std::optional<std::int64_t> entry = Read(next, chn::Ranges, i);
            // An unreadable range is skipped but still uses up its number, so i + 1 keeps pointing
            // at the right place in the list of ranges.
            if (!entry) {
                continue;
            }
            // The raw fixed point values are compared, so no rounding can spoil the match. If the
            // current range can't be read, no range is checked.
            menu.Add(RightAligned(SI(static_cast<double>(*entry) * scale) + unit), i + 1)
                .SetChecked(current == entry);
        }
    }
    // Offered even when the ranges can't be listed, and enabled by its own write mask rather than
    // by that of the range.
    if (Contains(writable.Native, chn::AutoRanging)) {
        TIMenuItem &autoEntry = menu.AddEnabled(
            MenuText(JXID_AutoRanging), 0, Contains(writable.Now, chn::AutoRanging), "Range");
        // Not a radio item, so that it can be checked together with the current range: the
        // instrument has a range while it chooses it itself.
        autoEntry.SetRadioItem(false);
        autoEntry.SetChecked(count && automatic != 0);
    }
}

// `couplings` already contains the caller's fallback for an unreadable setting, while the mask
// read here stays empty in that case. CouplingRows gets both, plus the current coupling, and
// decides on rows and check marks.
void AddCouplings(TMenuBuilder &menu, ISettings &next, std::uint64_t couplings)
{
    using namespace setting_menu_methods;
    struct TRowText
    {
        std::uint32_t Kind;
        std::uint32_t Unit;
        const char *Name;
    };
    // By coupling ordinal: DC volts, AC volts, DC amperes, AC amperes, ohms.
    constexpr TRowText texts[] = {{JXID_DC, JXID_UnitVolt, "CouplingItemDCV"},
                                  {JXID_AC, JXID_UnitVolt, "CouplingItemACV"},
                                  {JXID_DC, JXID_Ampere, "CouplingItemDCA"},
                                  {JXID_AC, JXID_Ampere, "CouplingItemACA"},
                                  {0, JXID_Ohm, "CouplingItemOhm"}};
    const std::optional<std::int64_t> second = Read(next, chn::Couplings);
    const std::optional<std::uint64_t> secondMask =
        second ? std::optional<std::uint64_t>(static_cast<std::uint64_t>(*second)) : std::nullopt;
    for (const TCouplingRow &row : CouplingRows(couplings, secondMask, Read(next, chn::Coupling))) {
        // The ordinal indexes the five texts, so a new coupling needs a row here before
        // CouplingRows may return it.
        const TRowText &text = texts[row.Coupling];
        WideString caption = MenuText(JXID_Coupling) + u" : ";
        caption +=
            text.Kind != 0 ? MenuText(text.Kind) + u" " + MenuText(text.Unit) : MenuText(text.Unit);
        menu.Add(caption, row.Coupling, text.Name).SetChecked(row.Checked);
    }
}

// Lists measurement times, or times per division. Without a readable maximum record length and
// sample frequency no entries are made, not even the dialog.
void AddTimes(TMenuBuilder &menu, ISettings &next, bool perDivision)
{
    using namespace setting_menu_methods;
    const std::optional<std::int64_t> maxSize = Read(next, ins::DataSizeMax);
    // The first entry of the frequency list is taken as the maximum, so this relies on the list
    // starting with the highest one.
    const std::optional<std::int64_t> maxFrequency = Read(next, ins::SampleFrequencies, 0);
    if (!maxSize || !maxFrequency) {
        return;
    }
    const std::vector<TMenuTimeEntry> series =
        MenuTimeSeriesFor(FixedToDouble(*maxFrequency, FixedFrequencyBits), perDivision);
    if (series.empty()) {
        return;
    }
    // Converts a setting to a double and keeps "unreadable" as an empty value. The record length
    // is a plain integer, hence its 0 fraction bits.
    const auto asDouble = [](std::optional<std::int64_t> v, int bits) {
        return v ? std::optional<double>(FixedToDouble(*v, bits)) : std::nullopt;
    };
    // The time is not read as a setting of its own; it follows from the record length and the
    // sample frequency together.
    const double current =
        MenuCurrentTime(asDouble(Read(next, ins::DataSize), 0),
                        asDouble(Read(next, ins::SampleFrequency), FixedFrequencyBits),
                        perDivision);
    WideString unit = MenuText(JXID_UnitSeconds);
    if (perDivision) {
        unit += u"/" + MenuText(JXID_UnitDivision);
    }
    for (const TMenuTimeEntry &entry : series) {
        // The tag comes from the series and need not equal the shown time. The check mark uses
        // MenuTimeMatches, since the current time is a computed double.
        menu.Add(SI(entry.Value) + unit, entry.Tag).SetChecked(MenuTimeMatches(entry, current));
    }
    menu.AddDialog();
}

// Tags are whole microseconds and captions are in seconds: 100 is tagged 100 and formatted from
// 0.0001.
void AddMicroseconds(TMenuBuilder &menu, double limitMicroseconds)
{
    for (const std::int64_t value : MicrosecondSeries(limitMicroseconds)) {
        menu.Add(SI(static_cast<double>(value) / 1e6) + u"s", value);
    }
    menu.AddDialog();
}

// Tags are tenths of a percent, which keeps 12.5 an integer: 125 shows as 12.5 and 250 as 25.0,
// while 50 is no multiple of 125 and shows as 5.
void AddPercentSteps(TMenuBuilder &menu, bool hysteresis)
{
    // n x 12.5 with one decimal; the hysteresis's 5 % without.
    for (const std::int64_t tag : LevelMenuTags(hysteresis)) {
        const WideString number = tag % 125 == 0
                                      ? FloatToStrFixed(static_cast<double>(tag) / 10, 15, 1)
                                      : IntToStr(tag / 10);
        menu.Add(number + u" %", tag);
    }
    menu.AddDialog();
}

// The trigger kinds or conditions offered by `offered`, each with a text.
void AddBits(TMenuBuilder &menu,
             std::optional<std::int64_t> offered,
             bool (*text)(std::uint32_t, WideString &))
{
    if (!offered) {
        return;
    }
    // The tag is the bit number, not the mask. With 5 offered, bits 0 and 2 are tried, and a bit
    // for which `text` knows no text is left out.
    for (int j = 0; j < 32; ++j) {
        WideString caption;
        if ((static_cast<std::uint64_t>(*offered) >> j & 1) != 0
            && text(std::uint32_t{1} << j, caption)) {
            menu.Add(Literal(caption), j);
        }
    }
}

// Works in two steps: first it collects what the trigger offers into a TSourceMenuInput, then
// TriggerSourceMenuEntries decides on entries, order and enabled state, and the loop at the end
// only finds the captions.
void AddSources(TMenuBuilder &menu, ITrigger &trigger, ISettings &next, const TWritable &writable)
{
    using namespace setting_menu_methods;
    TSourceMenuInput input;
    input.Sources = static_cast<std::uint64_t>(Read(next, trg::Sources).value_or(0));
    input.OrNative = Contains(writable.Native, trg::SourceOR);
    input.AndNative = Contains(writable.Native, trg::SourceAND);
    input.OrNow = Contains(writable.Now, trg::SourceOR);
    input.AndNow = Contains(writable.Now, trg::SourceAND);
    // Succeeds only when the trigger belongs to an instrument; otherwise the channel part of the
    // input stays unfilled.
    const TComPtr<IInstrument> instrument = Query<IInstrument>(&trigger);
    input.IsInstrument = static_cast<bool>(instrument);
    if (instrument) {
        input.ChannelCount = instrument->GetChannelCount();
        for (std::int32_t j = 0; j < input.ChannelCount; ++j) {
            const TComPtr<ITrigger> channel = Query<ITrigger>(instrument->GetChannel(j).Get());
            const TComPtr<ISettings> channelNext = channel ? channel->GetNext() : nullptr;
            // A value is pushed for each channel, false when it has no trigger or settings, so the
            // position in the list remains the channel number.
            input.ChannelCanBeUsed.push_back(
                channelNext
                && channelNext->GetNativeSupportsSet().Contains(trigger_input_index::Used));
        }
    }
    const TComPtr<ITriggerInputs> inputs = Query<ITriggerInputs>(&trigger);
    input.HasInputs = static_cast<bool>(inputs);
    std::vector<WideString> inputNames;
    // Both lists grow by one per input, also for a missing one, because the input's index is used
    // later to find its name.
    for (std::int32_t i = 0; inputs && i < inputs->GetCount(); ++i) {
        const TComPtr<ITriggerInput> one = inputs->GetInput(i);
        const TComPtr<ISettings> inputNext = one ? one->GetNext() : nullptr;
        input.InputWritable.push_back(
            inputNext && inputNext->GetSupportsSet().Contains(trigger_input_index::Used));
        inputNames.push_back(one ? one->GetName() : WideString());
    }
    std::vector<WideString> bitTexts(64);
    input.BitsWithText = 0;
    for (std::int32_t bit = 0; bit < 64; ++bit) {
        // Records which source bits have a text, so that the rules can know about captions without
        // handling the strings.
        if (TriggerSourceText(bit, bitTexts[static_cast<std::size_t>(bit)])) {
            input.BitsWithText |= std::uint64_t{1} << bit;
        }
    }
    for (const TSourceMenuEntry &entry : TriggerSourceMenuEntries(input)) {
        using TKind = TSourceMenuEntry::TKind;
        switch (entry.Kind) {
        case TKind::Separator:
            menu.AddSeparator();
            break;
        case TKind::Channel:
        case TKind::SourceBit:
            // For these two kinds the tag is the source's bit number, which is also its index in
            // bitTexts.
            menu.AddEnabled(
                Literal(bitTexts[static_cast<std::size_t>(entry.Tag)]), entry.Tag, entry.Enabled);
            break;
        case TKind::Input:
            // Input tags are offset by FirstInput to keep them apart from bit numbers; subtracting
            // it gives back the index of the input.
            menu.AddEnabled(Literal(inputNames[static_cast<std::size_t>(
                                entry.Tag - trigger_source_tag::FirstInput)]),
                            entry.Tag,
                            entry.Enabled);
            break;
        case TKind::Fixed:
            // Fixed tags start at 100 and their texts have consecutive ids, so tag 102 takes text
            // 0x100095. A new fixed entry must keep both sequences in step.
            menu.AddEnabled(MenuText(0x100093 + static_cast<std::uint32_t>(entry.Tag - 100)),
                            entry.Tag,
                            entry.Enabled);
            break;
        case TKind::Dialog:
            // AddDialog is not used here because this entry has its own enabled state.
            menu.AddEnabled(MenuText(JXID_CustomValue) + u"...", entry.Tag, entry.Enabled);
            break;
        }
    }
}

} // namespace

// Kinds run from 1 to 12. The first switch settles whether the menu exists and is enabled, the
// second makes the entries. With makeSubItem the menu goes into a new sub item, otherwise straight
// into `item`.
void BuildInstrumentSettingMenu(TJxMenuItemEx &item,
                                IScopeHW *obj,
                                std::int32_t kind,
                                bool makeSubItem)
{
    using namespace setting_menu_methods;
    // Kinds 9 and 10 have equal rows: both set the range, and 10 only shows it per division.
    static const TKindRow rows[] = {
        {ins::Mode, 0x100067, "InstrumentMode", family::Mode, &TMethods::ModeChange},
        {ins::ChannelCount,
         0x100062,
         "ChannelCount",
         family::ChannelCount,
         &TMethods::ChannelCountChange},
        {ins::SampleFrequency,
         0x10006B,
         "SampleFrequency",
         family::SampleFrequency,
         &TMethods::SampleFreqChange},
        {ins::DataSize, 0x10006C, "DataSize", family::DataSize, &TMethods::DataSizeChange},
        {ins::ResolutionMode,
         0x1002E8,
         "ResolutionMode",
         family::ResolutionMode,
         &TMethods::ResolutionModeChange},
        {ins::Resolution, 0x100105, "Resolution", family::Resolution, &TMethods::ResolutionChange},
        {ins::ClockSource, 0x100337, "InstrumentClock", family::Clock, &TMethods::ClockChange},
        {chn::Coupling, 0x10006F, "Coupling", family::Coupling, &TMethods::CouplingChange},
        {chn::Range, 0x10006E, "Range", family::Range, &TMethods::RangeChange},
        {chn::Range, 0x10006E, "Range", family::Range, &TMethods::RangeChange},
        {ins::SampleFrequency,
         0x100392,
         "MeasurementTime",
         family::MeasurementTime,
         &TMethods::MeasurementTimeChange},
        {ins::SampleFrequency,
         0x1002BB,
         "TimePerDiv",
         family::TimePerDiv,
         &TMethods::TimePerDivChange},
    };
    std::optional<TKindFrame> frame = FrameOf(obj, rows, kind);
    if (!frame) {
        return;
    }
    const TComPtr<ISettings> &next = frame->Next;
    const TKindRow &row = *frame->Row;
    const TComPtr<IInstrument> instrument = Query<IInstrument>(obj);
    // The default is bits 0 and 1, DC and AC volts.
    std::uint64_t couplings = 3;
    std::uint64_t resolutionModes = 0;
    switch (kind) {
    case 2:
        // The entries of this kind are counted through `instrument`, so a channel must be turned
        // away here or the null pointer would be used below.
        frame->Native = frame->Native && instrument;
        break;
    case 5:
        // The value read with index -1 serves as a mask of the modes on offer. At least two must
        // be set: a mask of 1 leaves nothing to choose and gives no menu.
        resolutionModes =
            static_cast<std::uint64_t>(Read(*next, ins::ResolutionMode, -1).value_or(0));
        frame->Native = frame->Native && std::popcount(resolutionModes) >= 2;
        break;
    case 8:
        // Couplings that can't be read count as 3, which has two bits, so the menu still appears.
        couplings = static_cast<std::uint64_t>(Read(*next, chn::Couplings).value_or(3));
        frame->Native = frame->Native && std::popcount(couplings) >= 2;
        break;
    case 11:
    case 12:
        // A time can be reached by changing the sample frequency or the record length, so it is
        // enough that one of them is writable.
        frame->Native = frame->Native || Contains(frame->Writable.Native, ins::DataSize);
        frame->Enabled = frame->Enabled || Contains(frame->Writable.Now, ins::DataSize);
        break;
    default:
        break;
    }
    if (!frame->Native) {
        return;
    }
    TMenuBuilder menu(item, obj, makeSubItem);
    menu.Open(MenuText(row.Caption), row.Name, frame->Enabled, row.Code, row.Handler);
    switch (kind) {
    case 1:
        menu.Add(MenuText(0x100068), 1);
        menu.Add(MenuText(0x100069), 0);
        break;
    case 2:
        // Counts up to the native number of channels, and the tag is the number of channels
        // itself.
        for (std::int32_t n = 1; n <= instrument->GetChannelCountNative(); ++n) {
            menu.Add(IntToStr(n) + u" " + MenuText(JXID_Channels), n);
        }
        break;
    case 3:
        if (const std::optional<std::int64_t> count = Read(*next, ins::SampleFrequencyCount)) {
            for (std::int64_t i = 0; i < *count; ++i) {
                if (const std::optional<std::int64_t> entry =
                        Read(*next, ins::SampleFrequencies, i)) {
                    // The tag is the index in the frequency list, not the frequency. Skipping an
                    // unreadable entry therefore doesn't shift the tags of those after it.
                    menu.Add(RightAligned(SI(FixedToDouble(*entry, FixedFrequencyBits))
                                          + MenuText(JXID_UnitHertz)),
                             i);
                }
            }
            menu.AddDialog();
        }
        break;
    case 4:
        if (const std::optional<std::int64_t> max = Read(*next, ins::DataSizeMax)) {
            AddRecordLengths(menu, *max);
        }
        break;
    case 5: {
        constexpr std::uint32_t texts[] = {0x10018A, 0x1002E9, 0x1002EA};
        for (std::int32_t bit = 0; bit < 3; ++bit) {
            // Bit number, text index and tag are the same: a mask of 5 gives the first and third
            // text with tags 0 and 2.
            if ((resolutionModes >> bit & 1) != 0) {
                menu.Add(MenuText(texts[bit]), bit);
            }
        }
        break;
    }
    case 6: {
        // The list is read only if the current resolution, the list and its count are all readable
        // at present; otherwise no entries are made. Tags are list indexes.
        const TSettingMask readable = next->GetSupportsGet();
        const std::optional<std::int64_t> count = readable.Contains(ins::Resolution)
                                                          && readable.Contains(ins::Resolutions)
                                                          && readable.Contains(ins::ResolutionCount)
                                                      ? Read(*next, ins::ResolutionCount)
                                                      : std::nullopt;
        for (std::int64_t i = 0; count && i < *count; ++i) {
            if (const std::optional<std::int64_t> entry = Read(*next, ins::Resolutions, i)) {
                menu.Add(IntToStr(*entry) + u" " + MenuText(JXID_Bit), i);
            }
        }
        break;
    }
    case 7:
        menu.Add(MenuText(0x100203), 1);
        menu.Add(MenuText(0x10008D), 0);
        break;
    case 8:
        AddCouplings(menu, *next, couplings);
        break;
    case 9:
    case 10:
        AddRanges(menu, *next, frame->Writable, kind == 10);
        break;
    default:
        // Only kinds 11 and 12 get here, since FrameOf has refused numbers outside the table.
        AddTimes(menu, *next, kind == 12);
        break;
    }
    menu.Close();
}

// Follows the same steps as the instrument menu with its own table of twelve kinds, which cover
// the trigger of an instrument as well as that of a channel.
void BuildTriggerSettingMenu(TJxMenuItemEx &item,
                             ITrigger *trigger,
                             std::int32_t kind,
                             bool makeSubItem)
{
    using namespace setting_menu_methods;
    // Both levels share one handler, as do both hysteresis settings, so the family code is needed
    // to tell the first from the second.
    static const TKindRow rows[] = {
        {trg::PreSamples, 0x100071, "PreTrigger", family::PreTrigger, &TMethods::PreSamplesChange},
        {trg::HoldOff, 0x100238, "HoldOff", family::HoldOff, &TMethods::HoldOffChange},
        {trg::Delay, 0x1002FB, "TriggerDelay", family::Delay, &TMethods::TriggerDelayChange},
        {trg::TimeOut, 0x100072, "TimeOut", family::TimeOut, &TMethods::TimeOutChange},
        {trg::SourceOR, 0x10008B, "TriggerSource", family::Source, &TMethods::TriggerSourceChange},
        {TriggerKind, 0x10007D, "TriggerKind", family::Kind, &TMethods::TriggerKindChange},
        {ctr::Level, 0x100075, "TriggerLevel", family::Level, &TMethods::TriggerLevelChange},
        {ctr::Hysteresis,
         0x100078,
         "TriggerHysteresis",
         family::Hysteresis,
         &TMethods::TriggerHystChange},
        {ctr::Level2, 0x100343, "TriggerLevel2", family::Level2, &TMethods::TriggerLevelChange},
        {ctr::Hysteresis2,
         0x100344,
         "TriggerHysteresis2",
         family::Hysteresis2,
         &TMethods::TriggerHystChange},
        {ctr::Condition,
         0x100341,
         "TriggerCondition",
         family::Condition,
         &TMethods::TriggerConditionChange},
        {ctr::ConditionTime,
         0x100342,
         "TriggerConditionTime",
         family::ConditionTime,
         &TMethods::TriggerConditionTimeChange},
    };
    std::optional<TKindFrame> frame = FrameOf(trigger, rows, kind);
    if (!frame) {
        return;
    }
    const TComPtr<ISettings> &next = frame->Next;
    const TKindRow &row = *frame->Row;
    std::uint32_t caption = row.Caption;
    if (kind == 5) {
        // Sources may be combined by OR or by AND, or be separate trigger inputs; each of these
        // alone is reason enough to show the menu.
        frame->Native = frame->Native || Contains(frame->Writable.Native, trg::SourceAND)
                        || Supports<ITriggerInputs>(trigger);
        frame->Enabled = frame->Enabled || Contains(frame->Writable.Now, trg::SourceAND);
    } else if (kind == 6 && Supports<IInstrumentTrigger>(trigger)) {
        // The same setting has another caption on an instrument's trigger than on a channel's.
        caption = 0x10022E;
    }
    if (!frame->Native) {
        return;
    }
    TMenuBuilder menu(item, trigger, makeSubItem);
    menu.Open(MenuText(caption), row.Name, frame->Enabled, row.Code, row.Handler);
    switch (kind) {
    case 1:
        // These tags are whole percents, unlike those of the level and hysteresis menus, which are
        // tenths.
        for (const std::int64_t percent : PreTriggerMenuTags()) {
            menu.Add(IntToStr(percent) + u" %", percent);
        }
        menu.AddDialog();
        break;
    case 2:
        menu.Add(MenuText(0x100010), 0);
        menu.Add(MenuText(0x100239), HoldOffAutoTag);
        menu.AddDialog();
        break;
    case 3: {
        const std::optional<std::int64_t> max = Read(*next, trg::DelayMax);
        // The maximum delay is converted from fixed point; if it can't be read, DelayMenuLimit
        // gets an empty value and chooses the limit.
        AddMicroseconds(
            menu,
            DelayMenuLimit(max ? std::optional<double>(FixedToDouble(*max, FixedTimeBits))
                               : std::nullopt));
        break;
    }
    case 4:
        for (const std::int64_t milliseconds : TimeOutMenuTags()) {
            // The infinite tag is tested first because it is a marker and not a time. Zero is
            // written out, and the rest is converted from milliseconds, so 500 is formatted from
            // 0.5.
            const WideString caption =
                milliseconds == TimeOutInfiniteTag ? MenuText(JXID_Infinite)
                : milliseconds == 0
                    ? u"0 " + MenuText(JXID_UnitSeconds)
                    : SI(static_cast<double>(milliseconds) / 1000) + MenuText(JXID_UnitSeconds);
            menu.Add(caption, milliseconds);
        }
        // This menu has its own dialog tag, so TimeOutChange has to test for that one and not for
        // the default.
        menu.AddDialog(TimeOutDialogTag);
        break;
    case 5:
        AddSources(menu, *trigger, *next, frame->Writable);
        break;
    case 6:
        AddBits(menu, Read(*next, TriggerKinds), &TriggerKindText);
        break;
    case 7:
    case 9:
        AddPercentSteps(menu, /*hysteresis=*/false);
        break;
    case 8:
    case 10:
        AddPercentSteps(menu, /*hysteresis=*/true);
        break;
    case 11:
        AddBits(menu, Read(*next, ctr::Conditions), &TriggerConditionText);
        break;
    default:
        // Kind 12, the condition time, has a fixed limit of 5,000,000 microseconds, which is 5
        // seconds.
        AddMicroseconds(menu, 5e6);
        break;
    }
    menu.Close();
}

} // namespace kelvara
