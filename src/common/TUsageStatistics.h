#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

class Variant;

// The usage traces of the user's commands: each trace is one line "<number>|<seconds>|<path>"
// kept in memory, the number counting from 0 and the seconds (three decimals, ".") taken on
// the program clock since the object was made, the path being the pushed prefixes followed
// by the trace text. Callers never test whether statistics are on: GlobalUsageStatistics
// answers a null object while none has been created, and every operation of the null
// object does nothing. Main thread.
//
// Once FSubmitCountTrigger lines are stored (50 at first) and no submission is under way, a
// trace hands the oldest lines, at most 1000, to the installed sender. When the server takes
// them they are deleted and the trigger is 50 again; when it does not, they stay and the
// trigger rises by 50, so the next attempt waits for 50 more traces. A reply that arrives
// after the object has gone is dropped. The lines not sent when the object goes are kept in
// the cache file, which the next object reads first.
class TUsageStatistics
{
public:
    // Reads the lines of `cacheFile` first (none when the name is empty; a file that cannot
    // be read counts as empty).
    explicit TUsageStatistics(WideString id, WideString cacheFile = {});
    // Writes the unsent lines into the cache file, or deletes it when none is left.
    ~TUsageStatistics();
    TUsageStatistics(const TUsageStatistics &) = delete;
    TUsageStatistics &operator=(const TUsageStatistics &) = delete;

    bool IsNull() const noexcept { return FNull; }
    const WideString &ID() const noexcept { return FID; }
    // The stored lines, oldest first.
    const std::vector<WideString> &Traces() const noexcept { return FTraces; }

    void Trace(std::u16string_view text);
    // name + "(" + value + ")".
    void TraceAction(std::u16string_view name, std::u16string_view value);
    void TraceAction(std::u16string_view name, bool value) { TraceActionOf(name, value); }
    void TraceAction(std::u16string_view name, std::int64_t value) { TraceActionOf(name, value); }
    void TraceAction(std::u16string_view name, double value) { TraceActionOf(name, value); }
    void TraceAction(std::u16string_view name, const Variant &value) { TraceActionOf(name, value); }
    // name + " = " + value.
    void TraceValue(std::u16string_view name, std::u16string_view value);
    void TraceValue(std::u16string_view name, bool value) { TraceValueOf(name, value); }
    void TraceValue(std::u16string_view name, std::int64_t value) { TraceValueOf(name, value); }
    void TraceValue(std::u16string_view name, double value) { TraceValueOf(name, value); }
    void TraceValue(std::u16string_view name, const Variant &value) { TraceValueOf(name, value); }
    void TracePrefixPush(std::u16string_view prefix);
    // Pushes the current time; TraceTimeEnd traces label + " = " + the seconds since the
    // time it pops. Without a matching start TraceTimeEnd traces nothing and logs.
    void TraceTimeStart();
    void TraceTimeEnd(std::u16string_view label);
    // Nothing when no prefix is left.
    void TracePrefixPop();
    // The prefixes in push order, each followed by "." unless the path already ends with
    // one; empty prefixes add nothing.
    WideString TracePrefixPath() const;

    // The number of lines of the submission under way; 0 while none is.
    std::int32_t SubmitCount() const noexcept { return FSubmitCount; }
    // The number of stored lines at which the next submission starts.
    std::int32_t SubmitCountTrigger() const noexcept { return FSubmitCountTrigger; }
    // Hands the oldest lines (at most 1000) to the sender unless a submission is under way.
    // Without a sender the lines stay stored.
    void SubmitTraces();
    // The sender's answer: `success` when the server took the lines.
    void SubmitTracesDone(bool success);
    // Forgets the stored lines (the user switched statistics off: they are not to be sent).
    void DropTraces() noexcept;

    // Plain character literals would pick the Boolean overloads; these keep them texts.
    void TraceAction(std::u16string_view name, const char16_t *value)
    {
        TraceAction(name, std::u16string_view(value));
    }
    void TraceValue(std::u16string_view name, const char16_t *value)
    {
        TraceValue(name, std::u16string_view(value));
    }

private:
    struct TNullTag
    {};
    explicit TUsageStatistics(TNullTag) noexcept;
    friend TUsageStatistics &GlobalUsageStatistics() noexcept;

    // Trace `value` (Boolean, integer, float or Variant) as its text; the null statistics
    // convert nothing.
    template <class T>
    void TraceActionOf(std::u16string_view name, const T &value);
    template <class T>
    void TraceValueOf(std::u16string_view name, const T &value);

    bool FNull = false;
    WideString FID;
    std::vector<WideString> FTraces;
    std::int64_t FTraceNumber = 0;
    std::vector<WideString> FTracePrefixes;
    double FCreateTime = 0;
    std::vector<double> FStartTime;
    std::int32_t FSubmitCount = 0;
    std::int32_t FSubmitCountTrigger = 50;
    WideString FCacheFile;
    // Replies hold it weakly: one arriving after the object has gone finds it expired.
    std::shared_ptr<TUsageStatistics *> FAlive;
};

// Sends trace lines to the update server. `done` runs later on the main thread with
// whether the server took the lines; it may never run when the program ends first.
using TUsageSubmitDone = std::function<void(bool success)>;
class IUsageStatisticsSender
{
public:
    virtual ~IUsageStatisticsSender() = default;
    virtual void Submit(const WideString &id, std::vector<WideString> lines, TUsageSubmitDone done) = 0;
};
// The sender submissions go to; none (lines stay stored) until the program installs one.
// nullptr removes it. Main thread.
void SetUsageStatisticsSender(std::unique_ptr<IUsageStatisticsSender> sender) noexcept;
IUsageStatisticsSender *GetUsageStatisticsSender() noexcept;

// Where CreateUsageStatistics finds the cache file (asked at each creation); without one the
// objects keep no cache. The program installs GetAppFolders().UsageStatisticsCache().
void SetUsageStatisticsCacheFile(std::function<WideString()> cacheFile);
// Deletes the cache file and forgets the lines of the global object, if any, so that
// traces made before the user switched statistics off are never sent.
void DeleteUsageStatisticsCache();

// The statistics object, or the null object while statistics are off.
TUsageStatistics &GlobalUsageStatistics() noexcept;
// Creates the global object with `id` when there is none; else nothing, whatever the id.
void CreateUsageStatistics(const WideString &id);
// Makes the global object null first, then destroys it.
void FreeUsageStatistics() noexcept;

// Pushes a trace prefix onto the global statistics and pops it when the scope ends, on
// every path out of it.
class TTracePrefixScope
{
public:
    explicit TTracePrefixScope(std::u16string_view prefix)
    {
        GlobalUsageStatistics().TracePrefixPush(prefix);
    }
    ~TTracePrefixScope() { GlobalUsageStatistics().TracePrefixPop(); }
    TTracePrefixScope(const TTracePrefixScope &) = delete;
    TTracePrefixScope &operator=(const TTracePrefixScope &) = delete;
};

} // namespace kelvara
