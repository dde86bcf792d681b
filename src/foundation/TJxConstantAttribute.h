#pragma once

#include "foundation/TJxCustomAttribute.h"
#include "platform/rtl/Variant.h"

#include <span>

namespace kelvara {

// An attribute with a fixed value, added by the owner of a property. Its property item may
// replace the value in place (SetStoredValue); nothing is announced then.
class TJxConstantAttribute : public TJxCustomAttribute
{
public:
    TJxConstantAttribute(std::string itemName,
                         Variant value,
                         const TTypeInfo *kind,
                         IInterface *controller);

    Variant GetValue() override { return FValue; }
    const TTypeInfo *GetKind() override { return FKind; }
    void SetStoredValue(Variant value) { FValue = std::move(value); }

protected:
    Variant FValue;
    const TTypeInfo *FKind;
};

// The typed constant attributes: each converts its argument as ToValue does and names the
// kind of its value (the element type for arrays, whose values are variant arrays from 0).
#define KELVARA_CONSTANT_ATTRIBUTE(Name, Argument)                                                 \
    class Name : public TJxConstantAttribute                                                       \
    {                                                                                              \
    public:                                                                                        \
        Name(std::string itemName, Argument value, IInterface *controller);                        \
        static Variant ToValue(Argument value);                                                    \
    }

KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeBool, bool);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeInt, std::int64_t);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeFloat, double);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeVariant, const Variant &);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeWideString, std::u16string_view);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeBoolArray, std::span<const bool>);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeIntArray, std::span<const std::int32_t>);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeInt64Array, std::span<const std::int64_t>);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeCardinalArray, std::span<const std::uint32_t>);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeDoubleArray, std::span<const double>);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeVariantArray, std::span<const Variant>);
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeWideStringArray, std::span<const WideString>);
// A physical-unit text.
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeJxUnit, std::u16string_view);

#undef KELVARA_CONSTANT_ATTRIBUTE

} // namespace kelvara
