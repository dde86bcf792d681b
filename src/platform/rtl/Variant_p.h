#pragma once

#include "platform/rtl/Variant.h"

#include <cstdint>
#include <vector>

namespace kelvara {

struct TVarArrayBound
{
    std::int32_t Low;
    std::int32_t Count;
};

// Storage of a Variant array: one bound per dimension and the elements with the first
// index varying fastest, so that changing the last dimension only resizes the vector.
struct TVarArrayData
{
    TVarType ElementType = VT_VARIANT;
    std::vector<TVarArrayBound> Bounds;
    std::vector<Variant> Elements;
};

// The representation of a Variant, for the implementation files of Variant.h.
struct TVariantAccess
{
    static const WideString &Text(const Variant &v) noexcept { return *v.FData.Text; }
    static IInterface *Intf(const Variant &v) noexcept { return v.FData.Intf; }
    static TVarArrayData *Array(const Variant &v) noexcept { return v.FData.Array; }
    static std::int64_t Int(const Variant &v) noexcept { return v.FData.Int; }
    static std::uint64_t UInt(const Variant &v) noexcept { return v.FData.UInt; }
    static double Double(const Variant &v) noexcept { return v.FData.Double; }
    static float Single(const Variant &v) noexcept { return v.FData.Single; }
    static std::int16_t Bool(const Variant &v) noexcept { return v.FData.Bool; }

    // A Variant of an integer kind holding `value` (already in the kind's range).
    static Variant MakeInt(TVarType type, std::int64_t value) noexcept
    {
        Variant v;
        v.FType = type;
        v.FData.Int = value;
        return v;
    }
    static Variant MakeUInt(TVarType type, std::uint64_t value) noexcept
    {
        Variant v;
        v.FType = type;
        v.FData.UInt = value;
        return v;
    }
    // Takes over `data`.
    static Variant MakeArray(TVarArrayData *data) noexcept
    {
        Variant v;
        v.FType = static_cast<TVarType>(VT_ARRAY | data->ElementType);
        v.FData.Array = data;
        return v;
    }
};

constexpr bool IsCustomVarType(TVarType type) noexcept
{
    return type >= VT_FIRST_CUSTOM && type <= VT_LAST_CUSTOM;
}

// EVariantTypeCastError "Could not convert variant of type (<from>) into type (<to>)".
[[noreturn]] void RaiseVarCastError(TVarType from, TVarType to);
// EVariantOverflowError "Overflow while converting variant of type (<from>) into type
// (<to>)".
[[noreturn]] void RaiseVarOverflowError(TVarType from, TVarType to);

// Whether arrays may hold elements of `type`.
bool IsValidArrayElementType(TVarType type) noexcept;

} // namespace kelvara
