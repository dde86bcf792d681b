/*
 * Clamps numeric data between two physical limits and picks the cheapest form of result that can
 * hold them. DoWork splits the input into a raw array with gain and offset, then compares the
 * array's physical extremes with the limits; input that needs no clipping leaves as the same
 * object. Otherwise each exceeded limit is converted back to a raw code through RawCode. If that
 * succeeds, ClipRaw works on the codes and the scaling is put back around the result; if not,
 * ClipScaled writes physical floats. That one choice, integerPath, also decides the element type,
 * the units of the range and the final unit, so these must stay in step.
 */
#include "processing/workers/TWorkerClipper.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "processing/workers/ScaledInput.h"
#include "processing/workers/WorkerResults.h"
#include "signals/NumericElementTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace kelvara {
namespace {

// Limits closer to a raw code than this count as falling on it.
constexpr double CodeTolerance = 1e-12;

// The raw code z stands for, when it is one that T holds.
template <class T>
bool RawCode(double z, std::int64_t &code) noexcept
{
    if (!std::isfinite(z) || std::fabs(z - std::trunc(z)) > CodeTolerance) {
        return false;
    }
    const double rounded = std::round(z);
    // A whole number outside T is refused too: for UInt8 data with gain 1 and offset 0, a ClipMax
    // of −1 gives code −1, which sends the caller to the float path.
    if (rounded < static_cast<double>(std::numeric_limits<T>::min())
        || rounded > static_cast<double>(std::numeric_limits<T>::max())) {
        return false;
    }
    code = static_cast<std::int64_t>(rounded);
    return true;
}

// Physical values raw·gain + offset limited to min … max.
template <class T, class R>
void ClipScaled(
    const T *raw, R *out, std::int32_t n, double gain, double offset, double min, double max)
{
    for (std::int32_t i = 0; i < n; ++i) {
        double v = static_cast<double>(raw[i]) * gain + offset;
        // The maximum is applied first, so with min above max the minimum wins: limits 2 and 1
        // turn 5 into 1 and then into 2. A NaN fails both comparisons and stays NaN.
        v = v > max ? max : v;
        v = v < min ? min : v;
        out[i] = static_cast<R>(v);
    }
}

// Raw codes limited to low … high.
template <class T>
void ClipRaw(const T *raw, T *out, std::int32_t n, T low, T high)
{
    for (std::int32_t i = 0; i < n; ++i) {
        T v = raw[i];
        v = v > high ? high : v;
        v = v < low ? low : v;
        out[i] = v;
    }
}

} // namespace

TComPtr<IJXData> TWorkerClipper::Perform(IJXData *input, double min, double max)
{
    return ProcessOnce<TWorkerClipper>(input, [&](TWorkerClipper &worker) {
        worker.SetClipMin(min);
        worker.SetClipMax(max);
    });
}

TComPtr<IJXData> TWorkerClipper::GetEmptyResult()
{
    return CreateNumericData(u"?");
}

void TWorkerClipper::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    const TNumericInput in = SplitNumericInput(input.Get());
    if (!in.Array) {
        return;
    }
    // The scaling the kernels apply.
    const double gain = in.Gain;
    const double offset = in.Offset;
    const TJXVarType type = in.Array->GetElementType();
    double rawMin = 0;
    double rawMax = 0;
    ArrayMinMax(in.Array.Get(), rawMin, rawMax);
    // A negative gain turns the raw extremes round.
    const double lo = std::min(rawMin * gain + offset, rawMax * gain + offset);
    const double hi = std::max(rawMin * gain + offset, rawMax * gain + offset);
    // A value equal to a limit counts as inside. The two sides are kept apart because only a limit
    // that is exceeded has to fall on a raw code.
    const bool needLow = FClipMin > lo;
    const bool needHigh = hi > FClipMax;
    if (!needLow && !needHigh) {
        if (const PIJXData slot = GetOutput(0)) {
            *slot = input;
        }
        return;
    }
    // Tested after the pass-through above, so UInt64 data already inside the limits still reaches
    // the output.
    if (type < vtInt8 || type > vtFloat64 || type == vtUInt64) {
        return;
    }

    // The raw limits: with a negative gain the physical minimum bounds the codes from above.
    // A gain of 0 has no raw limits at all.
    bool integerPath = type != vtFloat32 && type != vtFloat64 && gain != 0;
    std::int64_t limLow = 0;
    std::int64_t limHigh = 0;
    VisitElementKind(type, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number
                      && std::is_integral_v<typename K::Element>) {
            using T = typename K::Element;
            // Starting from the full range of T makes a side that needs no clipping a limit no
            // code can exceed.
            limLow = static_cast<std::int64_t>(std::numeric_limits<T>::min());
            limHigh = static_cast<std::int64_t>(std::numeric_limits<T>::max());
            if (!integerPath) {
                return;
            }
            // With gain −0.5, offset 0 and limits −10 … 20, the low code comes from the maximum,
            // 20 / −0.5 = −40, and the high code from the minimum, −10 / −0.5 = 20.
            const bool needRawLow = gain > 0 ? needLow : needHigh;
            const bool needRawHigh = gain > 0 ? needHigh : needLow;
            const double limitOfLow = gain > 0 ? FClipMin : FClipMax;
            const double limitOfHigh = gain > 0 ? FClipMax : FClipMin;
            // One needed limit between codes is enough to give up the integer type: with gain 0.5
            // and offset 0, a limit of 1.25 would be code 2.5.
            if (needRawLow && !RawCode<T>((limitOfLow - offset) / gain, limLow)) {
                integerPath = false;
            }
            if (needRawHigh && !RawCode<T>((limitOfHigh - offset) / gain, limHigh)) {
                integerPath = false;
            }
        }
    });
    const TJXVarType resultType = integerPath ? type : FloatJXVarTypeFor(type);
    if (resultType == vtUndefined) {
        return;
    }

    TComPtr<TJXDataNumeric> result;
    if (const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(in.Plain)) {
        double low = 0;
        double high = 0;
        // The range is in the units of the stored values: raw codes here, since the scaling is
        // applied around the result later, physical values in the other branch. Dividing by gain
        // relies on integerPath being false for a gain of 0.
        if (integerPath) {
            const double a = (FClipMin - offset) / gain;
            const double b = (FClipMax - offset) / gain;
            low = std::max(std::min(a, b), ranged->GetMin());
            high = std::min(std::max(a, b), ranged->GetMax());
        } else {
            const double a = ranged->GetMin() * gain + offset;
            const double b = ranged->GetMax() * gain + offset;
            low = std::max(FClipMin, std::min(a, b));
            high = std::min(FClipMax, std::max(a, b));
        }
        result = NewRangedResult(low, high);
    } else {
        result = NewData<TJXDataNumeric>();
    }
    const std::int32_t n = in.Array->GetLength();
    const TComPtr<IArrayNew> values = PlaceResult(
        *result, in.Plain.Get(), resultType, n, in.Array->GetLow(), in.Plain->GetFlags());
    result->SetUnit(in.Numeric->GetUnit());

    {
        // The inner block ends the accessors' lifetime before the result is wrapped and handed
        // out.
        const TComPtr<IArrayNewAccessor> source = in.Array->GetAccessor();
        const TComPtr<IArrayNewAccessor> target = values->GetAccessor();
        const void *raw = source->GetDataPointer();
        void *out = target->GetDataPointer();
        (void)VisitNumericType</*bUInt64=*/false>(type, [&](auto zero) {
            using T = decltype(zero);
            const auto *from = static_cast<const T *>(raw);
            if constexpr (std::is_integral_v<T>) {
                if (integerPath) {
                    // Narrowing the limits to T loses nothing, as each is either a bound of T or a
                    // code that RawCode accepted.
                    ClipRaw<T>(from,
                               static_cast<T *>(out),
                               n,
                               static_cast<T>(limLow),
                               static_cast<T>(limHigh));
                    return;
                }
            }
            if (resultType == vtFloat32) {
                ClipScaled<T, float>(
                    from, static_cast<float *>(out), n, gain, offset, FClipMin, FClipMax);
            } else {
                ClipScaled<T, double>(
                    from, static_cast<double *>(out), n, gain, offset, FClipMin, FClipMax);
            }
        });
    }

    TComPtr<IJXData> output = result;
    if (in.Scaled) {
        // Clipped codes need the input's scaling to mean physical values again. Float results
        // already had it applied in ClipScaled, so scaling them here would count it twice; they
        // only take the unit, as do codes under gain 1 and offset 0.
        if (integerPath && (gain != 1 || offset != 0)) {
            output = ScaleData(result.Get(), gain, offset, in.Unit);
        } else {
            result->SetUnit(in.Unit);
        }
    }
    if (const PIJXData slot = GetOutput(0)) {
        *slot = output;
    }
}

} // namespace kelvara
