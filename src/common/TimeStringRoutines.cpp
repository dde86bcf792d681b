/*
 * Formats durations, time stamps and moments as text and reads durations and moments back. The
 * writers first reduce their input to a whole count of seconds, milliseconds or nanoseconds and
 * only then split it into days and clock fields, so a rounded fraction cannot leave 60 in the
 * seconds. Dates go through DateText and times of day through TimeOfDayText. Values too large for
 * a 64-bit count are caught before the cast: DurationToStr falls back to the number text,
 * DateTimeSecondsToStr raises EConvertError.
 */
#include "common/TimeStringRoutines.h"

#include "common/JxMath.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/UnitRoutines.h"
#include "common/UnitTexts.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/Variant.h"

#include <cmath>
#include <limits>

namespace kelvara {

namespace {

constexpr double UnixEpochDays = 25569;
constexpr double NanosecondsPerDay = 8.64e13;
constexpr std::int64_t NanosecondsPerSecond = 1000000000;
constexpr std::int64_t MillisecondsPerDay = 86400000;
constexpr std::int32_t MaxDecimals = 15;
// The bound of the 64-bit integers' range, 2^63.
constexpr double Int64Bound = 9223372036854775808.0;

// Value must not be negative, as the zeros would land in front of its minus sign. A number longer
// than Width stays whole.
WideString Padded(std::int64_t value, std::size_t width)
{
    WideString digits = IntToStr(value);
    if (digits.size() < width) {
        digits.insert(0, width - digits.size(), u'0');
    }
    return digits;
}

// Fraction digits that Resolution asks for; 0 for a resolution of a second or more.
std::int32_t DecimalsFor(double resolution)
{
    if (resolution >= 1) {
        return 0;
    }
    // Written as a negation so that NaN ends here together with zero and negative resolutions,
    // before log10 sees them.
    if (!(resolution > 0)) {
        return MaxDecimals;
    }
    // Rounding up gives enough digits to show the resolution: 0.01 gives 2, and 0.02, with -log10
    // at about 1.7, gives 2 as well.
    const double n = std::ceil(-std::log10(resolution));
    return static_cast<std::int32_t>(std::fmin(n, MaxDecimals));
}

// |Seconds| rounded to Decimals fraction digits, as whole seconds and the fraction text
// (".dd", empty without decimals). Without decimals the seconds are truncated.
void SplitSeconds(double seconds,
                  double resolution,
                  std::int32_t decimals,
                  std::int64_t &whole,
                  WideString &fraction)
{
    if (decimals == 0) {
        // A billionth of the resolution, pointing away from zero, lifts values that fell just
        // short: 59.9999999999 at resolution 1 becomes 60.0000000009 and truncates to 60, not 59.
        const double nudge = (seconds < 0 ? -1 : 1) * resolution * 1e-9;
        double nudged = std::trunc(seconds + nudge);
        // The nudge only absorbs rounding errors; a coarse resolution must not carry the
        // seconds out of the 64-bit range.
        if (!(std::fabs(nudged) < Int64Bound)) {
            nudged = std::trunc(seconds);
        }
        whole = std::llabs(static_cast<std::int64_t>(nudged));
        fraction.clear();
        return;
    }
    const double magnitude = std::fabs(seconds);
    double wholePart = std::floor(magnitude);
    const auto scale = static_cast<std::int64_t>(std::pow(10.0, decimals));
    auto digits = static_cast<std::int64_t>(
        std::nearbyint((magnitude - wholePart) * static_cast<double>(scale)));
    // Rounding can fill up the fraction: 1.996 with 2 decimals gives 99.6, rounded to 100, which
    // turns into whole 2 and digits 00.
    if (digits >= scale) {
        digits -= scale;
        wholePart += 1;
    }
    whole = static_cast<std::int64_t>(wholePart);
    fraction = WideString(1, FormatSettings.DecimalSeparator)
               + Padded(digits, static_cast<std::size_t>(decimals));
}

// "hh:mm:ss.nnnnnnnnn" and its shorter forms for a time of day in nanoseconds (>= 0).
WideString TimeOfDayText(std::int64_t nanoseconds, std::int32_t decimals)
{
    const std::int64_t nanos = nanoseconds % NanosecondsPerSecond;
    const std::int64_t totalSeconds = nanoseconds / NanosecondsPerSecond;
    std::int64_t seconds = totalSeconds % 60;
    std::int64_t minutes = totalSeconds / 60 % 60;
    const std::int64_t hours = totalSeconds / 3600 % 24;
    if (decimals < -3) {
        return Padded(hours, 2);
    }
    if (decimals <= -2) {
        if (decimals == -3) {
            minutes -= minutes % 10;
        }
        return Padded(hours, 2) + u":" + Padded(minutes, 2);
    }
    if (decimals == -1) {
        seconds -= seconds % 10;
    }
    WideString text = Padded(hours, 2) + u":" + Padded(minutes, 2) + u":" + Padded(seconds, 2);
    if (decimals > 0) {
        // Padded to nine digits first and then cut without rounding, so 5000000 ns with 3 decimals
        // gives ".005".
        text += u"." + Padded(nanos, 9).substr(0, static_cast<std::size_t>(std::min(decimals, 9)));
    }
    return text;
}

// Floor division and its non-negative remainder.
std::int64_t FloorDivide(std::int64_t value, std::int64_t divisor, std::int64_t &remainder)
{
    std::int64_t quotient = value / divisor;
    remainder = value % divisor;
    // C++ division truncates toward zero: -1 by 86400 gives 0 with remainder -1, corrected here to
    // -1 with remainder 86399. The divisor must be positive.
    if (remainder < 0) {
        remainder += divisor;
        --quotient;
    }
    return quotient;
}

// "yyyy-mm-dd" of a whole day number since 1899-12-30.
WideString DateText(std::int64_t day)
{
    try {
        return VarToStr(Variant::FromDate(static_cast<double>(day)));
    } catch (const EVariantError &) {
        throw EConvertError(std::string_view("Date out of range"));
    }
}

// A date-time number as milliseconds on a linear scale: before 1899-12-30 the time of day
// counts forward from the start of the (negative) day as well.
double LinearMilliseconds(double dateTime)
{
    // For -1.25 the day is -1 and the fraction 0.25, so the result is -86400000 + 21600000 =
    // -64800000, which is 06:00 of day -1. Multiplying -1.25 directly would land 12 hours earlier.
    const double day = std::trunc(dateTime);
    return day * MillisecondsPerDay
           + std::nearbyint(std::fabs(dateTime - day) * MillisecondsPerDay);
}

[[noreturn]] void RaiseInvalidFormat()
{
    throw EConvertError(std::string_view("Invalid format"));
}

// Reads the clock forms of a duration from left to right, with FPos as the cursor. Take consumes a
// character when it matches, Peek just looks. The object holds a view, so the text must outlive
// it.
class TDurationReader
{
public:
    explicit TDurationReader(std::u16string_view text)
        : FText(text)
    {}

    double Read()
    {
        // The sign is set aside and applied to the finished sum, so "-1:30" is -(60 + 30) = -90
        // and not -60 + 30.
        const bool negative = Take(u'-');
        double result = Number();
        if (AtEnd()) {
            return negative ? -result : result;
        }
        if (Peek(u'.')) {
            result += Fraction();
        } else if (Take(u'd')) {
            while (Take(u' ')) {
            }
            result = result * 86400 + Clock();
        } else if (Take(u':')) {
            // Holds the minutes of H:M:S but the seconds of M:S, which only the next colon
            // decides: "1:02:05" gives 3600 + 120 + 5 = 3725, "1:30" gives 60 + 30 = 90.
            const double minutes = Number();
            if (Take(u':')) {
                result = result * 3600 + minutes * 60 + Number() + OptionalFraction();
            } else {
                result = result * 60 + minutes + OptionalFraction();
            }
        } else {
            RaiseInvalidFormat();
        }
        if (!AtEnd()) {
            RaiseInvalidFormat();
        }
        return negative ? -result : result;
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    bool Peek(char16_t c) const { return !AtEnd() && FText[FPos] == c; }
    bool Take(char16_t c)
    {
        if (!Peek(c)) {
            return false;
        }
        ++FPos;
        return true;
    }

    // Needs at least one digit. The value is built in a double, so a long run of digits loses
    // precision instead of overflowing an integer.
    double Number()
    {
        const std::size_t start = FPos;
        double value = 0;
        while (!AtEnd() && FText[FPos] >= u'0' && FText[FPos] <= u'9') {
            value = value * 10 + (FText[FPos++] - u'0');
        }
        if (FPos == start) {
            RaiseInvalidFormat();
        }
        return value;
    }

    // H:M:S with an optional fraction.
    double Clock()
    {
        const double hours = Number();
        if (!Take(u':')) {
            RaiseInvalidFormat();
        }
        const double minutes = Number();
        if (!Take(u':')) {
            RaiseInvalidFormat();
        }
        return hours * 3600 + minutes * 60 + Number() + OptionalFraction();
    }

    double OptionalFraction() { return Peek(u'.') ? Fraction() : 0; }

    // "0" followed by the rest of the text, from the ".".
    double Fraction()
    {
        // Takes everything up to the end, so characters after the fraction are judged by
        // StrToFloat and not by the AtEnd test in Read.
        const double value = StrToFloat(u"0" + WideString(FText.substr(FPos)));
        FPos = FText.size();
        return value;
    }

    std::u16string_view FText;
    std::size_t FPos = 0;
};

} // namespace

std::int64_t DateTimeToUnixNanoseconds(double value) noexcept
{
    if (value == 0) {
        return 0;
    }
    return RoundToInt64Saturated((value - UnixEpochDays) * NanosecondsPerDay);
}

double UnixNanosecondsToDateTime(std::int64_t value) noexcept
{
    if (value == 0) {
        return 0;
    }
    // The factor is 1 / 8.64e13. Doubles near 45000 days are about 629 ns apart, so a time stamp
    // does not in general survive a round trip exactly.
    return static_cast<double>(value) * 1.1574074074074074e-14 + UnixEpochDays;
}

void DivModInt64(std::int64_t dividend,
                 std::int64_t divisor,
                 std::int64_t &quotient,
                 std::int64_t &remainder)
{
    if (divisor == 0) {
        throw EDivByZero();
    }
    // The most negative value divided by -1 would be 2^63, one more than fits. C++ leaves that
    // division undefined, like the one by zero, hence both tests before the operators.
    if (divisor == -1 && dividend == std::numeric_limits<std::int64_t>::min()) {
        throw EIntOverflow();
    }
    quotient = dividend / divisor;
    remainder = dividend % divisor;
}

WideString DurationToStr(double seconds, double resolution, std::int32_t intDigits, bool showUnit)
{
    if (std::fabs(seconds) < 1) {
        const WideString text = FloatToStrSIResolution(seconds, resolution, intDigits, 0);
        return showUnit ? text + UnitToDisplayText(UnitTime) : WideString(Trim(text));
    }
    // NaN fails the comparison and takes this branch along with the infinities. The casts in
    // SplitSeconds rely on this test.
    if (!(std::fabs(seconds) < Int64Bound)) {
        return FloatToStr(seconds);
    }
    std::int64_t c = 0;
    WideString fraction;
    SplitSeconds(seconds, resolution, DecimalsFor(resolution), c, fraction);
    std::int64_t s = 0, m = 0, h = 0, d = 0;
    // The dividend is passed by value, so m and h can be input and output of one call. 90061 gives
    // m 1501 and s 1, then h 25 and m 1, then d 1 and h 1.
    DivModInt64(c, 60, m, s);
    DivModInt64(m, 60, h, m);
    DivModInt64(h, 24, d, h);
    WideString text;
    if (d > 0) {
        text = IntToStr(d) + UnitToDisplayText(u"d") + u" " + Padded(h, 2) + u":" + Padded(m, 2)
               + u":" + Padded(s, 2);
    } else if (h > 0) {
        text = IntToStr(h) + u":" + Padded(m, 2) + u":" + Padded(s, 2);
    } else if (m > 0) {
        text = IntToStr(m) + u":" + Padded(s, 2);
    } else {
        text = IntToStr(s);
    }
    text += fraction;
    if (d == 0 && h == 0 && m == 0 && showUnit) {
        text += u" " + UnitToDisplayText(UnitTime);
    }
    return seconds < 0 ? u"-" + text : text;
}

WideString NanosecondsToTimeStr(std::int64_t nanoseconds, std::int32_t decimals)
{
    if (nanoseconds <= 0) {
        return u"-";
    }
    return TimeOfDayText(nanoseconds, decimals);
}

WideString UnixNanosecondsToStr(std::int64_t value)
{
    if (value == 0) {
        return u"-";
    }
    std::int64_t timeOfDay = 0;
    // A stamp of -1 floors to day -1 with 86399999999999 ns left, the last nanosecond of
    // 1969-12-31.
    const std::int64_t day = FloorDivide(value, NanosecondsPerSecond * 86400, timeOfDay);
    return DateText(day + static_cast<std::int64_t>(UnixEpochDays)) + u" "
           + TimeOfDayText(timeOfDay, 9);
}

WideString DateTimeSecondsToStr(double start, double seconds, double resolution)
{
    const std::int32_t decimals = DecimalsFor(resolution);
    std::int64_t whole = 0;
    WideString fraction;
    if (decimals == 0) {
        whole = FloorInt64(seconds);
    } else {
        // Rounded to the decimals first, so that the fraction never carries into the seconds.
        const double scale = std::pow(10.0, decimals);
        const double rounded = std::nearbyint(seconds * scale);
        whole = FloorInt64(rounded / scale);
        // Counted up from the floored second, so a negative time needs no sign: -0.25 at 0.01
        // gives rounded -25, whole -1 and digits 75.
        const double digits = rounded - static_cast<double>(whole) * scale;
        // Seconds too large for the whole seconds to be counted lie outside any date.
        if (!(std::fabs(digits) < Int64Bound)) {
            throw EConvertError(std::string_view("Date out of range"));
        }
        fraction = WideString(1, FormatSettings.DecimalSeparator)
                   + Padded(static_cast<std::int64_t>(std::fmax(digits, 0)),
                            static_cast<std::size_t>(decimals));
    }
    const double moment = LinearMilliseconds(start) + static_cast<double>(whole) * 1000;
    // NaN compares false with the bound, so it needs the isfinite test to be kept from the cast
    // below.
    if (!std::isfinite(moment) || std::fabs(moment) >= Int64Bound) {
        throw EConvertError(std::string_view("Date out of range"));
    }
    std::int64_t msOfDay = 0;
    const std::int64_t day =
        FloorDivide(static_cast<std::int64_t>(moment), MillisecondsPerDay, msOfDay);
    return DateText(day) + u" " + TimeOfDayText(msOfDay * 1000000, 0) + fraction;
}

double StrToDuration(std::u16string_view s)
{
    double value = 0;
    if (TryStrToFloatEx(s, value)) {
        return value;
    }
    return TDurationReader(s).Read();
}

double StrToSecondsSince(std::u16string_view s, double since)
{
    const std::size_t dot = s.find(u'.');
    double fraction = 0;
    std::u16string_view moment = s;
    if (dot != std::u16string_view::npos) {
        fraction = StrToFloat(u"0" + WideString(s.substr(dot)));
        moment = s.substr(0, dot);
    }
    double dateTime = 0;
    try {
        dateTime = VarAsType(Variant(moment), VT_DATE).AsDate();
    } catch (const EVariantError &) {
        throw EConvertError(u"'" + WideString(moment) + u"' is not a valid date and time");
    }
    // Both moments go through the linear scale, because date-time numbers before 1899-12-30 cannot
    // be subtracted directly. A distance of 65000 ms and a written ".25" give 65 + 0.25 = 65.25,
    // whichever moment is earlier.
    const double milliseconds = std::fabs(LinearMilliseconds(dateTime) - LinearMilliseconds(since));
    return std::nearbyint(milliseconds / 1000) + fraction;
}

} // namespace kelvara
