/*
 * Cuts, joins and gathers data together with the chain of bases it stands on. SubData is the core:
 * it checks the bounds, slices the array, adjusts the flags and lets PartRangeInBase work out
 * which stretch of the base belongs to the part; in cut mode it then reaches itself again through
 * SubDataFromTo, one base further down. AppendData follows the same chain and joins it level by
 * level. Lookups by index data either gather single elements or cut one part per section. A
 * factory filled from the source carries over whatever is not replaced before Build.
 */
#include "data/objects/JXSubData.h"

#include "data/arrays/ArrayRoutines.h"
#include "data/arrays/JXArrayObjectStructs.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/DetectExtremes.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/CheckedMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kelvara {
namespace {

// Callers make sure that array holds index or section elements, since only these name positions in
// a base; bBegin chooses the first or the last position of a section.
std::int64_t PositionAt(IArrayNew *array, std::int64_t nIndex, bool bBegin)
{
    std::int64_t position = 0;
    TryGetBasePosition(array, nIndex, bBegin, position);
    return position;
}

// The range in the base's index space that the part [nFirst, nLast] of array covers.
TIndexRange PartRangeInBase(IArrayNew *array,
                            IArrayNew *baseArray,
                            std::int64_t nFirst,
                            std::int64_t nLast,
                            bool bContinuous,
                            std::uint32_t nExtendBefore,
                            std::uint32_t nExtendAfter)
{
    const std::int64_t low = array->GetLow();
    const std::int64_t high = array->GetHigh();
    const std::int64_t baseLow = baseArray ? baseArray->GetLow() : 0;
    const std::int64_t baseHigh = baseArray ? baseArray->GetHigh() : -1;
    const TJXVarType type = array->GetElementType();
    const bool isIndex = type == vtIndex32 || type == vtIndex64;
    const bool isSection = type == vtSection32 || type == vtSection64;
    // Other elements have no positions of their own: element n stands at base position n, so the
    // range carries over unchanged.
    if (!isIndex && !isSection) {
        return {nFirst, nLast};
    }
    if (nLast < nFirst) {
        // An empty part stands where its first element would begin: before element nFirst,
        // or just after the last element when it lies past the end.
        const std::int64_t at = nFirst <= high ? PositionAt(array, nFirst, true)
                                : high >= low  ? PositionAt(array, high, false) + 1
                                               : baseLow;
        // Last is one below First, so that SubDataFromTo counts 0 and the base is cut to an empty
        // part as well.
        return {at, at - 1};
    }
    // Gaps between the elements are included: sections [10, 19] and [30, 39] taken together give
    // 10..39.
    TIndexRange range{PositionAt(array, nFirst, true), PositionAt(array, nLast, false)};
    if (!bContinuous) {
        return range;
    }
    // Only sections can grow backwards, and not into the section before. With sections [10, 14],
    // [20, 24] and [30, 34], the part holding just the middle one starts at max(reach, 14 + 1) =
    // 15. The extension is widened to 64 bits first, so ExtendToNeighbour gives a far reach and
    // does not wrap.
    if (isSection && nExtendBefore > 0) {
        const std::int64_t reach = range.First - std::int64_t{nExtendBefore};
        range.First = nFirst > low ? std::max(reach, PositionAt(array, nFirst - 1, false) + 1)
                                   : std::max(reach, baseLow);
    }
    // The end stops just before the next element: in the same example at min(reach, 30 - 1) = 29.
    // Behind the last element the end of the base is the limit.
    if (nExtendAfter > 0) {
        const std::int64_t reach = range.Last + std::int64_t{nExtendAfter};
        range.Last = nLast < high ? std::min(reach, PositionAt(array, nLast + 1, true) - 1)
                                  : std::min(reach, baseHigh);
    }
    return range;
}

// The section's ends are both included, so [5, 9] asks for 5 elements; widening nEnd first keeps
// the count in 64 bits.
TComPtr<IJXData> PartOf(IJXData *data, const TSection32 &section)
{
    return SubData(data, section.nBegin, std::int64_t{section.nEnd} - section.nBegin + 1);
}

// Both must stand on the same base object, because the numbers in indexData are used directly as
// indices into data's array. May raise; DataAtIndexData turns that into nil.
TComPtr<IJXData> DataAtIndexDataOrRaise(IJXData *data, IJXData *indexData)
{
    if (!data || !indexData) {
        return nullptr;
    }
    TComPtr<IArrayNew> indexArray = indexData->GetArray();
    if (!indexArray || !SameObject(data->GetBase().Get(), indexData->GetBase().Get())) {
        return nullptr;
    }
    switch (indexArray->GetElementType()) {
    case vtIndex32: {
        // The elements are gathered from the factory's array, which may be the raw one below a
        // gain/offset view; the factory keeps gain and offset and Build applies them once. Flags
        // and time stamp stay those of data.
        TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
        TComPtr<IArrayNew> gathered =
            GatherArrayElements(factory->GetArray().Get(), indexArray.Get());
        if (!gathered) {
            return nullptr;
        }
        factory->SetArray(gathered);
        factory->SetBase(indexData);
        return factory->Build();
    }
    case vtSection32: {
        const std::int32_t count = indexArray->GetLength();
        const std::int64_t low = indexArray->GetLow();
        // No sections cover nothing: the result is an empty part at data's low index, or data
        // itself when it has no array.
        if (count == 0) {
            TComPtr<IArrayNew> array = data->GetArray();
            return array ? SubData(data, array->GetLow(), 0) : TComPtr<IJXData>(data);
        }
        auto sections = std::vector<TSection32>(count);
        {
            // The sections are copied out in a block of their own, so that the accessor is
            // released before any cutting starts.
            TComPtr<IArrayNewAccessor> access = indexArray->GetAccessor();
            std::memcpy(sections.data(), access->GetDataPointer(), sizeof(TSection32) * count);
        }
        if (count == 1) {
            return PartOf(data, sections[0]);
        }
        auto parts = std::make_shared<TStorage<TComPtr<IJXData>>>(count);
        // Part k ends up at index low + k, matching the section it was cut for. A single section
        // outside data raises in SubData and so spoils the whole result.
        for (std::int32_t k = 0; k < count; ++k) {
            (*parts)[k] = PartOf(data, sections[k]);
        }
        auto nested = NewData<TJXCustomData>();
        nested->SetBase(indexData);
        nested->SetTimeStamp(data->GetTimeStamp());
        nested->SetArray(TArrayNew<TComPtr<IJXData>>::Create(std::move(parts), low));
        return nested;
    }
    default:
        return nullptr;
    }
}

TComPtr<IArrayNew> GatherOrRaise(IArrayNew *source, IArrayNew *indices)
{
    if (!source || !indices || indices->GetElementType() != vtIndex32) {
        return nullptr;
    }
    const std::int32_t count = indices->GetLength();
    TComPtr<IArrayNew> result = TJXArray::CreateAs(
        source, count, indices->GetLow(), {caoMakeExplicit, caoRemoveGainOffset});
    if (count <= 0) {
        return result;
    }
    const std::int64_t low = source->GetLow();
    const std::int64_t high = source->GetHigh();
    const std::size_t size = static_cast<std::size_t>(source->GetElementSize());
    TComPtr<IArrayNewAccessor> from = source->GetAccessor();
    TComPtr<IArrayNewAccessor> at = indices->GetAccessor();
    TComPtr<IArrayNewAccessor> to = result->GetAccessor();
    const auto *positions = static_cast<const TIndex32 *>(at->GetDataPointer());
    // All indices are checked before the first byte is copied. Leaving halfway through the copy
    // would drop a result holding counted elements whose references were not yet added.
    for (std::int32_t k = 0; k < count; ++k) {
        if (positions[k].nIndex < low || positions[k].nIndex > high) {
            return nullptr;
        }
    }
    const auto *src = static_cast<const std::byte *>(from->GetDataPointer());
    auto *dst = static_cast<std::byte *>(to->GetDataPointer());
    for (std::int32_t k = 0; k < count; ++k) {
        // Indices count from the source's low index: with low 100 and 8-byte elements, index 103
        // is read from byte offset 24.
        std::memcpy(dst + size * k, src + size * (positions[k].nIndex - low), size);
    }
    // The byte copy duplicates counted elements without counting them, so their references must be
    // added before result is handed out or released.
    AddRefArrayElements(result.Get(), 0, count);
    return result;
}

} // namespace

TComPtr<IJXData> SubData(IJXData *data,
                         std::int64_t nFirst,
                         std::int64_t nCount,
                         std::uint8_t baseMode,
                         std::uint32_t nExtendBefore,
                         std::uint32_t nExtendAfter)
{
    if (!data) {
        return nullptr;
    }
    if (nCount < 0) {
        throw EJXDNegativeLength();
    }
    // A part reaching beyond the 64-bit indices is out of bounds at their end.
    std::int64_t nLast = 0;
    if (__builtin_add_overflow(nFirst, nCount - 1, &nLast)) {
        nLast = nCount > 0 ? std::numeric_limits<std::int64_t>::max()
                           : std::numeric_limits<std::int64_t>::min();
    }
    TComPtr<IJXData> source(data);
    TIndexRange section;
    // A plain section holds no samples of its own, so the cut continues on its base, whose indices
    // it shares. The section's bounds must be checked before source changes; otherwise a part
    // outside the section but inside the base would get through.
    if (IsSectionOfBase(data, section)) {
        if (nFirst < section.First) {
            throw EJXDIndexOutOfBounds(nFirst, section.First, section.Last);
        }
        if (nLast > section.Last) {
            throw EJXDIndexOutOfBounds(nLast, section.First, section.Last);
        }
        source = data->GetBase();
    }
    // A plain section without base marks no data.
    TComPtr<IArrayNew> array = source ? source->GetArray() : nullptr;
    if (!array) {
        throw EJXDInvalidData();
    }
    const std::int64_t low = array->GetLow();
    const std::int64_t high = array->GetHigh();
    // An empty part may begin directly behind the last element: for data 0..99, nFirst 100 and
    // nCount 0 give nLast 99, which passes both checks. Starting at 101 raises.
    if (nFirst < low) {
        throw EJXDIndexOutOfBounds(nFirst, low, high);
    }
    if (high < nLast) {
        throw EJXDIndexOutOfBounds(nLast, low, high);
    }
    // Slice takes a 32-bit count, so larger ones must be refused before the cast below would
    // truncate them.
    if (nCount > std::numeric_limits<std::int32_t>::max()) {
        throw EJXDIndexOutOfBounds(nLast, low, high);
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(source.Get());
    factory->SetArray(factory->GetArray()->Slice(nFirst, static_cast<std::int32_t>(nCount)));
    std::uint32_t flags = factory->GetFlags();
    // For data 0..99, the part 10..99 gets the continues bit and keeps its ends bit, while 0..49
    // loses ends and keeps the continues bit as it was.
    if (low != nFirst) {
        flags |= DataFlagContinues;
    }
    if (nLast != high) {
        flags &= ~DataFlagEnds;
    }
    factory->SetFlags(flags);
    TComPtr<IJXData> base = source->GetBase();
    if (baseMode != sbmKeep && base) {
        TComPtr<IArrayNew> baseArray = base->GetArray();
        const TIndexRange range = PartRangeInBase(array.Get(),
                                                  baseArray.Get(),
                                                  nFirst,
                                                  nLast,
                                                  (source->GetFlags() & DataFlagContinuous) != 0,
                                                  nExtendBefore,
                                                  nExtendAfter);
        // The range has already been widened for this level, hence the extensions of 0: the bases
        // further down are cut to exactly what this range covers.
        if (baseMode == sbmCut) {
            factory->SetBase(SubDataFromTo(base.Get(), range.First, range.Last, sbmCut, 0, 0));
        } else {
            factory->SetBase(SubDataSection(base.Get(), range.First, range.Last));
        }
    }
    // A base cut to its full range comes back as the same object, so an untouched chain is
    // recognised here at each level and nothing is rebuilt. If the base shrank, new data is built
    // even though the array is whole. For a plain section, source is the data below it, not the
    // section.
    if (nFirst == low && array->GetLength() == nCount
        && SameObject(factory->GetBase().Get(), base.Get())) {
        return source;
    }
    return factory->Build();
}

TComPtr<IJXData> SubDataFromTo(IJXData *data,
                               std::int64_t nFirst,
                               std::int64_t nLast,
                               std::uint8_t baseMode,
                               std::uint32_t nExtendBefore,
                               std::uint32_t nExtendAfter)
{
    // Counts beyond the 64-bit range stay out of bounds (too long) or negative.
    std::int64_t nCount = 0;
    // The difference is tested against the maximum so that the increment cannot overflow. The
    // range 5..4 gives count 0, an empty part; 5..3 gives -1, which SubData refuses.
    if (__builtin_sub_overflow(nLast, nFirst, &nCount)
        || nCount == std::numeric_limits<std::int64_t>::max()) {
        nCount = nLast >= nFirst ? std::numeric_limits<std::int64_t>::max() : -1;
    } else {
        ++nCount;
    }
    return SubData(data, nFirst, nCount, baseMode, nExtendBefore, nExtendAfter);
}

TComPtr<IJXData> SubDataByBaseValue(IJXData *data, double x1, double x2)
{
    try {
        TComPtr<IJXDataLinear> linear;
        if (!data || x2 < x1 || !SupportsInBaseChain<IJXDataLinear>(data, linear)) {
            return nullptr;
        }
        const double start = linear->GetStart();
        const double delta = linear->GetDelta();
        // Values snap to the nearest axis index: with start 0 and delta 0.5, the values 1 to 2
        // give indices 2..4, so 3 elements. On a falling axis i2 lies below i1 and the result is
        // nil, unless both round to the same index.
        const std::int64_t i1 = Round(CheckedDivide(x1 - start, delta));
        const std::int64_t i2 = Round(CheckedDivide(x2 - start, delta));
        if (i2 < i1 || i2 - i1 >= std::numeric_limits<std::int32_t>::max()) {
            return nullptr;
        }
        const std::int64_t count = i2 - i1 + 1;
        TComPtr<IArrayNew> array = data->GetArray();
        if (!array || i1 < array->GetLow() || array->GetHigh() < i1 + count - 1) {
            return nullptr;
        }
        return SubData(data, i1, count);
    } catch (const std::exception &) {
        return nullptr;
    }
}

TComPtr<IJXData> AppendData(IJXData *a, IJXData *b)
{
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(a);
    // Only the ends bit is taken from b; the other flags and the time stamp are a's, from which
    // the factory was filled.
    if (b->GetFlags() & DataFlagEnds) {
        factory->SetFlags(factory->GetFlags() | DataFlagEnds);
    }
    // Data taken apart into the same gain and offset joins its raw arrays, so that a
    // gain/offset view is not applied twice; anything else joins the arrays it shows.
    TComPtr<IJXDataFactory> factoryB = CreateDataFactory(b);
    TComPtr<IArrayNew> arrayA = a->GetArray();
    TComPtr<IArrayNew> arrayB = b->GetArray();
    if (factory->GetArray() != arrayA && factory->GetGain() == factoryB->GetGain()
        && factory->GetOffset() == factoryB->GetOffset()) {
        arrayA = factory->GetArray();
        arrayB = factoryB->GetArray();
    }
    if (!arrayA || !arrayB) {
        throw EJXDInvalidData();
    }
    factory->SetArray(arrayA->Append(arrayB.Get()));
    // The bases are joined the same way, until one chain runs out; what is left of the other is
    // then taken as it is.
    factory->SetBase(AppendData(a->GetBase().Get(), b->GetBase().Get()));
    return factory->Build();
}

TComPtr<IJXData> AppendDataSameBase(IJXData *a, IJXData *b)
{
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    if (IdenticalData(a, b)) {
        return a;
    }
    TComPtr<IArrayNew> arrayA = a->GetArray();
    TComPtr<IArrayNew> arrayB = b->GetArray();
    if (!arrayA || !arrayB) {
        throw EJXDInvalidData();
    }
    const std::int64_t highA = arrayA->GetHigh();
    if (highA < arrayB->GetHigh()) {
        if (highA + 1 == arrayB->GetLow()) {
            return AppendData(a, b);
        }
        // With a at 0..99 and b at 50..149, only 100..149 is cut from b and appended. If b starts
        // later, at 120, this cut asks for index 100 and raises, which is how a gap shows.
        TComPtr<IJXData> beyond = SubDataFromTo(b, highA + 1, arrayB->GetHigh());
        return AppendData(a, beyond.Get());
    }
    // Here b ends within a. If b begins before a, the cut itself raises out of bounds instead of
    // reaching the comparison.
    TComPtr<IJXData> part = SubData(a, arrayB->GetLow(), arrayB->GetLength());
    if (IdenticalData(part.Get(), b)) {
        return a;
    }
    throw EJXACannotAppendDifferentRoots();
}

TComPtr<IJXData> DataAtIndexData(IJXData *data, IJXData *indexData)
{
    try {
        return DataAtIndexDataOrRaise(data, indexData);
    } catch (const std::exception &) {
        return nullptr;
    }
}

TComPtr<IJXData> DataAtExtremes(IJXData *data, bool bValleys, double hysteresis)
{
    // The extremes serve as index data, so the result stands on them and each value can be traced
    // back to its position; nil extremes give nil.
    TComPtr<IJXData> extremes = DetectExtremes(data, bValleys, hysteresis);
    return DataAtIndexData(data, extremes.Get());
}

TComPtr<IArrayNew> GatherArrayElements(IArrayNew *source, IArrayNew *indices)
{
    try {
        return GatherOrRaise(source, indices);
    } catch (const std::exception &) {
        return nullptr;
    }
}

TComPtr<TJXDataRanged> CreateRangedDataOnBase(TJXVarType elementType,
                                              double min,
                                              double max,
                                              std::u16string_view unit,
                                              std::int64_t nLow,
                                              IJXData *base)
{
    TComPtr<TJXDataRanged> data = CreateRangedData(elementType, min, max, unit, nLow);
    data->SetArray(TJXArray::Create(elementType, 1, nLow));
    if (base) {
        // The base is cut to the one position nLow, matching the single element above; a base that
        // does not contain nLow raises.
        data->SetBase(SubData(base, nLow, 1));
    }
    return data;
}

} // namespace kelvara
