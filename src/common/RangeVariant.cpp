/*
 * Implements a low/high pair of doubles and makes it usable as a custom variant type. TRangeData
 * holds the bounds, their text form and the arithmetic; TRangeVariantType manages such objects
 * inside variants and maps casts, operators and comparisons onto them. For mixed operands the
 * promotion methods name the type the other operand should take, and BinaryOp then expects exactly
 * those types. The single type object is held in RangeType: RegisterRangeVariantType has to run
 * before ranges are created, and without it RangeVariantType raises an error.
 */
#include "common/RangeVariant.h"

#include "common/JxMath.h"
#include "common/StringConversionRoutines.h"
#include "common/StringRoutines.h"
#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/PublishedMembers.h"
#include "platform/rtl/TextFormat.h"
#include "platform/rtl/TypeInfo.h"

#include <cmath>
#include <memory>

namespace kelvara {

namespace {

constexpr double ZeroLimit = 1e-12;
constexpr std::uint32_t RangeHintTextID = 0x100376;

// Removes rounding residue: 0.1 + 0.2 - 0.3 leaves about 5.6e-17, which becomes 0. IsClear depends
// on this, since it compares with 0 exactly.
double Snapped(double value) noexcept
{
    return std::fabs(value) <= ZeroLimit ? 0.0 : value;
}

[[noreturn]] void RaiseRangeTextError()
{
    // The sample range is passed as an argument, so it is not part of the translated text.
    throw EConvertError(WideFormat(UITexts.GetItem(RangeHintTextID), {Variant(u"\"-20 .. 40\"")}));
}

// Empty while the type is not registered; the functions at the end of the file test it for that.
std::unique_ptr<TRangeVariantType> RangeType;

bool IsArithmetic(TVarOp op) noexcept
{
    return op == TVarOp::Add || op == TVarOp::Subtract || op == TVarOp::Multiply
           || op == TVarOp::Divide;
}

bool IsEquality(TVarOp op) noexcept
{
    return op == TVarOp::CmpEQ || op == TVarOp::CmpNE;
}

} // namespace

// Access by property name goes through the setters, so values set that way are snapped to zero as
// well.
constexpr TPublishedProperty RangeDataProperties[] = {
    PublishedProperty<&TRangeData::GetLow, &TRangeData::SetLow>("Low", TypeInfoDouble),
    PublishedProperty<&TRangeData::GetHigh, &TRangeData::SetHigh>("High", TypeInfoDouble),
};
constinit const TPublishedClass TRangeData::Published{
    &TPublishedObject::Published, RangeDataProperties, {}};

TRangeData::TRangeData(double aValue)
{
    Assign(aValue, aValue);
}

TRangeData::TRangeData(double aLow, double aHigh)
{
    Assign(aLow, aHigh);
}

TRangeData::TRangeData(std::u16string_view aText)
{
    SetText(aText);
}

// The bounds are copied directly because the source's setters have already snapped them.
TRangeData::TRangeData(const TRangeData &aData)
    : TPublishedObject()
    , FLow(aData.FLow)
    , FHigh(aData.FHigh)
{}

void TRangeData::SetLow(double value) noexcept
{
    FLow = Snapped(value);
}

void TRangeData::SetHigh(double value) noexcept
{
    FHigh = Snapped(value);
}

// Every change of both bounds passes through here. The bounds are not put in order, so low may be
// greater than high.
void TRangeData::Assign(double aLow, double aHigh) noexcept
{
    SetLow(aLow);
    SetHigh(aHigh);
}

WideString TRangeData::GetText() const
{
    // Trimming the low text leaves exactly one blank before the dots.
    return WideString(Trim(FloatToStrSI(FLow, 6, 3, false))) + u" .. "
           + FloatToStrSI(FHigh, 6, 3, false);
}

void TRangeData::SetText(std::u16string_view text)
{
    // Splits at the first "..": "-20 .. 40" gives "-20 " and " 40".
    const std::size_t split = text.find(u"..");
    if (split == std::u16string_view::npos) {
        RaiseRangeTextError();
    }
    // Both halves are converted before anything is assigned, so a faulty text leaves the range as
    // it was.
    double low = 0;
    double high = 0;
    try {
        low = StrToFloatEx(text.substr(0, split));
        high = StrToFloatEx(text.substr(split + 2));
    } catch (const Exception &) {
        RaiseRangeTextError();
    }
    Assign(low, high);
}

void TRangeData::DoNegate() noexcept
{
    // Each bound keeps its place: -20 .. 40 becomes 20 .. -40. Snapping also turns a negative zero
    // into plain 0.
    Assign(-FLow, -FHigh);
}

void TRangeData::DoAdd(double aValue) noexcept
{
    Assign(FLow + aValue, FHigh + aValue);
}

void TRangeData::DoInvAdd(double aValue) noexcept
{
    Assign(aValue + FLow, aValue + FHigh);
}

void TRangeData::DoSubtract(double aValue) noexcept
{
    Assign(FLow - aValue, FHigh - aValue);
}

void TRangeData::DoInvSubtract(double aValue) noexcept
{
    Assign(aValue - FLow, aValue - FHigh);
}

void TRangeData::DoMultiply(double aValue) noexcept
{
    Assign(FLow * aValue, FHigh * aValue);
}

void TRangeData::DoInvMultiply(double aValue) noexcept
{
    Assign(aValue * FLow, aValue * FHigh);
}

void TRangeData::DoDivide(double aValue)
{
    // Divisors up to 1e-12 in magnitude count as zero. The test comes before the assignment, so
    // the range is unchanged when it raises.
    if (std::fabs(aValue) <= ZeroLimit) {
        throw EZeroDivide();
    }
    Assign(FLow / aValue, FHigh / aValue);
}

bool TRangeData::IsZero() const noexcept
{
    return std::fabs(FLow) <= ZeroLimit && std::fabs(FHigh) <= ZeroLimit;
}

bool TRangeData::IsEqualTo(const TRangeData &aRange) const noexcept
{
    return IsEqualTo(aRange.FLow, aRange.FHigh);
}

bool TRangeData::IsEqualTo(double aLow, double aHigh) const noexcept
{
    // Compares bound by bound with a tolerance, so 1 .. 2 equals 1 .. 2.0000000000005.
    return SameValueRelative(FLow, aLow) && SameValueRelative(FHigh, aHigh);
}

bool TRangeData::IsEqualTo(std::u16string_view aText) const
{
    // Compares formatted texts and does not parse the argument, so blanks matter: "1..2" does not
    // match a text written with " .. ".
    return SameTextAscii(GetText(), aText);
}

// Ends the life of the object that Cast, Create or Copy allocated for a variant.
void TRangeVariantType::Clear(void *data) const noexcept
{
    delete static_cast<TRangeData *>(data);
}

void *TRangeVariantType::Copy(const void *data) const
{
    // Each copy gets its own object; UnaryOp changes the data in place and would otherwise alter
    // other variants too.
    return new TRangeData(*static_cast<const TRangeData *>(data));
}

bool TRangeVariantType::IsClear(const Variant &value) const
{
    const TRangeData *data = RangeData(value);
    return data == nullptr || (data->GetLow() == 0 && data->GetHigh() == 0);
}

Variant TRangeVariantType::Cast(const Variant &source) const
{
    if (VarIsStr(source)) {
        return MakeVariant(new TRangeData(source.TextView()));
    }
    // A single number becomes a range of no width: 5 gives 5 .. 5.
    const double d = source.AsDouble();
    return Create(d, d);
}

Variant TRangeVariantType::CastTo(const Variant &source, TVarType varType) const
{
    const TRangeData *data = RangeData(source);
    // Text is the only conversion done here; the base class decides about the rest.
    if (varType != VT_BSTR || data == nullptr) {
        return TCustomVariantType::CastTo(source, varType);
    }
    return Variant(data->GetText());
}

bool TRangeVariantType::LeftPromotion(const Variant &value,
                                      TVarOp op,
                                      TVarType &requiredVarType) const
{
    // Turning the other operand into a range lets a plain 5 be compared with 5 .. 5.
    if (IsEquality(op)) {
        requiredVarType = VarType();
        return true;
    }
    // Has to come before the numeric case, which would otherwise ask for the string as a number
    // instead of joining the texts.
    if (op == TVarOp::Add && VarIsStr(value)) {
        requiredVarType = VT_BSTR;
        return true;
    }
    if (op == TVarOp::Add || op == TVarOp::Multiply) {
        requiredVarType = VT_R8;
        return true;
    }
    // Subtract and Divide with the range on the right are declined.
    return false;
}

bool TRangeVariantType::RightPromotion(const Variant &, TVarOp op, TVarType &requiredVarType) const
{
    if (IsEquality(op)) {
        requiredVarType = VarType();
        return true;
    }
    // A string on the right is requested as a number too, so for Add it matters which side the
    // string is on.
    if (IsArithmetic(op) || op == TVarOp::IntDivide) {
        requiredVarType = VT_R8;
        return true;
    }
    return false;
}

void TRangeVariantType::BinaryOp(Variant &left, const Variant &right, TVarOp op) const
{
    const TRangeData *leftRange = RangeData(left);
    const TRangeData *rightRange = RangeData(right);
    if (leftRange != nullptr && right.Type() == VT_R8 && IsArithmetic(op)) {
        // Works on a copy because leftRange points into `left`, which is replaced only at the end.
        // If DoDivide raises, `left` still holds its old value.
        TRangeData result(*leftRange);
        const double value = right.AsDouble();
        switch (op) {
        case TVarOp::Add:
            result.DoAdd(value);
            break;
        case TVarOp::Subtract:
            result.DoSubtract(value);
            break;
        case TVarOp::Multiply:
            result.DoMultiply(value);
            break;
        // IsArithmetic admits four operators, so only Divide remains here.
        default:
            result.DoDivide(value);
            break;
        }
        left = Create(result.GetLow(), result.GetHigh());
        return;
    }
    if (rightRange != nullptr && left.Type() == VT_R8
        && (op == TVarOp::Add || op == TVarOp::Multiply)) {
        TRangeData result(*rightRange);
        if (op == TVarOp::Add) {
            result.DoInvAdd(left.AsDouble());
        } else {
            result.DoInvMultiply(left.AsDouble());
        }
        left = Create(result.GetLow(), result.GetHigh());
        return;
    }
    if (rightRange != nullptr && VarIsStr(left) && op == TVarOp::Add) {
        // The joined text is complete before `left` is overwritten.
        left = Variant(WideString(left.TextView()) + rightRange->GetText());
        return;
    }
    // Combinations not handled above, IntDivide among them, are left to the base class.
    TCustomVariantType::BinaryOp(left, right, op);
}

void TRangeVariantType::UnaryOp(Variant &value, TVarOp op) const
{
    TRangeData *data = RangeData(value);
    if (op != TVarOp::Negate || data == nullptr) {
        TCustomVariantType::UnaryOp(value, op);
        return;
    }
    data->DoNegate();
}

bool TRangeVariantType::CompareOp(const Variant &left, const Variant &right, TVarOp op) const
{
    const TRangeData *a = RangeData(left);
    const TRangeData *b = RangeData(right);
    if (!IsEquality(op) || a == nullptr || b == nullptr) {
        return TCustomVariantType::CompareOp(left, right, op);
    }
    // Comparing the result with the operator serves both cases: for CmpNE the right side is false,
    // so unequal ranges give true.
    return a->IsEqualTo(*b) == (op == TVarOp::CmpEQ);
}

Variant TRangeVariantType::Create(double aLow, double aHigh) const
{
    return MakeVariant(new TRangeData(aLow, aHigh));
}

const TRangeData *TRangeVariantType::RangeData(const Variant &value) const noexcept
{
    return static_cast<const TRangeData *>(Data(value));
}

TRangeData *TRangeVariantType::RangeData(Variant &value) const noexcept
{
    return static_cast<TRangeData *>(Data(value));
}

void RegisterRangeVariantType()
{
    if (RangeType) {
        return;
    }
    auto type = std::make_unique<TRangeVariantType>();
    // Registration comes before the hand-over to RangeType: if it throws, the local pointer frees
    // the object and RangeType stays empty. The move does not change the object's address.
    RegisterCustomVariantType(*type);
    RangeType = std::move(type);
}

void UnregisterRangeVariantType() noexcept
{
    // References obtained from RangeVariantType are invalid after this.
    RangeType.reset();
}

const TRangeVariantType &RangeVariantType()
{
    if (!RangeType) {
        throw EVariantBadVarTypeError();
    }
    return *RangeType;
}

TVarType VarRange() noexcept
{
    return RangeType ? RangeType->VarType() : VT_EMPTY;
}

bool VarIsRange(const Variant &v) noexcept
{
    // The mask removes flag bits, so only the base type is compared.
    return RangeType && (v.Type() & VT_TYPEMASK) == RangeType->VarType();
}

Variant VarRangeCreate(double aLow, double aHigh)
{
    return RangeVariantType().Create(aLow, aHigh);
}

Variant VarAsRange(const Variant &v)
{
    // While the type is unregistered VarIsRange is false, and RangeVariantType raises instead of
    // converting.
    return VarIsRange(v) ? v : VarAsType(v, RangeVariantType().VarType());
}

double VarRangeLow(const Variant &v)
{
    // The converted variant is kept in a local because `data` points into it. A plain 5 gives 5
    // for the low and the high bound alike.
    const Variant range = VarAsRange(v);
    const TRangeData *data = RangeVariantType().RangeData(range);
    return data ? data->GetLow() : 0.0;
}

double VarRangeHigh(const Variant &v)
{
    const Variant range = VarAsRange(v);
    const TRangeData *data = RangeVariantType().RangeData(range);
    return data ? data->GetHigh() : 0.0;
}

} // namespace kelvara
