#pragma once

#include "protocols/elements/TCustomElementTranslator.h"

namespace kelvara {

// Base of the translators of whole numeric and Boolean elements: only their common caption
// (the element's value). Not a class of its own in the registry.
class TElementTranslatorStd : public TCustomElementTranslator
{
public:
    TElementTranslatorStd();
};

// Any integer or floating-point element as a number with an SI prefix; sorts by value.
class TElementTranslatorNumeric : public TElementTranslatorStd
{
public:
    KELVARA_CLASS_GUID("{CFAF51C5-B4F9-47A7-8966-009B24C7776C}")

    // The element read by its type (unsigned 64-bit integers stay positive); NaN for types
    // that hold no number.
    double GetValue(PElementInfo aElementInfo) override;
    // FloatToStrSI(value, 6, 3, False); empty for NaN, "INF" or "-INF" for infinities.
    WideString GetString(PElementInfo aElementInfo) override;

    // The unit of the column's values; the data grid sets and reads it, the translator does
    // not use it.
    const WideString &Unit_() const noexcept { return FUnit; }
    void SetUnit_(const WideString &value) { FUnit = value; }

private:
    WideString FUnit = u"?";
};

// A 16-bit Boolean as "1" or "0"; sorts by the raw 16-bit patterns, so two true elements
// with different patterns are not equal.
class TElementTranslatorBool16 : public TElementTranslatorStd
{
public:
    KELVARA_CLASS_GUID("{C9A42177-DD95-44B4-BFA5-BB882B316EE7}")

    WideString GetString(PElementInfo aElementInfo) override;
    double GetValue(PElementInfo aElementInfo) override;
    std::int32_t Compare(PElementInfo aElementInfo1, PElementInfo aElementInfo2) override;
};

} // namespace kelvara
