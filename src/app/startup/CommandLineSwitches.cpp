/*
 * Picks file and settings switches out of the command line and words the messages about those that
 * cannot be used. The functions share one parameter list and take out the switches they consume,
 * so each sees what earlier calls left; the unused file switches and the leftover items mean
 * something only after the other readers have run. Questions about files go to a probe or callback
 * given by the caller. Parameters meant for a running instance are handled on a copy, with their
 * file names made full.
 */
#include "app/startup/CommandLineSwitches.h"

#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/NumberFormat.h"

#include <algorithm>
#include <array>

namespace kelvara {
namespace {

constexpr std::u16string_view FileSwitch = u"l";

bool IsAll(std::u16string_view text) noexcept
{
    return SameTextAscii(text, u"a") || SameTextAscii(text, u"all");
}

// The switch's name when the item is a switch.
std::u16string_view SwitchName(const WideString &item) noexcept
{
    return TParamStrings::IsSwitch(item) ? std::u16string_view(item).substr(1)
                                         : std::u16string_view();
}

void DeleteSwitchAndValue(TParamStrings &params, std::int32_t index)
{
    // Both go in one call, because deleting the switch alone would shift its value to another
    // index. Callers have checked that a value follows.
    const std::array<std::int32_t, 2> indices{index, index + 1};
    params.DeleteItems(indices);
}

} // namespace

// Tries the sources from the most specific to the least: the letter with the index, the letter
// with "a", the bare letter, then a file switch whose file has the row's settings form. The first
// that matches wins. With no match, both fields of the choice stay empty.
TSettingsFileChoice ChooseSettingsFile(TParamStrings &params,
                                       std::int32_t kind,
                                       std::int32_t index,
                                       bool &unspecificUsed,
                                       const TSwitchFileProbe &probe)
{
    // A kind outside the table throws std::out_of_range; a negative one becomes a huge index and
    // throws too.
    const TInstrumentSwitchKind &row = InstrumentSwitchKinds.at(static_cast<std::size_t>(kind));
    const WideString letter(row.Letter);
    TSettingsFileChoice choice;
    if (params.ReadSwitchedParam(letter + IntToStr(index), choice.Value, true, false)) {
        choice.FileName = choice.Value;
        return choice;
    }
    // Read with false where the other reads pass true: the switch stays in the list, so it can
    // serve the other indices as well.
    if (params.ReadSwitchedParam(letter + u"a", choice.Value, false, false)) {
        choice.FileName = probe.Resolve(choice.Value);
        return choice;
    }
    // A switch without an index serves one instrument only. The flag is carried between calls and
    // is set below once such a switch has given something.
    if (unspecificUsed) {
        return choice;
    }
    if (params.ReadSwitchedParam(letter, choice.Value, true, false)) {
        choice.FileName = probe.FullPath(choice.Value);
    } else {
        std::int32_t i = params.IndexOfSwitch(FileSwitch, false, 0);
        while (i >= 0 && i + 1 < params.Count()) {
            const WideString fileName = probe.FullPath(params.Get(i + 1));
            if (probe.HasRootForm(fileName, row.SettingsForm)) {
                choice.Value = params.Get(i + 1);
                choice.FileName = fileName;
                DeleteSwitchAndValue(params, i);
                break;
            }
            i = params.IndexOfSwitch(FileSwitch, false, i + 1);
        }
    }
    unspecificUsed = !choice.Value.empty() || !choice.FileName.empty();
    return choice;
}

// Takes the next file switch that names an object file and returns its full path, or an empty
// string at the end. `from` carries the position between calls: after items 1 and 2 are deleted,
// the following item stands at 1, so the search resumes there. Switches naming other files stay in
// the list.
WideString
TakeObjectFileSwitch(TParamStrings &params, std::int32_t &from, const TSwitchFileProbe &probe)
{
    std::int32_t i = params.IndexOfSwitch(FileSwitch, false, std::max(from, 0));
    while (i >= 0 && i + 1 < params.Count()) {
        const WideString fileName = probe.FullPath(params.Get(i + 1));
        if (probe.IsObjectFile(fileName)) {
            DeleteSwitchAndValue(params, i);
            from = i;
            return fileName;
        }
        i = params.IndexOfSwitch(FileSwitch, false, i + 1);
    }
    from = params.Count();
    return {};
}

TUnusedFileSwitches TakeUnusedFileSwitches(TParamStrings &params, const TSwitchFileProbe &probe)
{
    TUnusedFileSwitches unused;
    WideString value;
    // Reading with true removes the switch and its value, which is what ends this loop.
    while (params.ReadSwitchedParam(FileSwitch, value, true, false)) {
        (probe.IsLoadable(probe.FullPath(value)) ? unused.Loadable : unused.NotLoadable)
            .push_back(value);
    }
    return unused;
}

WideString UnusedFileSwitchesText(const TUnusedFileSwitches &unused)
{
    WideString text;
    if (!unused.NotLoadable.empty()) {
        text = UITexts.GetItem(NotLoadableFilesTextID) + u" "
               + JoinStrings(unused.NotLoadable, u", ") + u".";
    }
    if (!unused.Loadable.empty()) {
        AppendWithSeparatorWide(text,
                                UITexts.GetItem(UnusedFilesTextID) + u" "
                                    + JoinStrings(unused.Loadable, u", ") + u".",
                                u"\n");
    }
    return text;
}

bool ParseGraphLineRef(std::u16string_view text,
                       std::int32_t graphCount,
                       std::int32_t &firstGraph,
                       std::int32_t &lastGraph,
                       std::int32_t &line)
{
    const std::vector<WideString> parts = SplitString(text, u',');
    if (parts.size() != 2) {
        return false;
    }
    std::int32_t number = 0;
    if (IsAll(parts[0])) {
        firstGraph = 0;
        lastGraph = graphCount - 1;
    } else if (TryStrToInt(parts[0], number)) {
        // Widened first, so that subtracting 1 from the smallest 32-bit number cannot overflow.
        const std::int64_t graph = static_cast<std::int64_t>(number) - 1;
        if (graph < 0 || graph > static_cast<std::int64_t>(graphCount) - 1) {
            return false;
        }
        firstGraph = lastGraph = static_cast<std::int32_t>(graph);
    } else {
        return false;
    }
    if (IsAll(parts[1])) {
        line = -1;
    } else if (TryStrToInt(parts[1], number) && number >= 1) {
        line = number - 1;
    } else {
        return false;
    }
    return true;
}

// Collects what no reader has taken, starting after item 0. Switches kept for later use are left
// out, some along with their value: for title, X, foo, CC, with the switches marked as such, only
// foo is returned.
std::vector<WideString> LeftoverItems(const TParamStrings &params)
{
    static constexpr std::array<std::u16string_view, 3> KeptWithValue{u"title", u"sa", u"ga"};
    static constexpr std::array<std::u16string_view, 2> KeptAlone{u"CC", u"ClearObjects"};
    const auto isOneOf = [](std::u16string_view name, const auto &names) {
        for (const std::u16string_view kept : names) {
            if (SameTextAscii(name, kept)) {
                return true;
            }
        }
        return false;
    };
    std::vector<WideString> items;
    for (std::int32_t i = 1; i < params.Count(); ++i) {
        const std::u16string_view name = SwitchName(params.Get(i));
        if (name.empty()) {
            items.push_back(params.Get(i));
        } else if (isOneOf(name, KeptWithValue)) {
            // Steps over the value, which would otherwise be listed as a leftover.
            ++i;
        } else if (!isOneOf(name, KeptAlone)) {
            items.push_back(params.Get(i));
        }
    }
    return items;
}

WideString LeftoverItemsText(const std::vector<WideString> &items)
{
    if (items.empty()) {
        return {};
    }
    WideString text = UITexts.GetItem(LeftoverItemsTextID);
    for (const WideString &item : items) {
        text += u' ';
        text += item.find(u' ') == WideString::npos ? item : u"\"" + item + u"\"";
    }
    return text;
}

// True for d, l, sa, ga and one letter followed by digits only, in either case: s12 passes, s and
// s1a do not.
bool IsFileSwitch(std::u16string_view item) noexcept
{
    if (!TParamStrings::IsSwitch(item)) {
        return false;
    }
    const std::u16string_view name = item.substr(1);
    const auto isLetter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    };
    if (name.empty() || !isLetter(name[0])) {
        return false;
    }
    // Single letters are settled here because the digit test below is true for an empty rest and
    // would accept every letter.
    if (name.size() == 1) {
        return SameTextAscii(name, u"d") || SameTextAscii(name, FileSwitch);
    }
    if (SameTextAscii(name, u"sa") || SameTextAscii(name, u"ga")) {
        return true;
    }
    return std::ranges::all_of(name.substr(1), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// Removes surplus desktop switches first, then switches whose file does not exist. In that order a
// second desktop counts as extra and is not also reported as missing. Both loops stop before the
// last item, which has no value after it.
TFileSwitchCheck CheckFileSwitchItems(TParamStrings &params,
                                      const std::function<bool(const WideString &)> &fileExists)
{
    TFileSwitchCheck check;
    std::int32_t desktops = 0;
    for (std::int32_t i = 1; i < params.Count() - 1;) {
        const WideString &item = params.Get(i);
        if (TParamStrings::IsSwitch(item) && SameTextAscii(SwitchName(item), u"d")
            && ++desktops > 1) {
            // The next item moves into this index, so the index must not advance.
            DeleteSwitchAndValue(params, i);
            continue;
        }
        ++i;
    }
    check.ExtraDesktops = desktops > 1;
    for (std::int32_t i = 1; i < params.Count() - 1;) {
        if (IsFileSwitch(params.Get(i)) && !fileExists(params.Get(i + 1))) {
            // The value is copied out before the deletion below removes it from the list.
            check.Missing.push_back(params.Get(i + 1));
            if (SameTextAscii(SwitchName(params.Get(i)), u"d")) {
                check.MissingDesktop = params.Get(i + 1);
            }
            DeleteSwitchAndValue(params, i);
            continue;
        }
        ++i;
    }
    return check;
}

WideString FileSwitchCheckText(const TFileSwitchCheck &check,
                               const std::function<WideString(const WideString &)> &causeOf)
{
    WideString text;
    if (check.ExtraDesktops) {
        text = WideString(ExtraDesktopsText);
    }
    WideString missing;
    std::vector<WideString> causes;
    for (const WideString &value : check.Missing) {
        // Files without a known cause share one line of quoted names; each known cause gets a line
        // of its own. An empty callback counts as no cause.
        WideString cause = causeOf ? causeOf(value) : WideString();
        if (cause.empty()) {
            missing += u" \"" + value + u"\"";
        } else {
            causes.push_back(std::move(cause));
        }
    }
    if (!missing.empty()) {
        AppendWithSeparatorWide(text, UITexts.GetItem(MissingFilesTextID) + missing, u"\r\n");
    }
    for (const WideString &cause : causes) {
        AppendWithSeparatorWide(text, cause, u"\r\n");
    }
    return text;
}

// An index outside the list appends: with 5, 7 in the list, 9 at index 1 gives 5, 9, 7, and at -1
// or 2 it gives 5, 7, 9.
void InsertCardinal(std::vector<std::uint32_t> &list, std::uint32_t value, std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        list.push_back(value);
    } else {
        list.insert(list.begin() + index, value);
    }
}

namespace {

// The save switch's value with its file name (the first field, quoted or not) made full.
WideString ResolveSaveValue(const WideString &value, const WideString &folder)
{
    WideString name;
    std::u16string_view rest;
    const std::u16string_view text = value;
    // A quoted name may hold commas and ends at the next quote; without a closing quote it takes
    // the whole remainder. In both branches `rest` keeps its leading comma, so it can be joined on
    // again unchanged.
    if (text.starts_with(u'"')) {
        const std::size_t close = text.find(u'"', 1);
        name = WideString(text.substr(1, close == std::u16string_view::npos ? text.npos : close - 1));
        rest = close == std::u16string_view::npos ? std::u16string_view() : text.substr(close + 1);
    } else {
        const std::size_t comma = text.find(u',');
        name = WideString(text.substr(0, comma));
        rest = comma == std::u16string_view::npos ? std::u16string_view() : text.substr(comma);
    }
    if (name.empty() || name.starts_with(u'/')) {
        return value;
    }
    // With the folder /data, plot.png,2 becomes /data/plot.png,2. With the folder /a,b the name is
    // quoted and the 2 stays outside the quotes.
    name = folder + u"/" + name;
    // A comma in the path must not end the file name.
    if (name.find(u',') != WideString::npos || name.find(u'"') != WideString::npos) {
        return u"\"" + name + u"\"" + WideString(rest);
    }
    return name + WideString(rest);
}

} // namespace

// Makes relative file names full against `folder`, so that they mean the same in another instance.
// The number and order of items stay as given; only values change. Files and Missing list values
// as the user gave them, not the full paths.
THandOverParameters
ResolveHandOverParameters(const std::vector<WideString> &parameters,
                          const WideString &folder,
                          std::u16string_view settingsExtension,
                          const std::function<bool(const WideString &)> &fileExists)
{
    THandOverParameters result{parameters, {}, {}};
    std::vector<WideString> &items = result.Items;
    for (std::size_t i = 0; i + 1 < items.size(); ++i) {
        const WideString &item = items[i];
        WideString &value = items[i + 1];
        const std::u16string_view name = SwitchName(item);
        if (name.empty()) {
            continue;
        }
        if (std::ranges::any_of(CommandLineSaveSwitches, [name](std::u16string_view save) {
                return SameTextAscii(name, save);
            })) {
            value = ResolveSaveValue(value, folder);
            // The value is skipped, so that one that looks like a switch is not read as one.
            ++i;
            continue;
        }
        const bool fileSwitch = IsFileSwitch(item);
        // The bare s and g switches also take a file name, but their values enter neither list,
        // and one that matches no file stays as given.
        if (!fileSwitch && !SameTextAscii(name, u"s") && !SameTextAscii(name, u"g")) {
            continue;
        }
        const WideString full = value.starts_with(u'/') ? value : folder + u"/" + value;
        const WideString extension = u"." + WideString(settingsExtension);
        if (fileExists(full)) {
            if (fileSwitch) {
                result.Files.push_back(value);
            }
            value = full;
        } else if (!value.empty() && fileExists(full + extension)) {
            if (fileSwitch) {
                result.Files.push_back(value + extension);
            }
            // The settings extension goes into Files only; the item itself is handed over without
            // it.
            value = full;
        } else if (fileSwitch) {
            // Reported here; made full all the same, so that the running instance does not
            // take a file of the same name in its own folder.
            result.Missing.push_back(value);
            value = full;
        }
        ++i;
    }
    return result;
}

} // namespace kelvara
