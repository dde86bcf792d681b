/*
 * Gives a property item its attribute list, filled from two sources. AfterConstruction creates the
 * list and registers the attributes the target publishes for the member; later the owner adds
 * constants through the AddAttribute methods. Those are thin wrappers that choose an attribute
 * name and a constant class and end in AddConstant, where the rule for names already present is
 * kept. The list does not exist before AfterConstruction has run, so nothing that reads or adds
 * attributes may be called earlier.
 */
#include "foundation/TJxPropertyObject.h"

#include "foundation/AttributeNames.h"
#include "foundation/PublishedProperties.h"
#include "foundation/TJxAttributeList.h"
#include "foundation/TJxAttributeObject.h"
#include "foundation/TJxConstantAttribute.h"
#include "foundation/TObject.h"

#include <typeinfo>

namespace kelvara {

TJxPropertyObject::TJxPropertyObject(TObject *targetObject,
                                     std::string itemName,
                                     WideString itemDisplayName,
                                     IInterface *controller,
                                     TUICategory category)
    : TInterfaced(
        targetObject, std::move(itemName), std::move(itemDisplayName), controller, category)
{}

// Defined here because the header only declares TJxAttributeList, and the unique_ptr needs the
// complete type to delete it.
TJxPropertyObject::~TJxPropertyObject() = default;

void TJxPropertyObject::AfterConstruction()
{
    // The base set-up runs first, and the list must exist before the loop registers into it. The
    // target is dereferenced below, so it must not be null.
    TInterfaced::AfterConstruction();
    FAttributeList = std::make_unique<TJxAttributeList>();
    const std::string member(MemberName());
    for (std::string_view attribute : PublishedAttributeNames) {
        // For a member "Speed" the loop asks for "SpeedMin", "SpeedMax" and so on. A null kind
        // means the target has no such published property, and the name is passed over.
        const std::string name = member + std::string(attribute);
        if (GetPropertyKind(*FTargetObject, name) != nullptr) {
            RegisterAttribute(FTargetObject, name);
        }
    }
}

std::int32_t TJxPropertyObject::GetCount()
{
    return FAttributeList->Count();
}

TComPtr<IJxAttribute> TJxPropertyObject::GetAttribute(std::int32_t nIndex)
{
    return FAttributeList->GetAttribute(nIndex);
}

// Looks for the full name, such as "SpeedMin", so registering the same one twice keeps the first.
// The target is a parameter and may be another object than the item's own.
void TJxPropertyObject::RegisterAttribute(TObject *targetObject, const std::string &itemName)
{
    if (FAttributeList->IndexOf(itemName) < 0) {
        FAttributeList->Add(CreateOwned<TJxAttributeObject>(targetObject, itemName, Self()));
    }
}

// The attribute is taken by value, so the caller has given it up whatever the answer; on false it
// is destroyed when the call returns.
bool TJxPropertyObject::AddAttribute(TOwned<TJxCustomAttribute> attribute)
{
    if (FAttributeList->IndexOf(attribute->ItemName()) >= 0) {
        return false;
    }
    FAttributeList->Add(std::move(attribute));
    return true;
}

// All constants pass through here. A is the constant class to create and Arg the type in which the
// value is handed on; callers with a Variant name Arg as a const reference, since deduction would
// copy it. The definition can stay in this file because the template is private and used only
// here.
template <class A, class Arg>
void TJxPropertyObject::AddConstant(std::string_view sName, Arg value, bool bReplaceIfPresent)
{
    TJxCustomAttribute *existing = FAttributeList->AttributeObjectOf(sName);
    if (existing == nullptr) {
        FAttributeList->Add(CreateOwned<A>(std::string(sName), value, Self()));
    } else if (bReplaceIfPresent && typeid(*existing) == typeid(A)) {
        static_cast<A *>(existing)->SetStoredValue(A::ToValue(value));
    }
}

void TJxPropertyObject::BackupDefaultValue()
{
    // Takes the value as it is at this moment. AddAttributeVariant never replaces, so a second
    // call after the value has changed leaves the first constant as it was.
    AddAttributeVariant(AttrDefault, GetValue());
}

// Tries the short name first, then the item name with the short name appended, as in "Min" and
// then "SpeedMin". The cast belongs to each lookup: a constant found under the short name is not
// changeable, gives null and so does not stop the second try. When neither lookup gives a
// changeable attribute, nothing happens.
void TJxPropertyObject::AttributeChanged(std::string_view sName)
{
    auto *attribute =
        dynamic_cast<TJxChangeableAttribute *>(FAttributeList->AttributeObjectOf(sName));
    if (attribute == nullptr) {
        attribute = dynamic_cast<TJxChangeableAttribute *>(
            FAttributeList->AttributeObjectOf(FItemName + std::string(sName)));
    }
    if (attribute != nullptr) {
        attribute->Changed();
    }
}

void TJxPropertyObject::AddAttributeBool(std::string_view sName,
                                         bool bValue,
                                         bool bReplaceIfPresent)
{
    AddConstant<TJxConstantAttributeBool>(sName, bValue, bReplaceIfPresent);
}

// Integer constants are held as 64-bit values, whatever the width of the property itself.
void TJxPropertyObject::AddAttributeInt(std::string_view sName,
                                        std::int64_t nValue,
                                        bool bReplaceIfPresent)
{
    AddConstant<TJxConstantAttributeInt>(sName, nValue, bReplaceIfPresent);
}

void TJxPropertyObject::AddAttributeFloat(std::string_view sName,
                                          double dValue,
                                          bool bReplaceIfPresent)
{
    AddConstant<TJxConstantAttributeFloat>(sName, dValue, bReplaceIfPresent);
}

void TJxPropertyObject::AddAttributeVariant(std::string_view sName, const Variant &vValue)
{
    // Arg is spelled out so that the Variant travels by reference; left to deduction it would be
    // copied on the way into AddConstant.
    AddConstant<TJxConstantAttributeVariant, const Variant &>(sName, vValue, false);
}

void TJxPropertyObject::AddAttributeWideString(std::string_view sName, std::u16string_view wsValue)
{
    AddConstant<TJxConstantAttributeWideString>(sName, wsValue, false);
}

// The array forms take no replace flag: the first array stored under a name stays, and a later
// call with other values has no effect.
void TJxPropertyObject::AddAttributeBoolArray(std::string_view sName,
                                              std::span<const bool> barValues)
{
    AddConstant<TJxConstantAttributeBoolArray>(sName, barValues, false);
}

void TJxPropertyObject::AddAttributeIntArray(std::string_view sName,
                                             std::span<const std::int32_t> narValues)
{
    AddConstant<TJxConstantAttributeIntArray>(sName, narValues, false);
}

void TJxPropertyObject::AddAttributeInt64Array(std::string_view sName,
                                               std::span<const std::int64_t> narValues)
{
    AddConstant<TJxConstantAttributeInt64Array>(sName, narValues, false);
}

void TJxPropertyObject::AddAttributeCardinalArray(std::string_view sName,
                                                  std::span<const std::uint32_t> dwarValues)
{
    AddConstant<TJxConstantAttributeCardinalArray>(sName, dwarValues, false);
}

void TJxPropertyObject::AddAttributeDoubleArray(std::string_view sName,
                                                std::span<const double> darValues)
{
    AddConstant<TJxConstantAttributeDoubleArray>(sName, darValues, false);
}

void TJxPropertyObject::AddAttributeVariantArray(std::string_view sName,
                                                 std::span<const Variant> varValues)
{
    AddConstant<TJxConstantAttributeVariantArray>(sName, varValues, false);
}

void TJxPropertyObject::AddAttributeWideStringArray(std::string_view sName,
                                                    std::span<const WideString> wsarValues)
{
    AddConstant<TJxConstantAttributeWideStringArray>(sName, wsarValues, false);
}

void TJxPropertyObject::AddAttributeIsStored(bool bIsStored)
{
    AddAttributeBool(AttrIsStored, bIsStored, false);
}

// Shares its name with AddAttributeFloatMin, so whichever is called first decides the class of the
// constant. The integer limits cannot be replaced through these methods; the float Min and Max
// can, if they were added as floats.
void TJxPropertyObject::AddAttributeIntMin(std::int64_t nValue)
{
    AddAttributeInt(AttrMin, nValue, false);
}

void TJxPropertyObject::AddAttributeIntMax(std::int64_t nValue)
{
    AddAttributeInt(AttrMax, nValue, false);
}

void TJxPropertyObject::AddAttributeIntNativeMin(std::int64_t nValue)
{
    AddAttributeInt(AttrNativeMin, nValue, false);
}

void TJxPropertyObject::AddAttributeIntNativeMax(std::int64_t nValue)
{
    AddAttributeInt(AttrNativeMax, nValue, false);
}

void TJxPropertyObject::AddAttributeIntDecimalCount(std::int64_t nValue, bool bReplaceIfPresent)
{
    AddAttributeInt(AttrDecimalCount, nValue, bReplaceIfPresent);
}

void TJxPropertyObject::AddAttributeFloatMin(double dValue, bool bReplaceIfPresent)
{
    AddAttributeFloat(AttrMin, dValue, bReplaceIfPresent);
}

void TJxPropertyObject::AddAttributeFloatMax(double dValue, bool bReplaceIfPresent)
{
    AddAttributeFloat(AttrMax, dValue, bReplaceIfPresent);
}

// Unlike the float Min and Max, the native limits have no replace flag, so the first value given
// holds.
void TJxPropertyObject::AddAttributeFloatNativeMin(double dValue)
{
    AddAttributeFloat(AttrNativeMin, dValue, false);
}

void TJxPropertyObject::AddAttributeFloatNativeMax(double dValue)
{
    AddAttributeFloat(AttrNativeMax, dValue, false);
}

void TJxPropertyObject::AddAttributeFloatGain(double dValue, bool bReplaceIfPresent)
{
    AddAttributeFloat(AttrGain, dValue, bReplaceIfPresent);
}

void TJxPropertyObject::AddAttributeFloatOffset(double dValue, bool bReplaceIfPresent)
{
    AddAttributeFloat(AttrOffset, dValue, bReplaceIfPresent);
}

// The four allowed-set methods differ only in element type and share one attribute name. After a
// call with the integers 1 and 2, a call with doubles is ignored, so pick the form that suits the
// property's values at the first call.
void TJxPropertyObject::AddAttributeAllowedSet(std::span<const std::int32_t> narValues)
{
    AddAttributeIntArray(AttrAllowedSet, narValues);
}

void TJxPropertyObject::AddAttributeAllowedSet(std::span<const std::uint32_t> dwarValues)
{
    AddAttributeCardinalArray(AttrAllowedSet, dwarValues);
}

void TJxPropertyObject::AddAttributeAllowedSet(std::span<const double> darValues)
{
    AddAttributeDoubleArray(AttrAllowedSet, darValues);
}

void TJxPropertyObject::AddAttributeAllowedSetVariant(std::span<const Variant> varValues)
{
    AddAttributeVariantArray(AttrAllowedSet, varValues);
}

// Keys and texts belong together by index, which is why unequal lengths add nothing at all. Two
// empty spans pass the check and are handed on as empty arrays. Each array is then added under its
// own name and only if that name is free, so call this while neither is present; once both are, a
// further call changes nothing. Key and Text are deduced from the spans, so the callers name only
// the two constant classes.
template <class KeyAttribute, class TextAttribute, class Key, class Text>
void TJxPropertyObject::AddAliases(std::span<const Key> keys, std::span<const Text> texts)
{
    if (keys.size() != texts.size()) {
        return;
    }
    AddConstant<KeyAttribute>(AttrAliasKeyArray, keys, false);
    AddConstant<TextAttribute>(AttrAliasStringOrIDArray, texts, false);
}

// Text identifiers are stored as a cardinal array and literal texts as a wide string array, both
// under the same attribute name. The element type is thus what tells the two forms apart.
void TJxPropertyObject::AddAttributeValueAliases(std::span<const std::int32_t> narValues,
                                                 std::span<const std::uint32_t> idarAliasIDs)
{
    AddAliases<TJxConstantAttributeIntArray, TJxConstantAttributeCardinalArray>(narValues,
                                                                                idarAliasIDs);
}

void TJxPropertyObject::AddAttributeValueAliases(std::span<const std::uint32_t> dwarValues,
                                                 std::span<const std::uint32_t> idarAliasIDs)
{
    AddAliases<TJxConstantAttributeCardinalArray, TJxConstantAttributeCardinalArray>(dwarValues,
                                                                                     idarAliasIDs);
}

void TJxPropertyObject::AddAttributeValueAliases(std::span<const double> darValues,
                                                 std::span<const std::uint32_t> idarAliasIDs)
{
    AddAliases<TJxConstantAttributeDoubleArray, TJxConstantAttributeCardinalArray>(darValues,
                                                                                   idarAliasIDs);
}

void TJxPropertyObject::AddAttributeValueAliasesVariant(std::span<const Variant> varValues,
                                                        std::span<const std::uint32_t> idarAliasIDs)
{
    AddAliases<TJxConstantAttributeVariantArray, TJxConstantAttributeCardinalArray>(varValues,
                                                                                    idarAliasIDs);
}

void TJxPropertyObject::AddAttributeValueAliases(std::span<const std::int32_t> narValues,
                                                 std::span<const WideString> wsarAliases)
{
    AddAliases<TJxConstantAttributeIntArray, TJxConstantAttributeWideStringArray>(narValues,
                                                                                  wsarAliases);
}

void TJxPropertyObject::AddAttributeValueAliases(std::span<const std::uint32_t> dwarValues,
                                                 std::span<const WideString> wsarAliases)
{
    AddAliases<TJxConstantAttributeCardinalArray, TJxConstantAttributeWideStringArray>(dwarValues,
                                                                                       wsarAliases);
}

void TJxPropertyObject::AddAttributeValueAliases(std::span<const double> darValues,
                                                 std::span<const WideString> wsarAliases)
{
    AddAliases<TJxConstantAttributeDoubleArray, TJxConstantAttributeWideStringArray>(darValues,
                                                                                     wsarAliases);
}

void TJxPropertyObject::AddAttributeValueAliasesVariant(std::span<const Variant> varValues,
                                                        std::span<const WideString> wsarAliases)
{
    AddAliases<TJxConstantAttributeVariantArray, TJxConstantAttributeWideStringArray>(varValues,
                                                                                      wsarAliases);
}

void TJxPropertyObject::AddAttributeValuePostfix(std::u16string_view wsValue)
{
    AddAttributeWideString(AttrValuePostfix, wsValue);
}

void TJxPropertyObject::AddAttributeAlternativeRanges(std::span<const double> darGain,
                                                      std::span<const double> darOffset,
                                                      std::span<const WideString> uarUnit,
                                                      bool bReplaceIfPresent)
{
    // Checked before the array is built, because the loop indexes all three spans with the same
    // row.
    if (darGain.size() != darOffset.size() || darGain.size() != uarUnit.size()) {
        return;
    }
    // The bounds are inclusive pairs of low and high for each dimension, so three ranges give rows
    // 0 to 2 and columns 0 to 2. For empty spans high is -1 and the loop writes no row.
    const auto high = static_cast<std::int32_t>(darGain.size()) - 1;
    Variant ranges = VarArrayCreate({0, high, 0, 2}, VT_VARIANT);
    for (std::int32_t i = 0; i <= high; ++i) {
        const auto row = static_cast<std::size_t>(i);
        // Columns are gain, offset and unit, in this order. With gains 1 and 1000, offsets 0 and 0
        // and units "m" and "mm", row 1 holds 1000, 0 and "mm".
        VarArrayPut(ranges, Variant(darGain[row]), {i, 0});
        VarArrayPut(ranges, Variant(darOffset[row]), {i, 1});
        VarArrayPut(ranges, Variant(uarUnit[row]), {i, 2});
    }
    // Calls AddConstant directly because AddAttributeVariant has no way to pass the replace flag
    // on. Replacing swaps the whole table; rows are not merged.
    AddConstant<TJxConstantAttributeVariant, const Variant &>(
        AttrAlternativeRangeArray, ranges, bReplaceIfPresent);
}

// Uses a constant class of its own, so replacing reaches only a unit that was added here. One
// added under the same name through AddAttributeWideString is of another class and stays.
void TJxPropertyObject::AddAttributeJxUnit(std::u16string_view value, bool bReplaceIfPresent)
{
    AddConstant<TJxConstantAttributeJxUnit>(AttrUnit, value, bReplaceIfPresent);
}

void TJxPropertyObject::AddAttributeUnitPrefixAllowed(bool bValue, bool bReplaceIfPresent)
{
    AddAttributeBool(AttrUnitPrefixAllowed, bValue, bReplaceIfPresent);
}

void TJxPropertyObject::AddAttributeUserDefinedAllowed(bool bValue)
{
    AddAttributeBool(AttrUserDefinedAllowed, bValue, false);
}

} // namespace kelvara
