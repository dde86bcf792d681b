/*
 * Keeps process-wide registries of text identifiers, aliases and display orders, and turns an
 * ordinal into its display text from them. Each registry holds two parallel vectors, type
 * descriptions and their entries, which EntryOf searches by pointer. Registrations must run before
 * the first lookup that needs them, since a lookup simply falls back when it finds no entry.
 */
#include "foundation/EnumItemInfo.h"

#include "common/TextTable.h"
#include "platform/rtl/TypeInfo.h"

#include <algorithm>

namespace kelvara {

namespace {

// The entry registered first for `pInfo`; nil when there is none.
template <class T>
const std::vector<T> *EntryOf(const std::vector<const TTypeInfo *> &typeInfos,
                              const std::vector<std::vector<T>> &entries,
                              const TTypeInfo *pInfo) noexcept
{
    // The position in `typeInfos` is the index into `entries`, so both must grow together. The
    // returned pointer holds only until the next registration, which may move the elements.
    const auto found = std::find(typeInfos.begin(), typeInfos.end(), pInfo);
    return found == typeInfos.end() ? nullptr
                                    : &entries[static_cast<std::size_t>(found - typeInfos.begin())];
}

constexpr std::u16string_view NoAlias = u"-?-";

} // namespace

void TEnumItemStringIDInfo::AddIDs(const TTypeInfo *pInfo, std::span<const std::uint32_t> arJXIDs)
{
    FTypeInfos.push_back(pInfo);
    FIDs.emplace_back(arJXIDs.begin(), arJXIDs.end());
}

std::uint32_t TEnumItemStringIDInfo::GetID(const TTypeInfo *pInfo,
                                           std::uint32_t dwValue) const noexcept
{
    const auto *ids = EntryOf(FTypeInfos, FIDs, pInfo);
    // Identifier 0 means none: with {5, 0} registered, ordinal 1 gives 0 just as an unregistered
    // type does, and GetEnumItemText goes on to the alias.
    return ids != nullptr && dwValue < ids->size() ? (*ids)[dwValue] : 0;
}

void TEnumItemAliasInfo::AddAliases(const TTypeInfo *pInfo, std::span<const WideString> wsarAliases)
{
    FTypeInfos.push_back(pInfo);
    FAliases.emplace_back(wsarAliases.begin(), wsarAliases.end());
}

WideString TEnumItemAliasInfo::GetAlias(const TTypeInfo *pInfo, std::uint32_t dwValue) const
{
    const auto *aliases = EntryOf(FTypeInfos, FAliases, pInfo);
    return aliases != nullptr && dwValue < aliases->size() ? (*aliases)[dwValue]
                                                           : WideString(NoAlias);
}

void TEnumItemOrderInfo::AddOrder(const TTypeInfo *pInfo, std::span<const std::uint32_t> dwarOrder)
{
    FTypeInfos.push_back(pInfo);
    FOrders.emplace_back(dwarOrder.begin(), dwarOrder.end());
}

std::uint32_t TEnumItemOrderInfo::GetValue(const TTypeInfo *pInfo,
                                           std::uint32_t dwIndex) const noexcept
{
    const auto *order = EntryOf(FTypeInfos, FOrders, pInfo);
    if (order == nullptr) {
        return dwIndex;
    }
    return dwIndex < order->size() ? (*order)[dwIndex] : 0;
}

std::uint32_t TEnumItemOrderInfo::GetIndex(const TTypeInfo *pInfo,
                                           std::uint32_t dwValue) const noexcept
{
    const auto *order = EntryOf(FTypeInfos, FOrders, pInfo);
    if (order == nullptr) {
        return dwValue;
    }
    const auto found = std::find(order->begin(), order->end(), dwValue);
    // With the order {2, 0, 1}, ordinal 1 gives position 2. A missing ordinal gives 0, the same
    // answer as for the one shown first, so callers cannot tell the two apart.
    return found == order->end() ? 0 : static_cast<std::uint32_t>(found - order->begin());
}

TEnumItemStringIDInfo &GetEnumItemStringIDInfo()
{
    // A function-local static is built at the first call, so registrations made by initialisers of
    // other source files find it ready whatever their order.
    static TEnumItemStringIDInfo instance;
    return instance;
}

TEnumItemAliasInfo &GetEnumItemAliasInfo()
{
    static TEnumItemAliasInfo instance;
    return instance;
}

TEnumItemOrderInfo &GetEnumItemOrderInfo()
{
    static TEnumItemOrderInfo instance;
    return instance;
}

void RegisterEnumItemTextIDs(const TTypeInfo *pInfo, std::span<const std::uint32_t> arJXIDs)
{
    GetEnumItemStringIDInfo().AddIDs(pInfo, arJXIDs);
}

void RegisterEnumItemOrder(const TTypeInfo *pInfo, std::span<const std::uint32_t> dwarOrder)
{
    GetEnumItemOrderInfo().AddOrder(pInfo, dwarOrder);
}

std::uint32_t GetEnumItemOrderValue(const TTypeInfo *pInfo, std::uint32_t dwIndex) noexcept
{
    return GetEnumItemOrderInfo().GetValue(pInfo, dwIndex);
}

WideString GetEnumItemText(const TTypeInfo *pInfo, std::uint32_t dwValue)
{
    const std::uint32_t id = GetEnumItemStringIDInfo().GetID(pInfo, dwValue);
    if (id != 0) {
        return UITexts.GetItem(id);
    }
    WideString alias = GetEnumItemAliasInfo().GetAlias(pInfo, dwValue);
    // Compared by text, so an alias registered as "-?-" counts as none, while an empty alias is
    // returned as it is.
    if (alias != NoAlias) {
        return alias;
    }
    // The lookups above only compare the pointer, but this call dereferences it, hence the null
    // test.
    return pInfo != nullptr ? Utf8ToWide(GetEnumName(*pInfo, dwValue)) : WideString();
}

} // namespace kelvara
