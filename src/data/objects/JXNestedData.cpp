/*
 * Finds its way through nested data by base index. GetNestedElement descends to the first or last
 * innermost element, and the first and last base indices of any subtree are read from there.
 * FindNestedElementAt uses them for a binary search over one level, and FindNestedPathAt repeats
 * that search level by level to build a path. Reading values and translating indices start from
 * such a path. The searches need elements in ascending order of base index.
 */
#include "data/objects/JXNestedData.h"

#include "data/objects/JXDataIndexRoutines.h"
#include "platform/rtl/Variant.h"

#include <limits>

namespace kelvara {

bool IsNestedData(IJXData *data)
{
    if (!data) {
        return false;
    }
    TComPtr<IArrayNew> array = data->GetArray();
    // The declared element type decides, so an outer array without elements counts as nested too.
    return array && array->GetElementType() == vtIJXData;
}

std::int32_t NestingDepth(IJXData *data)
{
    std::int32_t depth = 0;
    for (TComPtr<IJXData> level(data); IsNestedData(level.Get()); ++depth) {
        TComPtr<IArrayNew> array = level->GetArray();
        // An empty level is counted, but there is no first element to follow further down.
        if (array->GetLength() <= 0) {
            return depth + 1;
        }
        level = NestedElementAt(array.Get(), 0);
    }
    return depth;
}

TComPtr<IJXData> NestedElementAt(IArrayNew *array, std::int64_t pos)
{
    // pos counts from 0: in an array with indices 5 to 7, pos 1 is index 6.
    return Query<IArrayNewOf<TComPtr<IJXData>>>(array)->GetItem(array->GetLow() + pos);
}

TComPtr<IJXData> GetNestedElement(IJXData *data, TNestedElementOptions options)
{
    // A numeric block that shows its samples through a gain/offset view is its own element:
    // its unscaled form would hold the view's source, which is no nesting level. Answering
    // from the view spares building that form and its scaler for every block.
    if (data && Supports<IJXDataNumeric>(data) && !Supports<IJXDataScaled>(data)) {
        if (const auto view = Query<IArrayNewGainOffset>(data->GetArray())) {
            const TComPtr<IArrayNew> source = view->GetSource();
            if (source && source->GetElementType() != vtIJXData) {
                if (options.Contains(neoNonEmpty) && source->GetLength() <= 0) {
                    return nullptr;
                }
                return TComPtr<IJXData>(data);
            }
        }
    }
    TComPtr<IJXData> plain;
    TComPtr<IJXDataScaled> scaled;
    // Data without an array is returned even with neoNonEmpty, as there is no length to judge it
    // by.
    if (!TryGetUnscaledDataWithArray(data, plain, scaled)) {
        return TComPtr<IJXData>(data);
    }
    TComPtr<IArrayNew> array = plain->GetArray();
    const std::int32_t length = array->GetLength();
    if (array->GetElementType() != vtIJXData) {
        if (options.Contains(neoNonEmpty) && length <= 0) {
            return nullptr;
        }
        // The element itself is returned, not its plain form, so neoUnscaled leaves off the
        // scalings of the outer levels but not the element's own.
        return TComPtr<IJXData>(data);
    }
    auto elements = Query<IArrayNewOf<TComPtr<IJXData>>>(array);
    // The first pass usually succeeds. Later ones are needed when an element is an empty nested
    // level or, with neoNonEmpty, holds only empty elements.
    for (std::int32_t i = 0; i < length; ++i) {
        const std::int64_t index =
            options.Contains(neoLast) ? array->GetHigh() - i : array->GetLow() + i;
        TComPtr<IJXData> found = GetNestedElement(elements->GetItem(index).Get(), options);
        if (found) {
            // Scalings are applied while the recursion returns, so an inner level's comes first
            // and the outer ones are laid over it.
            return options.Contains(neoUnscaled) ? found : ApplyScaling(found.Get(), scaled.Get());
        }
    }
    return nullptr;
}

TComPtr<IJXData> GetNestedRootBase(IJXData *data)
{
    return GetRootBase(GetNestedElement(data, {neoNonEmpty}).Get(), false);
}

WideString GetNestedBaseUnit(IJXData *data)
{
    return GetBaseUnit(GetNestedElement(data, {neoNonEmpty}).Get());
}

namespace {

// Counted in a base, empty elements have no index there and are passed over.
TNestedElementOptions ElementInBase(TNestedElementOptions options, IJXData *base)
{
    return base ? options.Include(neoNonEmpty) : options;
}

} // namespace

std::int64_t GetNestedFirstBaseIndex(IJXData *data, IJXData *base)
{
    // Scaling changes values, not indices, so the views on the way need not be applied.
    return GetFirstIndexIn(GetNestedElement(data, ElementInBase({neoUnscaled}, base)).Get(), base);
}

std::int64_t GetNestedLastBaseIndex(IJXData *data, IJXData *base)
{
    return GetLastIndexIn(GetNestedElement(data, ElementInBase({neoLast, neoUnscaled}, base)).Get(),
                          base,
                          /*bSpread=*/false);
}

bool FindNestedElementAt(
    IJXData *data, std::int64_t nBaseIndex, std::int64_t &nElement, IJXData *base, bool bFloor)
{
    if (!IsNestedData(data)) {
        return false;
    }
    TComPtr<IArrayNew> array = data->GetArray();
    const std::int32_t length = array->GetLength();
    if (length <= 0) {
        return false;
    }
    std::int64_t lo = 0;
    std::int64_t hi = length - 1;
    // Elements after hi begin after nBaseIndex, and lo is either 0 or begins at or before it.
    // Rounding mid up is needed for the loop to end: with lo 0 and hi 1, rounding down would try 0
    // again and again.
    while (lo < hi) {
        const std::int64_t mid = (lo + hi + 1) / 2;
        if (nBaseIndex >= GetNestedFirstBaseIndex(NestedElementAt(array.Get(), mid).Get(), base)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // With elements at 0 to 9 and 20 to 29, index 15 stops at position 0, whose last index 9 is
    // below 15, so the answer moves to position 1. Index 35 gives position 2, one past the last
    // element.
    if (!bFloor
        && GetNestedLastBaseIndex(NestedElementAt(array.Get(), hi).Get(), base) < nBaseIndex) {
        ++hi;
    }
    nElement = array->GetLow() + hi;
    return true;
}

bool FindNestedPathAt(IJXData *data,
                      std::int64_t nBaseIndex,
                      TComPtr<IJXData> &element,
                      TInt64DynArray &path,
                      IJXData *base,
                      TNestedPathOptions options)
{
    path.clear();
    element = nullptr;
    // Only the outer limits are tested. An index in a gap between elements passes, and the
    // clamping at the end then picks the nearest index of the element chosen.
    if (GetNestedFirstBaseIndex(data, base) > nBaseIndex
        || nBaseIndex > GetNestedLastBaseIndex(data, base)) {
        return false;
    }
    element = data;
    std::int64_t k = 0;
    const bool bFloor = options.Contains(npoFloor);
    while (FindNestedElementAt(element.Get(), nBaseIndex, k, base, bFloor)) {
        // The search works on the element as it is, but the child is taken from the unscaled
        // array, so the view removed here has to be carried over to the child by hand.
        TComPtr<IJXData> plain;
        TComPtr<IJXDataScaled> view;
        GetUnscaledDataWithArray(element.Get(), plain, view);
        TComPtr<IArrayNew> array = plain->GetArray();
        // Past the last element there is nothing to descend into.
        if (k > array->GetHigh()) {
            break;
        }
        path.push_back(k);
        element = NestedElementAt(array.Get(), k - array->GetLow());
        if (view && !options.Contains(npoUnscaled)) {
            element = ApplyScaling(element.Get(), view.Get());
        }
    }
    // This entry is added after the loop, so a successful search gives at least one entry even for
    // data that is not nested.
    path.push_back(ClampIndexToData(element.Get(), nBaseIndex, base, bFloor));
    return true;
}

TInt64DynArray GetNestedPathAt(IJXData *data, std::int64_t nBaseIndex, IJXData *base, bool bFloor)
{
    // The element found is dropped and only the path is of interest, hence npoUnscaled, which
    // spares applying views.
    TComPtr<IJXData> element;
    TInt64DynArray path;
    if (!FindNestedPathAt(data,
                          nBaseIndex,
                          element,
                          path,
                          base,
                          bFloor ? TNestedPathOptions{npoFloor, npoUnscaled}
                                 : TNestedPathOptions{npoUnscaled})) {
        path.clear();
    }
    return path;
}

bool TryGetValueAtBaseIndex(IJXData *data, std::int64_t nBaseIndex, double &value, IJXData *base)
{
    TComPtr<IJXData> element;
    TInt64DynArray path;
    if (!FindNestedPathAt(data, nBaseIndex, element, path, base, {})) {
        return false;
    }
    // The stored value is read from the plain data and scaled here: a stored 10 with gain 2 and
    // offset 1 gives 21.
    TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(element);
    if (scaled) {
        element = scaled->GetPlainData();
    }
    const Variant item = GetValueVariant(element.Get(), path.back());
    // value is left untouched for an item that is not a number.
    if (!VarIsNumeric(item)) {
        return false;
    }
    value = item.AsDouble();
    if (scaled) {
        value = value * scaled->GetGain() + scaled->GetOffset();
    }
    return true;
}

double GetValueAtBaseIndex(IJXData *data, std::int64_t nBaseIndex, IJXData *base, double def)
{
    double value = 0;
    return TryGetValueAtBaseIndex(data, nBaseIndex, value, base) ? value : def;
}

std::int64_t
TranslateNestedIndexToBase(IJXData *data, std::int64_t nIndex, bool bFirst, IJXData *base)
{
    TComPtr<IJXData> element;
    TInt64DynArray path;
    // The search runs without a base because nIndex is in the elements' own index space; base
    // matters only for the translation afterwards. As 0 is also a valid index, the result alone
    // does not tell whether an element was found.
    if (!FindNestedPathAt(data, nIndex, element, path, nullptr, {npoUnscaled})) {
        return 0;
    }
    return TranslateIndexToBase(element.Get(), nIndex, bFirst, base, false);
}

bool GetOverlap(IJXData *a, IJXData *b, std::int64_t &nLeft, std::int64_t &nRight)
{
    nLeft = std::numeric_limits<std::int64_t>::min();
    nRight = nLeft;
    if (!a || !b) {
        return false;
    }
    TComPtr<IJXData> rootA = GetNestedRootBase(a);
    TComPtr<IJXData> rootB = GetNestedRootBase(b);
    if (!SameObject(rootA.Get(), rootB.Get())) {
        return false;
    }
    // With a at 0 to 99 and b at 80 to 179, nLeft becomes 79, nRight 100 and the result is true.
    // With b at 120 to 179 the result is false, yet nLeft (119) and nRight (100) are set all the
    // same.
    const std::int64_t a1 = GetNestedFirstBaseIndex(a, nullptr);
    const std::int64_t a2 = GetNestedLastBaseIndex(a, nullptr);
    const std::int64_t b1 = GetNestedFirstBaseIndex(b, nullptr);
    const std::int64_t b2 = GetNestedLastBaseIndex(b, nullptr);
    // Both limits are still at INT64_MIN on this way out.
    if (b1 < a1 || b2 < a2) {
        return false;
    }
    if (a1 < b1) {
        nLeft = b1 - 1;
    }
    if (a2 < b2) {
        nRight = a2 + 1;
    }
    return b1 <= a2 && a1 <= b2;
}

} // namespace kelvara
