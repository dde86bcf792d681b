#include "data/arrays/JXVarTypeRoutines.h"

#include <algorithm>

namespace kelvara {
namespace {

enum class TFamily { Undefined, Boolean, Number, Index, Section, Data, Array, Unknown, Record };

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

bool IsFloat(TJXVarType type) noexcept
{
    return type == vtFloat32 || type == vtFloat64;
}

bool IsFloatSection(TJXVarType type) noexcept
{
    return type == vtSectionFloat32 || type == vtSectionFloat64;
}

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

// The larger of the two mapped types, or vtUndefined when either has no mapping.
template <class Map>
TJXVarType LargerMapped(TJXVarType a, TJXVarType b, Map map) noexcept
{
    const TJXVarType mappedA = map(a);
    const TJXVarType mappedB = map(b);
    if (mappedA == vtUndefined || mappedB == vtUndefined) {
        return vtUndefined;
    }
    return std::max(mappedA, mappedB);
}

} // namespace

TJXVarType JXVarTypeForRange(std::int64_t aMin, std::int64_t aMax) noexcept
{
    if (aMin >= -128 && aMax <= 127) {
        return vtInt8;
    }
    if (aMin >= 0 && aMax <= 255) {
        return vtUInt8;
    }
    if (aMin >= -32768 && aMax <= 32767) {
        return vtInt16;
    }
    if (aMin >= 0 && aMax <= 65535) {
        return vtUInt16;
    }
    if (aMin >= -2147483648LL && aMax <= 2147483647LL) {
        return vtInt32;
    }
    if (aMin >= 0 && aMax <= 4294967295LL) {
        return vtUInt32;
    }
    return vtInt64;
}

TJXVarType CommonJXVarType(TJXVarType a, TJXVarType b) noexcept
{
    if (a == b) {
        return a;
    }
    if (FamilyOf(a) != FamilyOf(b)) {
        return vtUndefined;
    }
    if (IsSignedInteger(a) != IsSignedInteger(b)) {
        return LargerMapped(a, b, SignedJXVarTypeFor);
    }
    if (IsFloat(a) != IsFloat(b)) {
        return LargerMapped(a, b, FloatJXVarTypeFor);
    }
    if (IsFloatSection(a) != IsFloatSection(b)) {
        return LargerMapped(a, b, SectionFloatJXVarTypeFor);
    }
    if (a == vtUndefined || b == vtUndefined) {
        return vtUndefined;
    }
    return std::max(a, b);
}

} // namespace kelvara
