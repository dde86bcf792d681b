#pragma once

#include "data/arrays/JXVarType.h"
#include "platform/com/TComPtr.h"

#include <cstdint>
#include <vector>

namespace kelvara {

class IRecordInfo;
struct TJXTypeInfo;

// The typed interfaces of one family share the family's GUID except in its last two
// bytes, which name the element type (and, for types without an element type of their own,
// the element size), so that a typed query answers only for the array's own element type.
template <class T>
consteval TGUID TypedArrayIID(TGUID family)
{
    constexpr TJXVarType varType = JXVarTypeOf<T>;
    family.D4[6] = static_cast<std::uint8_t>(varType);
    if constexpr (varType == vtUndefined || varType == vtRecord) {
        family.D4[7] = static_cast<std::uint8_t>(sizeof(T));
    } else {
        family.D4[7] = 0;
    }
    return family;
}

// Raw access to the element memory of an array; keeps the array alive.
class IArrayNewAccessor : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{817ACCB7-6573-4E3A-A3D7-E03BB93B0214}");

    // The memory of the element with the array's index Low; valid while the accessor lives.
    // Nil for an empty array.
    virtual void *GetDataPointer() noexcept = 0;

protected:
    ~IArrayNewAccessor() = default;
};

class IArrayNewOld : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1AF3BA89-6CE1-4A95-8E9E-A8D09661ADDA}");

    virtual TJXVarType GetElementType() = 0;
    // Bytes per element (the record size for record elements).
    virtual std::int32_t GetElementSize() = 0;
    // The record description of a vtRecord array; nil for every other type.
    virtual TComPtr<IRecordInfo> GetRecordInfo() = 0;
    // The memory of element Low, valid only while the storage lives and is not resized;
    // code that needs that guarantee holds an accessor instead.
    virtual void *GetDataPointer() = 0;
    // No effect.
    virtual void ReleaseDataPointer() = 0;
    // Copies element nIndex into `item`, a buffer of GetElementSize bytes holding a valid
    // element (counted elements are assigned with counting). No index check.
    virtual void GetItemRaw(std::int64_t nIndex, void *item) = 0;

protected:
    ~IArrayNewOld() = default;
};

// An array of one element type over a free 64-bit index range Low..High (High = Low - 1
// when empty). Also named IJXArray.
class IArrayNew : public IArrayNewOld
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C5F51FCB-9B8D-4A36-9BE4-40CAF2563472}");

    virtual const TJXTypeInfo *GetElementTypeInfo() = 0;
    virtual std::int64_t GetLow() = 0;
    virtual std::int64_t GetHigh() = 0;
    // High - Low + 1 from the low 32 bits of both.
    virtual std::int32_t GetLength() = 0;
    virtual TComPtr<IArrayNewAccessor> GetAccessor() = 0;
    // SliceFromTo(nLow, nLow + nCount - 1).
    virtual TComPtr<IArrayNew> Slice(std::int64_t nLow, std::int32_t nCount) = 0;
    // The part [nLow..nHigh] with the same indices, sharing the elements. Raises Exception
    // "<class>.SliceFromTo : Slice ([nLow..nHigh]) out of bounds ([Low..High])!" for a
    // range outside Low..High or of negative length.
    virtual TComPtr<IArrayNew> SliceFromTo(std::int64_t nLow, std::int64_t nHigh) = 0;
    // A view whose index i shows this array's element i + nIndexOffset.
    virtual TComPtr<IArrayNew> Shift(std::int32_t nIndexOffset) = 0;
    // The slice joining this slice and `array`, a slice of the same tree that starts right
    // after it. Raises EJXACannotAppendNonTouching or EJXACannotAppendDifferentRoots.
    virtual TComPtr<IArrayNew> Append(IArrayNew *array) = 0;
    // The same without raising: false and a nil result where Append raises.
    virtual bool TryAppend(IArrayNew *array, TComPtr<IArrayNew> &result) = 0;

protected:
    ~IArrayNew() = default;
};

using IJXArray = IArrayNew;
using TIJXArrayDynArray = std::vector<TComPtr<IJXArray>>;

// Iteration from Low to High: MoveNext before the first element, then GetCurrent.
template <class T>
class IEnumeratorOf : public IInterface
{
public:
    virtual bool MoveNext() = 0;
    virtual T GetCurrent() = 0;
    virtual void Reset() = 0;

protected:
    ~IEnumeratorOf() = default;
};

// The typed array. No index is checked: callers keep indices within Low..High and do not
// ask an empty array for its first or last element.
template <class T>
class IArrayNewOf : public IArrayNew
{
public:
    static constexpr TGUID IID =
        TypedArrayIID<T>(TGUID::FromText("{9C49C847-E555-4C6F-8565-1E5D39A1C7BD}"));

    virtual T GetItem(std::int64_t nIndex) = 0;
    virtual T GetFirst() = 0;
    virtual T GetLast() = 0;
    // A new enumerator; it does not keep the array alive.
    virtual TComPtr<IEnumeratorOf<T>> GetEnumerator() = 0;
    virtual TComPtr<IArrayNewOf<T>> SliceTyped(std::int64_t nLow, std::int32_t nCount) = 0;
    virtual TComPtr<IArrayNewOf<T>> SliceFromToTyped(std::int64_t nLow, std::int64_t nHigh) = 0;
    virtual TComPtr<IArrayNewOf<T>> ShiftTyped(std::int32_t nIndexOffset) = 0;

protected:
    ~IArrayNewOf() = default;
};

// A computed array that can make a stored copy of its values.
class IArrayNewImplicit : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{5476F4DB-BD62-4B9A-85DD-346543CA8E26}");

    // A stored array with the same indices and values; made once on demand and kept.
    virtual TComPtr<IArrayNew> GetExplicit() = 0;

protected:
    ~IArrayNewImplicit() = default;
};

// Not derived from IArrayNewImplicit: an object offering both answers each query apart.
template <class T>
class IArrayNewImplicitOf : public IInterface
{
public:
    static constexpr TGUID IID =
        TypedArrayIID<T>(TGUID::FromText("{D0FFD0D3-2A46-49B5-BA86-C06EBA59CE64}"));

    virtual TComPtr<IArrayNewOf<T>> GetExplicitTyped() = 0;

protected:
    ~IArrayNewImplicitOf() = default;
};

// Element i = source element i * gain + offset.
class IArrayNewGainOffset : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{0988FD93-FEBC-47F1-8AC0-577D200BE57D}");

    virtual TComPtr<IArrayNew> GetSource() = 0;
    virtual double GetGain() = 0;
    virtual double GetOffset() = 0;

protected:
    ~IArrayNewGainOffset() = default;
};

// Element i = start + i * step.
class IArrayNewLinear : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{2849CD1B-17D0-49D0-A70E-2A6B0BDD0944}");

    virtual double GetStart() = 0;
    virtual double GetDelta() = 0;

protected:
    ~IArrayNewLinear() = default;
};

// Marks the alternating Boolean array of the bus decoders.
class IArrayNewAlternating : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{10DA203A-E3E6-4E68-ABDC-AD7AB5BD2DB0}");

protected:
    ~IArrayNewAlternating() = default;
};

} // namespace kelvara
