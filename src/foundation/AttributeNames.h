#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

class IJxAttributeList;
struct TTypeInfo;

// Standard attribute names. The first eight may also be published by a target object as
// properties named member + attribute name ("RangeMin", "Ranges", "RangeUnit"), registered
// in this order.
inline constexpr std::string_view AttrMin = "Min";
inline constexpr std::string_view AttrMax = "Max";
inline constexpr std::string_view AttrNativeMin = "NativeMin";
inline constexpr std::string_view AttrNativeMax = "NativeMax";
inline constexpr std::string_view AttrAllowedSet = "s";
inline constexpr std::string_view AttrUnit = "Unit";
inline constexpr std::string_view AttrAliasKeyArray = "AliasKeyArray";
inline constexpr std::string_view AttrAliasStringOrIDArray = "AliasStringOrIDArray";
inline constexpr std::string_view AttrIsStored = "IsStored";
inline constexpr std::string_view AttrDecimalCount = "DecimalCount";
inline constexpr std::string_view AttrGain = "Gain";
inline constexpr std::string_view AttrOffset = "Offset";
inline constexpr std::string_view AttrValuePostfix = "ValuePostfix";
inline constexpr std::string_view AttrAlternativeRangeArray = "AlternativeRangeArray";
inline constexpr std::string_view AttrUnitPrefixAllowed = "UnitPrefixAllowed";
inline constexpr std::string_view AttrUserDefinedAllowed = "UserDefinedAllowed";
inline constexpr std::string_view AttrDefault = "Default";

inline constexpr std::array<std::string_view, 8> PublishedAttributeNames = {
    AttrMin,
    AttrMax,
    AttrNativeMin,
    AttrNativeMax,
    AttrAllowedSet,
    AttrUnit,
    AttrAliasKeyArray,
    AttrAliasStringOrIDArray};

// Whether `itemName` ends with `attributeName` (never for an empty one): "RangeUnit" is a
// "Unit" attribute. Case-sensitive.
bool AttributeNameIs(std::string_view itemName, std::string_view attributeName) noexcept;
// The first attribute of `list`, in list order, whose name ends with `name`; -1 when none.
std::int32_t IndexOfAttribute(IJxAttributeList *list, std::string_view name);
// The name ends with "Default" or "IsStored".
bool IsDefaultOrIsStoredAttribute(std::string_view itemName) noexcept;
// Whether a property of `kind` has the attribute even without an entry, because the
// standard attribute access derives it from the kind.
bool IsImplicitAttribute(const TTypeInfo *kind, std::string_view itemName) noexcept;

} // namespace kelvara
