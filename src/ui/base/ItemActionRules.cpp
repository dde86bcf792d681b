/*
 * Decides which interface items an action accepts and computes the value it writes to a property.
 * Values travel as 32-bit ordinals: an enumeration value directly, a set as a mask with one bit
 * for each member. OrdinalOfValue produces this form from a Variant, and the toggle, check and
 * caption functions work on it.
 */
#include "ui/base/ItemActionRules.h"

#include "common/JxMath.h"
#include "foundation/EnumItemInfo.h"
#include "foundation/IJxAction.h"
#include "foundation/IJxProperty.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TypeInfo.h"
#include "platform/rtl/Variant.h"

#include <string>

namespace kelvara {

void RefuseInterfaceItem(std::string_view className, std::string_view text)
{
    throw Exception(std::string(className) + std::string(text));
}

bool IsPropertyItem(IJxInterfaceItem *item) noexcept
{
    return item && Supports<IJxProperty>(item);
}

bool IsActionItem(IJxInterfaceItem *item) noexcept
{
    return item && Supports<IJxAction>(item);
}

bool IsBooleanType(const TTypeInfo *type) noexcept
{
    // Compared by address, so null or another descriptor gives false.
    return type == &TypeInfoBoolean;
}

bool IsEnumerationType(const TTypeInfo *type) noexcept
{
    return type && type->Kind == TTypeKind::tkEnumeration;
}

bool IsSetType(const TTypeInfo *type) noexcept
{
    return type && type->Kind == TTypeKind::tkSet;
}

std::uint32_t OrdinalOfValue(const Variant &value)
{
    if (VarIsEmpty(value) || VarIsNull(value)) {
        return 0;
    }
    if (value.Type() == VT_BOOL) {
        return value.AsBoolean() ? 1 : 0;
    }
    // Keeps the low 32 bits: -1 becomes 0xFFFFFFFF, so a mask using the top bit survives.
    return static_cast<std::uint32_t>(value.AsInt64());
}

std::uint32_t EnumItemTarget(std::uint32_t current, std::uint32_t value, bool zeroIsOff) noexcept
{
    return zeroIsOff && current == value ? 0 : value;
}

std::int32_t SetItemToggled(std::int32_t current, std::uint32_t members) noexcept
{
    const auto bits = static_cast<std::uint32_t>(current);
    // With members 6, current 5 shares bit 2 and becomes 1, while current 1 shares none and
    // becomes 7.
    return static_cast<std::int32_t>((bits & members) != 0 ? bits & ~members : bits | members);
}

bool SetItemChecked(std::uint32_t current, std::uint32_t members) noexcept
{
    return (current & members) != 0;
}

WideString ValueActionCaption(const TTypeInfo *type, std::uint32_t value)
{
    if (IsSetType(type)) {
        // Mask 12 holds members 2 and 3 and is captioned as member 2.
        return GetEnumItemText(type->ElementType, static_cast<std::uint32_t>(LowestSetBit(value)));
    }
    return GetEnumItemText(type, value);
}

} // namespace kelvara
