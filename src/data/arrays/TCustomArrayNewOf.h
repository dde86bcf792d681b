#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/TCustomArrayNew.h"
#include "platform/com/TInterfacedObject.h"

namespace kelvara {

// The generic base of the typed arrays of element type T: the array interfaces over the
// slice tree. Descendants supply the element read and raw access; slicing makes nodes of
// the descendant's class (CreateRelative). Instantiated for the element types in one place
// (the ArrayNew*Instances.cpp files).
template <class T>
class TCustomArrayNewOf : public TCustomArrayNew, public IArrayNewOf<T>
{
public:
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;
    std::int32_t _AddRef() noexcept override { return AddRefNode(); }
    std::int32_t _Release() noexcept override { return ReleaseNode(); }

    TJXVarType GetElementType() override { return FElementType; }
    std::int32_t GetElementSize() override { return static_cast<std::int32_t>(sizeof(T)); }
    TComPtr<IRecordInfo> GetRecordInfo() override { return FRecordInfo; }
    void *GetDataPointer() override;
    void ReleaseDataPointer() override {}
    void GetItemRaw(std::int64_t nIndex, void *item) override;

    const TJXTypeInfo *GetElementTypeInfo() override;
    std::int64_t GetLow() override { return FLow; }
    std::int64_t GetHigh() override { return FHigh; }
    std::int32_t GetLength() override { return Length(); }
    TComPtr<IArrayNew> Slice(std::int64_t nLow, std::int32_t nCount) override;
    TComPtr<IArrayNew> SliceFromTo(std::int64_t nLow, std::int64_t nHigh) override;
    TComPtr<IArrayNew> Shift(std::int32_t nIndexOffset) override;
    TComPtr<IArrayNew> Append(IArrayNew *array) override;
    bool TryAppend(IArrayNew *array, TComPtr<IArrayNew> &result) override;

    T GetFirst() override { return this->GetItem(FLow); }
    T GetLast() override { return this->GetItem(FHigh); }
    TComPtr<IEnumeratorOf<T>> GetEnumerator() override;
    TComPtr<IArrayNewOf<T>> SliceTyped(std::int64_t nLow, std::int32_t nCount) override;
    TComPtr<IArrayNewOf<T>> SliceFromToTyped(std::int64_t nLow, std::int64_t nHigh) override;
    TComPtr<IArrayNewOf<T>> ShiftTyped(std::int32_t nIndexOffset) override;

    std::string ClassName() const override;
    TComPtr<IArrayNew> NewRootOfSameClass(std::int32_t nLength, std::int64_t nLow) override;

protected:
    // A root of a new tree (relative nil) or a node sharing relative's lock. Sets the
    // element type and record description of T.
    explicit TCustomArrayNewOf(TJxSliceTreeItem *relative);
    ~TCustomArrayNewOf() override = default;

    // The class name without its element type, e.g. "TArrayNew".
    virtual const char *BaseClassName() const = 0;
    // Answers the interfaces of this class beyond the array interfaces (no reference).
    virtual bool GetInterface(const TGUID &iid, void **obj) noexcept;

private:
    // The joined slice, or nil; then `nonTouching` tells which exception Append raises.
    TComPtr<IArrayNew> TryJoin(IArrayNew *array, bool &nonTouching);
};

// Enumerates an array from Low to High; does not keep the array alive.
template <class T>
class TArrayNewEnumerator final : public TInterfacedObject<IEnumeratorOf<T>>
{
public:
    explicit TArrayNewEnumerator(IArrayNewOf<T> *array);

    bool MoveNext() override;
    T GetCurrent() override { return FArrayNew->GetItem(FIndex); }
    void Reset() override;

private:
    std::int64_t FIndex;
    IArrayNewOf<T> *FArrayNew;
};

} // namespace kelvara
