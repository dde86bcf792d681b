/*
 * Composes and splits dotted item names, in which the last part is the member and those before it
 * form the path, and finds items by such names. Splitting works on views into the caller's text,
 * and the public functions copy what they return.
 */
#include "foundation/InterfaceItemNames.h"

#include "foundation/IJxInterfaceItem.h"
#include "foundation/PublishedProperties.h"
#include "platform/rtl/Variant.h"

#include <vector>

namespace kelvara {

namespace {

// The text a path part contributes; false for a part of a type that is skipped.
bool PathPartText(const Variant &part, std::string &text)
{
    switch (part.Type()) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
        text = std::to_string(part.AsInt64());
        return true;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
        text = std::to_string(part.AsUInt64());
        return true;
    case VT_BSTR:
        text = WideToUtf8(part.TextView());
        return true;
    default:
        return false;
    }
}

// The views are valid only as long as the text behind `itemName`. There is at least one part:
// "A.B.x" gives "A", "B", "x", and an empty name gives one empty part.
std::vector<std::string_view> SplitItemName(std::string_view itemName)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = itemName.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(itemName.substr(start));
            return parts;
        }
        parts.push_back(itemName.substr(start, dot - start));
        start = dot + 1;
    }
}

} // namespace

std::string BuildInterfaceItemPath(std::string_view baseName, std::span<const Variant> parts)
{
    std::string prefix;
    std::string text;
    for (const Variant &part : parts) {
        // A skipped part adds no dot either. Parts "Ch" and 2 with base name "Gain" give
        // "Ch.2.Gain".
        if (PathPartText(part, text)) {
            prefix += text;
            prefix += '.';
        }
    }
    return prefix.append(baseName);
}

std::string BuildInterfaceItemPath(std::string_view baseName, std::initializer_list<Variant> parts)
{
    // The span borrows the initializer list's array, which outlives this call.
    return BuildInterfaceItemPath(baseName, std::span<const Variant>(parts.begin(), parts.size()));
}

std::string GetItemMemberName(std::string_view itemName)
{
    return std::string(ItemMemberName(itemName));
}

std::string GetItemPathPart(std::string_view itemName, std::int32_t nIndex)
{
    if (itemName.empty() || nIndex < 0) {
        return {};
    }
    const std::vector<std::string_view> parts = SplitItemName(itemName);
    // The last part is the member, never a path part.
    if (static_cast<std::size_t>(nIndex) + 1 >= parts.size()) {
        return {};
    }
    // For "A.B.x", index 0 gives "A" and 1 gives "B", while 2 was already answered with an empty
    // string.
    return std::string(parts[static_cast<std::size_t>(nIndex)]);
}

WideString GetInterfaceItemDisplayName(IJxInterfaceItem *item)
{
    return item->GetItemDisplayName();
}

// Returns the first exact, case-sensitive match. Nil entries are passed over but still counted in
// the index; `list` itself must not be nil.
std::int32_t IndexOfInterfaceItemName(IJxInterfaceItemList *list, std::string_view itemName)
{
    const std::int32_t count = list->GetCount();
    for (std::int32_t k = 0; k < count; ++k) {
        const TComPtr<IJxInterfaceItem> item = list->GetInterfaceItem(k);
        if (item && item->GetItemName() == itemName) {
            return k;
        }
    }
    return -1;
}

TComPtr<IJxInterfaceItem> FindInterfaceItem(IJxInterfaceItemList *list, std::string_view itemName)
{
    const std::int32_t index = IndexOfInterfaceItemName(list, itemName);
    return index < 0 ? TComPtr<IJxInterfaceItem>() : list->GetInterfaceItem(index);
}

} // namespace kelvara
