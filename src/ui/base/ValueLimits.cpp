#include "ui/base/ValueLimits.h"

#include "common/SIPrefixes.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "common/UnitRoutines.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvara {

namespace {

constexpr std::uint32_t JXID_InvalidInteger = 0x1000F0;
constexpr std::uint32_t JXID_InvalidNumber = 0x1000F1;
constexpr std::uint32_t JXID_ValueOutOfRange = 0x180150;

// How many digits a shown number has: at most Digits significant ones and Decimals after the
// point (of the number before the SI prefix).
struct TShownPrecision
{
    std::int32_t Digits;
    std::int32_t Decimals;
};

// Shown numbers: SI prefix, up to 6 digits and 3 decimals, as the value dialogs' kinds and
// the generator's rows show them.
constexpr TShownPrecision ShownPrecision{6, 3};
// Limits that would cross at that precision are shown with more digits, up to those that
// write any double out exactly.
constexpr std::int32_t MostShownDigits = 17;

// What a text reads as: a value when it is a number at all.
struct TValueReading
{
    TValueVerdict Verdict = TValueVerdict::vvNotANumber;
    bool HasValue = false;
    double Value = 0;
};

TValueReading ReadValueText(std::u16string_view typed, const TValueRules &rules)
{
    const WideString text = WithoutUnit(typed, rules.Unit);
    if (rules.ValidateType == TValidateType::vtInteger) {
        try {
            const double value = rules.SecondEdit ? static_cast<double>(StrToIntEx(text))
                                                  : static_cast<double>(StrToInt64Ex(text));
            return {TValueVerdict::vvAccepted, true, value};
        } catch (const Exception &) {
            // A whole number beyond the integer type is a number out of range.
        }
        double value = 0;
        if (TryStrToFloatEx(text, value) && std::isfinite(value) && value == std::trunc(value)) {
            return {TValueVerdict::vvOutOfRange, true, value};
        }
        return {};
    }
    try {
        return {TValueVerdict::vvAccepted, true, StrToFloatEx(text)};
    } catch (const EOverflow &) {
        return {TValueVerdict::vvOutOfRange, false, 0};
    } catch (const Exception &) {
        return {};
    }
}

// Number and unit: "5 V", "1.013 µHz", "12" without a unit. The SI texts end with a
// blank and the prefix; other numbers get the blank here.
WideString WithUnit(const WideString &number, const WideString &unit)
{
    if (number.find(u' ') != WideString::npos) {
        WideString text = number + unit;
        while (text.back() == u' ') {
            text.pop_back();
        }
        return text;
    }
    return unit.empty() ? number : number + u" " + unit;
}

WideString WholeText(double value)
{
    return FloatToStr(value);
}

// A whole limit of an integer field as the integer reader takes it back: within the range
// of the field's integer type, written out in full.
WideString IntegerLimitText(double value, bool int32)
{
    const double lowest = int32 ? -2147483648.0 : -9223372036854775808.0;
    const double highest = int32 ? 2147483647.0 : 9223372036854775807.0;
    if (std::isnan(value)) {
        return FloatToStr(value);
    }
    if (value <= lowest) {
        return int32 ? IntToStr(std::numeric_limits<std::int32_t>::min())
                     : IntToStr(std::numeric_limits<std::int64_t>::min());
    }
    if (value >= highest) {
        return int32 ? IntToStr(std::numeric_limits<std::int32_t>::max())
                     : IntToStr(std::numeric_limits<std::int64_t>::max());
    }
    return IntToStr(static_cast<std::int64_t>(value));
}

// A unit that begins with a prefix of its own ("mV", "kHz"): a second prefix would make
// "kmV". A unit misread so ("Pa") only loses the prefix.
bool LooksPrefixed(const WideString &unit)
{
    return unit.size() >= 2 && IsSIPrefixLetter(unit.front());
}

// A unit that takes an SI prefix; numbers without a unit, percent, degrees, levels,
// compound and prefixed units show the plain number. A quotient of a plain unit by another
// ("s/div") takes the prefix on its first unit, as the time per division reads "2 µs/div".
bool TakesPrefix(const WideString &unit)
{
    const std::size_t slash = unit.find(u'/');
    if (slash != WideString::npos && slash > 0 && slash + 1 < unit.size()
        && unit.find(u'/', slash + 1) == WideString::npos) {
        const WideString numerator = unit.substr(0, slash);
        return IsPlainUnit(numerator) && !LooksPrefixed(numerator)
               && IsPlainUnit(unit.substr(slash + 1));
    }
    return !unit.empty() && IsPlainUnit(unit) && !LooksPrefixed(unit);
}

WideString ShownNumber(double value, bool prefix, TShownPrecision precision)
{
    return prefix ? FloatToStrSI(value, precision.Digits, precision.Decimals, false)
                  : FloatToStrGeneral(value, precision.Digits, FormatSettings);
}

// Whether `value` of a unit that takes prefixes is shown with one: only where a prefix
// letter exists for it and the number reader takes that letter back ("E" would read as an
// exponent), so that tiny and huge numbers are written out and can be typed as shown.
bool ShowsPrefix(double value, const WideString &unit, TShownPrecision precision)
{
    if (!TakesPrefix(unit)) {
        return false;
    }
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        return true;
    }
    const int group = SIExponentGroup(value, precision.Digits, precision.Decimals);
    double readBack = 0;
    return magnitude >= 1e-12 && group >= LowestSIPrefixGroup && group <= HighestSIPrefixGroup
           && TryStrToFloatEx(ShownNumber(value, /*prefix=*/true, precision), readBack);
}

// One step of the last digit that ShownNumber shows of `value`.
double LastDigitStep(double value, bool prefix, TShownPrecision precision)
{
    if (!prefix) {
        return std::pow(10.0, std::floor(std::log10(std::fabs(value))) - (precision.Digits - 1));
    }
    const WideString mantissa = FloatToStrSIMantissa(
        value, precision.Digits, precision.Decimals, /*keepTrailingZeros=*/true);
    const std::size_t point = mantissa.find(FormatSettings.DecimalSeparator);
    const int decimals =
        point == WideString::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    return std::pow(10.0, -decimals)
           * std::pow(1000.0, SIExponentGroup(value, precision.Digits, precision.Decimals));
}

// The shortest general text of 15 to 17 significant digits that reads back as `value` itself.
WideString ExactNumber(double value)
{
    for (int digits = 15; digits < MostShownDigits; ++digits) {
        WideString text = FloatToStrGeneral(value, digits, FormatSettings);
        if (ReadsBackAs(text, value)) {
            return text;
        }
    }
    return FloatToStrGeneral(value, MostShownDigits, FormatSettings);
}

// Whether `text` reads as a number from `low` to `high`.
bool ReadsWithin(const WideString &text, double low, double high)
{
    double shown = 0;
    return TryStrToFloatEx(text, shown) && low <= shown && shown <= high;
}

WideString NumberText(double value, const TValueRules &rules)
{
    if (rules.ValidateType == TValidateType::vtInteger) {
        return WithUnit(WholeText(value), rules.Unit);
    }
    const bool prefix = ShowsPrefix(value, rules.Unit, ShownPrecision);
    return WithUnit(ShownNumber(value, prefix, ShownPrecision), rules.Unit);
}

// One limit as shown, its number without the unit. The check accepts from `bound` on
// (upwards for the lower limit, downwards for the upper one): a limit beyond it shows the
// bound, and a shown number that its rounding moved beyond it moves inwards by one step of its
// last digit.
WideString LimitNumber(
    double limit, double bound, bool lower, const WideString &unit, TShownPrecision precision)
{
    const double value = (lower ? limit < bound : limit > bound) ? bound : limit;
    if (!std::isfinite(value)) {
        return FloatToStr(value);
    }
    const bool prefix = ShowsPrefix(value, unit, precision);
    WideString text = ShownNumber(value, prefix, precision);
    double shown = 0;
    if (value != 0 && TryStrToFloatEx(text, shown) && (lower ? shown < bound : shown > bound)) {
        const double step = LastDigitStep(value, prefix, precision);
        const double inwards = lower ? shown + step : shown - step;
        if (std::isfinite(inwards)) {
            text = ShownNumber(inwards, prefix, precision);
        }
    }
    return text;
}

} // namespace

bool ReadsBackAs(const WideString &text, double value)
{
    double shown = 0;
    return TryStrToFloatEx(text, shown) && shown == value;
}

WideString WithoutUnit(std::u16string_view text, std::u16string_view unit)
{
    const std::u16string_view number = Trim(text);
    const std::u16string_view own = Trim(unit);
    if (!own.empty() && number.size() > own.size() && number.ends_with(own)) {
        return WideString(Trim(number.substr(0, number.size() - own.size())));
    }
    return WideString(text);
}

double LowerBoundForDecimals(double min, std::int32_t decimalCount)
{
    if (decimalCount < 0 || min == std::trunc(min)) {
        return min;
    }
    const double scale = static_cast<double>(std::pow(10.0f, static_cast<float>(decimalCount)));
    const double rounded = std::nearbyint(min * scale) / scale;
    return std::isfinite(rounded) && rounded < min ? rounded : min;
}

TValueRules FirstEditRules(TValidateType validateType,
                           double min,
                           double max,
                           std::int32_t decimalCount,
                           const WideString &unit)
{
    TValueRules rules;
    rules.ValidateType = validateType;
    rules.Min = min;
    rules.Max = max;
    rules.LowerBound =
        validateType == TValidateType::vtFloat ? LowerBoundForDecimals(min, decimalCount) : min;
    rules.Unit = unit;
    return rules;
}

TValueRules
SecondEditRules(TValidateType validateType, double min, double max, const WideString &unit)
{
    TValueRules rules;
    rules.ValidateType = validateType;
    rules.Min = min;
    rules.Max = max;
    rules.LowerBound = min;
    rules.Unit = unit;
    rules.SecondEdit = true;
    return rules;
}

TValueVerdict JudgeValueText(std::u16string_view text, const TValueRules &rules)
{
    if (rules.ValidateType == TValidateType::vtNone) {
        return TValueVerdict::vvAccepted;
    }
    const TValueReading reading = ReadValueText(text, rules);
    if (reading.Verdict != TValueVerdict::vvAccepted || !rules.Ranged()) {
        return reading.Verdict;
    }
    const double lower =
        rules.ValidateType == TValidateType::vtFloat ? rules.LowerBound : rules.Min;
    return lower <= reading.Value && reading.Value <= rules.Max ? TValueVerdict::vvAccepted
                                                                : TValueVerdict::vvOutOfRange;
}

WideString ValueLimitsText(const TValueRules &rules)
{
    if (rules.ValidateType == TValidateType::vtInteger) {
        return WithUnit(IntegerLimitText(std::ceil(rules.Min), rules.SecondEdit), rules.Unit)
               + u".."
               + WithUnit(IntegerLimitText(std::floor(rules.Max), rules.SecondEdit), rules.Unit);
    }
    // A range narrower than a step of the last digit shown would show its limits crossed,
    // each moved inwards past the other: more digits are shown until they are in order.
    // A range a few doubles wide, where even the last step moves a limit past the other end,
    // shows its limits with all their digits.
    TShownPrecision precision = ShownPrecision;
    for (;;) {
        const WideString low =
            LimitNumber(rules.Min, rules.LowerBound, /*lower=*/true, rules.Unit, precision);
        const WideString high =
            LimitNumber(rules.Max, rules.Max, /*lower=*/false, rules.Unit, precision);
        double lowShown = 0;
        double highShown = 0;
        if (!TryStrToFloatEx(low, lowShown) || !TryStrToFloatEx(high, highShown)) {
            return WithUnit(low, rules.Unit) + u".." + WithUnit(high, rules.Unit);
        }
        const bool lowWithin = ReadsWithin(low, rules.LowerBound, rules.Max);
        const bool highWithin = ReadsWithin(high, rules.LowerBound, rules.Max);
        if (lowShown <= highShown && lowWithin && highWithin) {
            return WithUnit(low, rules.Unit) + u".." + WithUnit(high, rules.Unit);
        }
        if (precision.Digits >= MostShownDigits) {
            const bool crossed = lowShown > highShown;
            return WithUnit(lowWithin && !crossed ? low : ExactNumber(rules.Min), rules.Unit)
                   + u".."
                   + WithUnit(highWithin && !crossed ? high : ExactNumber(rules.Max), rules.Unit);
        }
        ++precision.Digits;
        ++precision.Decimals;
    }
}

WideString ValueEditText(double value, const WideString &unit)
{
    if (std::isnan(value)) {
        return {};
    }
    if (!std::isfinite(value)) {
        return WithUnit(FloatToStr(value), unit);
    }
    // The number reader takes a prefix as a power of ten of the text, so a short form that
    // names the value reads back as the very same double.
    WideString number =
        ShownNumber(value, ShowsPrefix(value, unit, ShownPrecision), ShownPrecision);
    if (!ReadsBackAs(number, value)) {
        number = ExactNumber(value);
    }
    return WithUnit(number, unit);
}

WideString SettingEditText(double value, const TValueRules &rules)
{
    if (!std::isfinite(value) || rules.ValidateType != TValidateType::vtFloat) {
        return ValueEditText(value, rules.Unit);
    }
    const WideString shown = NumberText(value, rules);
    return JudgeValueText(shown, rules) == TValueVerdict::vvAccepted
               ? shown
               : ValueEditText(value, rules.Unit);
}

WideString
ValueRefusalText(TValueVerdict verdict, std::u16string_view text, const TValueRules &rules)
{
    WideString message;
    switch (verdict) {
    case TValueVerdict::vvAccepted:
        return {};
    case TValueVerdict::vvNotANumber:
        message =
            UITexts.GetItem(rules.ValidateType == TValidateType::vtInteger ? JXID_InvalidInteger
                                                                           : JXID_InvalidNumber);
        break;
    case TValueVerdict::vvOutOfRange: {
        const TValueReading reading = ReadValueText(text, rules);
        const WideString typed =
            reading.HasValue ? NumberText(reading.Value, rules) : WideString(Trim(text));
        message = WideFormat(UITexts.GetItem(JXID_ValueOutOfRange), {Variant(typed)});
        break;
    }
    }
    if (rules.Ranged()) {
        message += u" [" + ValueLimitsText(rules) + u"]";
    }
    return message;
}

WideString CheckValueText(std::u16string_view text, const TValueRules &rules)
{
    return ValueRefusalText(JudgeValueText(text, rules), text, rules);
}

} // namespace kelvara
