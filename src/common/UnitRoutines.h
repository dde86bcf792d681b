#pragma once

#include "platform/rtl/WideString.h"

#include <span>
#include <string_view>
#include <vector>

namespace kelvara {

// Physical units as texts such as V, V/s, m/(s²*K) or SQRT(Hz): their grammar, parsing into
// elements, composing, simplifying with registered compound-to-simple pairs, the unit
// algebra and predicates. Units are stored and computed in English and compared as texts;
// the algebra does not validate its arguments, so an invalid text just stays
// unsimplified. The pair registry is filled at start-up (InitUnitTexts) and read
// afterwards on the main thread; everything else is stateless.

// The unit text of dimensionless quantities: the empty text.
inline constexpr std::u16string_view NoUnitText = u"";
inline constexpr std::u16string_view UnitNone = NoUnitText;

// The text of an unknown unit.
inline constexpr std::u16string_view UnknownUnitText = u"?";

// One base unit with its exponent: m/s² is [m¹, s⁻²].
struct TUnitElement
{
    WideString wsUnit;
    float rPower = 0;

    bool operator==(const TUnitElement &) const = default;
};
using TUnitElementDynArray = std::vector<TUnitElement>;

// A compound unit and the simpler unit that replaces it, as texts and parsed.
struct TUnitPair
{
    WideString Unit1;
    WideString Unit2;
};
struct TUnitElementsPair
{
    TUnitElementDynArray Unit1;
    TUnitElementDynArray Unit2;
};

// Grammar: factors separated by "*" or "/" ("/" negates the next factor only: a/b*c is
// a¹ b⁻¹ c¹); blanks are ignored; a factor "1" is skipped (1/s). A factor is an optional
// "SQRT" (exponent 0.5), then a parenthesised sub-expression or a name (any characters but
// "*", "/", "^", "(", ")" and superscripts), then an optional exponent in superscript
// characters (m², m²·⁵) or after "^" (m^-2; digits and signs only). Sub-expressions are
// expanded: (m/s)² gives [m², s⁻²]. Raises EJXUInvalid, or
// EJXUOperatorMissingBeforeParenthesis for a "(" or ")" inside a name ("V(s)").
// Parentheses nested deeper than 64 levels, and exponents beyond the single-precision
// range, are invalid too.
TUnitElementDynArray ParseUnit(std::u16string_view s);
// Exponents of equal names added up at the first occurrence; elements that reach 0 dropped.
TUnitElementDynArray MergeUnitElements(const TUnitElementDynArray &elements);
// The text of merged elements: m/(s*K), m/(s*K)², m/(s²*K), 1/s. Exponents are written
// with "." as decimal point whatever the locale, so that the text parses again.
WideString ComposeUnit(const TUnitElementDynArray &elements);
// Merged, rewritten with the registered pairs (at most 10 passes) and composed again:
// V*A/V gives A. Never raises: a text that does not parse comes back unchanged.
WideString SimplifyUnit(std::u16string_view s);
// Registers Compound -> Simple for SimplifyUnit; raises when either does not parse.
void RegisterUnitPair(std::u16string_view compound, std::u16string_view simple);
// Empties the pair registry (shutdown, and before InitUnitTexts registers again).
void ClearUnitPairs() noexcept;
// The registered pairs in registration order.
const std::vector<TUnitPair> &RegisteredUnitPairs() noexcept;
// Raises the ParseUnit exception when S is no valid unit text.
void ValidateUnit(std::u16string_view s);

// Unit algebra; with Simplify the result goes through SimplifyUnit.
// The units that are not UnitNone joined by "*" (no parentheses added).
WideString UnitMultiply(std::span<const WideString> units, bool simplify);
// UnitNone for equal texts, the reciprocal of B when A is UnitNone, A when B is UnitNone,
// else A/B with each side parenthesised when it holds an operator.
WideString UnitDivide(std::u16string_view a, std::u16string_view b, bool simplify);
// UnitTime and UnitFrequency give each other (never simplified); UnitNone stays; else 1/A.
WideString UnitReciprocal(std::u16string_view a, bool simplify);
// A², A³, else A^n: (V/s)², V^-1. UnitNone stays.
WideString UnitPower(std::u16string_view a, int exponent, bool simplify);
// SQRT(A); UnitNone stays.
WideString UnitSquareRoot(std::u16string_view a, bool simplify);
// lnA for base e, else log with the base as subscript: log₁₀V.
WideString UnitLogarithm(std::u16string_view a, double base, bool simplify);
// A with an SI prefix for 10^n, n a multiple of 3 in -12..18 (kV, m(V/s)), else the factor
// in brackets ([0.05]log₁₀); "?" stands for UnitNone.
WideString UnitWithFactor(double factor, std::u16string_view a, bool simplify);
// UnitDecibel + A.
WideString UnitWithFunctionPrefix(std::u16string_view a);
// A level is a unit in decibels: one that begins with UnitDecibel (dB, dBV, dBm, dBµV,
// dBµV/m). False for every unit while UnitDecibel is not filled.
bool IsLevelUnit(std::u16string_view unit) noexcept;
// The unit of the difference of two values of Unit: UnitDecibel for a level (dBV - dBV is
// a ratio in dB), Unit itself for any other unit.
WideString UnitOfDifference(std::u16string_view unit);

// "(" + S + ")".
WideString EncloseInParentheses(std::u16string_view s);
// S is "(...)" with the first "(" closing at the last character.
bool IsParenthesizedWhole(std::u16string_view s) noexcept;
// S contains "*", "/", "(" or ")".
bool UnitHasOperator(std::u16string_view s) noexcept;
// Outside parentheses S holds "^", a superscript character or "SQRT(".
bool UnitHasExponent(std::u16string_view s) noexcept;
// S in parentheses unless it has no operator or already is one parenthesised whole.
WideString ParenthesizeUnit(std::u16string_view s);
// The same, also parenthesising a text with an exponent.
WideString ParenthesizeUnitForPower(std::u16string_view s);

// Unit texts compare exactly, case-sensitive.
inline bool SameUnit(std::u16string_view a, std::u16string_view b) noexcept
{
    return a == b;
}
inline bool DifferentUnit(std::u16string_view a, std::u16string_view b) noexcept
{
    return a != b;
}
inline bool IsUnknownUnit(std::u16string_view unit) noexcept
{
    return unit == UnknownUnitText;
}
inline bool IsKnownUnit(std::u16string_view unit) noexcept
{
    return !IsUnknownUnit(unit);
}
inline bool IsNoUnit(std::u16string_view unit) noexcept
{
    return SameUnit(unit, NoUnitText);
}
// S contains UnitDecibel, "log" or "ln".
bool UnitHasFunction(std::u16string_view s) noexcept;
// No function, no operator, and neither the percent nor the degree unit.
bool IsPlainUnit(std::u16string_view s) noexcept;
// S ends with Suffix (case-sensitive).
bool EndsWithText(std::u16string_view s, std::u16string_view suffix) noexcept;

// Units as written into files and automation values: unchanged.
inline WideString UnitToStoredText(std::u16string_view unit)
{
    return WideString(unit);
}
inline WideString UnitFromStoredText(std::u16string_view s)
{
    return WideString(s);
}
// S after ValidateUnit (raises for an invalid unit).
WideString UnitFromStoredTextChecked(std::u16string_view s);
// S when valid, else Default.
WideString UnitFromStoredTextDef(std::u16string_view s, std::u16string_view defaultUnit);
// Units in the user-interface language and back (see UnitTranslation.h).
WideString UnitToDisplayText(std::u16string_view unit);
WideString UnitFromDisplayText(std::u16string_view s);

} // namespace kelvara
