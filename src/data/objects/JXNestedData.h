#pragma once

#include "data/objects/JXDataQueries.h"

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

// The first (bFirst) or last innermost element; nil when an outer array is empty. With
// bNonEmpty empty innermost elements are passed over. Scaled views on the way are applied to
// the element found unless bUnscaled. Data that is not nested (or has no array) is itself.
TComPtr<IJXData> GetNestedElement(IJXData *data, bool bFirst, bool bUnscaled, bool bNonEmpty);

// SupportsInBase on the first non-empty innermost element.
template <ComInterface I>
bool SupportsInNestedBase(IJXData *data, TComPtr<I> &intf)
{
    return SupportsInBase<I>(GetNestedElement(data, true, false, true).Get(), intf);
}
// GetRootBase of the first non-empty innermost element.
TComPtr<IJXData> GetNestedRootBase(IJXData *data);
// GetBaseUnit of the first non-empty innermost element.
WideString GetNestedBaseUnit(IJXData *data);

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
