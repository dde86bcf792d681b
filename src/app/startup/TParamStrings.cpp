/*
 * Keeps a command line as a list of items that callers search for switches and from which they
 * delete what they have used. Replacing the content goes through a hold count: the end of the last
 * hold calls the virtual SetUpdateState, which announces a pending replacement. The program's own
 * list overrides that step to deliver queued command lines through ReplaceWith, which opens a hold
 * of its own. SetProcessArguments has to run before AppParamStrings first builds the shared list.
 * A switch's value can be split further into ini text.
 */
#include "app/startup/TParamStrings.h"

#include "common/StringRoutines.h"
#include "common/SystemRoutines.h"
#include "platform/rtl/CategoryLog.h"

#include <memory>
#include <string>

namespace kelvara {

namespace {

// Comparing the lengths first rules out an empty item, so item[0] can be read. For the name "s",
// the items "-s" and "/s" pass, while "-s0" and "s" do not.
bool IsNamedSwitch(std::u16string_view item, std::u16string_view name, bool caseSensitive)
{
    if (item.size() != name.size() + 1 || (item[0] != u'-' && item[0] != u'/')) {
        return false;
    }
    const std::u16string_view rest = item.substr(1);
    return caseSensitive ? rest == name : SameTextAscii(rest, name);
}

} // namespace

const WideString &TParamStrings::Get(std::int32_t index) const
{
    return FItems.at(static_cast<std::size_t>(index));
}

void TParamStrings::Insert(std::int32_t index, WideString item)
{
    if (index < 0 || index > Count()) {
        index = Count();
    }
    FItems.insert(FItems.begin() + index, std::move(item));
}

void TParamStrings::Delete(std::int32_t index)
{
    if (index >= 0 && index < Count()) {
        FItems.erase(FItems.begin() + index);
    }
}

bool TParamStrings::IsSwitch(std::u16string_view item) noexcept
{
    return !item.empty() && (item[0] == u'-' || item[0] == u'/');
}

std::int32_t TParamStrings::IndexOfNoCase(std::u16string_view s) const noexcept
{
    for (std::int32_t i = 0; i < Count(); ++i) {
        if (SameTextAscii(FItems[static_cast<std::size_t>(i)], s)) {
            return i;
        }
    }
    return -1;
}

std::int32_t TParamStrings::IndexOfSwitch(std::u16string_view sSwitch,
                                          bool bCaseSensitive,
                                          std::int32_t nFromIndex) const noexcept
{
    for (std::int32_t i = nFromIndex < 0 ? 0 : nFromIndex; i < Count(); ++i) {
        if (IsNamedSwitch(FItems[static_cast<std::size_t>(i)], sSwitch, bCaseSensitive)) {
            return i;
        }
    }
    return -1;
}

bool TParamStrings::ReadSwitchedParam(std::u16string_view sSwitch,
                                      WideString &sParam,
                                      bool bRemoveParams,
                                      bool bCaseSensitive)
{
    const std::int32_t at = IndexOfSwitch(sSwitch, bCaseSensitive, 0);
    if (at < 0 || at + 1 >= Count()) {
        return false;
    }
    sParam = FItems[static_cast<std::size_t>(at + 1)];
    if (bRemoveParams) {
        // The value goes first: deleting the switch first would move the value down to `at`, and
        // at + 1 would then name an unrelated item.
        Delete(at + 1);
        Delete(at);
    }
    return true;
}

bool TParamStrings::ReadSwitchedParams(std::u16string_view sSwitch,
                                       std::int32_t nParamCount,
                                       std::vector<WideString> &sarParams,
                                       bool bRemoveParams,
                                       bool bCaseSensitive)
{
    sarParams.clear();
    const std::int32_t at = IndexOfSwitch(sSwitch, bCaseSensitive, 0);
    // Subtracting avoids an overflow of at + nParamCount. With 5 items, the switch at 2 and
    // nParamCount 2, 5 - 2 - 1 = 2 items follow, which is enough. A count of 0 asks only for the
    // switch itself.
    if (at < 0 || nParamCount < 0 || Count() - at - 1 < nParamCount) {
        return false;
    }
    for (std::int32_t i = 1; i <= nParamCount; ++i) {
        sarParams.push_back(FItems[static_cast<std::size_t>(at + i)]);
    }
    if (bRemoveParams) {
        for (std::int32_t i = nParamCount; i >= 0; --i) {
            Delete(at + i);
        }
    }
    return true;
}

std::int32_t TParamStrings::FindSwitch(std::int32_t nFromIndex) const noexcept
{
    for (std::int32_t i = nFromIndex < 0 ? 0 : nFromIndex; i < Count(); ++i) {
        if (IsSwitch(FItems[static_cast<std::size_t>(i)])) {
            return i;
        }
    }
    return -1;
}

std::int32_t TParamStrings::FindSwitchLess(std::int32_t nFromIndex) const noexcept
{
    // A start on the value of an earlier switch returns that value as a free item. From 0, the
    // items -a x -b -c y z give 5: x belongs to -a, -b has no value because -c follows, and y
    // belongs to -c.
    std::int32_t i = nFromIndex < 0 ? 0 : nFromIndex;
    while (i < Count()) {
        if (!IsSwitch(FItems[static_cast<std::size_t>(i)])) {
            return i;
        }
        ++i;
        if (i < Count() && !IsSwitch(FItems[static_cast<std::size_t>(i)])) {
            ++i;
        }
    }
    return -1;
}

void TParamStrings::DeleteItems(std::span<const std::int32_t> arIndices)
{
    // The indices must not repeat: a second Delete at the same index would take the item that has
    // just moved there.
    for (auto it = arIndices.rbegin(); it != arIndices.rend(); ++it) {
        Delete(*it);
    }
}

void TParamStrings::SetText(std::u16string_view text)
{
    FItems = SplitLines(text);
    if (FUpdateCount > 0) {
        FRefreshPending = true;
    } else {
        AnnounceNewParams();
    }
}

void TParamStrings::BeginUpdate()
{
    if (FUpdateCount == 0) {
        SetUpdateState(true);
    }
    ++FUpdateCount;
}

void TParamStrings::EndUpdate()
{
    if (FUpdateCount <= 0) {
        return;
    }
    // The count has to be 0 before SetUpdateState runs, because ReplaceWith, called from there,
    // opens and closes a hold. With the count still at 1, that inner hold would not be the last
    // and its content would not be announced.
    --FUpdateCount;
    if (FUpdateCount == 0) {
        SetUpdateState(false);
    }
}

void TParamStrings::SetUpdateState(bool updating)
{
    if (!updating && FRefreshPending) {
        // Cleared before the handler runs, so a handler that holds and releases the list does not
        // announce the same content again.
        FRefreshPending = false;
        AnnounceNewParams();
    }
}

void TParamStrings::AnnounceNewParams()
{
    if (FOnNewParams) {
        FOnNewParams(*this);
    }
}

std::vector<WideString> SplitLines(std::u16string_view text)
{
    std::vector<WideString> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'\r' || text[i] == u'\n') {
            lines.emplace_back(text.substr(start, i - start));
            // CR LF counts as one break, but an empty line is kept: "a", CR LF, CR LF, "b", LF
            // gives "a", "" and "b".
            if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

TAppParamStrings::TAppParamStrings(std::vector<WideString> arguments)
{
    // An empty argument list still gets an item 0, with an empty path, so front() is valid and
    // parameters start at 1.
    if (arguments.empty()) {
        arguments.emplace_back();
    }
    FProgramPath = arguments.front();
    for (WideString &argument : arguments) {
        Add(std::move(argument));
    }
}

std::int32_t TAppParamStrings::HandOver(std::u16string_view text)
{
    if (text.empty()) {
        return 0;
    }
    std::vector<WideString> lines = SplitLines(text);
    // A waiting command line sends the new one to the queue even when no hold is open, so that it
    // cannot overtake an older one.
    if (UpdateCount() > 0 || !FParamBuffer.empty()) {
        FParamBuffer.push_back(std::move(lines));
    } else {
        ReplaceWith(lines);
    }
    return 0;
}

void TAppParamStrings::SetUpdateState(bool updating)
{
    // A replacement already pending is announced first, and the queue waits for another end of
    // hold. ReplaceWith relies on this: it sets FRefreshPending, so its own EndUpdate announces
    // instead of taking the next entry.
    if (updating || FRefreshPending || FParamBuffer.empty()) {
        TParamStrings::SetUpdateState(updating);
        return;
    }
    // Taken off the queue before delivery, since the handler may hold and release the list and so
    // enter here again; the entry would otherwise be delivered twice.
    const std::vector<WideString> lines = std::move(FParamBuffer.front());
    FParamBuffer.pop_front();
    ReplaceWith(lines);
}

void TAppParamStrings::ReplaceWith(const std::vector<WideString> &lines)
{
    BeginUpdate();
    Clear();
    Add(FProgramPath);
    for (const WideString &line : lines) {
        Add(line);
    }
    FRefreshPending = true;
    if (LogEnabled("commandline")) {
        std::string text = "new command line (" + std::to_string(lines.size()) + " items):";
        for (const WideString &line : lines) {
            text += " \"" + WideToUtf8(line) + "\"";
        }
        LogLine("commandline", text);
    }
    EndUpdate();
}

namespace {

std::vector<WideString> &ProcessArguments()
{
    static std::vector<WideString> arguments;
    return arguments;
}

std::unique_ptr<TAppParamStrings> &AppParamStringsInstance()
{
    static std::unique_ptr<TAppParamStrings> instance;
    return instance;
}

} // namespace

void SetProcessArguments(std::vector<WideString> arguments)
{
    const WideString programPath = GetModuleFileNameText();
    if (!programPath.empty()) {
        if (arguments.empty()) {
            arguments.emplace_back();
        }
        arguments.front() = programPath;
    }
    ProcessArguments() = std::move(arguments);
}

TAppParamStrings &AppParamStrings()
{
    std::unique_ptr<TAppParamStrings> &instance = AppParamStringsInstance();
    if (!instance) {
        // The list gets a copy, so after FreeAppParamStrings the next call starts again from the
        // full recorded arguments.
        instance = std::make_unique<TAppParamStrings>(ProcessArguments());
    }
    return *instance;
}

void FreeAppParamStrings() noexcept
{
    AppParamStringsInstance().reset();
}

TSubParams::TSubParams(std::u16string_view sParams)
{
    SetParams(sParams);
}

void TSubParams::SetParams(std::u16string_view sParams)
{
    WideString source(sParams);
    // A quote that no other quote closes runs to the end of the text.
    if (CountChar(u'"', source) % 2 != 0) {
        source += u'"';
    }
    std::vector<WideString> fields;
    SplitQuoted(source, fields, u',');
    WideString text = u"[SubParams]\r\n";
    for (WideString &field : fields) {
        // The value NoData,w=1024 becomes the lines [SubParams], NoData=1 and w=1024.
        if (field.find(u'=') == WideString::npos) {
            field += u"=1";
        }
        text += field;
        text += u"\r\n";
    }
    SetText(text);
}

} // namespace kelvara
