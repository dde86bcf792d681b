/*
 * Keeps a list of numbered, time-stamped usage lines, carries it over in a cache file and passes
 * it in batches to an installed sender. Callers reach one global object through
 * GlobalUsageStatistics, which gives a null object when none exists, so tracing needs no test.
 * Actions, values and timings end in Trace, which appends a line and may start SubmitTraces; the
 * reply goes to SubmitTracesDone, which removes the lines or raises the trigger for the next
 * attempt. The cache file function has to be installed before CreateUsageStatistics, since the
 * object keeps the path it gets there.
 */
#include "common/TUsageStatistics.h"

#include "common/TimeRoutines.h"
#include "common/UsageStatisticsCache.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kelvara {

namespace {

std::unique_ptr<TUsageStatistics> &GlobalObject() noexcept
{
    static std::unique_ptr<TUsageStatistics> object;
    return object;
}

std::unique_ptr<IUsageStatisticsSender> &InstalledSender() noexcept
{
    static std::unique_ptr<IUsageStatisticsSender> sender;
    return sender;
}

std::function<WideString()> &InstalledCacheFile()
{
    static std::function<WideString()> cacheFile;
    return cacheFile;
}

constexpr std::int32_t SubmitCountStep = 50;
constexpr std::size_t SubmitCountLimit = 1000;

// Seconds with three decimals and "." whatever the process locale (the Qt application
// sets the user's locale, which printf would follow).
WideString SecondsText(double seconds)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 3);
    return Utf8ToWide(std::string_view(buffer.data(), result.ptr - buffer.data()));
}

WideString Joined(std::u16string_view name,
                  std::u16string_view between,
                  std::u16string_view value,
                  std::u16string_view after)
{
    WideString text(name);
    text += between;
    text += value;
    text += after;
    return text;
}

WideString TraceText(bool value)
{
    return value ? u"True" : u"False";
}

WideString TraceText(std::int64_t value)
{
    return IntToStr(value);
}

WideString TraceText(double value)
{
    return FloatToStr(value);
}

WideString TraceText(const Variant &value)
{
    return value.AsString();
}

} // namespace

TUsageStatistics::TUsageStatistics(WideString id, WideString cacheFile)
    : FID(std::move(id))
    , FCreateTime(GetTimeSeconds())
    , FCacheFile(std::move(cacheFile))
    , FAlive(std::make_shared<TUsageStatistics *>(this))
{
    // Lines read from the cache come ahead of new ones and count towards the submission trigger
    // from the first Trace on.
    if (!FCacheFile.empty()) {
        FTraces = ReadUsageCacheFile(FCacheFile);
    }
}

TUsageStatistics::TUsageStatistics(TNullTag) noexcept
    : FNull(true)
{}

TUsageStatistics::~TUsageStatistics()
{
    // Lines sent but not yet confirmed are still in FTraces, so they are written too.
    if (!FNull && !FCacheFile.empty()) {
        WriteUsageCacheFile(FCacheFile, FTraces);
    }
}

void TUsageStatistics::Trace(std::u16string_view text)
{
    if (FNull) {
        return;
    }
    // The line is number|seconds|prefixes and text: with prefix `Main`, action `Open` and value
    // `a` it may read 12|3.250|Main.Open(a).
    WideString line = IntToStr(FTraceNumber);
    line += u'|';
    line += SecondsText(GetTimeSeconds() - FCreateTime);
    line += u'|';
    line += TracePrefixPath();
    line += text;
    FTraces.push_back(std::move(line));
    ++FTraceNumber;
    if (FSubmitCount == 0 && FTraces.size() >= static_cast<std::size_t>(FSubmitCountTrigger)) {
        SubmitTraces();
    }
}

void TUsageStatistics::SubmitTraces()
{
    IUsageStatisticsSender *sender = InstalledSender().get();
    if (FNull || FSubmitCount >= 1 || FTraces.empty() || sender == nullptr) {
        return;
    }
    const std::size_t count = std::min(FTraces.size(), SubmitCountLimit);
    // Set before Submit because the sender may answer within the call: SubmitTracesDone reads this
    // count and puts it back to 0, and assigning it afterwards would block further submissions.
    FSubmitCount = static_cast<std::int32_t>(count);
    // The lines are copied, at most the 1000 oldest, and stay in FTraces until success is
    // reported. Of 1200 lines, 200 remain after that.
    std::vector<WideString> lines(FTraces.begin(), FTraces.begin() + static_cast<std::ptrdiff_t>(count));
    // The reply may come after the object is gone; then lock() gives null and the reply is
    // ignored.
    std::weak_ptr<TUsageStatistics *> alive = FAlive;
    try {
        sender->Submit(FID, std::move(lines), [alive](bool success) {
            if (const std::shared_ptr<TUsageStatistics *> object = alive.lock()) {
                (*object)->SubmitTracesDone(success);
            }
        });
    } catch (...) {
        // A sender that cannot start counts as a failed submission.
        SubmitTracesDone(false);
    }
}

void TUsageStatistics::SubmitTracesDone(bool success)
{
    if (FNull) {
        return;
    }
    if (success) {
        const std::size_t sent = std::min(FTraces.size(), static_cast<std::size_t>(FSubmitCount));
        FTraces.erase(FTraces.begin(), FTraces.begin() + static_cast<std::ptrdiff_t>(sent));
        FSubmitCountTrigger = SubmitCountStep;
    } else {
        // After a failure at a trigger of 50 lines the next automatic attempt waits for 100,
        // instead of following on the very next trace.
        FSubmitCountTrigger += SubmitCountStep;
    }
    FSubmitCount = 0;
}

void TUsageStatistics::DropTraces() noexcept
{
    FTraces.clear();
    // A reply still under way deletes nothing of the lines traced from now on.
    FSubmitCount = 0;
    // Callbacks handed out earlier hold weak pointers to the old FAlive, which expire here;
    // otherwise a late reply could erase lines of a newer submission.
    FAlive = std::make_shared<TUsageStatistics *>(this);
}

void TUsageStatistics::TraceTimeStart()
{
    if (!FNull) {
        FStartTime.push_back(GetTimeSeconds());
    }
}

void TUsageStatistics::TraceTimeEnd(std::u16string_view label)
{
    if (FNull) {
        return;
    }
    if (FStartTime.empty()) {
        LogLine("statistics", "a time trace ended without a start: " + WideToUtf8(label));
        return;
    }
    // Starts form a stack, so timings nest: starts at 10 and 12 with ends at 15 and 20 give 3 for
    // the inner and 10 for the outer.
    const double elapsed = GetTimeSeconds() - FStartTime.back();
    FStartTime.pop_back();
    TraceValue(label, Variant(elapsed));
}

void TUsageStatistics::TraceAction(std::u16string_view name, std::u16string_view value)
{
    if (!FNull) {
        Trace(Joined(name, u"(", value, u")"));
    }
}

void TUsageStatistics::TraceValue(std::u16string_view name, std::u16string_view value)
{
    if (!FNull) {
        Trace(Joined(name, u" = ", value, u""));
    }
}

template <class T>
void TUsageStatistics::TraceActionOf(std::u16string_view name, const T &value)
{
    if (!FNull) {
        TraceAction(name, std::u16string_view(TraceText(value)));
    }
}

template <class T>
void TUsageStatistics::TraceValueOf(std::u16string_view name, const T &value)
{
    if (!FNull) {
        TraceValue(name, std::u16string_view(TraceText(value)));
    }
}

// The templates are defined here, so other source files can link only against these types; a new
// one needs a TraceText overload and its two lines below.
template void TUsageStatistics::TraceActionOf(std::u16string_view, const bool &);
template void TUsageStatistics::TraceActionOf(std::u16string_view, const std::int64_t &);
template void TUsageStatistics::TraceActionOf(std::u16string_view, const double &);
template void TUsageStatistics::TraceActionOf(std::u16string_view, const Variant &);
template void TUsageStatistics::TraceValueOf(std::u16string_view, const bool &);
template void TUsageStatistics::TraceValueOf(std::u16string_view, const std::int64_t &);
template void TUsageStatistics::TraceValueOf(std::u16string_view, const double &);
template void TUsageStatistics::TraceValueOf(std::u16string_view, const Variant &);

void TUsageStatistics::TracePrefixPush(std::u16string_view prefix)
{
    if (!FNull) {
        FTracePrefixes.emplace_back(prefix);
    }
}

void TUsageStatistics::TracePrefixPop()
{
    if (!FNull && !FTracePrefixes.empty()) {
        FTracePrefixes.pop_back();
    }
}

WideString TUsageStatistics::TracePrefixPath() const
{
    WideString path;
    for (const WideString &prefix : FTracePrefixes) {
        path += prefix;
        // A dot is added only where missing: `Main` and `File.` give `Main.File.`, and an empty
        // prefix adds nothing.
        if (!path.empty() && path.back() != u'.') {
            path += u'.';
        }
    }
    return path;
}

TUsageStatistics &GlobalUsageStatistics() noexcept
{
    static TUsageStatistics nullObject{TUsageStatistics::TNullTag{}};
    TUsageStatistics *object = GlobalObject().get();
    return object ? *object : nullObject;
}

void CreateUsageStatistics(const WideString &id)
{
    // A second call changes nothing: the first object keeps its id and cache file.
    if (!GlobalObject()) {
        const WideString cacheFile = InstalledCacheFile() ? InstalledCacheFile()() : WideString();
        GlobalObject() = std::make_unique<TUsageStatistics>(id, cacheFile);
    }
}

void FreeUsageStatistics() noexcept
{
    // The global is null before the object goes, so traces made while it is destroyed
    // are dropped rather than touching it.
    std::unique_ptr<TUsageStatistics> object = std::move(GlobalObject());
    object.reset();
}

void SetUsageStatisticsSender(std::unique_ptr<IUsageStatisticsSender> sender) noexcept
{
    // Replacing the sender destroys the previous one, so a pointer from GetUsageStatisticsSender
    // is valid only until then.
    InstalledSender() = std::move(sender);
}

IUsageStatisticsSender *GetUsageStatisticsSender() noexcept
{
    return InstalledSender().get();
}

void SetUsageStatisticsCacheFile(std::function<WideString()> cacheFile)
{
    InstalledCacheFile() = std::move(cacheFile);
}

void DeleteUsageStatisticsCache()
{
    // The lines in memory have to go as well, or the object's destructor would later write them
    // back to its cache file.
    if (TUsageStatistics *object = GlobalObject().get()) {
        object->DropTraces();
    }
    if (InstalledCacheFile()) {
        WriteUsageCacheFile(InstalledCacheFile()(), {});
    }
}

} // namespace kelvara
