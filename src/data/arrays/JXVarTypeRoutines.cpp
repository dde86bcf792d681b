/*
 * Picks element types that can stand for others and translates between element types and variant
 * types, using only comparisons, switches and small constant tables. The common type of two is
 * found by comparing their families, then bringing a mix of kinds, such as signed with unsigned,
 * to one kind before the later enumeration value is taken. The range and width lookups go from
 * narrow to wide and stop at the first fit. Much of this leans on the order of TJXVarType, where a
 * family's types stand together. No state is kept, so the functions may be called in any order.
 */
#include "data/arrays/JXVarTypeRoutines.h"

#include "platform/rtl/Variant.h"

#include <algorithm>
#include <utility>

namespace kelvara {
namespace {

enum class TFamily { Undefined, Boolean, Number, Index, Section, Data, Array, Unknown, Record };

// The range tests hold only while each of these families is contiguous in the enumeration. Number
// covers signed, unsigned and floating types alike, so CommonJXVarType still has to tell those
// apart afterwards.
TFamily FamilyOf(TJXVarType type) noexcept
{
    if (type >= vtBool8 && type <= vtBool16) {
        return TFamily::Boolean;
    }
    if (type >= vtInt8 && type <= vtFloat64) {
        return TFamily::Number;
    }
    if (type >= vtIndex32 && type <= vtIndexFloat64) {
        return TFamily::Index;
    }
    if (type >= vtSection32 && type <= vtSectionFloat64) {
        return TFamily::Section;
    }
    switch (type) {
    case vtIJXData:
        return TFamily::Data;
    case vtIJXArray:
        return TFamily::Array;
    case vtIUnknown:
        return TFamily::Unknown;
    case vtRecord:
        return TFamily::Record;
    default:
        return TFamily::Undefined;
    }
}

bool IsSignedInteger(TJXVarType type) noexcept
{
    return type >= vtInt8 && type <= vtInt64;
}

bool IsFloatVarType(TJXVarType type) noexcept
{
    return type == vtFloat32 || type == vtFloat64;
}

bool IsFloatSection(TJXVarType type) noexcept
{
    return type == vtSectionFloat32 || type == vtSectionFloat64;
}

// The larger of the two mapped types, or vtUndefined when either has no mapping.
template <class Map>
TJXVarType LargerMapped(TJXVarType a, TJXVarType b, Map map) noexcept
{
    // Mapping comes before the comparison because the raw order would mislead: vtUInt8 stands
    // after vtInt32, yet SignedJXVarTypeFor turns the pair into vtInt16 and vtInt32, whose larger
    // is vtInt32.
    const TJXVarType mappedA = map(a);
    const TJXVarType mappedB = map(b);
    if (mappedA == vtUndefined || mappedB == vtUndefined) {
        return vtUndefined;
    }
    return std::max(mappedA, mappedB);
}

// The variant element types paired with element types, both ways.
constexpr std::pair<TVarType, TJXVarType> VarTypePairs[] = {
    {VT_BOOL, vtBool16},
    {VT_I1, vtInt8},
    {VT_I2, vtInt16},
    {VT_I4, vtInt32},
    {VT_I8, vtInt64},
    {VT_UI1, vtUInt8},
    {VT_UI2, vtUInt16},
    {VT_UI4, vtUInt32},
    {VT_R4, vtFloat32},
    {VT_R8, vtFloat64},
    {VT_UNKNOWN, vtIUnknown},
};

// The value range of the integer types up to 32 bits.
struct TIntegerRange
{
    TJXVarType Type;
    std::int64_t Min;
    std::int64_t Max;
};

constexpr TIntegerRange IntegerRanges[] = {
    {vtInt8, -128, 127},
    {vtUInt8, 0, 255},
    {vtInt16, -32768, 32767},
    {vtUInt16, 0, 65535},
    {vtInt32, -2147483648LL, 2147483647LL},
    {vtUInt32, 0, 4294967295LL},
};

// The first type of `order` whose range holds [aMin, aMax].
template <std::size_t N>
TJXVarType
FirstTypeForRange(std::int64_t aMin, std::int64_t aMax, const TJXVarType (&order)[N]) noexcept
{
    // The order of the list decides, not that of the table. With signed types first, 0 to 200
    // fails vtInt8 and gives vtUInt8, while -1 to 200 fails both and gives vtInt16.
    for (TJXVarType type : order) {
        for (const TIntegerRange &range : IntegerRanges) {
            if (range.Type == type && aMin >= range.Min && aMax <= range.Max) {
                return type;
            }
        }
    }
    return vtInt64;
}

// The 8-, 16-, 32- or 64-bit type of the family that starts at `first`.
TJXVarType IntegerTypeForBits(std::uint8_t bits, TJXVarType first) noexcept
{
    int width = 0;
    for (int widthBits = 8; widthBits < bits; widthBits *= 2) {
        // 12 bits take one doubling and give first + 1; 0 to 8 bits take none. 65 bits would need
        // a fourth, and stopping here keeps first + width from running on into the types that
        // follow, such as from vtInt64 to vtUInt8.
        if (++width > 3) {
            return vtUndefined;
        }
    }
    return TJXVarType(first + width);
}

} // namespace

TJXVarType SignedJXVarTypeFor(TJXVarType type) noexcept
{
    switch (type) {
    case vtInt8:
    case vtInt16:
    case vtInt32:
    case vtInt64:
        return type;
    case vtUInt8:
        return vtInt16;
    case vtUInt16:
        return vtInt32;
    case vtUInt32:
    case vtUInt64:
        return vtInt64;
    default:
        return vtUndefined;
    }
}

TJXVarType FloatJXVarTypeFor(TJXVarType type) noexcept
{
    switch (type) {
    // A 32-bit float has a 24-bit significand, so it holds every 16-bit integer exactly; 32-bit
    // integers need the wider type.
    case vtInt8:
    case vtInt16:
    case vtUInt8:
    case vtUInt16:
    case vtFloat32:
        return vtFloat32;
    case vtInt32:
    case vtInt64:
    case vtUInt32:
    case vtUInt64:
    case vtFloat64:
        return vtFloat64;
    default:
        return vtUndefined;
    }
}

TJXVarType SectionFloatJXVarTypeFor(TJXVarType type) noexcept
{
    switch (type) {
    case vtSection32:
    case vtSectionFloat32:
        return vtSectionFloat32;
    case vtSection64:
    case vtSectionFloat64:
        return vtSectionFloat64;
    default:
        return vtUndefined;
    }
}

TJXVarType JXVarTypeForRange(std::int64_t aMin, std::int64_t aMax) noexcept
{
    return FirstTypeForRange(aMin, aMax, {vtInt8, vtUInt8, vtInt16, vtUInt16, vtInt32, vtUInt32});
}

TJXVarType JXVarTypeForRangeUnsigned(std::int64_t aMin, std::int64_t aMax) noexcept
{
    return FirstTypeForRange(aMin, aMax, {vtUInt8, vtInt8, vtUInt16, vtInt16, vtUInt32, vtInt32});
}

TJXVarType UnsignedJXVarTypeForBits(std::uint8_t bits) noexcept
{
    return IntegerTypeForBits(bits, vtUInt8);
}

TJXVarType SignedJXVarTypeForBits(std::uint8_t bits) noexcept
{
    return IntegerTypeForBits(bits, vtInt8);
}

TJXVarType CommonJXVarType(TJXVarType a, TJXVarType b) noexcept
{
    if (a == b) {
        return a;
    }
    if (FamilyOf(a) != FamilyOf(b)) {
        return vtUndefined;
    }
    // A float is not a signed integer either, so vtInt16 with vtFloat32 also comes here and ends
    // as vtUndefined, because SignedJXVarTypeFor has no mapping for floats.
    if (IsSignedInteger(a) != IsSignedInteger(b)) {
        return LargerMapped(a, b, SignedJXVarTypeFor);
    }
    // Only unsigned integers can meet a float here: vtUInt16 with vtFloat32 gives vtFloat32,
    // vtUInt32 with vtFloat32 gives vtFloat64.
    if (IsFloatVarType(a) != IsFloatVarType(b)) {
        return LargerMapped(a, b, FloatJXVarTypeFor);
    }
    if (IsFloatSection(a) != IsFloatSection(b)) {
        return LargerMapped(a, b, SectionFloatJXVarTypeFor);
    }
    if (a == vtUndefined || b == vtUndefined) {
        return vtUndefined;
    }
    // Both are now of one kind, or index types, for which enumeration order alone decides:
    // vtIndex32 with vtIndexFloat32 gives vtIndexFloat32.
    return std::max(a, b);
}

TJXVarType VarTypeToJXVarType(std::uint16_t varType) noexcept
{
    // The whole value is compared, so a type combined with a flag such as VT_ARRAY or VT_BYREF
    // matches no pair.
    for (const auto &[variantType, type] : VarTypePairs) {
        if (variantType == varType) {
            return type;
        }
    }
    return vtUndefined;
}

std::uint16_t JXVarTypeToVarType(TJXVarType t) noexcept
{
    // No type occurs twice on either side of the table, so this exactly reverses
    // VarTypeToJXVarType for every listed pair.
    for (const auto &[variantType, type] : VarTypePairs) {
        if (type == t) {
            return variantType;
        }
    }
    return VT_EMPTY;
}

} // namespace kelvara
