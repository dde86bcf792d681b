#pragma once

#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

// An ordered list of command-line items that can be searched for switches, from which
// switches and their values are deleted as they are acted upon. An item is a switch when it
// is not empty and starts with '-' or '/'; the switch S is an item equal to "-S" or "/S" as a
// whole, and its value is the item after it.
//
// Replacing the whole content announces it through OnNewParams, at once or, while the list
// is held (BeginUpdate), when the last hold ends. Main thread only.
class TParamStrings
{
public:
    using TNewParamsEvent = std::function<void(TParamStrings &sender)>;

    TParamStrings() = default;
    virtual ~TParamStrings() = default;
    TParamStrings(const TParamStrings &) = delete;
    TParamStrings &operator=(const TParamStrings &) = delete;

    std::int32_t Count() const noexcept { return static_cast<std::int32_t>(FItems.size()); }
    const WideString &Get(std::int32_t index) const;
    const std::vector<WideString> &Items() const noexcept { return FItems; }
    void Add(WideString item) { FItems.push_back(std::move(item)); }
    void Insert(std::int32_t index, WideString item);
    void Delete(std::int32_t index);
    void Clear() noexcept { FItems.clear(); }

    // The first item equal to S ignoring the case of A-Z; -1 when none.
    std::int32_t IndexOfNoCase(std::u16string_view s) const noexcept;
    // The first item at nFromIndex or later that is the switch sSwitch; -1 when none.
    std::int32_t IndexOfSwitch(std::u16string_view sSwitch,
                               bool bCaseSensitive,
                               std::int32_t nFromIndex) const noexcept;
    // True when the switch is found from index 0 and an item follows it (whatever it is):
    // sParam := that item, and with bRemoveParams the value and the switch are deleted.
    // sParam is left as it was when the answer is False.
    bool ReadSwitchedParam(std::u16string_view sSwitch,
                           WideString &sParam,
                           bool bRemoveParams,
                           bool bCaseSensitive);
    // sarParams is emptied; True when the switch is found and at least nParamCount items
    // follow it: they become sarParams, and with bRemoveParams they and the switch are
    // deleted.
    bool ReadSwitchedParams(std::u16string_view sSwitch,
                            std::int32_t nParamCount,
                            std::vector<WideString> &sarParams,
                            bool bRemoveParams,
                            bool bCaseSensitive);
    // The first switch at nFromIndex or later; -1 when none.
    std::int32_t FindSwitch(std::int32_t nFromIndex) const noexcept;
    // The first item at nFromIndex or later that is neither a switch nor the value of one
    // (a switch followed by another switch has no value); -1 when none.
    std::int32_t FindSwitchLess(std::int32_t nFromIndex) const noexcept;
    // Deletes the items at ascending indices, the last one first, so the earlier indices
    // stay valid; indices outside the list are skipped.
    void DeleteItems(std::span<const std::int32_t> arIndices);

    // Replaces the content by the lines of `text` (CR LF, LF or CR; a final line break gives
    // no empty item) and announces it, or marks it due while the list is held.
    void SetText(std::u16string_view text);

    // Holds the list; the end of the last hold announces a replacement made meanwhile.
    void BeginUpdate();
    void EndUpdate();
    std::int32_t UpdateCount() const noexcept { return FUpdateCount; }

    void SetOnNewParams(TNewParamsEvent handler) { FOnNewParams = std::move(handler); }

    static bool IsSwitch(std::u16string_view item) noexcept;

protected:
    // Called when the first hold begins (True) and when the last one ends (False).
    virtual void SetUpdateState(bool updating);
    void AnnounceNewParams();
    bool FRefreshPending = false;

private:
    std::vector<WideString> FItems;
    std::int32_t FUpdateCount = 0;
    TNewParamsEvent FOnNewParams;
};

// Holds a list (BeginUpdate) for the scope's life and releases it on every way out.
class TParamStringsHold
{
public:
    explicit TParamStringsHold(TParamStrings &params) : FParams(params) { FParams.BeginUpdate(); }
    ~TParamStringsHold() { FParams.EndUpdate(); }
    TParamStringsHold(const TParamStringsHold &) = delete;
    TParamStringsHold &operator=(const TParamStringsHold &) = delete;

private:
    TParamStrings &FParams;
};

// The program's command line: item 0 is always the program path, items 1 to N the
// parameters. A command line handed over by a second instance replaces the whole content
// (HandOver); one that arrives while the store is held, or while earlier ones still wait,
// is buffered and delivered when the last hold ends, one per end of hold, oldest first.
// Each delivered content is written to the "commandline" log.
class TAppParamStrings final : public TParamStrings
{
public:
    // `arguments` as the process received them; element 0 is the program path.
    explicit TAppParamStrings(std::vector<WideString> arguments);

    // The hand-over entry point: `text` holds parameters 1..N, each followed by CR LF. An
    // empty text delivers nothing. Answers 0, the answer the sender receives.
    std::int32_t HandOver(std::u16string_view text);

    std::size_t BufferedCount() const noexcept { return FParamBuffer.size(); }
    const WideString &ProgramPath() const noexcept { return FProgramPath; }

protected:
    void SetUpdateState(bool updating) override;

private:
    void ReplaceWith(const std::vector<WideString> &lines);

    WideString FProgramPath;
    std::deque<std::vector<WideString>> FParamBuffer;
};

// The lines of a text, split at CR LF, LF or CR; a final line break gives no empty line.
std::vector<WideString> SplitLines(std::u16string_view text);

// The program-wide command line, made on first use from the process's arguments (see
// SetProcessArguments). Main thread.
TAppParamStrings &AppParamStrings();
// Records the process's arguments for AppParamStrings; element 0 is replaced by the program
// file's full path when it can be had. Call before the first use.
void SetProcessArguments(std::vector<WideString> arguments);
// Frees the program-wide command line (shutdown, tests).
void FreeAppParamStrings() noexcept;

// The comma-separated sub-parameters of a switch's value, read like an ini section
// "SubParams": "File=a.png,NoData,w=1024" reads File = "a.png", NoData = True ("=1" is added
// to fields without '='), w = 1024. A field starting with a double quote runs to the next
// one (commas inside stay), or to the end of the text when no quote closes it.
class TSubParams final : public TMemIniFile
{
public:
    static constexpr std::u16string_view Section = u"SubParams";

    explicit TSubParams(std::u16string_view sParams);
    void SetParams(std::u16string_view sParams);
};

} // namespace kelvara
