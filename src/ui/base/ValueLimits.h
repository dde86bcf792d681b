#pragma once

#include "foundation/UIEnumerations.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

// How a value dialog judges one typed text and words its refusal: whether the text is a
// number of the kind asked for, whether that number lies within the limits, and the
// limits in the value's unit as the user can read and type them ("1.013 µHz..40 MHz").
// Stateless; main thread (the texts come from the text table).

// What a value dialog makes of one typed text.
enum class TValueVerdict : std::uint8_t {
    vvAccepted,   // a number of the kind asked for within the limits, or no check at all
    vvNotANumber, // no number, or no whole number where one is asked for
    vvOutOfRange, // a number of the kind asked for outside the limits
};

// The rules of one edit of a value dialog.
struct TValueRules
{
    TValidateType ValidateType = TValidateType::vtNone;
    // Equal limits switch the range check off.
    double Min = 0;
    double Max = 0;
    // The lowest value accepted: Min, or below it when the field rounds Min to the decimals
    // it shows (LowerBoundForDecimals).
    double LowerBound = 0;
    // The value's unit as the user sees it; empty for none.
    WideString Unit;
    // The second edit of a two-value dialog: 32-bit integers.
    bool SecondEdit = false;

    bool Ranged() const noexcept { return Min != Max; }
};

// The rules of a dialog's first edit; the lower bound is Min rounded to `decimalCount`
// decimals for numbers (see LowerBoundForDecimals).
TValueRules FirstEditRules(TValidateType validateType,
                           double min,
                           double max,
                           std::int32_t decimalCount,
                           const WideString &unit);

// The rules of the second edit of a two-value dialog: the lower bound is Min itself.
TValueRules
SecondEditRules(TValidateType validateType, double min, double max, const WideString &unit);

// Min rounded down to `decimalCount` decimals (halves to even, the power of ten taken in
// single precision), so that the minimum the field shows is accepted; Min itself when the
// rounding goes upwards (the lower bound never rises above Min, so that a narrow range
// keeps its values), when Min is whole, when decimalCount is below 0, or when the rounding
// is not finite.
double LowerBoundForDecimals(double min, std::int32_t decimalCount);

// The number part of a typed text: the text without the field's unit at its end, with or
// without a blank before it, trimmed ("40 MHz" with the unit "Hz" gives "40 M", "5V" with
// "V" gives "5"). The text itself when it does not end with the unit, or without a unit.
WideString WithoutUnit(std::u16string_view text, std::u16string_view unit);

// The verdict on `text`. Numbers are read as expressions with SI prefixes ("1k5"), and may
// be followed by the field's unit ("40 MHz"); a whole number too large for the integer
// type, and a number that overflows, are out of range.
TValueVerdict JudgeValueText(std::u16string_view text, const TValueRules &rules);

// The limits as the refusal shows them, "<min>..<max>": for integers the whole numbers
// within the limits and the integer type (the ceiling of Min, the floor of Max), else the
// numbers with SI prefix, up to 6 digits and 3 decimals, written out where no prefix
// letter reads back; each followed by the unit. A shown limit that the check would refuse
// (one rounded outwards) moves inwards by one step of its last digit, so that every limit
// shown can be typed as it stands, also without the blank before the unit. A range narrower
// than such a step, whose limits would so cross, is shown with as many more digits and
// decimals (up to 17 digits) as keep the lower limit shown at or below the upper one; a limit
// that no step keeps within the range (a range a few doubles wide) is written out with all
// its digits.
WideString ValueLimitsText(const TValueRules &rules);

// Whether `text` reads as a number (as a value dialog reads it) that is `value` itself.
bool ReadsBackAs(const WideString &text, double value);

// A number of `unit` as a value dialog starts with it, the form in which menus show values:
// with SI prefix, up to 6 digits and 3 decimals, and the unit ("2 µs"), where a prefix letter
// reads back (see ValueLimitsText). A value that this form would round is written out with
// as many digits as read back as the value itself, up to 17 ("3.3333333333333333E-6 s"), so
// that OK on the untouched text keeps the value wherever it lies. Empty for NaN.
WideString ValueEditText(double value, const WideString &unit);

// A setting's number as its value dialog starts with it: as menus show it ("20 µs" for a
// measurement time of 2.00000004E-5 s that the instrument derived from its record length and
// sample frequency), even where that rounds the value, when the rules accept the text typed
// back; else ValueEditText. Texts of integer and unchecked fields are ValueEditText's. A
// caller that must keep the value on OK compares the text that comes back with this one.
WideString SettingEditText(double value, const TValueRules &rules);

// The error text of a refusal: for vvNotANumber text 0x1000F0 (integers) or 0x1000F1
// (numbers), for vvOutOfRange the typed number with its unit and that it is out of range;
// then " [", the limits and "]" when the rules have limits. Empty for vvAccepted.
WideString
ValueRefusalText(TValueVerdict verdict, std::u16string_view text, const TValueRules &rules);

// JudgeValueText and ValueRefusalText in one: the error text, empty when accepted.
WideString CheckValueText(std::u16string_view text, const TValueRules &rules);

} // namespace kelvara
