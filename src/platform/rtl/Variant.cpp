/*
 * Implements a tagged value that can hold numbers, text, dates, interface references, arrays or
 * custom kinds, with its conversions, comparisons and kind tests. The type tag decides which union
 * member is valid and who frees it, so copying, clearing and swapping keep tag and data in step.
 * Numeric conversions first widen the source to a TNumber and then round and range-check it for
 * the target; the As... methods and VarAsType share these helpers. Custom kinds are passed to
 * their registered handler, which either compares them itself or casts them to a standard kind.
 */
#include "platform/rtl/Variant.h"

#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/CurrencyText.h"
#include "platform/rtl/DateText.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/NumberFormat_p.h"
#include "platform/rtl/TCustomVariantType.h"
#include "platform/rtl/Variant_p.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace kelvara {

namespace {

using A = TVariantAccess;

// Rounds halves to even with the shared range rule; false instead of raising, since a
// variant reports an overflow with its own error.
template <typename T>
bool RoundChecked(double value, T &out) noexcept
{
    // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
    // gives 4. The range test must come before the cast, because casting a double that does not
    // fit is undefined.
    const double r = std::nearbyint(value);
    if (!checked_math::InRange<T>(r)) {
        return false;
    }
    out = static_cast<T>(r);
    return true;
}

// A currency amount (times 10000) rounded to a whole number, halves to even.
std::int64_t RoundCurrency(std::int64_t scaled) noexcept
{
    // Division truncates toward zero and the remainder keeps the sign, so the correction steps
    // away from zero. 25000 gives 2 remainder 5000 and stays 2 as 2 is even; 35000 gives 3 and
    // becomes 4; -35000 gives -3 and becomes -4.
    std::int64_t quotient = scaled / 10000;
    const std::int64_t remainder = scaled % 10000;
    const std::int64_t magnitude = remainder < 0 ? -remainder : remainder;
    if (magnitude > 5000 || (magnitude == 5000 && (quotient & 1) != 0)) {
        quotient += remainder < 0 ? -1 : 1;
    }
    return quotient;
}

bool IsSignedIntType(TVarType type) noexcept
{
    return type == VT_I1 || type == VT_I2 || type == VT_I4 || type == VT_I8;
}

bool IsUnsignedIntType(TVarType type) noexcept
{
    return type == VT_UI1 || type == VT_UI2 || type == VT_UI4 || type == VT_UI8;
}

bool IsInterfaceType(TVarType type) noexcept
{
    return type == VT_UNKNOWN || type == VT_DISPATCH;
}

TCustomVariantType &CustomHandler(TVarType type)
{
    // Raises for an unregistered type, so code that must not throw calls FindCustomVariantType
    // directly instead.
    TCustomVariantType *handler = FindCustomVariantType(type);
    if (!handler) {
        throw EVariantBadVarTypeError();
    }
    return *handler;
}

// A custom Variant converted to a standard kind by its handler.
Variant CustomToStandard(const Variant &value, TVarType target)
{
    Variant result = CustomHandler(value.Type()).CastTo(value, target);
    // A handler has to answer with a plain standard kind. ToNumber, ToText and ToInterface call
    // themselves on this result, and another custom value could keep them recursing.
    if (IsCustomVarType(result.Type()) || (result.Type() & VT_ARRAY) != 0) {
        RaiseVarCastError(value.Type(), target);
    }
    return result;
}

// A number in the widest form of its kind, as the source of a numeric conversion.
struct TNumber
{
    // Kind tells which member is valid. Int serves two kinds, so code that reads it must check for
    // Currency first or it is off by a factor of 10000.
    enum class TKind { Int, UInt, Float, Currency } Kind = TKind::Int;
    std::int64_t Int = 0; // Int, and Currency as amount times 10000
    std::uint64_t UInt = 0;
    double Float = 0;
};

TNumber IntNumber(std::int64_t value) noexcept
{
    TNumber n;
    n.Int = value;
    return n;
}

// Text as a number: an integer, a float in the program's number format, or True/False.
bool TextToNumber(std::u16string_view text, TNumber &number) noexcept
{
    std::int64_t i = 0;
    // The order keeps precision: signed, then unsigned, then floating point. A whole number above
    // the signed 64-bit maximum is thus kept exactly as UInt instead of being rounded to a double.
    if (TryStrToInt64(text, i)) {
        number = IntNumber(i);
        return true;
    }
    std::uint64_t u = 0;
    if (TryStrToUInt64(text, u)) {
        number.Kind = TNumber::TKind::UInt;
        number.UInt = u;
        return true;
    }
    double d = 0;
    if (TryStrToFloat(text, d)) {
        number.Kind = TNumber::TKind::Float;
        number.Float = d;
        return true;
    }
    text = TrimBlanks(text);
    if (SameTextAscii(text, u"true")) {
        // True counts as -1, the value COM uses for a true VARIANT_BOOL, so the text "True"
        // converts to the integer -1 and not 1.
        number = IntNumber(-1);
        return true;
    }
    if (SameTextAscii(text, u"false")) {
        number = IntNumber(0);
        return true;
    }
    return false;
}

// Empty counts as 0, while Null and interface references fall to the default case and raise the
// cast error. `target` does not shape the number of a standard kind; it names the wanted type in
// the error and is the kind a custom value is cast to.
TNumber ToNumber(const Variant &value, TVarType target)
{
    const TVarType type = value.Type();
    TNumber n;
    switch (type) {
    case VT_EMPTY:
        return n;
    case VT_BOOL:
        return IntNumber(A::Bool(value));
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
        return IntNumber(A::Int(value));
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
        n.Kind = TNumber::TKind::UInt;
        n.UInt = A::UInt(value);
        return n;
    case VT_R4:
        n.Kind = TNumber::TKind::Float;
        n.Float = A::Single(value);
        return n;
    case VT_R8:
    case VT_DATE:
        n.Kind = TNumber::TKind::Float;
        n.Float = A::Double(value);
        return n;
    case VT_CY:
        n.Kind = TNumber::TKind::Currency;
        n.Int = A::Int(value);
        return n;
    case VT_BSTR:
        if (!TextToNumber(A::Text(value), n)) {
            RaiseVarCastError(type, target);
        }
        return n;
    default:
        if (IsCustomVarType(type)) {
            // Recurses only once, since CustomToStandard refuses to return another custom value.
            return ToNumber(CustomToStandard(value, target), target);
        }
        RaiseVarCastError(type, target);
    }
}

// Converts to a signed integer within lo..hi, raising the overflow error outside it. `hi` must not
// be negative, as the UInt case compares with it as an unsigned number.
std::int64_t ToSigned(const Variant &value, TVarType target, std::int64_t lo, std::int64_t hi)
{
    const TNumber n = ToNumber(value, target);
    std::int64_t result = 0;
    bool ok = true;
    switch (n.Kind) {
    case TNumber::TKind::Int:
        result = n.Int;
        break;
    case TNumber::TKind::UInt:
        // Tested before the cast: the largest unsigned 64-bit value would become -1 and then pass
        // the lo..hi test below.
        ok = n.UInt <= static_cast<std::uint64_t>(hi);
        result = static_cast<std::int64_t>(n.UInt);
        break;
    case TNumber::TKind::Float:
        ok = RoundChecked(n.Float, result);
        break;
    case TNumber::TKind::Currency:
        result = RoundCurrency(n.Int);
        break;
    }
    if (!ok || result < lo || result > hi) {
        RaiseVarOverflowError(value.Type(), target);
    }
    return result;
}

// The sign is tested on the signed value, because after the cast -1 would be the largest unsigned
// 64-bit number and pass when `hi` is that maximum.
std::uint64_t ToUnsigned(const Variant &value, TVarType target, std::uint64_t hi)
{
    const TNumber n = ToNumber(value, target);
    std::uint64_t result = 0;
    bool ok = true;
    switch (n.Kind) {
    case TNumber::TKind::Int:
        ok = n.Int >= 0;
        result = static_cast<std::uint64_t>(n.Int);
        break;
    case TNumber::TKind::UInt:
        result = n.UInt;
        break;
    case TNumber::TKind::Float:
        ok = RoundChecked(n.Float, result);
        break;
    case TNumber::TKind::Currency: {
        // Rounds before testing the sign, so an amount of -0.4 (stored as -4000) becomes 0 and is
        // accepted, while -0.6 becomes -1 and overflows.
        const std::int64_t rounded = RoundCurrency(n.Int);
        ok = rounded >= 0;
        result = static_cast<std::uint64_t>(rounded);
        break;
    }
    }
    if (!ok || result > hi) {
        RaiseVarOverflowError(value.Type(), target);
    }
    return result;
}

// Integers beyond 2^53 may lose their last digits here. RelateNumbers therefore compares two
// integers, or two currency amounts, without calling this.
double NumberToDouble(const TNumber &n) noexcept
{
    switch (n.Kind) {
    case TNumber::TKind::Int:
        return static_cast<double>(n.Int);
    case TNumber::TKind::UInt:
        return static_cast<double>(n.UInt);
    case TNumber::TKind::Currency:
        return static_cast<double>(n.Int) / 10000.0;
    case TNumber::TKind::Float:
        break;
    }
    return n.Float;
}

double ToDouble(const Variant &value, TVarType target)
{
    return NumberToDouble(ToNumber(value, target));
}

float ToSingle(const Variant &value)
{
    const double d = ToDouble(value, VT_R4);
    // Checked on the double, before the narrowing below can lose the fact that the value was too
    // large.
    if (ExceedsSingle(d)) {
        RaiseVarOverflowError(value.Type(), VT_R4);
    }
    return static_cast<float>(d);
}

std::int64_t ToCurrency(const Variant &value)
{
    // The largest whole amount that can still be multiplied by 10000: 922337203685477, which gives
    // 9223372036854770000 and fits in 64 bits.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10000;
    if (value.Type() == VT_BSTR) {
        std::int64_t scaled = 0;
        // Text is first read straight into the scaled form, without a detour through a double.
        // Text refused here still goes through ToNumber, where "True" counts as -1 and ends up as
        // -10000.
        if (TryTextToCurrency(A::Text(value), scaled)) {
            return scaled;
        }
    }
    const TNumber n = ToNumber(value, VT_CY);
    std::int64_t result = 0;
    bool ok = true;
    switch (n.Kind) {
    case TNumber::TKind::Int:
        ok = n.Int >= -limit && n.Int <= limit;
        // The factor 0 keeps the product defined when the value is out of range, since signed
        // overflow is undefined. The result is then dropped and the error raised below.
        result = n.Int * (ok ? 10000 : 0);
        break;
    case TNumber::TKind::UInt:
        ok = n.UInt <= static_cast<std::uint64_t>(limit);
        result = static_cast<std::int64_t>(n.UInt) * (ok ? 10000 : 0);
        break;
    case TNumber::TKind::Float:
        // Scales first and rounds afterwards, so four decimals survive: 1.25 becomes 12500.
        ok = RoundChecked(n.Float * 10000.0, result);
        break;
    case TNumber::TKind::Currency:
        result = n.Int;
        break;
    }
    if (!ok) {
        RaiseVarOverflowError(value.Type(), VT_CY);
    }
    return result;
}

bool ToBoolean(const Variant &value)
{
    if (value.Type() == VT_BOOL) {
        return A::Bool(value) != 0;
    }
    const TNumber n = ToNumber(value, VT_BOOL);
    switch (n.Kind) {
    case TNumber::TKind::Int:
    case TNumber::TKind::Currency:
        // The scaled amount needs no division for this test, and nothing is rounded: 0.0001 is
        // stored as 1 and counts as true, just as a float of 0.4 does.
        return n.Int != 0;
    case TNumber::TKind::UInt:
        return n.UInt != 0;
    case TNumber::TKind::Float:
        break;
    }
    return n.Float != 0;
}

double ToDate(const Variant &value)
{
    // Text is read only as a date, with no fallback to a plain number. Other kinds go through
    // ToNumber and their value is taken as the date number, so Empty gives 0.
    if (value.Type() == VT_BSTR) {
        double date = 0;
        if (!TryTextToDate(A::Text(value), date)) {
            RaiseVarCastError(VT_BSTR, VT_DATE);
        }
        return date;
    }
    return ToDouble(value, VT_DATE);
}

// Null has no case here and raises the cast error; VarToStr handles it before calling.
WideString ToText(const Variant &value)
{
    const TVarType type = value.Type();
    switch (type) {
    case VT_EMPTY:
        return {};
    case VT_BOOL:
        return A::Bool(value) ? u"True" : u"False";
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
        return IntToStr(A::Int(value));
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
        return IntToStr(A::UInt(value));
    case VT_R4:
        // Seven digits are what a single can carry. 0.1 as a single widens to about 0.10000000149,
        // and more digits would show that tail instead of "0.1".
        return FloatToStrGeneral(A::Single(value), 7, FormatSettings);
    case VT_R8:
        return FloatToStr(A::Double(value));
    case VT_CY:
        return CurrencyToText(A::Int(value));
    case VT_DATE: {
        WideString text;
        if (!TryDateToText(A::Double(value), text)) {
            RaiseVarCastError(VT_DATE, VT_BSTR);
        }
        return text;
    }
    case VT_BSTR:
        return A::Text(value);
    default:
        if (IsCustomVarType(type)) {
            return ToText(CustomToStandard(value, VT_BSTR));
        }
        RaiseVarCastError(type, VT_BSTR);
    }
}

// Empty gives a null reference. A VT_UNKNOWN value asked for as VT_DISPATCH raises the cast error,
// as no query is made here.
TComPtr<IInterface> ToInterface(const Variant &value, TVarType target)
{
    const TVarType type = value.Type();
    if (type == VT_EMPTY) {
        return nullptr;
    }
    // A dispatch reference is also an interface reference; the way back needs a query
    // for the dispatch interface.
    if (type == target || (type == VT_DISPATCH && target == VT_UNKNOWN)) {
        return TComPtr<IInterface>(A::Intf(value));
    }
    if (IsCustomVarType(type)) {
        return ToInterface(CustomToStandard(value, target), target);
    }
    RaiseVarCastError(type, target);
}

Variant ArrayAsType(const Variant &value, TVarType varType)
{
    const TVarType elementType = varType & VT_TYPEMASK;
    // Only the array flag and an element type are allowed in the target; other flag bits are
    // refused before the source is looked at.
    if ((varType & ~(VT_ARRAY | VT_TYPEMASK)) != 0) {
        throw EVariantBadVarTypeError();
    }
    if ((value.Type() & VT_ARRAY) == 0) {
        RaiseVarCastError(value.Type(), varType);
    }
    if (!IsValidArrayElementType(elementType)) {
        throw EVariantBadVarTypeError();
    }
    const TVarArrayData &source = *A::Array(value);
    // Held by a unique_ptr until the end, so the partly filled array is freed when converting an
    // element throws.
    auto data = std::make_unique<TVarArrayData>();
    data->ElementType = elementType;
    // The bounds are copied unchanged and the elements keep their order and number, so each index
    // refers to the same element as before.
    data->Bounds = source.Bounds;
    data->Elements.reserve(source.Elements.size());
    for (const Variant &element : source.Elements) {
        // An array of Variants takes its elements as they are, each with its own kind; VarAsType
        // has no case for VT_VARIANT and would raise.
        data->Elements.push_back(elementType == VT_VARIANT ? element
                                                           : VarAsType(element, elementType));
    }
    return A::MakeArray(data.release());
}

// Unordered is for pairs that are neither smaller, equal nor greater, such as NaN with a number or
// two different interface objects. All of ==, <, <=, > and >= are false for them.
enum class TRelation { Less, Equal, Greater, Unordered };

template <class T>
TRelation Relate(const T &a, const T &b) noexcept
{
    // Each relation is tested on its own, because with a NaN all three tests fail; treating
    // "neither less nor greater" as equal would make NaN equal to everything.
    if (a < b) {
        return TRelation::Less;
    }
    if (b < a) {
        return TRelation::Greater;
    }
    if (a == b) {
        return TRelation::Equal;
    }
    return TRelation::Unordered;
}

TRelation RelateNumbers(const TNumber &a, const TNumber &b) noexcept
{
    using K = TNumber::TKind;
    const bool aInt = a.Kind == K::Int || a.Kind == K::UInt;
    const bool bInt = b.Kind == K::Int || b.Kind == K::UInt;
    if (aInt && bInt) {
        if (a.Kind == K::Int && b.Kind == K::Int) {
            return Relate(a.Int, b.Int);
        }
        if (a.Kind == K::UInt && b.Kind == K::UInt) {
            return Relate(a.UInt, b.UInt);
        }
        if (a.Kind == K::Int) {
            // A negative signed value is below every unsigned one. Without this test the cast
            // would turn -1 into the largest unsigned number and reverse the answer.
            return a.Int < 0 ? TRelation::Less : Relate(static_cast<std::uint64_t>(a.Int), b.UInt);
        }
        return b.Int < 0 ? TRelation::Greater : Relate(a.UInt, static_cast<std::uint64_t>(b.Int));
    }
    if (a.Kind == K::Currency && b.Kind == K::Currency) {
        return Relate(a.Int, b.Int);
    }
    // Mixed kinds meet as doubles, which can merge close values: the integer 9007199254740993
    // compares equal to the double 9007199254740992.
    return Relate(NumberToDouble(a), NumberToDouble(b));
}

// Compares two values that are not custom. Arrays have no order or equality here and raise the
// invalid operation error, even when compared with Empty.
TRelation RelateStandard(const Variant &a, const Variant &b)
{
    const TVarType ta = a.Type();
    const TVarType tb = b.Type();
    if (((ta | tb) & VT_ARRAY) != 0) {
        throw EVariantInvalidOpError();
    }
    // Empty sorts before everything and Null directly after it, so Empty is less than -5 although
    // it converts to 0. Empty must be tested first, or Empty against Null would come out as
    // Greater. Settling both here also keeps Null away from ToNumber, which would raise.
    for (TVarType special : {VT_EMPTY, VT_NULL}) {
        if (ta == special || tb == special) {
            if (ta == tb) {
                return TRelation::Equal;
            }
            return ta == special ? TRelation::Less : TRelation::Greater;
        }
    }
    // References are equal when their identities match, not by pointer value alone. An interface
    // compared with a number or text is Unordered rather than an error.
    if (IsInterfaceType(ta) || IsInterfaceType(tb)) {
        if (IsInterfaceType(ta) && IsInterfaceType(tb)
            && Identity(A::Intf(a)) == Identity(A::Intf(b))) {
            return TRelation::Equal;
        }
        return TRelation::Unordered;
    }
    // Two texts compare as text, case-sensitively, so "10" is less than "9". Text against a number
    // is compared as a number, where "10" is greater than 9, and text that is no number raises the
    // cast error.
    if (ta == VT_BSTR && tb == VT_BSTR) {
        const int c = A::Text(a).compare(A::Text(b));
        return c < 0 ? TRelation::Less : (c > 0 ? TRelation::Greater : TRelation::Equal);
    }
    return RelateNumbers(ToNumber(a, VT_R8), ToNumber(b, VT_R8));
}

bool CompareVariants(const Variant &a, const Variant &b, TVarOp op)
{
    // When both sides are custom but of different types, the left one's handler decides and the
    // right one is converted for it.
    if (IsCustomVarType(a.Type()) || IsCustomVarType(b.Type())) {
        const bool leftCustom = IsCustomVarType(a.Type());
        TCustomVariantType &handler = CustomHandler(leftCustom ? a.Type() : b.Type());
        if (a.Type() == b.Type()) {
            return handler.CompareOp(a, b, op);
        }
        // Starts as the handler's own type, and the promotion call may replace it with another
        // type to which the other operand is then converted. A false answer means that the handler
        // cannot compare the pair.
        TVarType required = handler.VarType();
        if (leftCustom) {
            if (!handler.RightPromotion(b, op, required)) {
                throw EVariantInvalidOpError();
            }
            return handler.CompareOp(a, VarAsType(b, required), op);
        }
        if (!handler.LeftPromotion(a, op, required)) {
            throw EVariantInvalidOpError();
        }
        return handler.CompareOp(VarAsType(a, required), b, op);
    }
    const TRelation r = RelateStandard(a, b);
    switch (op) {
    case TVarOp::CmpEQ:
        return r == TRelation::Equal;
    case TVarOp::CmpLT:
        return r == TRelation::Less;
    case TVarOp::CmpLE:
        return r == TRelation::Less || r == TRelation::Equal;
    case TVarOp::CmpGT:
        return r == TRelation::Greater;
    case TVarOp::CmpGE:
        return r == TRelation::Greater || r == TRelation::Equal;
    default:
        break;
    }
    // An operator without a case above is answered as "not equal", which makes it true for
    // Unordered pairs. The operators at the end of the file all have cases.
    return r != TRelation::Equal;
}

WideString HexTypeCode(TVarType type)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    WideString out = u"$";
    // Takes four bits at a time from the highest down, so there are always four digits: 0x010F
    // gives "$010F".
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kHex[(type >> shift) & 0xF];
    }
    return out;
}

// "<prefix> variant of type (<from>) into type (<to>)".
WideString ConversionMessage(std::u16string_view prefix, TVarType from, TVarType to)
{
    WideString message(prefix);
    message += u" variant of type (";
    message += VarTypeAsText(from);
    message += u") into type (";
    message += VarTypeAsText(to);
    message += u")";
    return message;
}

} // namespace

// Must not return: ToNumber, ToText and ToInterface end with this call and have no value to give
// after it.
void RaiseVarCastError(TVarType from, TVarType to)
{
    throw EVariantTypeCastError(ConversionMessage(u"Could not convert", from, to));
}

void RaiseVarOverflowError(TVarType from, TVarType to)
{
    throw EVariantOverflowError(ConversionMessage(u"Overflow while converting", from, to));
}

// Narrow integers are widened into the 64-bit Int or UInt member, so one accessor can read all
// widths; only FType remembers the original one.
Variant::Variant(std::int8_t value) noexcept
    : FType(VT_I1)
    , FData{.Int = value}
{}

Variant::Variant(std::uint8_t value) noexcept
    : FType(VT_UI1)
    , FData{.UInt = value}
{}

Variant::Variant(std::int16_t value) noexcept
    : FType(VT_I2)
    , FData{.Int = value}
{}

Variant::Variant(std::uint16_t value) noexcept
    : FType(VT_UI2)
    , FData{.UInt = value}
{}

Variant::Variant(std::int32_t value) noexcept
    : FType(VT_I4)
    , FData{.Int = value}
{}

Variant::Variant(std::uint32_t value) noexcept
    : FType(VT_UI4)
    , FData{.UInt = value}
{}

Variant::Variant(std::int64_t value) noexcept
    : FType(VT_I8)
    , FData{.Int = value}
{}

Variant::Variant(std::uint64_t value) noexcept
    : FType(VT_UI8)
    , FData{.UInt = value}
{}

// Int is zeroed first because Single fills only four of its eight bytes.
Variant::Variant(float value) noexcept
    : FType(VT_R4)
    , FData{.Int = 0}
{
    FData.Single = value;
}

Variant::Variant(double value) noexcept
    : FType(VT_R8)
    , FData{.Double = value}
{}

Variant::Variant(const char16_t *text)
    : Variant(WideString(text))
{}

Variant::Variant(std::u16string_view text)
    : Variant(WideString(text))
{}

// The Variant owns this heap copy, and Clear deletes it. The other text constructors end up here,
// so the caller's buffer need not outlive them.
Variant::Variant(WideString text)
    : FType(VT_BSTR)
    , FData{.Text = new WideString(std::move(text))}
{}

// Takes a reference of its own, which Clear releases. A null pointer is allowed and leaves a
// VT_UNKNOWN value without an object, not an Empty one.
Variant::Variant(const TComPtr<IInterface> &value) noexcept
    : FType(VT_UNKNOWN)
    , FData{.Intf = value.Get()}
{
    if (FData.Intf) {
        FData.Intf->_AddRef();
    }
}

Variant Variant::Null() noexcept
{
    Variant v;
    v.FType = VT_NULL;
    return v;
}

// `scaled` is the amount times 10000, so 12.5 is passed as 125000.
Variant Variant::FromCurrency(std::int64_t scaled) noexcept
{
    Variant v;
    v.FType = VT_CY;
    v.FData.Int = scaled;
    return v;
}

Variant Variant::FromDate(double value) noexcept
{
    Variant v;
    v.FType = VT_DATE;
    v.FData.Double = value;
    return v;
}

// The constructor takes the reference and only the tag is changed afterwards. No query is made, so
// the caller must pass an object that really has the dispatch interface. Clear releases both
// interface kinds alike.
Variant Variant::FromDispatch(const TComPtr<IInterface> &value) noexcept
{
    Variant v(value);
    v.FType = VT_DISPATCH;
    return v;
}

Variant::Variant(const Variant &other)
{
    CopyFrom(other);
}

// The source is left Empty, so its destructor frees nothing and the data keeps a single owner.
Variant::Variant(Variant &&other) noexcept
    : FType(std::exchange(other.FType, VT_EMPTY))
    , FData(std::exchange(other.FData, TData{.Int = 0}))
{}

Variant &Variant::operator=(const Variant &other)
{
    if (this != &other) {
        // The copy is made first, so if it throws this value is unchanged. After the swap the old
        // value sits in `copy` and is freed with it.
        Variant copy(other);
        Swap(copy);
    }
    return *this;
}

Variant &Variant::operator=(Variant &&other) noexcept
{
    if (this != &other) {
        // Clearing first makes the swap leave `other` Empty. Without it the old value would live
        // on in `other` until that is destroyed.
        Clear();
        Swap(other);
    }
    return *this;
}

Variant::~Variant()
{
    Clear();
}

// Expects a target that owns nothing, since whatever FData held is overwritten without being
// freed. Text and arrays are duplicated, while interface objects are shared by counting another
// reference.
void Variant::CopyFrom(const Variant &other)
{
    // FType stays VT_EMPTY until the copy succeeded, so a throwing copy leaves no owner.
    FData.Int = 0;
    if (other.FType == VT_BSTR) {
        FData.Text = new WideString(*other.FData.Text);
    } else if (IsInterfaceType(other.FType)) {
        FData.Intf = other.FData.Intf;
        if (FData.Intf) {
            FData.Intf->_AddRef();
        }
    } else if ((other.FType & VT_ARRAY) != 0) {
        FData.Array = new TVarArrayData(*other.FData.Array);
    } else if (IsCustomVarType(other.FType)) {
        // A custom value without data is copied without asking for a handler. With data, a type
        // that is no longer registered raises here.
        FData.Custom =
            other.FData.Custom ? CustomHandler(other.FType).Copy(other.FData.Custom) : nullptr;
    } else {
        FData = other.FData;
    }
    FType = other.FType;
}

// Frees what the tag says is owned and ends as Empty, so calling it twice does no harm.
void Variant::Clear() noexcept
{
    if (FType == VT_BSTR) {
        delete FData.Text;
    } else if (IsInterfaceType(FType)) {
        if (FData.Intf) {
            FData.Intf->_Release();
        }
    } else if ((FType & VT_ARRAY) != 0) {
        delete FData.Array;
    } else if (IsCustomVarType(FType) && FData.Custom) {
        // A type unregistered while its Variants live cannot free them: they leak.
        if (TCustomVariantType *handler = FindCustomVariantType(FType)) {
            handler->Clear(FData.Custom);
        }
    }
    FType = VT_EMPTY;
    FData.Int = 0;
}

// Exchanges tag and data as they are: ownership moves along, with no allocation and no reference
// counting.
void Variant::Swap(Variant &other) noexcept
{
    std::swap(FType, other.FType);
    std::swap(FData, other.FData);
}

bool Variant::AsBoolean() const
{
    return ToBoolean(*this);
}

std::int32_t Variant::AsInteger() const
{
    // The cast loses nothing, as ToSigned has already raised for values outside the 32-bit range.
    return static_cast<std::int32_t>(ToSigned(*this,
                                              VT_I4,
                                              std::numeric_limits<std::int32_t>::min(),
                                              std::numeric_limits<std::int32_t>::max()));
}

std::int64_t Variant::AsInt64() const
{
    return ToSigned(*this,
                    VT_I8,
                    std::numeric_limits<std::int64_t>::min(),
                    std::numeric_limits<std::int64_t>::max());
}

std::uint64_t Variant::AsUInt64() const
{
    return ToUnsigned(*this, VT_UI8, std::numeric_limits<std::uint64_t>::max());
}

double Variant::AsDouble() const
{
    return ToDouble(*this, VT_R8);
}

std::int64_t Variant::AsCurrency() const
{
    return ToCurrency(*this);
}

double Variant::AsDate() const
{
    return ToDate(*this);
}

WideString Variant::AsString() const
{
    return ToText(*this);
}

TComPtr<IInterface> Variant::AsInterface() const
{
    return ToInterface(*this, VT_UNKNOWN);
}

// Does not convert: a number gives an empty view, as does an empty text. The view points into the
// owned text, so it must not be used after this Variant is changed or destroyed.
std::u16string_view Variant::TextView() const noexcept
{
    return FType == VT_BSTR ? std::u16string_view(*FData.Text) : std::u16string_view();
}

WideString VarTypeAsText(TVarType varType)
{
    // Indexed by the type number, so the order is fixed: VT_I4 is 3 and gives "Integer", VT_UI1 is
    // 17 and gives "Byte". The entry for 15 only fills a gap in the numbering.
    static constexpr const char16_t *kNames[] = {
        u"Empty",    u"Null",     u"Smallint", u"Integer",  u"Single",   u"Double",
        u"Currency", u"Date",     u"OleStr",   u"Dispatch", u"Error",    u"Boolean",
        u"Variant",  u"Unknown",  u"Decimal",  u"$000F",    u"ShortInt", u"Byte",
        u"Word",     u"LongWord", u"Int64",    u"UInt64",
    };
    if ((varType & VT_ARRAY) != 0) {
        // The mask removes the array flag, so the inner call ends: an array of VT_I4 reads "Array
        // Integer".
        return u"Array " + VarTypeAsText(varType & VT_TYPEMASK);
    }
    if (varType < std::size(kNames)) {
        return kNames[varType];
    }
    if (TCustomVariantType *handler = FindCustomVariantType(varType)) {
        return handler->TypeName();
    }
    return HexTypeCode(varType);
}

// The order of the checks matters. An equal type is copied at once, array targets come next, and a
// custom target's handler sees the source before Null and arrays are refused, so it may accept
// them. After that, arrays and Null can only become Empty.
Variant VarAsType(const Variant &value, TVarType varType)
{
    const TVarType type = value.Type();
    if (type == varType) {
        return value;
    }
    if ((varType & VT_ARRAY) != 0) {
        return ArrayAsType(value, varType);
    }
    if (IsCustomVarType(varType)) {
        return CustomHandler(varType).Cast(value);
    }
    if ((type & VT_ARRAY) != 0 && varType != VT_EMPTY) {
        RaiseVarCastError(type, varType);
    }
    if (type == VT_NULL && varType != VT_EMPTY) {
        RaiseVarCastError(type, varType);
    }
    switch (varType) {
    case VT_EMPTY:
        return Variant();
    case VT_NULL:
        // Only Empty can become Null; a value that is already Null was returned at the top.
        if (type != VT_EMPTY) {
            RaiseVarCastError(type, varType);
        }
        return Variant::Null();
    case VT_BOOL:
        return Variant(ToBoolean(value));
    case VT_I1:
        return A::MakeInt(varType, ToSigned(value, varType, INT8_MIN, INT8_MAX));
    case VT_I2:
        return A::MakeInt(varType, ToSigned(value, varType, INT16_MIN, INT16_MAX));
    case VT_I4:
        return A::MakeInt(varType, ToSigned(value, varType, INT32_MIN, INT32_MAX));
    case VT_I8:
        return A::MakeInt(varType, ToSigned(value, varType, INT64_MIN, INT64_MAX));
    case VT_UI1:
        return A::MakeUInt(varType, ToUnsigned(value, varType, UINT8_MAX));
    case VT_UI2:
        return A::MakeUInt(varType, ToUnsigned(value, varType, UINT16_MAX));
    case VT_UI4:
        return A::MakeUInt(varType, ToUnsigned(value, varType, UINT32_MAX));
    case VT_UI8:
        return A::MakeUInt(varType, ToUnsigned(value, varType, UINT64_MAX));
    case VT_R4:
        return Variant(ToSingle(value));
    case VT_R8:
        return Variant(ToDouble(value, varType));
    case VT_CY:
        return Variant::FromCurrency(ToCurrency(value));
    case VT_DATE:
        return Variant::FromDate(ToDate(value));
    case VT_BSTR:
        return Variant(ToText(value));
    case VT_UNKNOWN:
        return Variant(ToInterface(value, varType));
    case VT_DISPATCH:
        return Variant::FromDispatch(ToInterface(value, varType));
    default:
        throw EVariantBadVarTypeError();
    }
}

WideString VarToStr(const Variant &value)
{
    // Null gives an empty text here, where AsString raises the cast error.
    return value.Type() == VT_NULL ? WideString() : ToText(value);
}

bool VarIsEmpty(const Variant &value) noexcept
{
    if (value.Type() == VT_EMPTY) {
        return true;
    }
    if (IsCustomVarType(value.Type())) {
        if (TCustomVariantType *handler = FindCustomVariantType(value.Type())) {
            // A handler may throw, but this function is noexcept and the program would be
            // terminated. A failing handler therefore counts as "not empty", as does a type
            // without a handler.
            try {
                return handler->IsClear(value);
            } catch (...) {
                return false;
            }
        }
    }
    return false;
}

bool VarIsNull(const Variant &value) noexcept
{
    return value.Type() == VT_NULL;
}

bool VarIsArray(const Variant &value) noexcept
{
    return (value.Type() & VT_ARRAY) != 0;
}

bool VarIsOrdinal(const Variant &value) noexcept
{
    const TVarType type = value.Type();
    // Booleans count as ordinals, and so as numeric too.
    return IsSignedIntType(type) || IsUnsignedIntType(type) || type == VT_BOOL;
}

bool VarIsFloat(const Variant &value) noexcept
{
    const TVarType type = value.Type();
    // Currency counts as a float although it is stored as a scaled integer. Dates do not count
    // although they are stored as doubles, so VarIsNumeric is false for them.
    return type == VT_R4 || type == VT_R8 || type == VT_CY;
}

bool VarIsNumeric(const Variant &value) noexcept
{
    return VarIsOrdinal(value) || VarIsFloat(value);
}

bool VarIsStr(const Variant &value) noexcept
{
    return value.Type() == VT_BSTR;
}

bool operator==(const Variant &a, const Variant &b)
{
    return CompareVariants(a, b, TVarOp::CmpEQ);
}

// For Unordered pairs both this and >= are false, so neither can be replaced by negating the
// other. Sorting values that include NaN or interface references therefore has no consistent
// order.
bool operator<(const Variant &a, const Variant &b)
{
    return CompareVariants(a, b, TVarOp::CmpLT);
}

bool operator<=(const Variant &a, const Variant &b)
{
    return CompareVariants(a, b, TVarOp::CmpLE);
}

bool operator>(const Variant &a, const Variant &b)
{
    return CompareVariants(a, b, TVarOp::CmpGT);
}

bool operator>=(const Variant &a, const Variant &b)
{
    return CompareVariants(a, b, TVarOp::CmpGE);
}

} // namespace kelvara
