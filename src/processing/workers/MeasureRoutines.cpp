/*
 * Takes measurements by running a worker over the data through TCustomWorkerDataTrigger::Perform,
 * and scales a data object to peak 1 from its extremes. Normalizing needs both the minimum and the
 * maximum, since the largest magnitude may lie on the negative side.
 */
#include "processing/workers/MeasureRoutines.h"

#include "data/objects/JXDataIndexRoutines.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/JXNestedData.h"
#include "processing/workers/TWorkerMinMax.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

TComPtr<IJXData> MeasureMin(IJXData *data, IJXData *base, bool bIncludeIncompleteSections)
{
    return TCustomWorkerDataTrigger::Perform<TWorkerMin>(data, base, bIncludeIncompleteSections);
}

TComPtr<IJXData> MeasureMax(IJXData *data, IJXData *base, bool bIncludeIncompleteSections)
{
    return TCustomWorkerDataTrigger::Perform<TWorkerMax>(data, base, bIncludeIncompleteSections);
}

TComPtr<IJXData> MeasureTopTop(IJXData *data, IJXData *base)
{
    return TCustomWorkerDataTrigger::Perform<TWorkerTopTop>(data, base);
}

TComPtr<IJXData> NormalizeToPeak(IJXData *data, std::int32_t nBits)
{
    if (!data) {
        return nullptr;
    }
    double peak = 0;
    TIndexRange range;
    TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(TComPtr<IJXData>(data));
    // Linear data has its extremes at its two ends, so reading both spares a pass over the
    // samples. Without an index range the numeric branch is tried instead.
    if (linear && GetDataIndexRange(data, range)) {
        const double first = std::fabs(linear->GetValue(range.First));
        const double last = std::fabs(linear->GetValue(range.Last));
        peak = first > last ? first : last;
    } else if (Supports<IJXDataNumeric>(data)) {
        double vMin = 0;
        double vMax = 0;
        if (!TryGetValueAtBaseIndex(MeasureMin(data, nullptr, false).Get(), 0, vMin, nullptr)
            || !TryGetValueAtBaseIndex(MeasureMax(data, nullptr, false).Get(), 0, vMax, nullptr)) {
            return nullptr;
        }
        peak = std::fabs(vMin) > std::fabs(vMax) ? std::fabs(vMin) : std::fabs(vMax);
    } else {
        return nullptr;
    }
    if (peak == 0 || !std::isfinite(peak)) {
        return TComPtr<IJXData>(data);
    }
    // A DAC of 1 bit has no positive code; it gets no correction.
    if (nBits > 1) {
        // For 8 bits steps is 128 and the peak grows by 128/127, so after scaling it lands on
        // 127/128. ldexp works in double, so 64 bits give 2^63 without integer overflow.
        const double steps = std::ldexp(1.0, std::min(nBits, 64) - 1);
        peak = peak * steps / (steps - 1);
    }
    return ScaleData(data, 1 / peak, 0, u"?");
}

} // namespace kelvara
