/*
 * Builds section data, meaning an array holding one first/last pair over a base, and cuts existing
 * data down to an index range. Cutting splits by kind: linear axes and sections become a narrower
 * section, scaled views are cut in their plain data and scaled again, and other data gets a sliced
 * array plus an adjusted section in its base. Cutting data together with its index base reuses the
 * same path for the base. KeepIndex as a section end means the existing end stays. Requests that
 * change nothing give back the same object, and the scaled path relies on that identity to detect
 * an unchanged part.
 */
#include "data/objects/JXSectionData.h"

#include "data/arrays/JXArrayObjectStructs.h"
#include "data/objects/IJXDataFactory.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataRangedScaled.h"

#include <algorithm>
#include <limits>

namespace kelvara {
namespace {

bool Fits32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min()
           && value <= std::numeric_limits<std::int32_t>::max();
}

// nFirst + nCount - 1 and nLast - nFirst + 1 in two's complement, so that extreme indices
// (the unbounded axis, KeepIndex-sized ends) give back the exact end they came from.
std::int64_t WrappingLast(std::int64_t nFirst, std::int64_t nCount)
{
    // First 5 with count 3 gives 7, and count 0 gives first - 1, the form of an empty range. The
    // full 64-bit range has a wrapped count of 0, from which INT64_MIN + 0 - 1 wraps back to
    // INT64_MAX.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(nFirst)
                                     + static_cast<std::uint64_t>(nCount) - 1u);
}

std::int64_t WrappingCount(std::int64_t nFirst, std::int64_t nLast)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(nLast)
                                     - static_cast<std::uint64_t>(nFirst) + 1u);
}

// The array of data already covers [nFirst, nFirst + nCount - 1] exactly.
bool HasExactRange(IArrayNew *array, std::int64_t nFirst, std::int64_t nCount)
{
    return array->GetLow() == nFirst && array->GetLength() == nCount;
}

// Both section ends left to the data, or data is one-section data with exactly that section.
bool KeepsSection(IJXData *data, std::int64_t nSecFirst, std::int64_t nSecLast)
{
    if (nSecFirst == KeepIndex && nSecLast == KeepIndex) {
        return true;
    }
    TIndexRange range;
    return GetSectionOfData(data, range) && range == MakeIndexRange(nSecFirst, nSecLast);
}

std::uint32_t
CutFlags(std::uint32_t flags, IArrayNew *source, std::int64_t nFirst, std::int64_t nLast)
{
    // Flags change only where elements are really cut off. Cutting a source of 0..9 to 3..9 sets
    // DataFlagContinues and leaves DataFlagEnds alone; asking for -5..20 changes neither flag.
    if (source->GetLow() < nFirst) {
        flags |= DataFlagContinues;
    }
    if (nLast < source->GetHigh()) {
        flags &= ~DataFlagEnds;
    }
    return flags;
}

// scaled's scaling over new plain data, of the same kind as scaled.
TComPtr<IJXData> ScaleAgain(TComPtr<IJXData> plain, IJXDataScaled *scaled)
{
    // Both sides must be ranged, since the cut may have produced plain data of a kind that no
    // longer is; otherwise the simple scaler is used.
    if (Supports<IJXDataRanged>(scaled) && Supports<IJXDataRanged>(plain.Get())) {
        return NewData<TJXDataRangedScaled>(
            std::move(plain), scaled->GetGain(), scaled->GetOffset(), scaled->GetUnit());
    }
    return NewData<TJXDataScaler>(
        std::move(plain), scaled->GetGain(), scaled->GetOffset(), scaled->GetUnit());
}

TComPtr<IJXData> SubDataBySectionOfLinear(IJXData *data, std::int64_t nFirst, std::int64_t nLast)
{
    TIndexRange range;
    if (!IsSectionOfBase(data, range)) {
        // An axis that is not itself a section becomes the base of a new one. The window is marked
        // as continuing and not ending, whatever the axis had for those two flags; its other flags
        // carry over.
        TComPtr<IJXDataFactory> factory = CreateDataFactory(nullptr);
        factory->SetFlags((data->GetFlags() & ~(DataFlagContinues | DataFlagEnds))
                          | DataFlagContinues);
        factory->SetBase(data);
        factory->SetArray(CreateSectionArray(nFirst, nLast, 0));
        return factory->Build();
    }
    if (range == MakeIndexRange(nFirst, nLast)) {
        return data;
    }
    // A section of a section is not nested: the two ranges are intersected and the result sits on
    // the same base, at the same array low. Section 10..20 cut to 15..30 gives 15..20, with
    // DataFlagContinues set because 10..14 was dropped and DataFlagEnds left as it was.
    TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
    std::uint32_t flags = data->GetFlags();
    if (range.First < nFirst) {
        flags |= DataFlagContinues;
    } else {
        nFirst = range.First;
    }
    if (nLast < range.Last) {
        flags &= ~DataFlagEnds;
    } else {
        // A request that starts past the section's end becomes empty at its own start: 25..30 on
        // section 10..20 is stored as 25..24.
        nLast = nFirst > range.Last ? nFirst - 1 : range.Last;
    }
    factory->SetFlags(flags);
    factory->SetBase(data->GetBase());
    factory->SetArray(CreateSectionArray(nFirst, nLast, data->GetArray()->GetLow()));
    return factory->Build();
}

} // namespace

TComPtr<IArrayNew> CreateSectionArray(std::int64_t nFirst, std::int64_t nLast, std::int64_t nLow)
{
    // The narrow form needs both ends to fit. An empty section starting at -2147483648 has its
    // last one below that, so it takes the 64-bit form. nLow is the index of the single element,
    // not part of the section.
    if (Fits32(nFirst) && Fits32(nLast)) {
        auto elements = std::make_shared<TStorage<TSection32>>(1, TSection32{});
        (*elements)[0] = {static_cast<std::int32_t>(nFirst), static_cast<std::int32_t>(nLast)};
        return TJXArraySection32::Create(std::move(elements), nLow);
    }
    auto elements = std::make_shared<TStorage<TSection64>>(1, TSection64{});
    (*elements)[0] = {nFirst, nLast};
    return TJXArraySection64::Create(std::move(elements), nLow);
}

TComPtr<TJXCustomData> CreateSectionData(std::int64_t nFirst,
                                         std::int64_t nLast,
                                         TComPtr<IJXData> base,
                                         std::uint32_t flags,
                                         std::int64_t timeStamp,
                                         std::int64_t nLow)
{
    auto data = NewData<TJXCustomData>();
    data->SetArray(CreateSectionArray(nFirst, nLast, nLow));
    data->SetBase(std::move(base));
    data->SetFlags(flags);
    data->SetTimeStamp(timeStamp);
    return data;
}

TComPtr<TJXCustomData> CreateEmptySectionData(TComPtr<IJXData> base,
                                              std::uint32_t flags,
                                              std::int64_t timeStamp,
                                              std::int64_t nLow,
                                              bool bSection32)
{
    auto data = NewData<TJXCustomData>();
    // This array has no elements at all, unlike one holding an empty section. With no ends to
    // derive the width from, the caller chooses it.
    if (bSection32) {
        data->SetArray(TJXArraySection32::Create(0, nLow));
    } else {
        data->SetArray(TJXArraySection64::Create(0, nLow));
    }
    data->SetBase(std::move(base));
    data->SetFlags(flags);
    data->SetTimeStamp(timeStamp);
    return data;
}

void SetSectionOfData(TJXCustomData *data,
                      std::int64_t nFirst,
                      std::int64_t nLast,
                      std::int64_t nLow,
                      std::uint32_t flags)
{
    if (!data) {
        return;
    }
    // The section is changed by giving data a new base; the old base object is not modified. Data
    // without a base is left as it is.
    TComPtr<IJXData> base = data->GetBase();
    if (!base) {
        return;
    }
    TIndexRange range;
    if (!GetSectionOfData(base.Get(), range)) {
        // The base is not one section yet, so open ends are taken from the base indices of data
        // before the base is wrapped in a new section.
        if (nFirst == KeepIndex) {
            nFirst = GetFirstBaseIndex(data, base.Get());
        }
        if (nLast == KeepIndex) {
            nLast = GetLastBaseIndex(data, base.Get());
        }
        data->SetBase(CreateSectionData(nFirst, nLast, base, flags, 0, nLow));
        return;
    }
    if (nFirst == KeepIndex) {
        nFirst = range.First;
    }
    if (nLast == KeepIndex) {
        nLast = range.Last;
    }
    TComPtr<IArrayNew> sectionArray = base->GetArray();
    const std::int64_t oldLow = sectionArray->GetLow();
    const bool sameSection = range == MakeIndexRange(nFirst, nLast);
    if (sameSection && oldLow == nLow && base->GetFlags() == flags) {
        return;
    }
    auto section = NewData<TJXCustomData>();
    if (!sameSection) {
        section->SetArray(CreateSectionArray(nFirst, nLast, nLow));
    } else if (oldLow == nLow) {
        // An unchanged section keeps its stored array where possible, so its element width
        // survives. The shift is oldLow - nLow, for example 5 when moving from low 5 to 0, and a
        // subtraction that overflows falls through to the last branch.
        section->SetArray(sectionArray);
    } else if (std::int64_t offset = 0; !__builtin_sub_overflow(oldLow, nLow, &offset)
                                        && offset >= std::numeric_limits<std::int32_t>::min()
                                        && offset <= std::numeric_limits<std::int32_t>::max()) {
        section->SetArray(sectionArray->Slice(oldLow, sectionArray->GetLength())
                              ->Shift(static_cast<std::int32_t>(offset)));
    } else {
        // A shifted view reaches only 32-bit offsets: farther away the one section is
        // stored anew at nLow.
        section->SetArray(CreateSectionArray(nFirst, nLast, nLow));
    }
    section->SetFlags(flags);
    // The new section takes the place of the old one over the same underlying base, so repeated
    // calls do not stack sections.
    section->SetBase(base->GetBase());
    data->SetBase(section);
}

TComPtr<IJXData> SubDataSection(
    IJXData *data, std::int64_t nFirst, std::int64_t nLast, std::int64_t nLow, std::uint32_t flags)
{
    TIndexRange range;
    const bool oneSection = GetSectionOfData(data, range);
    // oneSection must be tested first, because range only holds a section when it is true.
    if (oneSection && data->GetArray()->GetLow() == nLow && data->GetFlags() == flags
        && (nFirst == KeepIndex || nFirst == range.First)
        && (nLast == KeepIndex || nLast == range.Last)) {
        return data;
    }
    TComPtr<IJXData> base = data ? data->GetBase() : nullptr;
    if (nFirst == KeepIndex) {
        nFirst = GetFirstBaseIndex(data, base.Get());
    }
    if (nLast == KeepIndex) {
        nLast = GetLastBaseIndex(data, base.Get());
    }
    // Data that is already one section is rebuilt with the new ends over its own base. Other data
    // becomes the base of a fresh section instead.
    TComPtr<IJXDataFactory> factory = CreateDataFactory(oneSection ? data : nullptr);
    factory->SetArray(CreateSectionArray(nFirst, nLast, nLow));
    factory->SetFlags(flags);
    if (!oneSection) {
        factory->SetBase(data);
    }
    return factory->Build();
}

TComPtr<IJXData> SubDataBySection(IJXData *data,
                                  std::int64_t nFirst,
                                  std::int64_t nCount,
                                  std::int64_t nSecFirst,
                                  std::int64_t nSecLast)
{
    if (!data) {
        return nullptr;
    }
    const std::int64_t nLast = WrappingLast(nFirst, nCount);
    // On this path nSecFirst and nSecLast are not used: the range itself becomes the section.
    if (Supports<IJXDataLinear>(data) || IsSectionOfBaseData(data)) {
        return SubDataBySectionOfLinear(data, nFirst, nLast);
    }
    TComPtr<IArrayNew> array = data->GetArray();
    if (!array) {
        return nullptr;
    }
    if (HasExactRange(array.Get(), nFirst, nCount) && KeepsSection(data, nSecFirst, nSecLast)) {
        return data;
    }
    // Cutting the plain data and then scaling it again keeps the result a view with the same gain,
    // offset and unit. An unchanged part means the original view can be returned.
    if (TComPtr<IJXDataScaled> scaled = Query<IJXDataScaled>(data)) {
        TComPtr<IJXData> plain = scaled->GetPlainData();
        TComPtr<IJXData> part = SubDataBySection(plain.Get(), nFirst, nCount, nSecFirst, nSecLast);
        return part == plain ? TComPtr<IJXData>(data) : ScaleAgain(part, scaled.Get());
    }
    TComPtr<TJXCustomData> result = CreateDataLike(data);
    if (!HasExactRange(array.Get(), nFirst, nCount)) {
        // The slice is clamped to the array, so -5..3 on 0..9 yields 0..3. CutFlags gets the
        // unclamped request, which tells it which sides lost elements.
        result->SetArray(array->SliceFromTo(std::max(nFirst, array->GetLow()),
                                            std::min(nLast, array->GetHigh())));
        result->SetFlags(CutFlags(result->GetFlags(), array.Get(), nFirst, nLast));
    }
    // This works on the new result, not on data, and stores the section at low 0 with no flags.
    // Without a base it does nothing.
    SetSectionOfData(result.Get(), nSecFirst, nSecLast, 0, 0);
    return result;
}

TComPtr<IJXData> SubDataBySectionFromTo(IJXData *data, std::int64_t nFirst, std::int64_t nLast)
{
    // The count may wrap, but SubDataBySection reverses it with the same modular arithmetic and
    // recovers nLast exactly.
    return SubDataBySection(data, nFirst, WrappingCount(nFirst, nLast), KeepIndex, KeepIndex);
}

TComPtr<IJXData> SubDataSameIndexBase(IJXData *data,
                                      std::int64_t nFirst,
                                      std::int64_t nCount,
                                      std::int64_t nSecFirst,
                                      std::int64_t nSecLast)
{
    TComPtr<IArrayNew> array = data ? data->GetArray() : nullptr;
    if (!array) {
        return nullptr;
    }
    if (HasExactRange(array.Get(), nFirst, nCount) && KeepsSection(data, nSecFirst, nSecLast)) {
        return data;
    }
    TComPtr<IJXDataFactory> factory = CreateDataFactory(data);
    TComPtr<IArrayNew> plainArray = factory->GetArray();
    // The range is checked again because the factory's array is the one being cut, and it need not
    // be the array tested above. Unlike in SubDataBySection, the range is not clamped here.
    if (!HasExactRange(plainArray.Get(), nFirst, nCount)) {
        // The whole count, not its low 32 bits: a part longer than the array is refused.
        const std::int64_t nLast = WrappingLast(nFirst, nCount);
        factory->SetArray(plainArray->SliceFromTo(nFirst, nLast));
        factory->SetFlags(CutFlags(factory->GetFlags(), plainArray.Get(), nFirst, nLast));
    }
    // The base is cut to the same index range as the values, so each value still lines up with its
    // base element. The section ends pass through to the base's own base, and a missing base stays
    // missing.
    factory->SetBase(
        SubDataBySection(factory->GetBase().Get(), nFirst, nCount, nSecFirst, nSecLast));
    return factory->Build();
}

} // namespace kelvara
