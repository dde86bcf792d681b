#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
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
class TUsageStatistics
{
public:
    explicit TUsageStatistics(WideString id);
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
    void TraceAction(std::u16string_view name, bool value);
    void TraceAction(std::u16string_view name, std::int64_t value);
    void TraceAction(std::u16string_view name, double value);
    void TraceAction(std::u16string_view name, const Variant &value);
    // name + " = " + value.
    void TraceValue(std::u16string_view name, std::u16string_view value);
    void TraceValue(std::u16string_view name, bool value);
    void TraceValue(std::u16string_view name, std::int64_t value);
    void TraceValue(std::u16string_view name, double value);
    void TraceValue(std::u16string_view name, const Variant &value);
    void TracePrefixPush(std::u16string_view prefix);
    // Nothing when no prefix is left.
    void TracePrefixPop();
    // The prefixes in push order, each followed by "." unless the path already ends with
    // one; empty prefixes add nothing.
    WideString TracePrefixPath() const;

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

    bool FNull = false;
    WideString FID;
    std::vector<WideString> FTraces;
    std::int64_t FTraceNumber = 0;
    std::vector<WideString> FTracePrefixes;
    double FCreateTime = 0;
};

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
