/*
 * Finds the maxima and minima of a signal and derives relative figures per cylinder from them.
 * SplitDataAtExtremes yields values whose base holds their positions, and that in turn has the
 * signal's axis as its base. RelativeCompression expects this chain for both kinds, and Compute
 * pairs each peak with the valley after it. Swing and duration are scaled to their largest value,
 * averaged into the compression and passed to CorrectCompression. Failures give null results
 * instead of exceptions.
 */
#include "processing/blocks/automotive/RelativeCompression.h"

#include "common/UnitRoutines.h"
#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXCustomData.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataRanged.h"
#include "signals/NumericElementTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <vector>

namespace kelvara {
namespace {

// Makes a row of n doubles with the fixed range 0 … 100, matching the percentages Compute writes.
// The base is optional.
TComPtr<TJXDataRanged> CylinderRow(std::int32_t n, IJXData *base)
{
    TComPtr<TJXDataRanged> row = NewData<TJXDataRanged>();
    row->SetArray(TJXArray::Create(vtFloat64, n, 0));
    row->SetMin(0);
    row->SetMax(100);
    row->SetUnit(WideString(NoUnitText));
    if (base) {
        row->SetBase(TComPtr<IJXData>(base));
    }
    return row;
}

// peak − valley without overflow: 64-bit integers for the integer types, double for floats.
template <class T>
double Swing(T peak, T valley) noexcept
{
    // Widening first keeps the sign and the full span: unsigned 10 − 20 gives −10, and 8-bit 127 −
    // (−128) gives 255.
    if constexpr (std::is_integral_v<T>) {
        return static_cast<double>(static_cast<std::int64_t>(peak)
                                   - static_cast<std::int64_t>(valley));
    } else {
        return static_cast<double>(peak) - static_cast<double>(valley);
    }
}

// The extremes' values and positions after the start.
struct TExtremes
{
    const void *Values = nullptr;
    const std::int32_t *Indices = nullptr;
    std::int32_t Count = 0;
};

// Fills a with the swings and d with the distances from each peak to its valley, both as
// percentages of their largest value. The caller guarantees n peaks and n + o valleys. Swings of
// 80 and 60 become 100 and 75; when no value is positive, the whole row is 0.
template <class T>
void Cylinders(const TExtremes &peaks,
               const TExtremes &valleys,
               std::int32_t o,
               std::int32_t n,
               double *a,
               double *d) noexcept
{
    const auto *pv = static_cast<const T *>(peaks.Values);
    const auto *vv = static_cast<const T *>(valleys.Values);
    double amax = 0;
    double dmax = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        a[i] = Swing<T>(pv[i], vv[i + o]);
        d[i] = static_cast<double>(static_cast<std::int64_t>(valleys.Indices[i + o])
                                   - peaks.Indices[i]);
        amax = std::max(amax, a[i]);
        dmax = std::max(dmax, d[i]);
    }
    for (std::int32_t i = 0; i < n; ++i) {
        a[i] = amax > 0 ? a[i] * 100 / amax : 0;
        d[i] = dmax > 0 ? d[i] * 100 / dmax : 0;
    }
}

// The extremes of one input: its values array, its Index32 positions and their base.
struct TExtremeInput
{
    TComPtr<IArrayNew> Values;
    TComPtr<IArrayNew> Indices;
    TComPtr<IJXData> Base;
};

// Follows the chain from the values to their positions and on to the axis, the shape
// SplitDataAtExtremes builds. The axis may still be null on success, so Compute checks it.
bool TakeExtremes(IJXData *data, TExtremeInput &input)
{
    if (!data || !Query<IJXDataNumeric>(TComPtr<IJXData>(data))) {
        return false;
    }
    input.Values = data->GetArray();
    const TComPtr<IJXData> index = data->GetBase();
    if (!input.Values || !index) {
        return false;
    }
    input.Indices = index->GetArray();
    if (!input.Indices || input.Indices->GetElementType() != vtIndex32) {
        return false;
    }
    input.Base = index->GetBase();
    return true;
}

// The first extreme at or after position s; count when there is none.
std::int32_t FirstFrom(const std::int32_t *indices, std::int32_t count, std::int64_t s)
{
    std::int32_t i = 0;
    // The scan relies on positions in ascending order.
    while (i < count && indices[i] < s) {
        ++i;
    }
    return i;
}

// Fills a, d and c, each with room for n values, and returns false when the inputs do not fit
// together or hold too few extremes.
bool Compute(IJXData *maxima,
             IJXData *minima,
             double *a,
             double *d,
             double *c,
             std::int32_t n,
             double startTime)
{
    TExtremeInput peaks;
    TExtremeInput valleys;
    if (!TakeExtremes(maxima, peaks) || !TakeExtremes(minima, valleys)) {
        return false;
    }
    const TJXVarType type = peaks.Values->GetElementType();
    // Both inputs must share the same base object, because their positions are subtracted from
    // each other and only have meaning on one axis.
    if (type != valleys.Values->GetElementType() || !peaks.Base
        || peaks.Base.Get() != valleys.Base.Get()) {
        return false;
    }
    const TComPtr<IJXDataLinear> axis = Query<IJXDataLinear>(peaks.Base);
    if (!axis || n < 1) {
        return false;
    }
    // The accessors stay in scope to the end because the raw pointers below come from them.
    const TComPtr<IArrayNewAccessor> pv = peaks.Values->GetAccessor();
    const TComPtr<IArrayNewAccessor> pi = peaks.Indices->GetAccessor();
    const TComPtr<IArrayNewAccessor> vv = valleys.Values->GetAccessor();
    const TComPtr<IArrayNewAccessor> vi = valleys.Indices->GetAccessor();
    const std::int32_t p = std::min(peaks.Values->GetLength(), peaks.Indices->GetLength());
    const std::int32_t v = std::min(valleys.Values->GetLength(), valleys.Indices->GetLength());
    const auto *peakIndex = static_cast<const std::int32_t *>(pi->GetDataPointer());
    const auto *valleyIndex = static_cast<const std::int32_t *>(vi->GetDataPointer());
    if (p <= 0 || v <= 0) {
        return false;
    }
    std::int64_t s = 0;
    const double delta = axis->GetDelta();
    if (startTime > 0 && delta > 0) {
        // The start time becomes a number of samples: 0.5 with a delta of 0.001 gives 500. The
        // negated limit keeps the number within 32-bit positions and also rejects NaN.
        const double steps = std::nearbyint(startTime / delta);
        if (!(std::fabs(steps) < 2e9)) {
            return false;
        }
        s = static_cast<std::int64_t>(steps);
    }
    // After this test at least one peak and one valley remain, so the searches below find an entry
    // and Indices[0] can be read.
    if (peakIndex[p - 1] < s || valleyIndex[v - 1] < s) {
        return false;
    }
    const std::int32_t firstPeak = FirstFrom(peakIndex, p, s);
    const std::int32_t firstValley = FirstFrom(valleyIndex, v, s);
    const auto elementSize = static_cast<std::size_t>(peaks.Values->GetElementSize());
    // The element type is known only at run time, so the start is found in bytes.
    const TExtremes peakList{static_cast<const char *>(pv->GetDataPointer())
                                 + elementSize * static_cast<std::size_t>(firstPeak),
                             peakIndex + firstPeak,
                             p - firstPeak};
    const TExtremes valleyList{static_cast<const char *>(vv->GetDataPointer())
                                   + elementSize * static_cast<std::size_t>(firstValley),
                               valleyIndex + firstValley,
                               v - firstValley};
    // A valley at or before the first peak is skipped, so each peak meets the valley that follows
    // it. With peaks at 100 and 200 and valleys at 50, 150 and 250, o is 1 and the pairs are
    // 100–150 and 200–250.
    const std::int32_t o = valleyList.Indices[0] <= peakList.Indices[0] ? 1 : 0;
    if (std::min(peakList.Count, valleyList.Count - o) < n) {
        return false;
    }
    // The visitor passes a value of the element type, and its decltype selects the Cylinders
    // instance; an unsupported type makes the call fail.
    if (!VisitNumericType</*bUInt64=*/false>(type, [&](auto zero) {
            Cylinders<decltype(zero)>(peakList, valleyList, o, n, a, d);
        })) {
        return false;
    }
    for (std::int32_t i = 0; i < n; ++i) {
        c[i] = (a[i] + d[i]) * 0.5;
    }
    CorrectCompression({c, static_cast<std::size_t>(n)});
    return true;
}

// The accessor goes to the caller, who has to keep it for as long as the pointer is used.
double *RowValues(TJXDataRanged *row, TComPtr<IArrayNewAccessor> &access)
{
    access = row->GetArray()->GetAccessor();
    return static_cast<double *>(access->GetDataPointer());
}

} // namespace

// Replaces a single excessive maximum by the mean m of the other values without the minimum, then
// scales the row back to 100. It acts only when the maximum directly follows the minimum, counting
// the first cylinder as following the last. From 80, 60, 100, 80, m is 80 and the row becomes 80,
// 60, 80, 80, then 100, 75, 100, 100.
void CorrectCompression(std::span<double> c)
{
    const auto n = static_cast<std::int32_t>(c.size());
    // With fewer than three values nothing would remain for m, whose divisor is n − 2.
    if (n < 3) {
        return;
    }
    double cmin = 100;
    double cmax = 0;
    std::int32_t imin = 0;
    std::int32_t imax = 0;
    double sum = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        if (c[i] < cmin) {
            cmin = c[i];
            imin = i;
        }
        if (c[i] > cmax) {
            cmax = c[i];
            imax = i;
        }
        sum += c[i];
    }
    const double m = (sum - cmin - cmax) / (n - 2);
    std::int32_t k = 0;
    std::int32_t j = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        if (c[i] < m - 10 || c[i] > m + 10) {
            ++k;
            j = i;
        }
    }
    const bool follows = imax == imin + 1 || (imax == 0 && imin == n - 1);
    // Either the maximum is the only value more than 10 away from m, or exactly two are, the
    // maximum above and the minimum below.
    if (!follows || !((k == 1 && j == imax) || (k == 2 && cmax > m + 10 && cmin < m - 10))) {
        return;
    }
    c[imax] = m;
    const double largest = *std::max_element(c.begin(), c.end());
    if (largest > 0) {
        for (double &value : c) {
            value *= 100 / largest;
        }
    }
}

TComPtr<IJXData> EmptyCylinderData(std::int32_t n)
{
    return CylinderRow(std::max(0, n), nullptr);
}

void RelativeCompression(IJXData *maxima,
                         IJXData *minima,
                         TComPtr<IJXData> &amplitude,
                         TComPtr<IJXData> &duration,
                         TComPtr<IJXData> &compression,
                         std::int32_t cylinderCount,
                         double startTime) noexcept
{
    // The results are cleared first and set only after Compute succeeds, so the caller gets all
    // three or none.
    amplitude = nullptr;
    duration = nullptr;
    compression = nullptr;
    try {
        const std::int32_t n = std::max(0, cylinderCount);
        TComPtr<TJXDataLinear> axis = NewData<TJXDataLinear>(/*continuous=*/false);
        // Start and delta of 1 number the cylinders 1 … n; the three rows share this axis.
        axis->SetStart(1);
        axis->SetDelta(1);
        axis->SetUnit(WideString(NoUnitText));
        axis->SetArray(axis->GetArray()->Slice(0, n));
        const TComPtr<TJXDataRanged> a = CylinderRow(n, axis.Get());
        const TComPtr<TJXDataRanged> d = CylinderRow(n, axis.Get());
        const TComPtr<TJXDataRanged> c = CylinderRow(n, axis.Get());
        TComPtr<IArrayNewAccessor> aa;
        TComPtr<IArrayNewAccessor> da;
        TComPtr<IArrayNewAccessor> ca;
        if (!Compute(maxima,
                     minima,
                     RowValues(a.Get(), aa),
                     RowValues(d.Get(), da),
                     RowValues(c.Get(), ca),
                     n,
                     startTime)) {
            return;
        }
        amplitude = a;
        duration = d;
        compression = c;
    } catch (...) {
        amplitude = nullptr;
        duration = nullptr;
        compression = nullptr;
    }
}

// Walks the signal and accepts an extreme once the signal has moved away from it by more than the
// hysteresis. For 0, 5, 3, 6, 1 and hysteresis 2, the drop from 5 to 3 is not enough, and the fall
// to 1 confirms the maximum 6 at position 3. Data without matching extremes gives an empty result,
// while null means unusable data or a failure.
TComPtr<IJXData> SplitDataAtExtremes(IJXData *data, TExtremeKind kind, double hysteresis)
{
    try {
        if (!data || !IsNumericData(data) || !data->GetArray()) {
            return nullptr;
        }
        TComPtr<IJXData> plain;
        TComPtr<IJXDataScaled> scaled;
        double gain = 1;
        double offset = 0;
        WideString unit;
        plain = GetDataScalingAndUnit(data, scaled, gain, offset, unit);
        const TComPtr<IArrayNew> array = plain->GetArray();
        // The copy has gain and offset applied, so the hysteresis is compared in scaled units.
        const TComPtr<IArrayNew> values = CopyArrayAs(array.Get(), vtFloat64, gain, offset, 0);
        const std::int32_t n = values->GetLength();
        const auto low = static_cast<std::int32_t>(values->GetLow());
        std::vector<double> found;
        std::vector<std::int32_t> at;
        if (n > 0) {
            const TComPtr<IArrayNewAccessor> access = values->GetAccessor();
            const auto *x = static_cast<const double *>(access->GetDataPointer());
            // direction: 0 not yet known, +1 rising towards a maximum, −1 falling.
            std::int32_t direction = 0;
            double high = x[0];
            double lowValue = x[0];
            std::int32_t highAt = 0;
            std::int32_t lowAt = 0;
            for (std::int32_t i = 1; i < n; ++i) {
                const double value = x[i];
                if (value > high) {
                    high = value;
                    highAt = i;
                }
                if (value < lowValue) {
                    lowValue = value;
                    lowAt = i;
                }
                if (direction >= 0 && value < high - hysteresis) {
                    // A first turn out of the unknown direction only sets the direction, so the
                    // signal's starting value is not reported as an extreme.
                    if (direction > 0 && kind == TExtremeKind::Maxima) {
                        found.push_back(high);
                        at.push_back(low + highAt);
                    }
                    direction = -1;
                    // The search for the opposite extreme restarts at the current value, so an
                    // older minimum cannot carry over.
                    lowValue = value;
                    lowAt = i;
                } else if (direction <= 0 && value > lowValue + hysteresis) {
                    if (direction < 0 && kind == TExtremeKind::Minima) {
                        found.push_back(lowValue);
                        at.push_back(low + lowAt);
                    }
                    direction = 1;
                    high = value;
                    highAt = i;
                }
            }
        }
        const auto count = static_cast<std::int32_t>(found.size());
        TComPtr<TJXCustomData> index = NewData<TJXCustomData>();
        index->SetArray(TJXArray::CreateOfRaw(vtIndex32, at.data(), count, 0));
        // Compute compares this base by identity, so maxima and minima must come from data with
        // the same base object.
        index->SetBase(plain->GetBase());
        TComPtr<TJXDataNumeric> result = NewData<TJXDataNumeric>();
        result->SetArray(TJXArray::CreateOfRaw(vtFloat64, found.data(), count, 0));
        result->SetBase(index);
        result->SetUnit(unit);
        return result;
    } catch (...) {
        return nullptr;
    }
}

} // namespace kelvara
