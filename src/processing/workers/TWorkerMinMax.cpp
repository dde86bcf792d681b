/*
 * Measures minimum, maximum, peak-to-peak span and mean of sections of a data stream.
 * CalculateSections scans the span of the complete sections for a common encoding and range, lets
 * MeasureSections produce one value per section through FillSections, and then feeds the section
 * still pending into the caches so that a later call can continue it. The section iterator and the
 * caches are shared by these steps, so their order matters. Extremes and spans are stored as raw
 * steps where the encoding allows and get their scaling back as a view; means are stored as plain
 * doubles.
 */
#include "processing/workers/TWorkerMinMax.h"

#include "common/JxMath.h"
#include "data/arrays/ArrayMinMax.h"
#include "data/arrays/ArrayNewGainOffset.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/TArrayNew.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXSectionData.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/CheckedMath.h"
#include "processing/workers/SectionSums.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace kelvara {
namespace {

constexpr double MaxDouble = std::numeric_limits<double>::max();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// The result flags of a call without complete section: one continuous, complete block.
constexpr std::uint32_t NoSectionFlags = DataFlagContinuous | DataFlagEnds;

// This and the next test rely on the order of the type enumerators: the integers stand together
// from vtInt8 to vtUInt64, and vtFloat64 closes the numeric types.
bool IsIntegerType(TJXVarType t) noexcept
{
    return t >= vtInt8 && t <= vtUInt64;
}

bool IsNumericType(TJXVarType t) noexcept
{
    return t >= vtInt8 && t <= vtFloat64;
}

// Whole steps apart: the quotient lies within 0.001 of an integer, of either sign.
bool OffsetsAligned(double offset, double cacheOffset, double gain) noexcept
{
    // With gain 0.5, offsets 5 and 2 lie 6 steps apart and are aligned; 5 and 2.2 lie 5.6 steps
    // apart and are not. A gain of 0 gives an infinite or NaN quotient, which counts as not
    // aligned.
    const double q = (offset - cacheOffset) / gain;
    return std::isfinite(q) && std::fabs(q - std::nearbyint(q)) < 0.001;
}

bool RangeKnown(const TCacheDataRange &c) noexcept
{
    // The full double range stands for "no range". ScanDataRange enters it for a block without
    // one, and since ranges are merged by widening, a single such block makes the range of the
    // whole span unknown.
    return c.bValid && !(c.dMin == -MaxDouble && c.dMax == MaxDouble);
}

// The unsigned type (Int64 beyond 32 bits) that counts steps 0 .. steps.
TJXVarType StepsType(std::int64_t steps) noexcept
{
    // The argument is the highest step number, not the number of steps: 255 still fits UInt8,
    // while 256 needs UInt16 and 65536 needs UInt32.
    if (steps < 256) {
        return vtUInt8;
    }
    if (steps <= 65535) {
        return vtUInt16;
    }
    if (steps > 4294967295LL) {
        return vtInt64;
    }
    return vtUInt32;
}

// Folds the encoding of one more block into the common one. Where the two cannot share raw steps
// the result is Float64, and once there it stays, because no branch leads from Float64 back to an
// integer type. The caller must have merged dDataMin and dDataMax first, since the step count is
// taken from them.
void MergeEncoding(TCacheDataRange &c, TJXVarType t, double g, double o)
{
    const bool sameScaling = SameValueRelative(c.dGain, g) && SameValueRelative(c.dOffset, o);
    switch (t) {
    case vtInt8:
    case vtInt16:
    case vtInt32:
    case vtInt64:
    case vtUInt8:
    case vtUInt16:
    case vtUInt32:
        if (!SameValueRelative(c.dGain, g)) {
            c.ElementType = vtFloat64;
        } else if (c.ElementType == t && SameValueRelative(c.dOffset, o)) {
            // The same encoding.
        } else if (IsIntegerType(c.ElementType) && OffsetsAligned(o, c.dOffset, c.dGain)) {
            c.ElementType = vtFloat64;
            if (c.dGain != 0) {
                // Two Int8 blocks with gain 1 and offsets 0 and 10 cover −128 to 137. That makes
                // 265 steps, so the common encoding becomes UInt16 with offset −128.
                const double q = (c.dDataMax - c.dDataMin) / std::fabs(c.dGain);
                // The bounds keep the conversion to Int64 within its range. A quotient beyond
                // them, or a NaN, leaves the type at Float64.
                if (q > -0x1p63 && q < 0x1p63) {
                    // Raw steps count up from the end the gain starts at.
                    c.dOffset = c.dGain > 0 ? c.dDataMin : c.dDataMax;
                    c.ElementType = StepsType(CeilInt64(q));
                }
            }
        } else {
            c.ElementType = vtFloat64;
        }
        break;
    case vtUInt64:
        // No wider integer type holds it together with another encoding.
        if (!(c.ElementType == vtUInt64 && sameScaling)) {
            c.ElementType = vtFloat64;
        }
        break;
    case vtFloat32:
        if (!(c.ElementType == vtFloat32 && sameScaling)) {
            c.ElementType = vtFloat64;
        }
        break;
    case vtFloat64:
        c.ElementType = vtFloat64;
        break;
    default:
        break;
    }
}

// BlockExtreme of a block without raw elements.
double ComputedExtreme(const TDataInSectionIterator &it, bool bMax)
{
    const TJXArrayInfo &info = it.CurrentInfo();
    const TSection64 &part = it.CurrentDataSection();
    TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(info.JXData);
    if (!numeric || part.nEnd < part.nBegin) {
        return 0;
    }
    // Linear data has its extremes at the two ends of the part, so two reads replace the loop.
    if (Supports<IJXDataLinear>(numeric.Get())) {
        const double a = numeric->GetValue(part.nBegin);
        const double b = numeric->GetValue(part.nEnd);
        // std::max and std::min return their first argument when the second is NaN, so a NaN at
        // the far end has to be passed on explicitly. One at the near end comes through by itself.
        if (std::isnan(b)) {
            return b;
        }
        return bMax ? std::max(a, b) : std::min(a, b);
    }
    double x = numeric->GetValue(part.nBegin);
    for (std::int64_t k = part.nBegin + 1; k <= part.nEnd; ++k) {
        const double y = numeric->GetValue(k);
        x = bMax ? std::max(x, y) : std::min(x, y);
    }
    return x;
}

// The smallest or largest raw value of the visited part of the current block.
inline double BlockExtreme(const TDataInSectionIterator &it, bool bMax)
{
    const TJXArrayInfo &info = it.CurrentInfo();
    if (info.Data) {
        return bMax ? ArrayMaxValue(info.ElementType, info.Data, it.DataLength(), it.DataStart())
                    : ArrayMinValue(info.ElementType, info.Data, it.DataLength(), it.DataStart());
    }
    return ComputedExtreme(it, bMax);
}

bool Overlap(const TSection64 &a, const TSection64 &b) noexcept
{
    // Both ends belong to the section: 0 to 9 and 10 to 19 do not overlap, 0 to 9 and 9 to 12 do.
    return !(a.nEnd < b.nBegin || b.nEnd < a.nBegin);
}

// A section that overlaps the cached one counts as its continuation and keeps the value gathered
// so far; one that does not starts afresh. The cached section is the one EndSection recorded last.
void StartSection(const TSection64 &section, TCacheMinMax *cache) noexcept
{
    if (cache && !Overlap(section, cache->Section)) {
        cache->bValid = false;
    }
}

void TakeExtreme(TCacheMinMax *cache, double x, bool bFirstData, bool bMax) noexcept
{
    // The first data of a section replaces whatever the cache holds, even when the old value is
    // more extreme. After that a NaN changes nothing, because both comparisons with it are false.
    if (cache && (bFirstData || !cache->bValid || (bMax ? x > cache->dValue : x < cache->dValue))) {
        cache->dValue = x;
        cache->bValid = true;
    }
}

bool EndSection(const TSection64 &section, TCacheMinMax *cache, double &value) noexcept
{
    value = 0;
    // A section without data yields false and the value 0, and the cache keeps the section it had.
    if (!cache || !cache->bValid) {
        return false;
    }
    cache->Section = section;
    value = cache->dValue;
    return true;
}

// The minimum into minCache and the maximum into maxCache over the selected section,
// continuing the caches; with both, each block is read once. A cache is nil exactly when it
// is not wanted, which the instances know beforehand.
template <bool WantMin, bool WantMax>
void CalcSectionExtremes(TDataInSectionIterator &it,
                         TCacheMinMax *minCache,
                         TCacheMinMax *maxCache,
                         double &vMin,
                         double &vMax,
                         bool &bMin,
                         bool &bMax)
{
    // A null cache is how the helpers learn that one extreme is not wanted: each of them then does
    // nothing. Setting it from the template argument lets the compiler drop those calls.
    if constexpr (!WantMin) {
        minCache = nullptr;
    }
    if constexpr (!WantMax) {
        maxCache = nullptr;
    }
    const TSection64 section = it.Section();
    StartSection(section, minCache);
    StartSection(section, maxCache);
    it.Rewind();
    while (it.Next()) {
        const TJXArrayInfo &info = it.CurrentInfo();
        // A negative gain turns the raw maximum into the smallest value.
        const bool bRising = info.Gain > 0;
        double lo = 0;
        double hi = 0;
        if (WantMin && WantMax && info.Data) {
            ArrayMinMaxValue(info.ElementType, info.Data, it.DataLength(), it.DataStart(), lo, hi);
        } else {
            // Only the raw end that is needed gets read. With gain −2 and raw values from 1 to 5,
            // the minimum needs the raw maximum: 5·(−2) = −10. The end left at 0 flows only into
            // the extreme whose cache is null.
            if (bRising ? WantMin : WantMax) {
                lo = BlockExtreme(it, false);
            }
            if (bRising ? WantMax : WantMin) {
                hi = BlockExtreme(it, true);
            }
        }
        const double a = (bRising ? lo : hi) * info.Gain + info.Offset;
        const double b = (bRising ? hi : lo) * info.Gain + info.Offset;
        TakeExtreme(minCache, a, it.FirstData(), false);
        TakeExtreme(maxCache, b, it.FirstData(), true);
    }
    bMin = EndSection(section, minCache, vMin);
    bMax = EndSection(section, maxCache, vMax);
}

// Int8 .. Float64: the element types measured values are stored in.
template <class Kind>
constexpr bool IsMeasuredKind = Kind::Type >= vtInt8 && Kind::Type <= vtFloat64;

// x in element type T: integers rounded (halves to even) through the checked conversion, the
// top of the 64-bit types (which rounds past them as a double) kept at their largest value.
template <class T>
T StoredAs(double x)
{
    if constexpr (std::is_floating_point_v<T>) {
        // A finite value beyond a Single becomes its largest; infinities and NaN stay.
        constexpr double top = std::numeric_limits<T>::max();
        return static_cast<T>(std::isfinite(x) && std::fabs(x) > top ? std::copysign(top, x) : x);
    } else {
        if constexpr (sizeof(T) == 8) {
            // For Int64, max / 2 + 1 is 2^62, which a double holds exactly, so the limit is
            // exactly 2^63, the first value beyond the type. That value and higher ones, infinity
            // included, become the maximum.
            if (x >= 2.0 * static_cast<double>(std::numeric_limits<T>::max() / 2 + 1)) {
                return std::numeric_limits<T>::max();
            }
        } else {
            // A whole value within the type, as extremes of raw data mostly are, is itself
            // the rounded one; the library call is left for the rest.
            if (x >= static_cast<double>(std::numeric_limits<T>::lowest())
                && x <= static_cast<double>(std::numeric_limits<T>::max())) {
                // The range test has to come before this cast, because converting a double outside
                // the type is undefined in C++. 7.0 returns here as 7; 7.5 does not survive the
                // round trip and goes on to RoundTo.
                const T whole = static_cast<T>(x);
                if (static_cast<double>(whole) == x) {
                    return whole;
                }
            }
        }
        return RoundTo<T>(x);
    }
}

void StoreValue(void *values, TJXVarType t, std::int32_t i, double x)
{
    VisitElementKind(t, [&](auto kind) {
        using T = typename decltype(kind)::Element;
        if constexpr (IsMeasuredKind<decltype(kind)>) {
            static_cast<T *>(values)[static_cast<std::size_t>(i)] = StoredAs<T>(x);
        } else {
            throw EJXDUnsupportedInputDataType(t, nullptr);
        }
    });
}

// Writes section i's section into the section list at position k; a Section32 list takes
// each bound cut to 32 bits.
void StoreSection(void *sections, TJXVarType t, std::int32_t k, const TSection64 &s)
{
    const auto at = static_cast<std::size_t>(k);
    if (t == vtSection32) {
        static_cast<TSection32 *>(sections)[at] = {static_cast<std::int32_t>(s.nBegin),
                                                   static_cast<std::int32_t>(s.nEnd)};
    } else {
        static_cast<TSection64 *>(sections)[at] = s;
    }
}

// What ScaleData(result, gain, offset, u"?") builds from a result of NewResultData (numeric or
// ranged data on a plain array) with the values array given, made on the result itself before
// anyone else holds it: no data factory and no second data object. The scaling is the
// factory's, 1 * gain and 0 * gain + offset, so a zero offset keeps the sign the built view
// would get. bRanged tells that NewResultObject made ranged data (both its bounds were numbers),
// which saves asking the object.
TComPtr<IJXData> ScaledResult(const TComPtr<TJXDataNumeric> &result,
                              bool bRanged,
                              TComPtr<IArrayNew> values,
                              double gain,
                              double offset)
{
    const double g = 1 * gain;
    const double o = 0 * gain + offset;
    if (!(gain == 1 && offset == 0)) {
        if (bRanged) {
            // The static cast rests on bRanged alone, so the flag must match what NewResultObject
            // really created.
            auto *ranged = static_cast<TJXDataRanged *>(result.Get());
            double lo = ranged->GetMin() * g + o;
            double hi = ranged->GetMax() * g + o;
            // A negative gain turns the bounds round: 0 to 10 with gain −1 gives 0 to −10 before
            // the swap.
            if (lo > hi) {
                std::swap(lo, hi);
            }
            ranged->SetMin(lo);
            ranged->SetMax(hi);
        }
        if (values && (g != 1 || o != 0)) {
            values = CreateArrayGainOffset(values.Get(), g, o, /*bMerge=*/true);
        }
    }
    result->SetArray(std::move(values));
    return result;
}

double TypeLimit(TJXVarType type, bool bMax) noexcept
{
    return VisitElementKind(type, [bMax](auto kind) -> double {
        using T = typename decltype(kind)::Element;
        if constexpr (IsMeasuredKind<decltype(kind)>) {
            // lowest() is needed instead of min(), which for floating-point types is the smallest
            // positive normal value.
            return static_cast<double>(bMax ? std::numeric_limits<T>::max()
                                            : std::numeric_limits<T>::lowest());
        } else {
            return 0;
        }
    });
}

} // namespace

double TypeMin(TJXVarType type) noexcept
{
    return TypeLimit(type, false);
}

double TypeMax(TJXVarType type) noexcept
{
    return TypeLimit(type, true);
}

// Gathers over the selected section the value limits of the element types, the declared ranges and
// a common encoding. It continues c when the iterator goes on with a section begun earlier, and
// starts over at a section's first data.
void ScanDataRange(TDataInSectionIterator &it, TCacheDataRange &c)
{
    it.Rewind();
    while (it.Next()) {
        const TJXArrayInfo &info = it.CurrentInfo();
        const TJXVarType t = info.ElementType;
        const double g = info.Gain;
        const double o = info.Offset;
        double lo = -MaxDouble;
        double hi = MaxDouble;
        // An Int16 block with gain 0.001 and offset 0 can hold values from −32.768 to 32.767.
        // Float64 and non-numeric types keep the full double range as their limits.
        if (t >= vtInt8 && t <= vtFloat32) {
            lo = ClampDouble(TypeMin(t) * g + o, -MaxDouble, MaxDouble);
            hi = ClampDouble(TypeMax(t) * g + o, -MaxDouble, MaxDouble);
            OrderDouble(lo, hi);
        }
        double rMin = -MaxDouble;
        double rMax = MaxDouble;
        if (info.bRanged) {
            rMin = info.RangeMin;
            rMax = info.RangeMax;
        }
        if (it.FirstData() || !c.bValid) {
            c = {true, t, g, o, lo, hi, rMin, rMax};
            continue;
        }
        c.dMin = std::min(c.dMin, rMin);
        c.dMax = std::max(c.dMax, rMax);
        c.dDataMin = std::min(c.dDataMin, lo);
        c.dDataMax = std::max(c.dDataMax, hi);
        MergeEncoding(c, t, g, o);
    }
    if (c.ElementType == vtFloat64) {
        // Float64 results hold final values and not raw steps, so no scaling may remain for
        // MeasureSections to divide out.
        c.dGain = 1;
        c.dOffset = 0;
    }
}

bool CalcSectionMin(TDataInSectionIterator &it, TCacheMinMax &cache, double &value)
{
    double unused = 0;
    bool bMin = false;
    bool bMax = false;
    CalcSectionExtremes<true, false>(it, &cache, nullptr, value, unused, bMin, bMax);
    return bMin;
}

bool CalcSectionMax(TDataInSectionIterator &it, TCacheMinMax &cache, double &value)
{
    double unused = 0;
    bool bMin = false;
    bool bMax = false;
    CalcSectionExtremes<false, true>(it, nullptr, &cache, unused, value, bMin, bMax);
    return bMax;
}

bool CalcSectionTopTop(TDataInSectionIterator &it, TCacheTopTop &cache, double &value)
{
    double vMin = 0;
    double vMax = 0;
    bool bMin = false;
    bool bMax = false;
    CalcSectionExtremes<true, true>(it, &cache.CacheMin, &cache.CacheMax, vMin, vMax, bMin, bMax);
    // The span needs both extremes; without data in the section it is 0 and the function returns
    // false.
    value = bMax && bMin ? vMax - vMin : 0;
    return bMax && bMin;
}

double CalcSectionMean(TDataInSectionIterator &it, TCacheMean &cache)
{
    const TSection64 section = it.Section();
    // A section the cache has not begun starts empty, even when no block is visited.
    if (!Overlap(section, cache.Section)) {
        cache.bValid = false;
    }
    it.Rewind();
    while (it.Next()) {
        const TJXArrayInfo &info = it.CurrentInfo();
        double sum = 0;
        std::int64_t count = 0;
        if (info.Data) {
            sum = SumRawElements(info.ElementType, info.Data, it.DataStart(), it.DataLength());
            count = it.DataLength();
        } else if (TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(info.JXData)) {
            const TSection64 &part = it.CurrentDataSection();
            for (std::int64_t k = part.nBegin; k <= part.nEnd; ++k) {
                sum += numeric->GetValue(k);
            }
            count = std::max<std::int64_t>(part.nEnd - part.nBegin + 1, 0);
        }
        if (it.FirstData() || !cache.bValid) {
            cache.dSum = 0;
            cache.nSummedCount = 0;
            cache.bValid = true;
        }
        // The scaling is applied to the sum instead of to each element. Raw 1, 2, 3 with gain 2
        // and offset 1 give 6·2 + 1·3 = 15, and divided by 3 the mean 5. Sum and count continue
        // across calls as long as the section does.
        cache.dSum = sum * info.Gain + info.Offset * static_cast<double>(count) + cache.dSum;
        cache.nSummedCount += count;
    }
    if (cache.nSummedCount == 0) {
        // Zero elements must not reach the division below. The flag also tells TWorkerMean that
        // the section had no data.
        cache.bValid = false;
    }
    if (!cache.bValid) {
        return 0;
    }
    cache.Section = section;
    return cache.dSum / static_cast<double>(cache.nSummedCount);
}

TCustomWorkerSectionMeasure::TCustomWorkerSectionMeasure()
{
    FSinglePass = true;
}

// Each override calls its base first and then clears the cache it adds, so a new cache in a
// derived worker needs the same treatment or stale values would be continued.
void TCustomWorkerSectionMeasure::InvalidateCache()
{
    TCustomWorkerDataTrigger::InvalidateCache();
    FCacheDataRange.bValid = false;
}

void TCustomWorkerSectionMeasure::CalculateSections(TComPtr<IJXData> &result)
{
    const std::int32_t count = SectionCount();
    if (count <= 0) {
        // Without a complete section only a single block or the start of a stream gets a result,
        // an empty one; in other cases result is left as it came in.
        if (FNextOutputBlock == dbtBlock || FNextOutputBlock == dbtStreamStart) {
            result = NoSectionsResult();
            if (auto *custom = dynamic_cast<TJXCustomData *>(result.Get())) {
                custom->SetFlags(NoSectionFlags);
            }
        }
    } else {
        // The scan covers everything from the first section's begin to the last one's end, because
        // all values of the result share one element type, one scaling and one range.
        FDataIterator.SelectSection({DataSectionAt(0).nBegin, DataSectionAt(count - 1).nEnd});
        ScanDataRange(FDataIterator, FCacheDataRange);
        result = MeasureSections();
    }
    TSection64 pending;
    // The pending section comes after the complete ones because it uses the same iterator and
    // caches. Taken earlier, it would replace the encoding and range that MeasureSections reads.
    if (TakePendingRange(pending)) {
        FDataIterator.SelectSection(pending);
        ScanDataRange(FDataIterator, FCacheDataRange);
        AggregatePending();
    } else if (TakeOpenPendingRange(pending)) {
        // The data stays queued: should it fail here (a NaN), the next call reads it again
        // from the section's start and fails there, as it would have without this.
        try {
            FDataIterator.SelectSection(pending);
            ScanDataRange(FDataIterator, FCacheDataRange);
            AggregatePending();
        } catch (...) {
            // The exception ends here, so the result already built for the complete sections still
            // reaches the caller.
            DropOpenPending();
        }
    }
}

// Runs calc once per section in order and collects the stored values. calc writes the value to be
// stored into its argument and returns whether the section had data. That answer counts only with
// FEmptySections set: sections without data are then left out, and a list of the remaining
// sections becomes the base of the result.
template <class Calc>
TComPtr<IArrayNew>
TCustomWorkerSectionMeasure::FillSections(TJXDataNumeric *result, TJXVarType t, Calc calc)
{
    const std::int32_t count = SectionCount();
    double v = 0;
    if (!FEmptySections) {
        // The element type is chosen once, and the values are written into storage of their
        // own that the array then takes over; a kind no value is stored in raises as
        // StoreValue does.
        return VisitElementKind(t, [&](auto kind) -> TComPtr<IArrayNew> {
            using T = typename decltype(kind)::Element;
            if constexpr (IsMeasuredKind<decltype(kind)>) {
                TDynArray<T> storage = NewDynArray(TStorage<T>(static_cast<std::size_t>(count)));
                T *out = storage->data();
                for (std::int32_t i = 0; i < count; ++i) {
                    FDataIterator.SelectSection(DataSectionAt(i));
                    // The answer is ignored on this path, so a section without data keeps its
                    // place with the value calc leaves for it, and value i belongs to section i.
                    calc(v);
                    out[static_cast<std::size_t>(i)] = StoredAs<T>(v);
                }
                return TArrayNew<T>::Create(std::move(storage), ResultLow());
            } else {
                throw EJXDUnsupportedInputDataType(t, nullptr);
            }
        });
    }
    TComPtr<IArrayNew> values = TJXArray::Create(t, count, ResultLow());
    TComPtr<IJXData> sectionList = NewSectionsData();
    TComPtr<IArrayNew> sections = sectionList->GetArray();
    const TJXVarType sectionType = sections->GetElementType();
    std::int32_t k = 0;
    {
        // The accessors live in a block of their own so that they are released before the arrays
        // are sliced below.
        TComPtr<IArrayNewAccessor> valuesAccess = values->GetAccessor();
        void *out = valuesAccess->GetDataPointer();
        TComPtr<IArrayNewAccessor> sectionsAccess = sections->GetAccessor();
        void *sectionsOut = sectionsAccess->GetDataPointer();
        for (std::int32_t i = 0; i < count; ++i) {
            FDataIterator.SelectSection(DataSectionAt(i));
            // k counts the sections with data and falls behind i at each empty one. If the second
            // of three is empty, sections 0 and 2 land at positions 0 and 1, and both arrays are
            // cut to length 2.
            if (calc(v)) {
                StoreValue(out, t, k, v);
                StoreSection(sectionsOut, sectionType, k, SectionAt(i));
                ++k;
            }
        }
    }
    auto *listData = dynamic_cast<TJXCustomData *>(sectionList.Get());
    listData->SetArray(sections->Slice(sections->GetLow(), k));
    // The list's base still spans the first to the last section, including those left out.
    listData->SetBase(CreateSectionData(SectionAt(0).nBegin,
                                        SectionAt(count - 1).nEnd,
                                        listData->GetBase(),
                                        DataFlagEnds,
                                        0,
                                        0));
    result->SetBase(sectionList);
    return values->Slice(values->GetLow(), k);
}

void TCustomWorkerMinMax::InvalidateCache()
{
    TCustomWorkerSectionMeasure::InvalidateCache();
    FCacheMinMax.bValid = false;
}

TComPtr<IJXData> TCustomWorkerMinMax::NoSectionsResult()
{
    TComPtr<IJXDataRanged> r = FrontRanged();
    // Without a ranged front block both bounds are NaN, which is how a result without a range is
    // requested.
    return NewResultData(vtInt8, r ? r->GetMin() : NaN, r ? r->GetMax() : NaN);
}

// An extreme is one of the input's own values, so with a common integer encoding it falls on a raw
// step. It is stored as that step, and ScaledResult puts the scaling back. With gain 0.5 and
// offset 1, a minimum of −3 is stored as (−3 − 1)·2 = −8, which reads as −8·0.5 + 1 = −3.
TComPtr<IJXData> TCustomWorkerMinMax::MeasureSections()
{
    TJXVarType t = vtInt8;
    double g = 1;
    double o = 0;
    if (FCacheDataRange.bValid) {
        t = FCacheDataRange.ElementType;
        g = FCacheDataRange.dGain;
        o = FCacheDataRange.dOffset;
        if (!IsNumericType(t)) {
            throw EJXDUnsupportedInputDataType(t, nullptr);
        }
    }
    double inv = 1 / g;
    if (!std::isfinite(inv) || !std::isfinite(g) || !std::isfinite(o)) {
        // A gain of 0 has no raw steps: plain values.
        t = vtFloat64;
        g = 1;
        o = 0;
        inv = 1;
    }
    TComPtr<TJXDataNumeric> result;
    bool bRanged = false;
    if (RangeKnown(FCacheDataRange)) {
        // The range is converted into raw steps like the values, because ScaledResult scales both.
        double lo = (FCacheDataRange.dMin - o) * inv;
        double hi = (FCacheDataRange.dMax - o) * inv;
        OrderDouble(lo, hi);
        result = NewResultObject(lo, hi);
        bRanged = !(std::isnan(lo) || std::isnan(hi));
    } else {
        result = NewResultObject(NaN, NaN);
    }
    TComPtr<IArrayNew> values = FillSections(result.Get(), t, [&](double &stored) {
        double v = 0;
        const bool any = FCalcSectionMinMax(FDataIterator, FCacheMinMax, v);
        // A section without data has v = 0 and stores −o·inv, which the scaling turns back into 0.
        stored = (v - o) * inv;
        return any;
    });
    return ScaledResult(result, bRanged, std::move(values), g, o);
}

void TCustomWorkerMinMax::AggregatePending()
{
    double v = 0;
    // The value is dropped; the call matters for what it leaves in the cache.
    FCalcSectionMinMax(FDataIterator, FCacheMinMax, v);
}

TWorkerMin::TWorkerMin()
{
    // The choice of function is all that separates the minimum worker from the maximum worker; the
    // shared code in TCustomWorkerMinMax calls it through this pointer.
    FCalcSectionMinMax = &CalcSectionMin;
}

TWorkerMax::TWorkerMax()
{
    FCalcSectionMinMax = &CalcSectionMax;
}

void TWorkerTopTop::InvalidateCache()
{
    TCustomWorkerSectionMeasure::InvalidateCache();
    FCacheTopTop.CacheMin.bValid = false;
    FCacheTopTop.CacheMax.bValid = false;
}

TComPtr<IJXData> TWorkerTopTop::NoSectionsResult()
{
    TComPtr<IJXDataRanged> r = FrontRanged();
    // A span runs from 0 to the width of the input's range. That difference can overflow to
    // infinity, hence the cap.
    return r ? NewResultData(vtInt8, 0, std::min(r->GetMax() - r->GetMin(), MaxDouble))
             : NewResultData(vtInt8, NaN, NaN);
}

TComPtr<IJXData> TWorkerTopTop::MeasureSections()
{
    // No data in the whole span stores as minimum and maximum do then: 0 in UInt8.
    TJXVarType t = vtUInt8;
    double g = 1;
    if (FCacheDataRange.bValid) {
        // A span is a difference, so the offset cancels and the sign of the gain does not matter.
        g = std::fabs(FCacheDataRange.dGain);
        switch (FCacheDataRange.ElementType) {
        case vtInt8:
            // The span of a signed type needs the unsigned type of the same width: from −128 to
            // 127 there are 255 steps, too many for Int8 but just right for UInt8. Int64 goes to
            // Float64 instead.
            t = vtUInt8;
            break;
        case vtInt16:
            t = vtUInt16;
            break;
        case vtInt32:
            t = vtUInt32;
            break;
        case vtInt64:
            t = vtFloat64;
            break;
        default:
            t = FCacheDataRange.ElementType;
            break;
        }
        if (!IsNumericType(t)) {
            throw EJXDUnsupportedInputDataType(t, nullptr);
        }
    }
    double inv = 1 / g;
    if (!std::isfinite(inv) || !std::isfinite(g)) {
        t = vtFloat64;
        g = 1;
        inv = 1;
    }
    double c = FCacheDataRange.bValid ? inv * (FCacheDataRange.dMax - FCacheDataRange.dMin) : 0;
    if (c > MaxDouble) {
        c = MaxDouble;
    }
    TComPtr<TJXDataNumeric> result = NewResultObject(0, c);
    const bool bRanged = !std::isnan(c);
    // The stored span is capped by the input's range and by the element type. With UInt8, gain 0.1
    // and a range of 0 to 30, c is 300 and the limit 255. When c is NaN the comparison fails and
    // the type's maximum applies.
    const double limit = c < TypeMax(t) ? c : TypeMax(t);
    TComPtr<IArrayNew> values = FillSections(result.Get(), t, [&](double &stored) {
        double v = 0;
        const bool any = CalcSectionTopTop(FDataIterator, FCacheTopTop, v);
        const double x = v * inv;
        // A NaN is caught here as well, because conversion to an integer type has no value for it.
        stored = std::isnan(x) || x > limit ? limit : x;
        return any;
    });
    return ScaledResult(result, bRanged, std::move(values), g, 0);
}

void TWorkerTopTop::AggregatePending()
{
    double v = 0;
    CalcSectionTopTop(FDataIterator, FCacheTopTop, v);
}

void TWorkerMean::InvalidateCache()
{
    TCustomWorkerSectionMeasure::InvalidateCache();
    FCacheMean.bValid = false;
}

TComPtr<IJXData> TWorkerMean::NoSectionsResult()
{
    return NewResultData(vtFloat64, NaN, NaN);
}

TComPtr<IJXData> TWorkerMean::MeasureSections()
{
    // A mean cannot lie outside the range of its values, so the input's range is passed on
    // unchanged. Means seldom fall on raw steps, hence Float64 values without a scaling view.
    TComPtr<TJXDataNumeric> result =
        RangeKnown(FCacheDataRange)
            ? NewResultObject(FCacheDataRange.dMin, FCacheDataRange.dMax)
            : NewResultObject(NaN, NaN);
    result->SetArray(FillSections(result.Get(), vtFloat64, [&](double &stored) {
        stored = CalcSectionMean(FDataIterator, FCacheMean);
        return FCacheMean.bValid;
    }));
    return result;
}

void TWorkerMean::AggregatePending()
{
    CalcSectionMean(FDataIterator, FCacheMean);
}

} // namespace kelvara
