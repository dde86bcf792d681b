#pragma once

#include "foundation/IJxAttribute.h"
#include "foundation/TJxPropertyObjectNoAttributes.h"
#include "foundation/TOwned.h"

#include <memory>
#include <span>

namespace kelvara {

class TJxAttributeList;
class TJxCustomAttribute;

// The property item every item list makes: a property item with attributes. Its set-up
// registers the attributes the target publishes for the member (member + "Min", "Max",
// "NativeMin", "NativeMax", "s", "Unit", "AliasKeyArray", "AliasStringOrIDArray", in this
// order); the owner adds constants through the AddAttribute family. Every lookup takes the
// first match in list order, so a published attribute is found before a later constant.
//
// The AddAttribute family adds a constant only when no attribute of that name exists. With
// bReplaceIfPresent an existing constant of the same class gets the new value in place
// (nothing announced); an attribute of another class stays as it is.
class TJxPropertyObject : public TInterfaced<TJxPropertyObjectNoAttributes, IJxAttributeList>
{
public:
    TJxPropertyObject(TObject *targetObject,
                      std::string itemName,
                      WideString itemDisplayName,
                      IInterface *controller,
                      TUICategory category);
    ~TJxPropertyObject() override;

    std::int32_t GetCount() override;
    TComPtr<IJxAttribute> GetAttribute(std::int32_t nIndex) override;
    TJxAttributeList &Attributes() noexcept { return *FAttributeList; }

    // Adds an attribute read from the target's published property `itemName` unless one of
    // that exact name exists.
    void RegisterAttribute(TObject *targetObject, const std::string &itemName);
    // Takes `attribute` when no attribute of its name exists and answers true; else answers
    // false and frees it.
    bool AddAttribute(TOwned<TJxCustomAttribute> attribute);
    // Adds the current value as the constant "Default"; the first backup stays.
    void BackupDefaultValue();
    // Announces a change of the attribute named `sName`, else of ItemName + `sName`, when it
    // is read from the target; constants never announce.
    void AttributeChanged(std::string_view sName);

    void AddAttributeBool(std::string_view sName, bool bValue, bool bReplaceIfPresent);
    void AddAttributeInt(std::string_view sName, std::int64_t nValue, bool bReplaceIfPresent);
    void AddAttributeFloat(std::string_view sName, double dValue, bool bReplaceIfPresent);
    void AddAttributeVariant(std::string_view sName, const Variant &vValue);
    void AddAttributeWideString(std::string_view sName, std::u16string_view wsValue);
    void AddAttributeBoolArray(std::string_view sName, std::span<const bool> barValues);
    void AddAttributeIntArray(std::string_view sName, std::span<const std::int32_t> narValues);
    void AddAttributeInt64Array(std::string_view sName, std::span<const std::int64_t> narValues);
    void AddAttributeCardinalArray(std::string_view sName,
                                   std::span<const std::uint32_t> dwarValues);
    void AddAttributeDoubleArray(std::string_view sName, std::span<const double> darValues);
    void AddAttributeVariantArray(std::string_view sName, std::span<const Variant> varValues);
    void AddAttributeWideStringArray(std::string_view sName,
                                     std::span<const WideString> wsarValues);

    void AddAttributeIsStored(bool bIsStored);
    void AddAttributeIntMin(std::int64_t nValue);
    void AddAttributeIntMax(std::int64_t nValue);
    void AddAttributeIntNativeMin(std::int64_t nValue);
    void AddAttributeIntNativeMax(std::int64_t nValue);
    void AddAttributeIntDecimalCount(std::int64_t nValue, bool bReplaceIfPresent);
    void AddAttributeFloatMin(double dValue, bool bReplaceIfPresent);
    void AddAttributeFloatMax(double dValue, bool bReplaceIfPresent);
    void AddAttributeFloatNativeMin(double dValue);
    void AddAttributeFloatNativeMax(double dValue);
    void AddAttributeFloatGain(double dValue, bool bReplaceIfPresent);
    void AddAttributeFloatOffset(double dValue, bool bReplaceIfPresent);
    void AddAttributeAllowedSet(std::span<const std::int32_t> narValues);
    void AddAttributeAllowedSet(std::span<const std::uint32_t> dwarValues);
    void AddAttributeAllowedSet(std::span<const double> darValues);
    void AddAttributeAllowedSetVariant(std::span<const Variant> varValues);
    // Keys and their alias texts (text identifiers or the texts); nothing unless both have
    // the same length.
    void AddAttributeValueAliases(std::span<const std::int32_t> narValues,
                                  std::span<const std::uint32_t> idarAliasIDs);
    void AddAttributeValueAliases(std::span<const std::uint32_t> dwarValues,
                                  std::span<const std::uint32_t> idarAliasIDs);
    void AddAttributeValueAliases(std::span<const double> darValues,
                                  std::span<const std::uint32_t> idarAliasIDs);
    void AddAttributeValueAliasesVariant(std::span<const Variant> varValues,
                                         std::span<const std::uint32_t> idarAliasIDs);
    void AddAttributeValueAliases(std::span<const std::int32_t> narValues,
                                  std::span<const WideString> wsarAliases);
    void AddAttributeValueAliases(std::span<const std::uint32_t> dwarValues,
                                  std::span<const WideString> wsarAliases);
    void AddAttributeValueAliases(std::span<const double> darValues,
                                  std::span<const WideString> wsarAliases);
    void AddAttributeValueAliasesVariant(std::span<const Variant> varValues,
                                         std::span<const WideString> wsarAliases);
    void AddAttributeValuePostfix(std::u16string_view wsValue);
    // Rows of gain, offset and unit text as a 2-D variant array (n by 3); nothing unless the
    // three have the same length.
    void AddAttributeAlternativeRanges(std::span<const double> darGain,
                                       std::span<const double> darOffset,
                                       std::span<const WideString> uarUnit,
                                       bool bReplaceIfPresent);
    void AddAttributeJxUnit(std::u16string_view value, bool bReplaceIfPresent);
    void AddAttributeUnitPrefixAllowed(bool bValue, bool bReplaceIfPresent);
    void AddAttributeUserDefinedAllowed(bool bValue);

protected:
    void AfterConstruction() override;

private:
    template <class A, class Arg>
    void AddConstant(std::string_view sName, Arg value, bool bReplaceIfPresent);
    template <class KeyAttribute, class TextAttribute, class Key, class Text>
    void AddAliases(std::span<const Key> keys, std::span<const Text> texts);

    std::unique_ptr<TJxAttributeList> FAttributeList;
};

} // namespace kelvara
