/*
 * Translates positions between the levels of a chain of data objects, where index and section
 * elements of one level name positions in the level below. Going down, TryGetBasePosition reads
 * one element and TranslateIndexRecursive repeats that step until it meets the wanted base; the
 * range functions do this for a first and a last position. Going up, GetBaseIndex searches one
 * level for the element that holds a position, and CarryUp applies it level by level for
 * ClampIndexToData. A plain section, meaning a single integer section whose base is not one
 * itself, is a window that leaves positions unchanged in both directions. The search needs
 * ascending positions, which CheckIndexBase tests for index arrays.
 */
#include "data/objects/JXDataIndexRoutines.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Variant.h"

#include <algorithm>
#include <cstring>

namespace kelvara {
namespace {

constexpr std::string_view SubBaseNotFoundText = "GetBaseIndexRecursive ASubBase not found";

// T must be the structure that belongs to the array's element type, because GetItemRaw receives an
// address and no size.
template <class T>
T ReadItem(IArrayNew *array, std::int64_t nIndex)
{
    T item{};
    array->GetItemRaw(nIndex, &item);
    return item;
}

bool IsIntegerIndex(TBaseStructType type)
{
    return type == bstIndex32 || type == bstIndex64;
}

bool IsIntegerSection(TBaseStructType type)
{
    return type == bstSection32 || type == bstSection64;
}

// The plain section of data, else (Low, High) of its array; False when it has neither.
bool OwnIndexRange(IJXData *data, TIndexRange &range)
{
    // The section takes precedence over the array bounds: data with the one section 100 .. 199 has
    // the range 100 .. 199, although its array holds a single element.
    if (IsSectionOfBase(data, range)) {
        return true;
    }
    TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    if (!array) {
        range = TIndexRange{};
        return false;
    }
    range = {array->GetLow(), array->GetHigh()};
    return true;
}

// The index range of data's own elements for the routines that count in data's own space:
// integer section data must be a plain section.
bool OwnRangeOfElements(IJXData *data, TIndexRange &range)
{
    TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    if (!array) {
        range = TIndexRange{};
        return false;
    }
    bool bIs32 = false;
    if (IsIntegerSectionArray(array.Get(), bIs32)) {
        // This is stricter than OwnIndexRange: an array of several sections, or a section lying on
        // another section, raises an exception instead of yielding the array bounds.
        if (!IsSectionOfBase(data, range)) {
            throw EJXDUnsupportedInputDataType();
        }
        return true;
    }
    range = {array->GetLow(), array->GetHigh()};
    return true;
}

// The index of d's elements that holds nIndex, a position in base's space, working up
// from base to d.
std::int64_t CarryUp(IJXData *d, std::int64_t nIndex, IJXData *base, bool bLow)
{
    // The match with base is tested before the nil check. Running out of levels first means that
    // base is not in the chain, which raises the exception below.
    if (IdenticalData(d, base)) {
        return nIndex;
    }
    if (!d) {
        throw Exception(SubBaseNotFoundText);
    }
    // The recursion descends to base first and converts on the way back. In a chain from d over m
    // to base, the position becomes an index in m and then one in d.
    const std::int64_t below = CarryUp(d->GetBase().Get(), nIndex, base, bLow);
    if (IsSectionOfBaseData(d)) {
        return below;
    }
    return GetBaseIndex(d, below, bLow);
}

} // namespace

TBaseStructType GetArrayBaseStructType(IArrayNew *array)
{
    if (!array) {
        return bstUnknown;
    }
    const TJXVarType type = array->GetElementType();
    if (type < vtIndex32 || type > vtSectionFloat64) {
        return bstUnknown;
    }
    // The cast needs both enumerations to list the index and section types in the same order; a
    // type inserted into one must be inserted into the other.
    return static_cast<TBaseStructType>(type - vtIndex32 + bstIndex32);
}

TBaseStructType GetBaseStructType(IJXData *data)
{
    return data ? GetArrayBaseStructType(data->GetArray().Get()) : bstUnknown;
}

bool TryGetArrayBaseStructType(IArrayNew *array, TBaseStructType &structType)
{
    structType = GetArrayBaseStructType(array);
    return structType != bstUnknown;
}

std::int64_t MakeInt64(const TIndexRange &range) noexcept
{
    // Both ends are cut to 32 bits and laid side by side in memory. On a little-endian machine
    // First is the low half, so (1, 2) gives 0x0000000200000001.
    const TSection32 section{static_cast<std::int32_t>(range.First),
                             static_cast<std::int32_t>(range.Last)};
    std::int64_t result = 0;
    std::memcpy(&result, &section, sizeof(result));
    return result;
}

TIndexRange
IntersectIndexRanges(TIndexRange &range, std::span<const TIndexRange> ranges, std::int32_t nHigh)
{
    range = TIndexRange{};
    if (nHigh < 0 || ranges.empty()) {
        return range;
    }
    // nHigh is the highest index to use, not a count, and is held to the span: nHigh 5 with three
    // ranges uses three.
    const std::size_t count =
        std::min<std::size_t>(static_cast<std::size_t>(nHigh) + 1, ranges.size());
    TIndexRange result = ranges[0];
    for (std::size_t i = 1; i < count; ++i) {
        result.First = std::max(result.First, ranges[i].First);
        result.Last = std::min(result.Last, ranges[i].Last);
    }
    // Ranges 0 .. 9 and 5 .. 20 meet in 5 .. 9. Ranges 0 .. 3 and 5 .. 9 would give 5 .. 3, so the
    // default range set at the top stays.
    if (result.Last >= result.First) {
        range = result;
    }
    return range;
}

// Index elements have a single position, so bBegin matters for sections alone, and fractional
// positions are rounded. For other element types position is left untouched.
bool TryGetBasePosition(IArrayNew *array, std::int64_t nIndex, bool bBegin, std::int64_t &position)
{
    switch (GetArrayBaseStructType(array)) {
    case bstIndex32:
        position = ReadItem<TIndex32>(array, nIndex).nIndex;
        return true;
    case bstIndex64:
        position = ReadItem<TIndex64>(array, nIndex).nIndex;
        return true;
    case bstIndexFloat32:
        position = Round(ReadItem<TIndexFloat32>(array, nIndex).rIndex);
        return true;
    case bstIndexFloat64:
        position = Round(ReadItem<TIndexFloat64>(array, nIndex).rIndex);
        return true;
    case bstSection32: {
        const auto section = ReadItem<TSection32>(array, nIndex);
        position = bBegin ? section.nBegin : section.nEnd;
        return true;
    }
    case bstSection64: {
        const auto section = ReadItem<TSection64>(array, nIndex);
        position = bBegin ? section.nBegin : section.nEnd;
        return true;
    }
    case bstSectionFloat32: {
        const auto section = ReadItem<TSectionFloat32>(array, nIndex);
        position = Round(bBegin ? section.rBegin : section.rEnd);
        return true;
    }
    case bstSectionFloat64: {
        const auto section = ReadItem<TSectionFloat64>(array, nIndex);
        position = Round(bBegin ? section.rBegin : section.rEnd);
        return true;
    }
    case bstUnknown:
        break;
    }
    return false;
}

bool GetSectionOfArray(IArrayNew *array, TIndexRange &range)
{
    bool bIs32 = false;
    if (!IsIntegerSectionArray(array, bIs32) || array->GetLength() != 1) {
        return false;
    }
    const std::int64_t low = array->GetLow();
    // The results can be ignored, as the check above has already established an integer section
    // type that the switch handles.
    TryGetBasePosition(array, low, /*bBegin=*/true, range.First);
    TryGetBasePosition(array, low, /*bBegin=*/false, range.Last);
    return true;
}

bool GetSectionOfData(IJXData *data, TIndexRange &range)
{
    return data && GetSectionOfArray(data->GetArray().Get(), range);
}

bool TryGetSectionOfData(IJXData *data, TIndexRange &range)
{
    return data && GetSectionOfData(data, range);
}

// A section on top of another single section does not count as plain. The range is already filled
// when that second test fails, so callers must go by the return value.
bool IsSectionOfBase(IJXData *data, TIndexRange &range)
{
    TIndexRange below;
    return GetSectionOfData(data, range) && !GetSectionOfData(data->GetBase().Get(), below);
}

bool IsSectionOfBaseData(IJXData *data)
{
    TIndexRange range;
    return IsSectionOfBase(data, range);
}

bool IsUsableIndexBase(IJXData *data)
{
    bool bIs32 = false;
    // The restriction applies to integer sections alone; data with other elements, or without an
    // array, passes.
    return !IsIntegerSectionData(data, bIs32) || IsSectionOfBaseData(data);
}

TComPtr<IJXData> SkipSectionBase(IJXData *data)
{
    // One step is enough, since the base of a plain section cannot be a plain section.
    if (IsSectionOfBaseData(data)) {
        return data->GetBase();
    }
    return data;
}

// Reads nIndex as a position in d and replaces it, level by level, with the position its element
// names in the level below, until base or the end of the chain is reached. bFirst selects whether
// the start or the end of the covered stretch is wanted. With toSpread, gaps between neighbouring
// elements are counted in.
std::int64_t TranslateIndexRecursive(
    IJXData *d, std::int64_t nIndex, bool bFirst, IJXData *base, TTranslateOptions options)
{
    // Nil means no translation, not the lowest level. GetDataIndexRange relies on this to get a
    // range in the positions of the immediate base.
    if (!base) {
        return nIndex;
    }
    const bool bSpread = options.Contains(toSpread);
    bool bContinuous = options.Contains(toContinuous);
    std::int64_t nAdjust = 0;
    for (TComPtr<IJXData> level(d); level && !IdenticalData(level.Get(), base);
         level = level->GetBase()) {
        if (!IsSectionOfBaseData(level.Get())) {
            TComPtr<IArrayNew> array = level->GetArray();
            if (!array) {
                return 0;
            }
            bool bUseBegin = bFirst;
            bool bViaSection = false;
            TIndexRange section;
            // The adjustment is reset for each level that is read, so the value added at the end
            // comes from the lowest of them. Plain sections in between leave it alone.
            nAdjust = 0;
            const TBaseStructType type = GetArrayBaseStructType(array.Get());
            const std::int32_t length = array->GetLength();
            // Positions count on the low 32 bits, as element positions of one array do.
            std::int32_t pos = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(nIndex) - static_cast<std::uint32_t>(array->GetLow()));
            if (bFirst) {
                // To spread a start backwards, the element before is read and its position plus
                // one is used. With sections 0 .. 4 and 10 .. 14, the start of the second becomes
                // 4 + 1 = 5 instead of 10.
                if (bSpread && ((IsIntegerIndex(type) && !bContinuous) || IsIntegerSection(type))) {
                    if (length > 0 && pos >= 1) {
                        --pos;
                        nAdjust = 1;
                        bUseBegin = false;
                    } else {
                        // The first element has no predecessor. If the level lies on a plain
                        // section, the start of that section is used; otherwise the element's own
                        // start is.
                        bViaSection = IsSectionOfBase(level->GetBase().Get(), section);
                    }
                }
            } else if ((bContinuous && IsIntegerIndex(type)) || bSpread) {
                if (pos + std::int64_t{1} < length) {
                    ++pos;
                    nAdjust = -1;
                    bUseBegin = true;
                } else {
                    bViaSection = IsSectionOfBase(level->GetBase().Get(), section);
                }
            }
            if (bViaSection) {
                nIndex = bFirst ? section.First : section.Last;
            } else {
                if (pos < 0 || pos >= length) {
                    // A first and a last position that both fail here form the empty range 0 ..
                    // -1.
                    return bFirst ? 0 : -1;
                }
                if (!TryGetBasePosition(array.Get(), array->GetLow() + pos, bUseBegin, nIndex)) {
                    return 0;
                }
            }
        }
        // The option passed in covers the first level; from then on the flag of the level just
        // passed decides how the next one is read.
        bContinuous = (level->GetFlags() & DataFlagContinuous) != 0;
    }
    return nIndex + nAdjust;
}

std::int64_t
TranslateIndexToBase(IJXData *data, std::int64_t nIndex, bool bFirst, IJXData *base, bool bSpread)
{
    if (!base || !data) {
        return nIndex;
    }
    TTranslateOptions options;
    if ((data->GetFlags() & DataFlagContinuous) != 0) {
        options.Include(toContinuous);
    }
    if (bSpread) {
        options.Include(toSpread);
    }
    // The walk starts at data's base because nIndex already counts in that base's positions. The
    // continuous flag of data itself therefore has to be handed over as an option.
    return TranslateIndexRecursive(data->GetBase().Get(), nIndex, bFirst, base, options);
}

std::int64_t TranslateIndexToBaseEx(IJXData *data, std::int64_t nIndex, bool bFirst, IJXData *base)
{
    return TranslateIndexToBase(data, nIndex, bFirst, base, /*bSpread=*/false);
}

// When d has no range of its own, the result is the First of a default TIndexRange; no error is
// reported.
std::int64_t GetFirstBaseIndex(IJXData *d, IJXData *base)
{
    TIndexRange range;
    GetBaseIndexRange(d, range, base);
    return range.First;
}

std::int64_t GetLastBaseIndex(IJXData *d, IJXData *base)
{
    TIndexRange range;
    GetBaseIndexRange(d, range, base);
    return range.Last;
}

bool GetBaseIndexRange(IJXData *d, TIndexRange &range, IJXData *base)
{
    if (!OwnIndexRange(d, range)) {
        return false;
    }
    // The range of d is in positions of its base, so translation begins one level below d. Without
    // a base the own range is the answer.
    if (TComPtr<IJXData> below = d->GetBase()) {
        range.First = TranslateIndexRecursive(below.Get(), range.First, true, base, {});
        range.Last = TranslateIndexRecursive(below.Get(), range.Last, false, base, {});
    }
    return true;
}

std::int64_t GetFirstIndexIn(IJXData *data, IJXData *base)
{
    TIndexRange range;
    if (data && base && data->GetBase()) {
        return GetFirstBaseIndex(data->GetBase().Get(), base);
    }
    // Without a base to translate to, the elements are counted in data's own space, where an array
    // of several integer sections raises an exception.
    OwnRangeOfElements(data, range);
    return range.First;
}

std::int64_t GetLastIndexIn(IJXData *data, IJXData *base, bool /*bSpread*/)
{
    TIndexRange range;
    if (data && base && data->GetBase()) {
        return GetLastBaseIndex(data->GetBase().Get(), base);
    }
    OwnRangeOfElements(data, range);
    return range.Last;
}

bool GetIndexRangeIn(IJXData *data, TIndexRange &range, IJXData *base, bool /*bSpread*/)
{
    if (data && base && data->GetBase()) {
        return GetBaseIndexRange(data->GetBase().Get(), range, base);
    }
    // An empty range gives False here but is still stored, and GetIndexCountIn uses it: 5 .. 4
    // counts as 0.
    return OwnRangeOfElements(data, range) && range.Last >= range.First;
}

std::int64_t GetIndexCountIn(IJXData *data, IJXData *base)
{
    TIndexRange range;
    GetIndexRangeIn(data, range, base, /*bSpread=*/false);
    return range.Last - range.First + 1;
}

std::int64_t GetFirstIndexOfData(IJXData *data)
{
    if (!data) {
        return 0;
    }
    TComPtr<IJXData> base = data->GetBase();
    TIndexRange range;
    // The window of a plain section in the base comes first, then the low bound of the base's
    // array. The own array is consulted if there is no base at all.
    if (IsSectionOfBase(base.Get(), range)) {
        return range.First;
    }
    TComPtr<IArrayNew> array = base ? base->GetArray() : data->GetArray();
    return array ? array->GetLow() : 0;
}

bool GetDataIndexRange(IJXData *data, TIndexRange &range)
{
    range = TIndexRange{};
    if (!data) {
        return false;
    }
    if (TComPtr<IJXData> base = data->GetBase()) {
        return GetBaseIndexRange(base.Get(), range, nullptr);
    }
    return OwnIndexRange(data, range);
}

Variant GetValueVariant(IJXData *data, std::int64_t nIndex)
{
    TIndexRange range;
    // An index outside the data's own elements gives an empty Variant instead of reaching the
    // array access.
    if (GetIndexRangeIn(data, range, nullptr, /*bSpread=*/false) && nIndex >= range.First
        && nIndex <= range.Last) {
        return ArrayItemAsVariant(data->GetArray().Get(), nIndex);
    }
    return Variant();
}

// Finds the element of subBase that holds nBaseIndex by binary search on the element starts, which
// must be ascending. For sections 0 .. 4, 10 .. 14 and 20 .. 24 and position 7, the search stops
// at the first; bLow returns it, while without bLow the second is returned because 4 < 7. A
// position before the first element gives the first element, and an empty array gives low - 1.
std::int64_t GetBaseIndex(IJXData *subBase, std::int64_t nBaseIndex, bool bLow)
{
    TComPtr<IArrayNew> array = subBase ? subBase->GetArray() : nullptr;
    if (!array) {
        throw Exception(SubBaseNotFoundText);
    }
    const TBaseStructType type = GetArrayBaseStructType(array.Get());
    if (!IsIntegerIndex(type) && !IsIntegerSection(type)) {
        throw Exception(std::string_view("GetBaseIndex can not handle sub base"));
    }
    const std::int64_t low = array->GetLow();
    const std::int32_t length = array->GetLength();
    const auto first = [&](std::int32_t i) {
        std::int64_t position = 0;
        TryGetBasePosition(array.Get(), low + i, /*bBegin=*/true, position);
        return position;
    };
    // An index element covers the positions up to the next element.
    const auto last = [&](std::int32_t i) {
        std::int64_t position = 0;
        if (IsIntegerIndex(type)) {
            TryGetBasePosition(array.Get(), low + i + 1, /*bBegin=*/true, position);
            return position - 1;
        }
        TryGetBasePosition(array.Get(), low + i, /*bBegin=*/false, position);
        return position;
    };
    std::int32_t lo = 0;
    std::int32_t hi = length - 1;
    while (lo < hi) {
        // The middle is rounded up. Rounded down, lo = mid would make no progress once hi is lo +
        // 1, and the loop would not end.
        const std::int32_t mid = lo + (hi - lo + 1) / 2;
        if (nBaseIndex < first(mid)) {
            hi = mid - 1;
        } else {
            lo = mid;
        }
    }
    // The test of hi against the last element must come first, since last() reads the element
    // after hi for index arrays.
    if (!bLow && hi < length - 1 && last(hi) < nBaseIndex) {
        ++hi;
    }
    return low + hi;
}

std::int64_t ClampIndexToData(IJXData *data, std::int64_t nIndex, IJXData *base, bool bLow)
{
    if (base) {
        // CarryUp starts at data's base because positions there are the indices of data's own
        // elements. It raises an exception if base is not in that chain.
        nIndex = CarryUp(data ? data->GetBase().Get() : nullptr, nIndex, base, bLow);
    }
    TIndexRange range;
    GetIndexRangeIn(data, range, nullptr, /*bSpread=*/false);
    // std::clamp requires its lower bound not to exceed the upper one, so an empty range is
    // answered separately.
    if (range.Last < range.First) {
        return bLow ? range.First : range.Last;
    }
    return std::clamp(nIndex, range.First, range.Last);
}

// Walks the whole chain but examines integer index arrays alone; sections and fractional indices
// are passed over. Equal neighbours are accepted: 0, 5, 5, 9 passes and 0, 5, 4 fails.
bool CheckIndexBase(IJXData *data)
{
    for (TComPtr<IJXData> level(data); level; level = level->GetBase()) {
        TComPtr<IArrayNew> array = level->GetArray();
        if (!IsIntegerIndex(GetArrayBaseStructType(array.Get()))) {
            continue;
        }
        std::int64_t previous = 0;
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            std::int64_t position = 0;
            TryGetBasePosition(array.Get(), i, /*bBegin=*/true, position);
            // The first element has no predecessor, so a negative first position is not taken for
            // a step backwards from the initial 0.
            if (i > array->GetLow() && position < previous) {
                return false;
            }
            previous = position;
        }
    }
    return true;
}

bool CheckBaseOfData(IJXData *data)
{
    // The check begins at the base, so data's own elements are not examined. Nil data, or data
    // without a base, passes.
    return !data || CheckIndexBase(data->GetBase().Get());
}

} // namespace kelvara
