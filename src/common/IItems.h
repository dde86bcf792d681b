#pragma once

#include "platform/com/IDispatch.h"
#include "platform/rtl/Variant.h"

#include <cstdint>

namespace kelvara {

// Item collections: lists of values, and of values by 32-bit identifier, offered to
// automation callers. Every method answers S_OK when it ran to its end, also when it
// reports through an index of -1 or -2 or an empty value that nothing was done, and
// E_UNEXPECTED when it failed inside.
//
// Index arguments (Get_Items, Get_IDs, Get_FID, Get_IndexOf) take one of three forms: an
// integer or Boolean for one answer; a one-dimensional array of them for an array of
// answers with bounds 0..n-1; a two-dimensional array whose elements (0,0) and (1,0) are
// the first and last of a range, for an array of answers for every value of the range.
// Any other argument answers an empty value (Get_IndexOf: -1).

// A plain list of values by position (from 0, in insertion order).
class IItems : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{D9655097-1BD0-457E-B159-9AA68577F619}");

    virtual HRESULT Get_Count(std::int32_t &count) = 0;
    // Values by position; an empty value for a position outside 0..Count-1.
    virtual HRESULT Get_Items(const Variant &index, Variant &value) = 0;
    // The four-character kind of the values ("DWUS", "GRP ", ...), up to its first zero.
    virtual HRESULT Get_ItemType(WideString &kind) = 0;

protected:
    ~IItems() = default;
};

// A list of values by 32-bit identifier; identifiers are compared for equality only.
class IIDItems : public IItems
{
public:
    static constexpr TGUID IID = TGUID::FromText("{4536FAB7-93B5-4D20-A224-E69510CF76F4}");

    // Identifiers by position: VT_I4 for one, VT_UI4 elements in arrays.
    virtual HRESULT Get_IDs(const Variant &index, Variant &ids) = 0;
    // Values by identifier (the low 32 bits of the argument); empty when absent.
    virtual HRESULT Get_FID(const Variant &id, Variant &value) = 0;
    // Positions of identifiers; -1 when absent.
    virtual HRESULT Get_IndexOf(const Variant &id, Variant &index) = 0;

protected:
    ~IIDItems() = default;
};

// Values by identifier alone.
class IFromID : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{83C9C00A-F2C8-4468-ADFF-E8031334FC8D}");

    virtual HRESULT Get_FID(const Variant &id, Variant &value) = 0;

protected:
    ~IFromID() = default;
};

// Changes a plain list.
class IItemsWrite : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{3140077D-A3AE-422E-9496-4648E931E4B4}");

    // Appends the value; index is its position, -1 when the value is not accepted.
    virtual HRESULT Add(const Variant &value, std::int32_t &index) = 0;
    // Overwrites the value at `index`; `index` becomes -1 when it lies outside the list or
    // the value is not accepted.
    virtual HRESULT Replace(const Variant &value, std::int32_t &index) = 0;
    virtual HRESULT Clear() = 0;

protected:
    ~IItemsWrite() = default;
};

// Changes a list by identifier.
class IIDItemsWrite : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{22EA81E3-AF81-45F5-B90F-2FAE4F375606}");

    // Appends a new identifier with its value; index is its position, or -1 when the
    // identifier is present already (the first value stays) or the value is not accepted.
    virtual HRESULT Add(std::uint32_t id, const Variant &value, std::int32_t &index) = 0;
    // Replaces the value of an identifier; index is its position, -1 when absent or the
    // value is not accepted, -2 when an empty value removed the entry.
    virtual HRESULT Replace(std::uint32_t id, const Variant &value, std::int32_t &index) = 0;
    virtual HRESULT Clear() = 0;

protected:
    ~IIDItemsWrite() = default;
};

} // namespace kelvara
