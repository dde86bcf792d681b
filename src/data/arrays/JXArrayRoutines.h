#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "data/arrays/ArrayRoutines.h"
#include "platform/rtl/Variant.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// Routines over whole arrays. Each takes an array's element memory with GetDataPointer and
// hands it back with ReleaseDataPointer, also when an exception passes; the caller keeps the
// arrays alive and unresized meanwhile. Positions count elements from 0, not from Low.

// Holds an array's element memory for a scope.
class TArrayDataPointer
{
public:
    explicit TArrayDataPointer(IArrayNew *array)
        : FArray(array)
        , FData(array->GetDataPointer())
    {}
    TArrayDataPointer(const TArrayDataPointer &) = delete;
    TArrayDataPointer &operator=(const TArrayDataPointer &) = delete;
    ~TArrayDataPointer() { FArray->ReleaseDataPointer(); }

    void *Get() const noexcept { return FData; }
    std::byte *Bytes() const noexcept { return static_cast<std::byte *>(FData); }

private:
    IArrayNew *FArray;
    void *FData;
};

// Same bounds, element type (and record type) and elements. True for the same reference
// (two nils too), False when exactly one is nil. Linear arrays with equal start and step,
// and gain/offset views with equal gain, offset and equal sources, count as equal without
// reading elements.
bool ArraysEqual(IArrayNew *a, IArrayNew *b);
// 0 when both hold equal elements over their common length and have equal lengths;
// otherwise the first element difference or the length difference. Arrays of different
// element types compare by length only. A nil array orders before an assigned one.
std::int32_t CompareArrays(IArrayNew *a, IArrayNew *b);
// Equal over the indices both cover: True when the ranges just meet, False when a gap lies
// between them or exactly one is nil.
bool ArraysEqualInOverlap(IArrayNew *a, IArrayNew *b);

// a's values * gain + offset as elementType, nExtra elements longer (the extra elements
// zero), with a's first index. A gain/offset view is folded into the conversion of its
// source. a itself when its type is elementType with gain 1 and offset 0 (nExtra not
// applied); nil when the pair of types cannot be converted.
TComPtr<IArrayNew>
ConvertArray(IArrayNew *a, TJXVarType elementType, double gain, double offset, std::int32_t nExtra);
// Like ConvertArray, but a stored copy with nExtra more elements when nothing converts.
TComPtr<IArrayNew>
CopyArrayAs(IArrayNew *a, TJXVarType elementType, double gain, double offset, std::int32_t nExtra);
// A stored copy of a's element type (views and computed arrays made stored) with nExtra
// more (or, negative, fewer) elements; counted elements get their own references.
TComPtr<IArrayNew> CopyArrayWithExtra(IArrayNew *a, std::int32_t nExtra);

// Moves count elements raw from src's position srcPos to dst's position dstPos (overlap
// safe) and adds a reference for each counted element moved. Nothing happens unless the
// element sizes agree, both ranges fit and, when the element types differ, neither holds
// counted references. The destination's old contents are overwritten
// without being released: copy only into new arrays.
void CopyArrayElements(
    IArrayNew *src, std::int32_t srcPos, IArrayNew *dst, std::int32_t dstPos, std::int32_t count);
// Sets every element to value (see FillValues).
void FillArray(IArrayNew *a, double value);

double ArrayMinFloat(IArrayNew *a);
double ArrayMaxFloat(IArrayNew *a);
std::int64_t ArrayMinInteger(IArrayNew *a);
std::int64_t ArrayMaxInteger(IArrayNew *a);
// Both extremes in one pass, or without one the extremes the array's writer recorded
// (TCustomArrayNew::RecordExtremes), which are the same.
void ArrayMinMax(IArrayNew *a, double &min, double &max);
void ArrayMinMaxInteger(IArrayNew *a, std::int64_t &min, std::int64_t &max);

// The element at index nIndex (in the array's own range) as a Variant of its kind:
// Booleans as VT_BOOL, integers of up to 32 bits and index records as themselves, Int64
// as VT_I8, floats as VT_R8, references as VT_UNKNOWN with a new reference. Unassigned
// outside Low..High and for UInt64, fractional index, section and record elements.
Variant ArrayItemAsVariant(IArrayNew *a, std::int64_t nIndex);

// "1 0 0 1" for a vtBool16 array, "0A FF 00" for a vtUInt8 array; empty for nil and for
// every other element type.
WideString ArrayToHexText(IArrayNew *a);

// The element type that holds a's values times gainA plus offsetA together with b's
// values times gainB plus offsetB: the smallest integer type of the scaled bounds when
// both arrays hold integers and the four factors are whole numbers, else vtFloat64 (also
// for a UInt64 array whose maximum lies beyond the Int64 range). Raises EInvalidOp when a
// scaled bound does not round to a 64-bit integer.
TJXVarType ScaledArraysCommonType(
    IArrayNew *a, double gainA, double offsetA, IArrayNew *b, double gainB, double offsetB);

// Element-type predicates; each False for nil, the out argument written only on True.
bool IsIndexArray(IArrayNew *a);
bool IsIntegerIndexArray(IArrayNew *a, bool &is32Bit);
bool IsSectionArray(IArrayNew *a, TJXVarType &elementType);
bool IsIntegerSectionArray(IArrayNew *a, bool &is32Bit);

} // namespace kelvara
