#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

struct TTypeInfo;

// Registries of how enumerations are shown: the text identifier and alias of each ordinal
// and the display order, kept by type description (compared by identity). Registering a
// type again appends an entry that lookups never reach: the first registration wins.
// Registrations happen at start-up; main thread only.

// Text identifiers of the ordinals 0, 1, 2 ...
class TEnumItemStringIDInfo
{
public:
    void AddIDs(const TTypeInfo *pInfo, std::span<const std::uint32_t> arJXIDs);
    // 0 when the type is not registered or dwValue lies beyond its identifiers.
    std::uint32_t GetID(const TTypeInfo *pInfo, std::uint32_t dwValue) const noexcept;

private:
    std::vector<const TTypeInfo *> FTypeInfos;
    std::vector<std::vector<std::uint32_t>> FIDs;
};

// Alias texts of the ordinals.
class TEnumItemAliasInfo
{
public:
    void AddAliases(const TTypeInfo *pInfo, std::span<const WideString> wsarAliases);
    // "-?-" when the type is not registered or dwValue lies beyond its aliases.
    WideString GetAlias(const TTypeInfo *pInfo, std::uint32_t dwValue) const;

private:
    std::vector<const TTypeInfo *> FTypeInfos;
    std::vector<std::vector<WideString>> FAliases;
};

// Display order: entry i is the ordinal shown at position i.
class TEnumItemOrderInfo
{
public:
    void AddOrder(const TTypeInfo *pInfo, std::span<const std::uint32_t> dwarOrder);
    // The ordinal at position dwIndex: dwIndex for an unregistered type, 0 beyond the order.
    std::uint32_t GetValue(const TTypeInfo *pInfo, std::uint32_t dwIndex) const noexcept;
    // The first position showing dwValue: dwValue for an unregistered type, 0 when the
    // order lacks it.
    std::uint32_t GetIndex(const TTypeInfo *pInfo, std::uint32_t dwValue) const noexcept;

private:
    std::vector<const TTypeInfo *> FTypeInfos;
    std::vector<std::vector<std::uint32_t>> FOrders;
};

// The process-wide registries, made on first use.
TEnumItemStringIDInfo &GetEnumItemStringIDInfo();
TEnumItemAliasInfo &GetEnumItemAliasInfo();
TEnumItemOrderInfo &GetEnumItemOrderInfo();

void RegisterEnumItemTextIDs(const TTypeInfo *pInfo, std::span<const std::uint32_t> arJXIDs);
void RegisterEnumItemOrder(const TTypeInfo *pInfo, std::span<const std::uint32_t> dwarOrder);
std::uint32_t GetEnumItemOrderValue(const TTypeInfo *pInfo, std::uint32_t dwIndex) noexcept;

// The display text of ordinal dwValue: the text of its registered identifier (empty when
// the text table lacks it), else its alias, else the identifier the type gives it.
WideString GetEnumItemText(const TTypeInfo *pInfo, std::uint32_t dwValue);

} // namespace kelvara
