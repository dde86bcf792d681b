#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

class IJxInterfaceItem;
class Variant;
struct TTypeInfo;

// What the actions bound to interface items accept and how they change a property, without
// the actions themselves.

// Raises Exception "<className><text>", the refusal of an item an action does not take.
[[noreturn]] void RefuseInterfaceItem(std::string_view className, std::string_view text);

// Which items the actions take; each check is made after its parent class's.
bool IsPropertyItem(IJxInterfaceItem *item) noexcept;
bool IsActionItem(IJxInterfaceItem *item) noexcept;
// The property's type is exactly the Boolean type.
bool IsBooleanType(const TTypeInfo *type) noexcept;
// An enumeration, Boolean included.
bool IsEnumerationType(const TTypeInfo *type) noexcept;
bool IsSetType(const TTypeInfo *type) noexcept;

// The ordinal of an enumeration or set value: Booleans as 0 and 1, an empty value as 0.
std::uint32_t OrdinalOfValue(const Variant &value);
// The value an enumeration action sets: 0 when it toggles off (zeroIsOff and the property
// already has the action's value), else the action's value.
std::uint32_t EnumItemTarget(std::uint32_t current, std::uint32_t value, bool zeroIsOff) noexcept;
// A set action's members cleared when the set holds any of them, else all set.
std::int32_t SetItemToggled(std::int32_t current, std::uint32_t members) noexcept;
bool SetItemChecked(std::uint32_t current, std::uint32_t members) noexcept;
// The caption of a value action: the text of the enumeration value, or for a set of its
// lowest member.
WideString ValueActionCaption(const TTypeInfo *type, std::uint32_t value);

} // namespace kelvara
