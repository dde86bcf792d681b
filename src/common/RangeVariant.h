#pragma once

#include "platform/rtl/TCustomVariantType.h"
#include "platform/rtl/TPublishedObject.h"

#include <string_view>

namespace kelvara {

// Two limits of a range setting (output range, clipper limits, decoder levels), published
// as Low and High. The limits are not ordered: Low may lie above High. Writing a limit
// within 1e-12 of 0 stores exactly 0. Its text form is "-20 .. 40 " (see GetText).
class TRangeData : public TPublishedObject
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TRangeData(double aValue);
    TRangeData(double aLow, double aHigh);
    // Parses AText; EConvertError as SetText.
    explicit TRangeData(std::u16string_view aText);
    TRangeData(const TRangeData &aData);

    double GetLow() const noexcept { return FLow; }
    double GetHigh() const noexcept { return FHigh; }
    void SetLow(double value) noexcept;
    void SetHigh(double value) noexcept;

    // Low with its blanks trimmed, " .. ", then High as FloatToStrSI(6, 3) writes it, with
    // the blank before its prefix: "-20 .. 40 ", "1 k .. 2 k".
    WideString GetText() const;
    // "<low>..<high>", split at the first ".."; each side is a number expression with
    // prefixes. Raises EConvertError with the text table's range hint and leaves the range
    // unchanged when the text does not read.
    void SetText(std::u16string_view text);

    void DoNegate() noexcept;
    void DoAdd(double aValue) noexcept;
    void DoInvAdd(double aValue) noexcept;
    void DoSubtract(double aValue) noexcept;
    void DoInvSubtract(double aValue) noexcept;
    void DoMultiply(double aValue) noexcept;
    void DoInvMultiply(double aValue) noexcept;
    // EZeroDivide for a divisor within 1e-12 of 0.
    void DoDivide(double aValue);

    // Both limits within 1e-12 of 0.
    bool IsZero() const noexcept;
    // Both limits equal within the relative tolerance of SameValueRelative.
    bool IsEqualTo(const TRangeData &aRange) const noexcept;
    bool IsEqualTo(double aLow, double aHigh) const noexcept;
    // The text form equals AText, ignoring the case of letters.
    bool IsEqualTo(std::u16string_view aText) const;

private:
    void Assign(double aLow, double aHigh) noexcept;

    double FLow = 0;
    double FHigh = 0;
};

// The Variant type of ranges: a range Variant owns a TRangeData. Converts from text
// (parsed) and from numbers d (the range d .. d); converts only to text. Operators: range
// + - * / number, number + * range, text + range (the text followed by the range's text),
// -range, and = / <> with anything that converts to a range; every other operator raises
// EVariantInvalidOpError. Registered at start-up (RegisterRangeVariantType); ranges are
// used on the main thread.
class TRangeVariantType final : public TCustomVariantType
{
public:
    WideString TypeName() const override { return u"Range"; }
    void Clear(void *data) const noexcept override;
    void *Copy(const void *data) const override;
    // Without data, or with both limits 0.
    bool IsClear(const Variant &value) const override;
    Variant Cast(const Variant &source) const override;
    Variant CastTo(const Variant &source, TVarType varType) const override;
    bool LeftPromotion(const Variant &value, TVarOp op, TVarType &requiredVarType) const override;
    bool RightPromotion(const Variant &value, TVarOp op, TVarType &requiredVarType) const override;
    void BinaryOp(Variant &left, const Variant &right, TVarOp op) const override;
    void UnaryOp(Variant &value, TVarOp op) const override;
    bool CompareOp(const Variant &left, const Variant &right, TVarOp op) const override;

    Variant Create(double aLow, double aHigh) const;
    // The data of a range Variant, for access to Low and High by name; nil for others.
    const TRangeData *RangeData(const Variant &value) const noexcept;
    TRangeData *RangeData(Variant &value) const noexcept;
};

// Start-up and shutdown of the range type; range Variants must be gone before it is
// unregistered. Registering twice keeps the first registration.
void RegisterRangeVariantType();
void UnregisterRangeVariantType() noexcept;
// The registered handler; EVariantBadVarTypeError before registration.
const TRangeVariantType &RangeVariantType();

// The type code of range Variants; VT_EMPTY before registration.
TVarType VarRange() noexcept;
// The Variant's type, without array and by-reference flags, is the range type.
bool VarIsRange(const Variant &v) noexcept;
Variant VarRangeCreate(double aLow, double aHigh);
// A copy of a range, or V converted to a range.
Variant VarAsRange(const Variant &v);
double VarRangeLow(const Variant &v);
double VarRangeHigh(const Variant &v);

} // namespace kelvara
