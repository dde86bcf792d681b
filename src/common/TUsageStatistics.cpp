#include "common/TUsageStatistics.h"

#include "common/TimeRoutines.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"

#include <array>
#include <charconv>

namespace kelvara {

namespace {

std::unique_ptr<TUsageStatistics> &GlobalObject() noexcept
{
    static std::unique_ptr<TUsageStatistics> object;
    return object;
}

// Seconds with three decimals and "." whatever the process locale (the Qt application
// sets the user's locale, which printf would follow).
WideString SecondsText(double seconds)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), seconds, std::chars_format::fixed, 3);
    return Utf8ToWide(std::string_view(buffer.data(), result.ptr - buffer.data()));
}

const char16_t *BooleanWord(bool value) noexcept
{
    return value ? u"True" : u"False";
}

} // namespace

TUsageStatistics::TUsageStatistics(WideString id)
    : FID(std::move(id))
    , FCreateTime(GetTimeSeconds())
{}

TUsageStatistics::TUsageStatistics(TNullTag) noexcept
    : FNull(true)
{}

TUsageStatistics::~TUsageStatistics() = default;

void TUsageStatistics::Trace(std::u16string_view text)
{
    if (FNull) {
        return;
    }
    WideString line = IntToStr(FTraceNumber);
    line += u'|';
    line += SecondsText(GetTimeSeconds() - FCreateTime);
    line += u'|';
    line += TracePrefixPath();
    line += text;
    FTraces.push_back(std::move(line));
    ++FTraceNumber;
}

void TUsageStatistics::TraceAction(std::u16string_view name, std::u16string_view value)
{
    if (FNull) {
        return;
    }
    WideString text(name);
    text += u'(';
    text += value;
    text += u')';
    Trace(text);
}

void TUsageStatistics::TraceAction(std::u16string_view name, bool value)
{
    TraceAction(name, std::u16string_view(BooleanWord(value)));
}

void TUsageStatistics::TraceAction(std::u16string_view name, std::int64_t value)
{
    if (!FNull) {
        TraceAction(name, std::u16string_view(IntToStr(value)));
    }
}

void TUsageStatistics::TraceAction(std::u16string_view name, double value)
{
    if (!FNull) {
        TraceAction(name, std::u16string_view(FloatToStr(value)));
    }
}

void TUsageStatistics::TraceAction(std::u16string_view name, const Variant &value)
{
    if (!FNull) {
        TraceAction(name, std::u16string_view(value.AsString()));
    }
}

void TUsageStatistics::TraceValue(std::u16string_view name, std::u16string_view value)
{
    if (FNull) {
        return;
    }
    WideString text(name);
    text += u" = ";
    text += value;
    Trace(text);
}

void TUsageStatistics::TraceValue(std::u16string_view name, bool value)
{
    TraceValue(name, std::u16string_view(BooleanWord(value)));
}

void TUsageStatistics::TraceValue(std::u16string_view name, std::int64_t value)
{
    if (!FNull) {
        TraceValue(name, std::u16string_view(IntToStr(value)));
    }
}

void TUsageStatistics::TraceValue(std::u16string_view name, double value)
{
    if (!FNull) {
        TraceValue(name, std::u16string_view(FloatToStr(value)));
    }
}

void TUsageStatistics::TraceValue(std::u16string_view name, const Variant &value)
{
    if (!FNull) {
        TraceValue(name, std::u16string_view(value.AsString()));
    }
}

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
    if (!GlobalObject()) {
        GlobalObject() = std::make_unique<TUsageStatistics>(id);
    }
}

void FreeUsageStatistics() noexcept
{
    // The global is null before the object goes, so traces made while it is destroyed
    // are dropped rather than touching it.
    std::unique_ptr<TUsageStatistics> object = std::move(GlobalObject());
    object.reset();
}

} // namespace kelvara
