/*
 * Holds attributes whose value is fixed at construction, one class for each value type. Each
 * constructor turns its argument into a Variant, pairs it with a type description and passes both
 * to the common base. Array arguments are first copied element by element into a Variant array.
 */
#include "foundation/TJxConstantAttribute.h"

#include "platform/rtl/TypeInfo.h"

namespace kelvara {

namespace {

// Builds a one-dimensional, zero-based Variant array. The element type must suit T, since it is
// passed separately and not derived from it.
template <class T>
Variant ArrayOf(std::span<const T> values, TVarType elementType)
{
    // The size is made signed before 1 is taken off. Three values give bounds 0 to 2; an empty
    // span gives 0 to -1, and the loop does not run.
    const auto high = static_cast<std::int32_t>(values.size()) - 1;
    Variant array = VarArrayCreate({0, high}, elementType);
    for (std::int32_t i = 0; i <= high; ++i) {
        VarArrayPut(array, Variant(values[static_cast<std::size_t>(i)]), {i});
    }
    return array;
}

} // namespace

TJxConstantAttribute::TJxConstantAttribute(std::string itemName,
                                           Variant value,
                                           const TTypeInfo *kind,
                                           IInterface *controller)
    : TJxCustomAttribute(controller)
    , FValue(std::move(value))
    , FKind(kind)
{
    // Set in the body because the name belongs to the base class.
    FItemName = std::move(itemName);
}

// Defines the constructor and ToValue of one class. ToValue runs while the base's arguments are
// still being worked out, so Conversion may use only the parameter, not the object's state. Kind
// is stored by address and must therefore name an object that outlives the attribute. An argument
// with a comma outside parentheses would be split by the preprocessor.
#define KELVARA_CONSTANT_ATTRIBUTE(Name, Argument, Kind, Conversion)                               \
    Name::Name(std::string itemName, Argument value, IInterface *controller)                       \
        : TJxConstantAttribute(std::move(itemName), ToValue(value), &(Kind), controller)           \
    {}                                                                                             \
    Variant Name::ToValue(Argument value)                                                          \
    {                                                                                              \
        return Conversion;                                                                         \
    }

// For the array classes the kind describes one element, not the array: the Boolean array reports
// TypeInfoBoolean, and GetKind-style callers must look at the value to tell it from a single
// Boolean. Kind and element type have to be changed together, as TypeInfoCardinal goes with
// VT_UI4.
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeBool, bool, TypeInfoBoolean, Variant(value))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeInt, std::int64_t, TypeInfoInt64, Variant(value))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeFloat, double, TypeInfoDouble, Variant(value))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeVariant, const Variant &, TypeInfoVariant, value)
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeWideString,
                           std::u16string_view,
                           TypeInfoWideString,
                           Variant(value))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeBoolArray,
                           std::span<const bool>,
                           TypeInfoBoolean,
                           ArrayOf(value, VT_BOOL))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeIntArray,
                           std::span<const std::int32_t>,
                           TypeInfoInteger,
                           ArrayOf(value, VT_I4))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeInt64Array,
                           std::span<const std::int64_t>,
                           TypeInfoInt64,
                           ArrayOf(value, VT_I8))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeCardinalArray,
                           std::span<const std::uint32_t>,
                           TypeInfoCardinal,
                           ArrayOf(value, VT_UI4))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeDoubleArray,
                           std::span<const double>,
                           TypeInfoDouble,
                           ArrayOf(value, VT_R8))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeVariantArray,
                           std::span<const Variant>,
                           TypeInfoVariant,
                           ArrayOf(value, VT_VARIANT))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeWideStringArray,
                           std::span<const WideString>,
                           TypeInfoWideString,
                           ArrayOf(value, VT_BSTR))
KELVARA_CONSTANT_ATTRIBUTE(TJxConstantAttributeJxUnit,
                           std::u16string_view,
                           TypeInfoWideString,
                           Variant(value))

#undef KELVARA_CONSTANT_ATTRIBUTE

} // namespace kelvara
