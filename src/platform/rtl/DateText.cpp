/*
 * Writes and reads dates as fixed-width text, leaving the calendar arithmetic to CivilFromDays and
 * DaysFromCivil. The whole part of a value selects the day, and the size of its fraction gives the
 * time, also for negative values. The reader moves one position through the text, and each helper
 * advances it past what it accepted.
 */
#include "platform/rtl/DateText.h"

#include "platform/rtl/Calendar.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/NumberFormat_p.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kelvara {

namespace {

void AppendPadded(WideString &out, std::int64_t value, std::size_t width)
{
    const WideString digits = IntToStr(value);
    if (digits.size() < width) {
        out.append(width - digits.size(), u'0');
    }
    out += digits;
}

constexpr double kMaxDate = 2958465.99999999; // 9999-12-31 23:59:59.999
// Before day 0 the time of day lowers the value, so the first permitted day extends down from
// -693593.
constexpr double kMinDate = -693593.99999999; // 0001-01-01

} // namespace

bool TryDateToText(double date, WideString &text)
{
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(date >= kMinDate && date <= kMaxDate)) {
        return false;
    }
    // Truncation keeps the day right for negative values: -1.25 is day -1 at 06:00, not day -2.
    const double whole = std::trunc(date);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(date - whole) * 86400000.0));
    // A fraction just below 1 can round up to a full day, which would print as 24:00:00.
    ms = std::min<std::int64_t>(ms, 86399999);
    std::int64_t year = 0;
    unsigned month = 0;
    unsigned day = 0;
    CivilFromDays(static_cast<std::int64_t>(whole), year, month, day);
    WideString out;
    AppendPadded(out, year, 4);
    out += u'-';
    AppendPadded(out, month, 2);
    out += u'-';
    AppendPadded(out, day, 2);
    // Milliseconds are cut off, so half a second past midnight still prints 00:00:00.
    if (ms != 0) {
        const std::int64_t seconds = ms / 1000;
        out += u' ';
        AppendPadded(out, seconds / 3600, 2);
        out += u':';
        AppendPadded(out, seconds / 60 % 60, 2);
        out += u':';
        AppendPadded(out, seconds % 60, 2);
    }
    text = std::move(out);
    return true;
}

namespace {

// Reads `count` decimal digits at `pos`.
bool ReadDigits(std::u16string_view text, std::size_t &pos, std::size_t count, unsigned &value)
{
    value = 0;
    for (std::size_t i = 0; i < count; ++i, ++pos) {
        if (pos >= text.size() || text[pos] < u'0' || text[pos] > u'9') {
            return false;
        }
        value = value * 10 + (text[pos] - u'0');
    }
    return true;
}

bool ReadSeparator(std::u16string_view text, std::size_t &pos, char16_t separator)
{
    // The position stays put on a mismatch, which lets the caller treat a separator as optional.
    if (pos < text.size() && text[pos] == separator) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

bool TryTextToDate(std::u16string_view text, double &date) noexcept
{
    text = TrimBlanks(text);
    std::size_t pos = 0;
    unsigned year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (!ReadDigits(text, pos, 4, year) || !ReadSeparator(text, pos, u'-')
        || !ReadDigits(text, pos, 2, month) || !ReadSeparator(text, pos, u'-')
        || !ReadDigits(text, pos, 2, day)) {
        return false;
    }
    // Year 0 would pass the calendar check as a leap year, so it is refused separately.
    if (year == 0 || !IsCivilDate(year, month, day)) {
        return false;
    }
    unsigned hours = 0;
    unsigned minutes = 0;
    unsigned seconds = 0;
    if (pos < text.size()) {
        if (!ReadSeparator(text, pos, u' ') || !ReadDigits(text, pos, 2, hours)
            || !ReadSeparator(text, pos, u':') || !ReadDigits(text, pos, 2, minutes)) {
            return false;
        }
        // Without a second colon the seconds stay 0, and the length test below catches whatever
        // else follows.
        if (ReadSeparator(text, pos, u':') && !ReadDigits(text, pos, 2, seconds)) {
            return false;
        }
        if (pos != text.size() || hours > 23 || minutes > 59 || seconds > 59) {
            return false;
        }
    }
    const auto days = static_cast<double>(DaysFromCivil(year, month, day));
    const double time = (hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0;
    // The time moves away from zero, mirroring TryDateToText: day -1 at 06:00 gives -1.25.
    date = days < 0 ? days - time : days + time;
    return true;
}

} // namespace kelvara
