/*
 * Matches attribute names by their ending and tells which attributes a property has by its type
 * alone. AttributeNameIs is the one comparison behind the list search and both classifying
 * functions, so a change to its rule reaches all of them.
 */
#include "foundation/AttributeNames.h"

#include "foundation/IJxAttribute.h"
#include "platform/rtl/TypeInfo.h"

namespace kelvara {

bool AttributeNameIs(std::string_view itemName, std::string_view attributeName) noexcept
{
    // Any text ends with the empty text, so without the first test an empty name would match each
    // item.
    return !attributeName.empty() && itemName.ends_with(attributeName);
}

std::int32_t IndexOfAttribute(IJxAttributeList *list, std::string_view name)
{
    const std::int32_t count = list->GetCount();
    for (std::int32_t i = 0; i < count; ++i) {
        const TComPtr<IJxAttribute> attribute = list->GetAttribute(i);
        // Empty entries are skipped but still counted, so the index stays valid for GetAttribute.
        if (attribute && AttributeNameIs(attribute->GetItemName(), name)) {
            return i;
        }
    }
    return -1;
}

bool IsDefaultOrIsStoredAttribute(std::string_view itemName) noexcept
{
    return AttributeNameIs(itemName, AttrDefault) || AttributeNameIs(itemName, AttrIsStored);
}

bool IsImplicitAttribute(const TTypeInfo *kind, std::string_view itemName) noexcept
{
    if (AttributeNameIs(itemName, AttrMin) || AttributeNameIs(itemName, AttrMax)
        || AttributeNameIs(itemName, AttrNativeMin) || AttributeNameIs(itemName, AttrNativeMax)) {
        return IsNumericTypeInfo(kind);
    }
    if (AttributeNameIs(itemName, AttrDecimalCount) || AttributeNameIs(itemName, AttrGain)
        || AttributeNameIs(itemName, AttrOffset)) {
        return true;
    }
    if (AttributeNameIs(itemName, AttrUnit)) {
        return kind != nullptr
               && (kind->Name == "TPercentage" || kind->Name == "TAngle"
                   || kind->Name == "TDataSize");
    }
    // The ending is a lone lower-case "s": "Ranges" matches, and so would "Units", which the
    // "Unit" test above does not catch.
    if (AttributeNameIs(itemName, AttrAllowedSet)) {
        return IsEnumerationTypeInfo(kind);
    }
    return false;
}

} // namespace kelvara
