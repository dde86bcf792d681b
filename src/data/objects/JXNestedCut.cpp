/*
 * Cuts parts out of nested data, either at a path or between two base indices. SubNestedData turns
 * its window into paths with GetNestedPathAt and makes up to two cuts through CutNestedDataAtPath:
 * first from the start position on, then up to the end position within what the first cut left. A
 * path of one entry slices the outer array itself. Longer paths go to CutAlongPath, which gathers
 * the remainders of the levels and the whole outer elements into one flat list and wraps it as new
 * nested data.
 */
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXCustomData.h"

#include <limits>

namespace kelvara {
namespace {

// The array of data, which must have one (EJXDInvalidData otherwise).
TComPtr<IArrayNew> ArrayOrRaise(IJXData *data)
{
    TComPtr<IJXData> checked;
    GetDataWithArray(data, checked);
    return checked->GetArray();
}

// The part of data from nFirst to its end, or from its start to nLast.
TComPtr<IJXData> PartFrom(IJXData *data, std::int64_t nFirst, std::uint8_t baseMode)
{
    TComPtr<IArrayNew> array = ArrayOrRaise(data);
    return SubDataFromTo(data, nFirst, array->GetHigh(), baseMode);
}

TComPtr<IJXData> PartUpTo(IJXData *data, std::int64_t nLast, std::uint8_t baseMode)
{
    TComPtr<IArrayNew> array = ArrayOrRaise(data);
    return SubDataFromTo(data, array->GetLow(), nLast, baseMode);
}

// The element at index nIndex of a nested array; nil outside its bounds.
TComPtr<IJXData> ElementAtIndex(IArrayNew *array, std::int64_t nIndex)
{
    // nIndex counts in the array's own index space, whereas NestedElementAt wants a position from
    // the first element.
    if (nIndex < array->GetLow() || nIndex > array->GetHigh()) {
        return nullptr;
    }
    return NestedElementAt(array, nIndex - array->GetLow());
}

// Nested data holding exactly one element gives that element, its scaling applied, as long
// as there is such a level.
TComPtr<IJXData> CollapseSingleLevels(TComPtr<IJXData> data)
{
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    // Each peeled level hands its scaling to the element before it is dropped, so values read the
    // same afterwards. An empty level or one with several elements ends the loop.
    while (IsNestedData(data.Get()) && data->GetArray()->GetLength() == 1
           && TryGetUnscaledDataWithArray(data.Get(), plain, scaled)) {
        data = ApplyScaling(NestedElementAt(plain->GetArray().Get(), 0).Get(), scaled.Get());
    }
    return data;
}

TComPtr<IJXData> NestedOfElements(std::vector<TComPtr<IJXData>> elements)
{
    // The new outer array counts from 0, whatever indices the elements had before.
    auto nested = NewData<TJXCustomData>();
    nested->SetArray(TArrayNew<TComPtr<IJXData>>::Create(NewDynArray(std::move(elements)), 0));
    return nested;
}

// Flag bit 1 of the first and bit 2 of the last innermost element.
TComPtr<IJXData> WithInnermostStreamFlags(IJXData *data)
{
    // neoNonEmpty is left out on purpose of the lookup: an empty part kept at the cut still counts
    // here, and its flag decides the result.
    TComPtr<IJXData> first = GetNestedElement(data, {neoUnscaled});
    TComPtr<IJXData> last = GetNestedElement(data, {neoLast, neoUnscaled});
    if (!first || !last) {
        return TComPtr<IJXData>(data);
    }
    // The exclusive or yields the flags to clear. If only DataFlagContinues is found, DataFlagEnds
    // is cleared and DataFlagContinues is set.
    const std::uint32_t flags =
        (first->GetFlags() & DataFlagContinues) | (last->GetFlags() & DataFlagEnds);
    return DataChangeFlags(data, flags ^ (DataFlagContinues | DataFlagEnds), flags);
}

// rest is cut at the same index of its own array, without a shift between the two. The flags are
// set on the outer result only, not on its elements.
TComPtr<IJXData> CutAtOuterIndex(IJXData *data,
                                 std::int64_t nIndex,
                                 TComPtr<IJXData> &rest,
                                 TNestedCutOptions options,
                                 std::uint8_t baseMode)
{
    TComPtr<IJXData> result;
    if (options.Contains(ncoUpTo)) {
        result = PartUpTo(data, nIndex, baseMode);
    } else {
        result = PartFrom(data, nIndex, baseMode);
        if (rest) {
            rest = PartFrom(rest.Get(), nIndex, baseMode);
        }
    }
    return options.Contains(ncoSetFlags)
               ? DataChangeFlags(result.Get(), DataFlagContinues, DataFlagEnds)
               : result;
}

TComPtr<IJXData> CutAlongPath(IJXData *data,
                              const TInt64DynArray &path,
                              TComPtr<IJXData> &rest,
                              TNestedCutOptions options)
{
    const bool bUpTo = options.Contains(ncoUpTo);
    const bool bSetFlags = options.Contains(ncoSetFlags);
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    GetUnscaledDataWithArray(data, plain, scaled);
    TComPtr<IArrayNew> outer = plain->GetArray();
    TComPtr<IArrayNew> restOuter = rest ? ArrayOrRaise(rest.Get()) : nullptr;
    const std::int64_t low = outer->GetLow();
    const std::int64_t high = outer->GetHigh();
    // Only the outer entry is checked here; the positions computed from it below rely on it being
    // in range.
    if (path[0] < low || path[0] > high) {
        throw EJXDIndexOutOfBounds(path[0], low, high);
    }
    // Every level but the outermost leaves one remainder, and the whole outer elements are added.
    // With outer indices 0 to 4 and a path of three entries starting with 2, whole is 2 in either
    // direction and size is 3 - 1 + 2 = 4.
    const auto levels = static_cast<std::int64_t>(path.size());
    const std::int64_t whole = bUpTo ? path[0] - low : high - path[0];
    const std::int64_t size = levels - 1 + whole;
    std::vector<TComPtr<IJXData>> parts(static_cast<std::size_t>(size));
    std::vector<TComPtr<IJXData>> restParts(rest ? parts.size() : 0);

    // The whole elements after (before) the path's outer element.
    for (std::int64_t i = 0; i < whole; ++i) {
        if (bUpTo) {
            parts[i] = NestedElementAt(outer.Get(), i);
            continue;
        }
        parts[levels - 1 + i] = NestedElementAt(outer.Get(), path[0] + 1 + i - low);
        if (restOuter) {
            // The last elements of the rest line up with the last ones of the data.
            const std::int64_t at = restOuter->GetHigh() - whole + 1 + i;
            // A rest with fewer outer elements gives indices below its first one here, which
            // ElementAtIndex answers with nil.
            restParts[levels - 1 + i] = ElementAtIndex(restOuter.Get(), at);
        }
    }
    // The remainders of the levels on the path, the innermost one first (from the path on)
    // or last (up to the path), so that the parts read in base order.
    TComPtr<IJXData> cur = NestedElementAt(outer.Get(), path[0] - low);
    // The element on the path is left out of each remainder (path[k] + 1 or path[k] - 1), because
    // the next level down contributes its part. A path of two entries skips this loop.
    for (std::int64_t k = 1; k < levels - 1; ++k) {
        TComPtr<IArrayNew> array = ArrayOrRaise(cur.Get());
        if (bUpTo) {
            parts[whole + k - 1] = PartUpTo(cur.Get(), path[k] - 1, sbmCut);
        } else {
            parts[levels - 1 - k] = PartFrom(cur.Get(), path[k] + 1, sbmCut);
        }
        cur = ElementAtIndex(array.Get(), path[k]);
    }
    // The marked part holds the path's position itself: slot 0 when cutting from it, the last slot
    // when cutting up to it.
    const std::size_t marked = bUpTo ? parts.size() - 1 : 0;
    parts[marked] =
        bUpTo ? PartUpTo(cur.Get(), path.back(), sbmCut) : PartFrom(cur.Get(), path.back(), sbmCut);
    // rest is followed only one level below its outer array. With two path entries path[1] is the
    // position itself and is included; with more it names an element that is cut further down, so
    // the remainder starts behind it. Slots for deeper levels stay nil in rest.
    if (restOuter) {
        TComPtr<IJXData> element = ElementAtIndex(restOuter.Get(), path[0]);
        if (element) {
            restParts[levels - 2] = PartFrom(element.Get(), path[1] + (levels > 2 ? 1 : 0), sbmCut);
        }
    }
    // This has to come before WithInnermostStreamFlags, which takes the flags of the whole result
    // from its outermost parts.
    if (bSetFlags) {
        parts[marked] = bUpTo ? DataSetFlags(parts[marked].Get(), DataFlagEnds)
                              : DataClearFlags(parts[marked].Get(), DataFlagContinues);
    }

    // Empty parts go, except the marked one; single-element levels collapse.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool isMarked = bSetFlags && i == marked;
        if (!isMarked && !DataHasElements(parts[i].Get())) {
            continue;
        }
        TComPtr<IJXData> part = std::move(parts[i]);
        TComPtr<IJXData> restPart = rest ? std::move(restParts[i]) : nullptr;
        // A part with a partner in rest keeps its levels, since the partner is not collapsed along
        // with it.
        if (!isMarked && !restPart) {
            part = CollapseSingleLevels(std::move(part));
        }
        // The list is compacted in place: kept never exceeds i, so no part is overwritten before
        // it was looked at.
        parts[kept] = std::move(part);
        if (rest) {
            restParts[kept] = std::move(restPart);
        }
        ++kept;
    }
    TComPtr<IJXData> result;
    if (kept == 1 && !IsNestedData(parts[0].Get())) {
        result = parts[0];
        if (rest) {
            rest = restParts[0];
        }
    } else {
        // With nothing kept every position stays, as the width 0 is taken to mean all.
        if (kept > 0) {
            // Parts passed over in the loop were not moved from, so with kept at 0 the full list
            // still holds its data.
            parts.resize(kept);
            restParts.resize(rest ? kept : 0);
        }
        result = NestedOfElements(std::move(parts));
        if (rest) {
            rest = NestedOfElements(std::move(restParts));
        }
    }
    result = WithInnermostStreamFlags(result.Get());
    // The outer scaling was taken off at the top and is put back last, over the whole result.
    return ApplyScaling(result.Get(), scaled.Get());
}

} // namespace

TComPtr<IJXData> CutNestedDataAtPath(IJXData *data,
                                     const TInt64DynArray &path,
                                     TComPtr<IJXData> &rest,
                                     TNestedCutOptions options,
                                     std::uint8_t baseMode)
{
    // GetNestedPathAt gives an empty path for an index outside the data, which thus ends as nil
    // for both.
    if (options.Contains(ncoUpTo) || path.empty()) {
        rest = nullptr;
    }
    if (path.empty()) {
        return nullptr;
    }
    try {
        if (path.size() == 1) {
            return CutAtOuterIndex(data, path[0], rest, options, baseMode);
        }
        return CutAlongPath(data, path, rest, options);
    } catch (const EJXDInvalidData &) {
        // rest can still be the caller's uncut object at this point and must not be paired with a
        // nil result.
        rest = nullptr;
        return nullptr;
    }
}

TComPtr<IJXData> SubNestedData(IJXData *data,
                               std::int64_t nFirst,
                               std::int64_t nCount,
                               bool bSetFlags,
                               std::uint8_t baseMode,
                               IJXData *base)
{
    TComPtr<IJXData> rest;
    TComPtr<IJXData> result(data);
    const TNestedCutOptions flags =
        bSetFlags ? TNestedCutOptions{ncoSetFlags} : TNestedCutOptions{};
    // Data beginning after nFirst needs no cut at the start, but nCount still counts from nFirst:
    // for data at 100 to 199, nFirst 50 and nCount 100 give 100 to 149.
    if (GetNestedFirstBaseIndex(data, base) <= nFirst) {
        // Without bFloor a start in a gap moves on to the next element, while the end cut below
        // uses bFloor and falls back to the one before. With elements at 0 to 9 and 20 to 29, a
        // window starting at 15 begins at 20 and one ending at 15 stops at 9.
        result = CutNestedDataAtPath(
            data, GetNestedPathAt(data, nFirst, base, false), rest, flags, baseMode);
        if (!result) {
            return nullptr;
        }
    }
    if (nCount <= 0) {
        return SubData(GetNestedElement(result.Get(), {neoUnscaled}).Get(), nFirst, 0, sbmCut);
    }
    if (nCount == NestedCountToEnd) {
        return result;
    }
    // A count reaching beyond the largest index means: up to the end.
    std::int64_t nLast = 0;
    // A wrapped sum would be a negative nLast and cut away data that belongs to the window.
    if (__builtin_add_overflow(nFirst, nCount - 1, &nLast)) {
        return result;
    }
    if (nLast >= GetNestedLastBaseIndex(result.Get(), base)) {
        return result;
    }
    // The path must be looked up in result, not in data, as the first cut may have renumbered the
    // outer elements from 0.
    return CutNestedDataAtPath(result.Get(),
                               GetNestedPathAt(result.Get(), nLast, base, true),
                               rest,
                               flags | TNestedCutOptions{ncoUpTo},
                               baseMode);
}

} // namespace kelvara
