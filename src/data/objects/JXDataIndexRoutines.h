#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "platform/rtl/TEnumSet.h"

#include <cstdint>
#include <span>

namespace kelvara {

class Variant;

// Index spaces along base chains. Element i of a data object stands at position i of its
// base. Index data (vtIndex...) puts element i at the position its value names in the base
// below; section data (vtSection...) at the stretch from its begin to its end; fractional
// positions are rounded, halves to even. A plain section (one integer section over a base
// that is not itself one-section data) marks a stretch of its base and keeps the base's
// index space. A linear axis or data without base ends a chain.

// What kind of index base an array is, one to one from vtIndex32 .. vtSectionFloat64.
enum TBaseStructType : std::uint8_t {
    bstUnknown,
    bstIndex32,
    bstIndex64,
    bstIndexFloat32,
    bstIndexFloat64,
    bstSection32,
    bstSection64,
    bstSectionFloat32,
    bstSectionFloat64,
};

// A range of indices, both ends included; empty when Last < First, (0, -1) as returned.
struct TIndexRange
{
    std::int64_t First = 0;
    std::int64_t Last = -1;
    friend constexpr bool operator==(const TIndexRange &, const TIndexRange &) = default;
};

TBaseStructType GetArrayBaseStructType(IArrayNew *array);
TBaseStructType GetBaseStructType(IJXData *data);
bool TryGetArrayBaseStructType(IArrayNew *array, TBaseStructType &structType);
constexpr TIndexRange MakeIndexRange(std::int64_t nFirst, std::int64_t nLast) noexcept
{
    return {nFirst, nLast};
}
// The eight bytes of a TSection32 holding the low 32 bits of First and Last.
std::int64_t MakeInt64(const TIndexRange &range) noexcept;
// Over ranges[0..nHigh]: the largest First and the smallest Last; (0, -1) when nHigh is -1
// or the intersection is empty. range gets the result too.
TIndexRange
IntersectIndexRanges(TIndexRange &range, std::span<const TIndexRange> ranges, std::int32_t nHigh);

// The position element nIndex of an index or section array names in its base: an index's
// value, a section's begin (bBegin) or end; fractional values rounded. False for arrays
// of other element types. No index check.
bool TryGetBasePosition(IArrayNew *array, std::int64_t nIndex, bool bBegin, std::int64_t &position);

// The one element of an array of one vtSection32 or vtSection64 element.
bool GetSectionOfArray(IArrayNew *array, TIndexRange &range);
// The same of data's array; False for nil.
bool GetSectionOfData(IJXData *data, TIndexRange &range);
bool TryGetSectionOfData(IJXData *data, TIndexRange &range);
// data is a plain section of its base; range is its section.
bool IsSectionOfBase(IJXData *data, TIndexRange &range);
bool IsSectionOfBaseData(IJXData *data);
// False only for integer section data that is not a plain section.
bool IsUsableIndexBase(IJXData *data);
// data's base for a plain section, data itself otherwise.
TComPtr<IJXData> SkipSectionBase(IJXData *data);

enum TTranslateOption : std::uint8_t { toContinuous, toSpread };
using TTranslateOptions = TEnumSet<TTranslateOption, 2>;

// Position nIndex of d's elements carried down d's chain into base's index space (nIndex
// itself for nil base). bFirst asks for the first position an element covers, else the
// last. With toSpread an element covers the stretch up to its neighbours; toContinuous (the
// continuous flag of the data over d) does the same for the last position of index data.
// Never raises: a missing array gives 0, a position outside an index array 0 for a first
// and -1 for a last position. A chain that ends without meeting base gives the position at
// its end.
std::int64_t TranslateIndexRecursive(
    IJXData *d, std::int64_t nIndex, bool bFirst, IJXData *base, TTranslateOptions options);
// nIndex, an index of data, in base's space; nIndex itself for nil base.
std::int64_t
TranslateIndexToBase(IJXData *data, std::int64_t nIndex, bool bFirst, IJXData *base, bool bSpread);
std::int64_t TranslateIndexToBaseEx(IJXData *data, std::int64_t nIndex, bool bFirst, IJXData *base);

// d's first (last) position, the plain section's or its array's, in base's space; 0 (-1)
// for nil d and for d with neither.
std::int64_t GetFirstBaseIndex(IJXData *d, IJXData *base);
std::int64_t GetLastBaseIndex(IJXData *d, IJXData *base);
// Both ends at once; False with (0, -1) for nil d and for d with neither.
bool GetBaseIndexRange(IJXData *d, TIndexRange &range, IJXData *base);

// The first (last) index of data's elements in base's space; data without base counts in
// its own. Integer section data that is not a plain section raises
// EJXDUnsupportedInputDataType. 0 (-1) for data without array.
std::int64_t GetFirstIndexIn(IJXData *data, IJXData *base);
std::int64_t GetLastIndexIn(IJXData *data, IJXData *base, bool bSpread);
// Both ends; False with (0, -1) when there is none or the range is empty.
bool GetIndexRangeIn(IJXData *data, TIndexRange &range, IJXData *base, bool bSpread);
std::int64_t GetIndexCountIn(IJXData *data, IJXData *base);
// The first index of data's elements: the plain section's below it, else its base's low
// index, else its array's low index; 0 for nil and for data with none of them.
std::int64_t GetFirstIndexOfData(IJXData *data);
// data's index range in its base's space; (0, -1) and False for nil and for data with
// neither base nor array.
bool GetDataIndexRange(IJXData *data, TIndexRange &range);
// Element nIndex of data's array when it lies in data's index range; unassigned otherwise.
Variant GetValueVariant(IJXData *data, std::int64_t nIndex);

// The index of subBase's element (index or section data) that holds position nBaseIndex of
// subBase's base. A position in a gap belongs to the element before it with bLow, else to
// the one after it. Low - 1 for an empty array. Raises Exception "GetBaseIndexRecursive
// ASubBase not found" for nil or array-less subBase, "GetBaseIndex can not handle sub base"
// for other element types.
std::int64_t GetBaseIndex(IJXData *subBase, std::int64_t nBaseIndex, bool bLow);
// nIndex, a position in base's space (data's own for nil base), as an index of data clamped
// to data's index range; an empty range gives its First (bLow) or Last. Raises as
// GetBaseIndex, and "GetBaseIndexRecursive ASubBase not found" when base is not in data's
// chain.
std::int64_t ClampIndexToData(IJXData *data, std::int64_t nIndex, IJXData *base, bool bLow);

// The integer index arrays of data and its bases are in non-decreasing order (True for nil).
bool CheckIndexBase(IJXData *data);
// CheckIndexBase of data's base; True for nil.
bool CheckBaseOfData(IJXData *data);

} // namespace kelvara
