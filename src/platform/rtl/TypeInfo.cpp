/*
 * Looks up enumeration identifiers by ordinal and ordinals by identifier, and sorts type
 * descriptions into broad classes. Both lookups read the identifier list of the base type but keep
 * to the limits of the type they are given. The class tests accept a null pointer and answer false
 * for it.
 */
#include "platform/rtl/TypeInfo.h"

#include <cstddef>

namespace kelvara {

namespace {

char LowerAscii(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string_view GetEnumName(const TTypeInfo &type, std::int64_t value) noexcept
{
    // A subrange has its own limits but shares its base type's list, so for a subrange 2..4 the
    // value 2 gives names[2], not names[0].
    const auto names = BaseTypeOf(type).Names;
    // The sign test comes before the cast, which would turn a negative value into a huge index.
    if (value < type.MinValue || value > type.MaxValue || value < 0
        || static_cast<std::size_t>(value) >= names.size()) {
        return {};
    }
    return names[static_cast<std::size_t>(value)];
}

std::int32_t GetEnumValue(const TTypeInfo &type, std::string_view name) noexcept
{
    const auto names = BaseTypeOf(type).Names;
    // Starts at the lower limit, or at 0 if that is negative, so an identifier outside a subrange
    // gives -1.
    for (std::int32_t i = type.MinValue < 0 ? 0 : type.MinValue;
         i <= type.MaxValue && static_cast<std::size_t>(i) < names.size();
         ++i) {
        if (SameNameIgnoringCase(names[static_cast<std::size_t>(i)], name)) {
            return i;
        }
    }
    return -1;
}

bool IsBooleanTypeInfo(PTypeInfo type) noexcept
{
    return type == &TypeInfoBoolean || type == &TypeInfoByteBool || type == &TypeInfoWordBool
           || type == &TypeInfoLongBool;
}

bool IsEnumerationTypeInfo(PTypeInfo type) noexcept
{
    return type != nullptr && type->Kind == TTypeKind::tkEnumeration && !IsBooleanTypeInfo(type);
}

bool IsSetTypeInfo(PTypeInfo type) noexcept
{
    return type != nullptr && type->Kind == TTypeKind::tkSet;
}

bool IsNumericTypeInfo(PTypeInfo type) noexcept
{
    return type != nullptr
           && (type->Kind == TTypeKind::tkInteger || type->Kind == TTypeKind::tkFloat
               || type->Kind == TTypeKind::tkInt64);
}

bool IsIntegerTypeInfo(PTypeInfo type) noexcept
{
    return type != nullptr
           && (type->Kind == TTypeKind::tkInteger || type->Kind == TTypeKind::tkInt64);
}

bool IsStringTypeInfo(PTypeInfo type) noexcept
{
    return type != nullptr
           && (type->Kind == TTypeKind::tkString || type->Kind == TTypeKind::tkWString);
}

bool IsVariantTypeInfo(PTypeInfo type) noexcept
{
    return type != nullptr && type->Kind == TTypeKind::tkVariant;
}

bool IsColorTypeInfo(PTypeInfo type) noexcept
{
    // Compares the name and not the address, so a separate description with this name counts too.
    return type != nullptr && type->Name == "TColor";
}

} // namespace kelvara
