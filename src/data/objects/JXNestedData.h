#pragma once

#include "data/objects/JXDataQueries.h"
#include "platform/rtl/TEnumSet.h"

#include <cstdint>

namespace kelvara {

class IRecordInfo;

// Nested data: data whose array holds data objects (vtIJXData), to any depth. An outer scaled
// view applies to every innermost value. A path holds one element index per nesting level;
// its last entry is an index in the innermost element's own index space.
using TInt64DynArray = std::vector<std::int64_t>;

// A count that means: up to the end.
inline constexpr std::int64_t NestedCountToEnd = 9223372036854775807LL;

// data is assigned and has an array of vtIJXData elements.
bool IsNestedData(IJXData *data);
// Levels of nesting along the first elements; 0 for data that is not nested.
std::int32_t NestingDepth(IJXData *data);
// The element of data's array at position pos (from its first element), nil when it holds
// none; the array must hold vtIJXData elements.
TComPtr<IJXData> NestedElementAt(IArrayNew *array, std::int64_t pos);

enum TNestedElementOption : std::uint8_t { neoLast, neoUnscaled, neoNonEmpty };
using TNestedElementOptions = TEnumSet<TNestedElementOption, 3>;

// The first (with neoLast the last) innermost element; nil when an outer array is empty.
// With neoNonEmpty empty innermost elements are passed over. Scaled views on the way are
// applied to the element found unless neoUnscaled. Data that is not nested (or has no array)
// is itself.
TComPtr<IJXData> GetNestedElement(IJXData *data, TNestedElementOptions options);

// SupportsInBase on the first non-empty innermost element.
template <ComInterface I>
bool SupportsInNestedBase(IJXData *data, TComPtr<I> &intf)
{
    return SupportsInBase<I>(GetNestedElement(data, {neoNonEmpty}).Get(), intf);
}
// GetRootBase of the first non-empty innermost element.
TComPtr<IJXData> GetNestedRootBase(IJXData *data);
// GetBaseUnit of the first non-empty innermost element.
WideString GetNestedBaseUnit(IJXData *data);

// The first (last) base index of the first (last) innermost element, in base's index space
// (the element's own without base). Empty innermost elements are passed over only when a
// base is given.
std::int64_t GetNestedFirstBaseIndex(IJXData *data, IJXData *base);
std::int64_t GetNestedLastBaseIndex(IJXData *data, IJXData *base);
// The element index of data's array at base index nBaseIndex: the last element whose first
// base index is not above it (the first element when none is). Unless bFloor, an index in
// a gap or after the last element gives the element after it (one past the last at the
// end). False, nElement untouched, for data without nested elements.
bool FindNestedElementAt(
    IJXData *data, std::int64_t nBaseIndex, std::int64_t &nElement, IJXData *base, bool bFloor);
enum TNestedPathOption : std::uint8_t { npoFloor, npoUnscaled };
using TNestedPathOptions = TEnumSet<TNestedPathOption, 2>;

// The innermost element holding nBaseIndex and the path to it; the path's last entry is
// nBaseIndex in that element's own index space, clamped to its range (npoFloor as bFloor of
// FindNestedElementAt). Scaled views on the way are applied to the element unless
// npoUnscaled. False, with an empty path and nil element, when nBaseIndex lies outside the
// nested data. Raises EJXDInvalidData for a level without array.
bool FindNestedPathAt(IJXData *data,
                      std::int64_t nBaseIndex,
                      TComPtr<IJXData> &element,
                      TInt64DynArray &path,
                      IJXData *base,
                      TNestedPathOptions options);
// The path of FindNestedPathAt with npoUnscaled; empty when not found.
TInt64DynArray GetNestedPathAt(IJXData *data, std::int64_t nBaseIndex, IJXData *base, bool bFloor);
enum TNestedCutOption : std::uint8_t { ncoUpTo, ncoSetFlags };
using TNestedCutOptions = TEnumSet<TNestedCutOption, 2>;

// The part of data from the position of path to the end, or with ncoUpTo from the start up
// to it, the position itself included. A path of one entry cuts data's own array (baseMode
// as for SubData); with ncoSetFlags that part is a complete block. Longer paths give new
// nested data (outer indices from 0) holding, in base order, the remainders of every level
// on the path and the whole outer elements beyond it: empty parts are left out (all parts
// stay when none has elements), levels holding one element collapse to it, and a cut
// leaving one plain part gives that part. It continues and ends the stream as its first and
// last innermost parts do; with ncoSetFlags the part at the cut starts (ends) the block.
// rest, when assigned and without ncoUpTo, is nested data of the same outer shape cut
// alongside; ncoUpTo clears it. An element or rest without array, or a negative length, gives
// nil for both; a path before an element's start raises EJXDIndexOutOfBounds.
TComPtr<IJXData> CutNestedDataAtPath(IJXData *data,
                                     const TInt64DynArray &path,
                                     TComPtr<IJXData> &rest,
                                     TNestedCutOptions options,
                                     std::uint8_t baseMode);
// The part of nested (or plain) data between base indices nFirst and nFirst + nCount - 1,
// cut with CutNestedDataAtPath; NestedCountToEnd cuts only at the start, a count of 0 or less
// gives an empty part at nFirst of the first innermost element. Nil when nFirst lies after
// the data. Exceptions pass through.
TComPtr<IJXData> SubNestedData(IJXData *data,
                               std::int64_t nFirst,
                               std::int64_t nCount,
                               bool bSetFlags,
                               std::uint8_t baseMode,
                               IJXData *base);
// The numeric value at base index nBaseIndex, scaling applied; False where there is none.
bool TryGetValueAtBaseIndex(IJXData *data, std::int64_t nBaseIndex, double &value, IJXData *base);
double GetValueAtBaseIndex(IJXData *data, std::int64_t nBaseIndex, IJXData *base, double def);
// nIndex, an index in the innermost element holding it, carried into base's space; 0 when
// no element holds it.
std::int64_t
TranslateNestedIndexToBase(IJXData *data, std::int64_t nIndex, bool bFirst, IJXData *base);
// Whether b, lying at or after a in their common root, meets a. nLeft is the last position of
// a before b begins, nRight the first position of b after a ends (INT64_MIN where there is
// none). False for data on different roots and when b begins or ends before a.
bool GetOverlap(IJXData *a, IJXData *b, std::int64_t &nLeft, std::int64_t &nRight);

// Packs nested data whose elements hold one value each into one data object with one
// element per nested element, kept on the outer array's indices: the first element decides
// the kind, unit, scaling and time stamp, the outer data gives flags and base. elementType
// vtUndefined takes the first element's type; elements of other number types widen the
// result to a common type. With bWithBase and no outer base, the elements' bases are packed
// the same way (baseElementType) over their common base. Data without array: nil; data that
// is not nested: itself; elements that cannot be packed (not one value each, no common
// type): data unchanged; an element that is not data: nil.
TComPtr<IJXData> FlattenNestedData(IJXData *data,
                                   bool bWithBase,
                                   TJXVarType elementType,
                                   IRecordInfo *recordInfo,
                                   TJXVarType baseElementType);

} // namespace kelvara
