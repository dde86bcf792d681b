#pragma once

#include "platform/rtl/TEnumSet.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace kelvara {

// Kind of a published type.
enum class TTypeKind : std::uint8_t {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
    tkUString,
    tkPointer
};

using TTypeKinds = TEnumSet<TTypeKind, 20>;

// The kinds that hold no value of their own to read, write or store as a Variant: objects,
// methods, static arrays, records, interfaces and pointers.
inline constexpr TTypeKinds NoValueTypeKinds{TTypeKind::tkClass,
                                             TTypeKind::tkMethod,
                                             TTypeKind::tkArray,
                                             TTypeKind::tkRecord,
                                             TTypeKind::tkInterface,
                                             TTypeKind::tkPointer};

// Storage width and signedness of integer, char, enumeration and set values.
enum class TOrdType : std::uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };

// Storage of a float value.
enum class TFloatType : std::uint8_t { ftSingle, ftDouble };

// Description of a published type. Every description is one constant object and two
// descriptions name the same type only when they are the same object: a program type
// such as TPercentage has its own description although it is stored as a double.
//
// The fields a kind uses:
// - integer, char, wide char, enumeration: OrdType and MinValue/MaxValue; an unsigned
//   32-bit type has MinValue 0 and MaxValue -1 (the bits of its maximum);
// - enumeration: Names (the identifiers of the ordinals from 0) and BaseType, the type it
//   is a subrange of (none for the type itself);
// - float: FloatType;
// - 64-bit integer: MinInt64Value/MaxInt64Value; unsigned when the maximum is below the
//   minimum;
// - set: OrdType and ElementType (an enumeration or integer subrange from 0; bit n stands
//   for ordinal n);
// - dynamic array: ElementType.
struct TTypeInfo
{
    std::string_view Name{};
    TTypeKind Kind = TTypeKind::tkUnknown;
    TOrdType OrdType = TOrdType::otSLong;
    TFloatType FloatType = TFloatType::ftDouble;
    std::int32_t MinValue = 0;
    std::int32_t MaxValue = 0;
    std::int64_t MinInt64Value = 0;
    std::int64_t MaxInt64Value = 0;
    const TTypeInfo *BaseType = nullptr;
    const TTypeInfo *ElementType = nullptr;
    std::span<const std::string_view> Names{};
};

using PTypeInfo = const TTypeInfo *;

// An integer, char or wide-char type of `kind`, stored as `ordType`, with the values
// minValue..maxValue.
constexpr TTypeInfo OrdinalTypeInfo(std::string_view name,
                                    TTypeKind kind,
                                    TOrdType ordType,
                                    std::int32_t minValue,
                                    std::int32_t maxValue) noexcept
{
    return TTypeInfo{
        .Name = name, .Kind = kind, .OrdType = ordType, .MinValue = minValue, .MaxValue = maxValue};
}

// A 64-bit integer type with the values minValue..maxValue.
constexpr TTypeInfo
Int64TypeInfo(std::string_view name, std::int64_t minValue, std::int64_t maxValue) noexcept
{
    return TTypeInfo{.Name = name,
                     .Kind = TTypeKind::tkInt64,
                     .MinInt64Value = minValue,
                     .MaxInt64Value = maxValue};
}

constexpr TTypeInfo FloatTypeInfo(std::string_view name, TFloatType floatType) noexcept
{
    return TTypeInfo{.Name = name, .Kind = TTypeKind::tkFloat, .FloatType = floatType};
}

// An enumeration whose identifiers are `names`, ordinals 0 to size-1.
constexpr TTypeInfo EnumerationTypeInfo(std::string_view name,
                                        std::span<const std::string_view> names) noexcept
{
    return TTypeInfo{.Name = name,
                     .Kind = TTypeKind::tkEnumeration,
                     .OrdType = names.size() <= 256 ? TOrdType::otUByte : TOrdType::otUWord,
                     .MinValue = 0,
                     .MaxValue = static_cast<std::int32_t>(names.size()) - 1,
                     .Names = names};
}

// A set of the ordinals of `element` (whose minimum must be 0).
constexpr TTypeInfo SetTypeInfo(std::string_view name, const TTypeInfo &element) noexcept
{
    const std::int32_t count = element.MaxValue + 1;
    return TTypeInfo{.Name = name,
                     .Kind = TTypeKind::tkSet,
                     .OrdType = count <= 8    ? TOrdType::otUByte
                                : count <= 16 ? TOrdType::otUWord
                                              : TOrdType::otULong,
                     .ElementType = &element};
}

constexpr TTypeInfo DynArrayTypeInfo(std::string_view name, const TTypeInfo &element) noexcept
{
    return TTypeInfo{.Name = name, .Kind = TTypeKind::tkDynArray, .ElementType = &element};
}

// The type descriptions of the run time's own types.
inline constexpr TTypeInfo TypeInfoShortInt =
    OrdinalTypeInfo("ShortInt", TTypeKind::tkInteger, TOrdType::otSByte, -128, 127);
inline constexpr TTypeInfo TypeInfoByte =
    OrdinalTypeInfo("Byte", TTypeKind::tkInteger, TOrdType::otUByte, 0, 255);
inline constexpr TTypeInfo TypeInfoSmallInt =
    OrdinalTypeInfo("SmallInt", TTypeKind::tkInteger, TOrdType::otSWord, -32768, 32767);
inline constexpr TTypeInfo TypeInfoWord =
    OrdinalTypeInfo("Word", TTypeKind::tkInteger, TOrdType::otUWord, 0, 65535);
inline constexpr TTypeInfo TypeInfoInteger =
    OrdinalTypeInfo("Integer",
                    TTypeKind::tkInteger,
                    TOrdType::otSLong,
                    std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max());
inline constexpr TTypeInfo TypeInfoCardinal =
    OrdinalTypeInfo("Cardinal", TTypeKind::tkInteger, TOrdType::otULong, 0, -1);
inline constexpr TTypeInfo TypeInfoInt64 = Int64TypeInfo(
    "Int64", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
inline constexpr TTypeInfo TypeInfoUInt64 = Int64TypeInfo("UInt64", 0, -1);
inline constexpr TTypeInfo TypeInfoAnsiChar =
    OrdinalTypeInfo("AnsiChar", TTypeKind::tkChar, TOrdType::otUByte, 0, 255);
inline constexpr TTypeInfo TypeInfoWideChar =
    OrdinalTypeInfo("WideChar", TTypeKind::tkWChar, TOrdType::otUWord, 0, 65535);
inline constexpr TTypeInfo TypeInfoSingle = FloatTypeInfo("Single", TFloatType::ftSingle);
inline constexpr TTypeInfo TypeInfoDouble = FloatTypeInfo("Double", TFloatType::ftDouble);
// Days since 1899-12-30 with the time of day as the fraction; read as a date Variant.
inline constexpr TTypeInfo TypeInfoDateTime = FloatTypeInfo("TDateTime", TFloatType::ftDouble);
inline constexpr TTypeInfo TypeInfoAnsiString{.Name = "AnsiString", .Kind = TTypeKind::tkLString};
inline constexpr TTypeInfo TypeInfoWideString{.Name = "WideString", .Kind = TTypeKind::tkWString};
inline constexpr TTypeInfo TypeInfoUnicodeString{.Name = "UnicodeString",
                                                 .Kind = TTypeKind::tkUString};
inline constexpr TTypeInfo TypeInfoVariant{.Name = "Variant", .Kind = TTypeKind::tkVariant};
inline constexpr TTypeInfo TypeInfoPointer{.Name = "Pointer", .Kind = TTypeKind::tkPointer};

inline constexpr std::string_view BooleanNames[] = {"False", "True"};
// The four Boolean types: enumerations of False and True, told apart only by identity.
inline constexpr TTypeInfo TypeInfoBoolean = EnumerationTypeInfo("Boolean", BooleanNames);
inline constexpr TTypeInfo TypeInfoByteBool = EnumerationTypeInfo("ByteBool", BooleanNames);
inline constexpr TTypeInfo TypeInfoWordBool = EnumerationTypeInfo("WordBool", BooleanNames);
inline constexpr TTypeInfo TypeInfoLongBool = EnumerationTypeInfo("LongBool", BooleanNames);

// Colours in 0x00BBGGRR order; negative values name system colours.
inline constexpr TTypeInfo TypeInfoColor =
    OrdinalTypeInfo("TColor",
                    TTypeKind::tkInteger,
                    TOrdType::otSLong,
                    std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max());

// The enumeration or set element type a subrange belongs to: BaseType, else the type
// itself.
constexpr const TTypeInfo &BaseTypeOf(const TTypeInfo &type) noexcept
{
    return type.BaseType != nullptr ? *type.BaseType : type;
}

// The identifier of ordinal `value` of an enumeration; empty when it has none.
std::string_view GetEnumName(const TTypeInfo &type, std::int64_t value) noexcept;
// The ordinal whose identifier equals `name` (ignoring ASCII case) within the type's
// range; -1 when none.
std::int32_t GetEnumValue(const TTypeInfo &type, std::string_view name) noexcept;

// Classification of type descriptions.
// One of the four Boolean types, by identity.
bool IsBooleanTypeInfo(PTypeInfo type) noexcept;
// An enumeration that is not Boolean.
bool IsEnumerationTypeInfo(PTypeInfo type) noexcept;
bool IsSetTypeInfo(PTypeInfo type) noexcept;
// Integer, float or 64-bit integer.
bool IsNumericTypeInfo(PTypeInfo type) noexcept;
// Integer or 64-bit integer.
bool IsIntegerTypeInfo(PTypeInfo type) noexcept;
// Short string or WideString; the ANSI and Unicode string kinds do not count.
bool IsStringTypeInfo(PTypeInfo type) noexcept;
bool IsVariantTypeInfo(PTypeInfo type) noexcept;
// The type is named exactly "TColor".
bool IsColorTypeInfo(PTypeInfo type) noexcept;

} // namespace kelvara
