/*
 * Puts the check marks on the value entries of an opened setting menu so that they show the
 * present instrument, trigger and channel settings. ParentMenuClick goes through a fixed list of
 * entry families, gathers the entries of each and builds a TMatch that says whether an entry's Tag
 * stands for the current value. CheckFamily then applies that matcher, with the dialog entry as
 * fallback, while the range and source families have routines of their own. Settings are only read
 * here, and one that cannot be read leaves the marks to the other steps instead of raising an
 * error.
 */
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/trigger/TChannelTriggerSettings.h"
#include "instruments/trigger/TInstrumentTriggerSettings.h"
#include "instruments/trigger/TTriggerInputSettings.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "ui/instrument/TMethods.h"
#include "ui/instrument/TMethods_p.h"
#include "ui/instrument/core/SettingMenuRules.h"
#include "ui/instrument/core/SettingMenuSeries.h"

#include <functional>
#include <vector>

namespace kelvara {

namespace {

// Whether an entry holds the current value: nothing when the setting it needs cannot be read.
using TMatch = std::function<std::optional<bool>(const TIMenuItem &entry)>;

// The bound value entries of one family among the entries of `parent`.
std::vector<TIMenuItem *> FamilyEntries(TJxMenuItemEx &parent, std::int32_t code)
{
    std::vector<TIMenuItem *> entries;
    for (std::int32_t i = 0; i < parent.Count(); ++i) {
        // The cast gives null for plain entries that are bound to no object, which drops them. The
        // vector holds borrowed pointers into the menu, so it must not outlive the menu's entries.
        auto *entry = dynamic_cast<TIMenuItem *>(&parent.Items(i));
        if (entry && !entry->IsSeparator() && entry->GroupIndex() == code) {
            entries.push_back(entry);
        }
    }
    return entries;
}

// Time-out entries are told apart by a range of Tags: anything below TimeOutInfiniteTag opens the
// dialog, while TimeOutInfiniteTag itself is an ordinary value. The other families reserve the
// single Tag DialogEntryTag.
bool IsDialogEntry(const TIMenuItem &entry, std::int32_t code)
{
    using namespace setting_menu_methods;
    return code == family::TimeOut ? entry.Tag < TimeOutInfiniteTag : entry.Tag == DialogEntryTag;
}

// Returns null when the family has no dialog entry; CheckFamily then leaves the family without a
// mark.
TIMenuItem *DialogEntry(const std::vector<TIMenuItem *> &entries, std::int32_t code)
{
    TIMenuItem *dialog = nullptr;
    for (TIMenuItem *entry : entries) {
        if (IsDialogEntry(*entry, code)) {
            dialog = entry; // the last one
        }
    }
    return dialog;
}

// Checks the first entry that matches, or the dialog entry when the setting was read and
// nothing matched.
void CheckFamily(const std::vector<TIMenuItem *> &entries, std::int32_t code, const TMatch &match)
{
    // Tells "read, but equal to no entry" from "could not be read". Only the first marks the
    // dialog entry, since an unread setting gives no ground for showing a custom value. A family
    // that holds nothing but a dialog entry never sets this and gets no mark.
    bool read = false;
    for (TIMenuItem *entry : entries) {
        // The dialog entry's Tag is a marker and not a value, so it must not reach the matcher,
        // where a setting might happen to equal it.
        if (IsDialogEntry(*entry, code)) {
            continue;
        }
        const std::optional<bool> matches = match(*entry);
        // An unreadable entry does not end the search, because with PerEntry the next entry may be
        // bound to another object that can be read.
        if (!matches) {
            continue;
        }
        read = true;
        if (*matches) {
            entry->SetChecked(true);
            return;
        }
    }
    if (read) {
        if (TIMenuItem *dialog = DialogEntry(entries, code)) {
            dialog->SetChecked(true);
        }
    }
}

// The next settings of the parent's object with interface I: the opened entry's own object,
// else that of its first entry.
template <class I>
TComPtr<ISettings> ParentNext(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    // The opened entry may be unbound, or bound to an object without interface I; both cases fall
    // through to the first child.
    if (auto *bound = dynamic_cast<TIMenuItem *>(&sender)) {
        if (const TComPtr<ISettings> next = NextOf<I>(*bound)) {
            return next;
        }
    }
    // Only the first child is tried. If it is not a bound entry or lacks the interface, the result
    // is null and the matchers built on it report "not read".
    if (sender.Count() > 0) {
        if (auto *first = dynamic_cast<TIMenuItem *>(&sender.Items(0))) {
            return NextOf<I>(*first);
        }
    }
    return nullptr;
}

// A parent's setting compared with the Tag: equal as a value, or as the ordinal of a
// one-bit setting.
template <class I>
TMatch ParentValue(TJxMenuItemEx &sender, TSettingIndex index, bool ordinal)
{
    using namespace setting_menu_methods;
    // The setting is read once, when the matcher is built, and captured by value. All entries of
    // the family are therefore compared with the same reading.
    const TComPtr<ISettings> next = ParentNext<I>(sender);
    std::optional<std::int64_t> value = next ? Read(*next, index) : std::nullopt;
    if (value && ordinal) {
        // Here the setting holds one set bit while the Tags hold bit positions: a value of 8 has
        // bit 3 set, so the entry with Tag 3 is checked.
        value = LowestSetBitIndex(static_cast<std::uint64_t>(*value));
    }
    return [value](const TIMenuItem &entry) -> std::optional<bool> {
        if (!value) {
            return std::nullopt;
        }
        return entry.Tag == *value;
    };
}

// A parent's value compared with the list entry the Tag indexes.
template <class I>
TMatch ParentListValue(TJxMenuItemEx &sender, TSettingIndex index, TSettingIndex list)
{
    using namespace setting_menu_methods;
    // The matcher keeps this reference because it reads the list again for each entry. A value is
    // present only if the pointer was not null, so testing the value also covers the pointer.
    const TComPtr<ISettings> next = ParentNext<I>(sender);
    const std::optional<std::int64_t> value = next ? Read(*next, index) : std::nullopt;
    return [next, value, list](const TIMenuItem &entry) -> std::optional<bool> {
        if (!value) {
            return std::nullopt;
        }
        // Read passes the Tag in as the list position and gets the item at that position back.
        // With a value of 14 and a list of 12, 14, 16, the entry with Tag 1 matches. Negative Tags
        // are ruled out before the read, and a failed read compares unequal to the value, so it
        // counts as no match.
        return entry.Tag >= 0 && Read(*next, list, entry.Tag) == value;
    };
}

// A parent's value turned into the Tag it checks.
template <class I>
TMatch ParentTag(TJxMenuItemEx &sender,
                 TSettingIndex index,
                 const std::function<std::int64_t(std::int64_t)> &toTag)
{
    using namespace setting_menu_methods;
    const TComPtr<ISettings> next = ParentNext<I>(sender);
    const std::optional<std::int64_t> value = next ? Read(*next, index) : std::nullopt;
    // The conversion runs only on a value that was read, so toTag needs no case for a missing
    // setting.
    const std::optional<std::int64_t> tag = value ? std::optional(toTag(*value)) : std::nullopt;
    return [tag](const TIMenuItem &entry) -> std::optional<bool> {
        if (!tag) {
            return std::nullopt;
        }
        return entry.Tag == *tag;
    };
}

// Each entry's own object's setting through `matches`.
template <class I>
TMatch PerEntry(TSettingIndex index, std::function<bool(std::int64_t, std::int64_t)> matches)
{
    using namespace setting_menu_methods;
    // Unlike the Parent matchers, this one reads at each call from the entry's own object, so
    // entries of one family may belong to different objects.
    return [index, matches](const TIMenuItem &entry) -> std::optional<bool> {
        const TComPtr<ISettings> next = NextOf<I>(entry);
        const std::optional<std::int64_t> value = next ? Read(*next, index) : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        return matches(*value, entry.Tag);
    };
}

bool BitOfTagSet(std::int64_t value, std::int64_t tag)
{
    // The bounds come first because shifting a 64-bit value by a negative count or by 64 and more
    // is undefined. For a value of 4 and a Tag of 2, the shift gives 1 and the entry matches. The
    // unsigned cast makes bit 63 usable like the others.
    return tag >= 0 && tag < 64 && (static_cast<std::uint64_t>(value) >> tag & 1) != 0;
}

// The range family: the automatic entry under automatic ranging, else the entry of the
// present range (and then the automatic entry is not checked).
void CheckRange(TJxMenuItemEx &sender, const std::vector<TIMenuItem *> &entries)
{
    using namespace setting_menu_methods;
    const TComPtr<ISettings> next = ParentNext<IChannel>(sender);
    if (!next) {
        return;
    }
    // A failed read counts as 0, so the code goes on with the present range as under manual
    // ranging.
    if (Read(*next, chn::AutoRanging).value_or(0) != 0) {
        CheckFamily(entries, family::Range, [](const TIMenuItem &e) { return e.Tag == 0; });
        return;
    }
    const std::optional<std::int64_t> range = Read(*next, chn::Range);
    const std::optional<std::int64_t> count = Read(*next, chn::RangeCount);
    // Without both numbers no Tag can be worked out, and the marks stay as they are.
    if (!range || !count) {
        return;
    }
    // Tag 0 belongs to the automatic entry, so list position i maps to Tag i + 1, and 0 doubles as
    // "not found yet" to end the loop at the first hit. With ranges 200, 400, 800 and a present
    // range of 400, the match at i = 1 gives Tag 2.
    std::int64_t tag = 0;
    for (std::int64_t i = 0; i < *count && tag == 0; ++i) {
        if (Read(*next, chn::Ranges, i) == range) {
            tag = i + 1;
        }
    }
    for (TIMenuItem *entry : entries) {
        // This test must come before the comparison with `tag`: when the range is not in the list,
        // `tag` is still 0 and the other order would check the automatic entry.
        if (entry->Tag == 0) {
            entry->SetChecked(false);
        } else if (entry->Tag == tag) {
            entry->SetChecked(true);
        }
    }
}

// The source family: the entry of the trigger's present OR and AND masks and used inputs,
// read from the first entry bound to a trigger.
void CheckSource(const std::vector<TIMenuItem *> &entries)
{
    using namespace setting_menu_methods;
    // Entries without a trigger or without next settings are passed over. The first usable one
    // decides for the whole family, and the loop ends there.
    for (TIMenuItem *entry : entries) {
        const TComPtr<ITrigger> trigger = Query<ITrigger>(entry->IFace());
        const TComPtr<ISettings> next = trigger ? trigger->GetNext() : nullptr;
        if (!next) {
            continue;
        }
        const std::optional<std::int64_t> sourceOR = Read(*next, trg::SourceOR);
        const std::optional<std::int64_t> sourceAND = Read(*next, trg::SourceAND);
        // Stays at the dialog entry's Tag when neither mask can be read. If just one can be read,
        // the other counts as 0 below.
        std::int64_t value = DialogEntryTag;
        if (sourceOR || sourceAND) {
            std::vector<bool> used;
            if (const TComPtr<ITriggerInputs> inputs = Query<ITriggerInputs>(trigger.Get())) {
                for (std::int32_t i = 0; i < inputs->GetCount(); ++i) {
                    const TComPtr<ITriggerInput> input = inputs->GetInput(i);
                    const TComPtr<ISettings> inputNext = input ? input->GetNext() : nullptr;
                    // An input that is missing or unreadable is still added, as unused, so that
                    // position i in the list keeps standing for input i.
                    used.push_back(inputNext
                                   && Read(*inputNext, trigger_input_index::Used).value_or(0) != 0);
                }
            }
            value = TriggerSourceMenuValue(sourceOR.value_or(0),
                                           sourceAND.value_or(0),
                                           Read(*next, trg::Sources).value_or(0),
                                           used);
        }
        // Dialog entries take part in this comparison, unlike in CheckFamily, because the computed
        // value may be their Tag. A value that no entry carries sets no mark.
        for (TIMenuItem *candidate : entries) {
            if (candidate->Tag == value) {
                candidate->SetChecked(true);
                break;
            }
        }
        return;
    }
}

} // namespace

// Takes the opened parent entry and treats each family on its own, so one menu may mix several
// families or hold none of them.
void TMethods::ParentMenuClick(TJxMenuItemEx &sender)
{
    using namespace setting_menu_methods;
    // Makes a PerEntry matcher with the unit copied into it, so the matcher stays valid after this
    // call returns. Pre-trigger entries use 100, level and hysteresis entries 1000.
    const auto ratio = [](double unit) {
        return [unit](std::int64_t value, std::int64_t tag) {
            return RatioMatchesTag(value, unit, tag);
        };
    };
    // The families in the order they are checked, with the current value of each.
    const std::int32_t order[] = {
        family::Mode,       family::Clock,           family::ResolutionMode,
        family::Resolution, family::SampleFrequency, family::DataSize,
        family::PreTrigger, family::TimeOut,         family::Coupling,
        family::Range,      family::Level,           family::Level2,
        family::Hysteresis, family::Hysteresis2,     family::Kind,
        family::Source,     family::ChannelCount,    family::HoldOff,
        family::Delay,      family::Condition,       family::ConditionTime};
    for (const std::int32_t code : order) {
        const std::vector<TIMenuItem *> entries = FamilyEntries(sender, code);
        // Leaving here also avoids reading settings for families that the menu does not show.
        if (entries.empty()) {
            continue;
        }
        switch (code) {
        case family::Mode:
            // The `true` in these calls compares the Tag with a bit position; DataSize and
            // ChannelCount pass `false` and compare the plain value.
            CheckFamily(entries, code, ParentValue<IInstrument>(sender, ins::Mode, true));
            break;
        case family::Clock:
            CheckFamily(entries, code, ParentValue<IInstrument>(sender, ins::ClockSource, true));
            break;
        case family::ResolutionMode:
            CheckFamily(entries, code, ParentValue<IInstrument>(sender, ins::ResolutionMode, true));
            break;
        case family::Resolution:
            CheckFamily(entries,
                        code,
                        ParentListValue<IInstrument>(sender, ins::Resolution, ins::Resolutions));
            break;
        case family::SampleFrequency:
            CheckFamily(
                entries,
                code,
                ParentListValue<IInstrument>(sender, ins::SampleFrequency, ins::SampleFrequencies));
            break;
        case family::DataSize:
            CheckFamily(entries, code, ParentValue<IInstrument>(sender, ins::DataSize, false));
            break;
        case family::PreTrigger:
            CheckFamily(entries, code, PerEntry<ITrigger>(trg::PreSamples, ratio(100)));
            break;
        case family::TimeOut:
            CheckFamily(entries,
                        code,
                        PerEntry<ITrigger>(trg::TimeOut, [](std::int64_t value, std::int64_t tag) {
                            // The value is turned into a Tag before comparing. Tags below
                            // TimeOutInfiniteTag never get here, as CheckFamily skips them as
                            // dialog entries.
                            return TimeOutMenuTag(value) == tag;
                        }));
            break;
        case family::Coupling:
            CheckFamily(entries, code, ParentValue<IChannel>(sender, chn::Coupling, true));
            break;
        case family::Range:
            CheckRange(sender, entries);
            break;
        case family::Level:
            CheckFamily(entries, code, PerEntry<IChannelTrigger>(ctr::Level, ratio(1000)));
            break;
        case family::Level2:
            CheckFamily(entries, code, PerEntry<IChannelTrigger>(ctr::Level2, ratio(1000)));
            break;
        case family::Hysteresis:
            CheckFamily(entries, code, PerEntry<IChannelTrigger>(ctr::Hysteresis, ratio(1000)));
            break;
        case family::Hysteresis2:
            CheckFamily(entries, code, PerEntry<IChannelTrigger>(ctr::Hysteresis2, ratio(1000)));
            break;
        case family::Kind:
            // The Tag is a bit number in the kind value. If several bits are set, the first entry
            // in menu order whose bit is set gets the mark.
            CheckFamily(entries, code, PerEntry<ITrigger>(TriggerKind, &BitOfTagSet));
            break;
        case family::Source:
            CheckSource(entries);
            break;
        case family::ChannelCount:
            CheckFamily(entries, code, ParentValue<IInstrument>(sender, ins::ChannelCount, false));
            break;
        case family::HoldOff:
            CheckFamily(entries, code, ParentTag<ITrigger>(sender, trg::HoldOff, &HoldOffMenuTag));
            break;
        case family::Delay:
            CheckFamily(entries, code, ParentTag<ITrigger>(sender, trg::Delay, &MicrosecondTag));
            break;
        case family::Condition:
            CheckFamily(entries, code, PerEntry<ITrigger>(ctr::Condition, &BitOfTagSet));
            break;
        default:
            // ConditionTime is the one family in `order` without a case. A family added to `order`
            // needs its own case, or it would be compared with the condition time.
            CheckFamily(
                entries, code, ParentTag<ITrigger>(sender, ctr::ConditionTime, &MicrosecondTag));
            break;
        }
    }
}

} // namespace kelvara
