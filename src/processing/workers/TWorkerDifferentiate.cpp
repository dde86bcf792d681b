#include "processing/workers/TWorkerDifferentiate.h"

#include "common/UnitRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "processing/workers/ScaledInput.h"
#include "processing/workers/WorkerResults.h"
#include "signals/NumericElementTypes.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace kelvara {
namespace {

// Stands for the index field where the data has no index base.
struct TNoIndex
{};

template <class T>
constexpr bool IsSmallInteger = std::is_integral_v<T> && sizeof(T) <= 4;

// The result element without an index base: small integers one size wider, so that every
// difference is exact; Int64 and the floats as floats.
template <class T>
struct TDifferenceOf
{
    using Type = std::conditional_t<
        std::is_floating_point_v<T>,
        T,
        std::conditional_t<
            sizeof(T) == 1,
            std::int16_t,
            std::conditional_t<sizeof(T) == 2,
                               std::int32_t,
                               std::conditional_t<sizeof(T) == 4, std::int64_t, double>>>>;
};

// The result element with an index base: Float32 for the types up to 16 bits and Float32,
// Float64 for the others.
template <class T>
using TIndexedDifferenceOf =
    std::conditional_t<sizeof(T) <= 2 || std::is_same_v<T, float>, float, double>;

// cur − prev without overflow: Int64 and index positions through long double, whose 64-bit
// mantissa holds every difference of two Int64 values exactly before it is rounded once.
template <class T>
double Difference(T cur, T prev) noexcept
{
    if constexpr (std::is_same_v<T, std::int64_t>) {
        return static_cast<double>(static_cast<long double>(cur) - static_cast<long double>(prev));
    } else {
        return static_cast<double>(cur) - static_cast<double>(prev);
    }
}

// One result element from a sample, its predecessor and, with an index base, their positions.
template <class T, class R, class P>
R Element(T cur, T prev, P pCur, P pPrev, double factor) noexcept
{
    if constexpr (!std::is_same_v<P, TNoIndex>) {
        return static_cast<R>(factor * Difference(cur, prev) / Difference(pCur, pPrev));
    } else if constexpr (std::is_integral_v<R>) {
        return static_cast<R>(static_cast<R>(cur) - static_cast<R>(prev));
    } else {
        return static_cast<R>(factor * Difference(cur, prev));
    }
}

// y[i] for i in [first, n): x[i] and x[i − 1] with their positions p (nil without a base).
template <class T, class R, class P>
void Differences(
    const T *x, const P *p, R *y, std::int32_t first, std::int32_t n, double factor) noexcept
{
    if constexpr (std::is_same_v<P, TNoIndex>) {
        for (std::int32_t i = first; i < n; ++i) {
            y[i] = Element<T, R, P>(x[i], x[i - 1], {}, {}, factor);
        }
    } else {
        for (std::int32_t i = first; i < n; ++i) {
            y[i] = Element<T, R, P>(x[i], x[i - 1], p[i], p[i - 1], factor);
        }
    }
}

// A double as an integer result element, saturated at its limits (NaN gives 0).
template <class R>
R SaturatedInteger(double value) noexcept
{
    if (!(value == value)) {
        return 0;
    }
    constexpr double Low = static_cast<double>(std::numeric_limits<R>::min());
    constexpr double High = static_cast<double>(std::numeric_limits<R>::max());
    if (value <= Low) {
        return std::numeric_limits<R>::min();
    }
    if (value >= High) {
        return std::numeric_limits<R>::max();
    }
    return static_cast<R>(std::llround(value));
}

} // namespace

void TWorkerDifferentiate::InvalidateCache()
{
    TJXDataWorkerSISO::InvalidateCache();
    FCache.bValid = false;
}

TComPtr<IJXData> TWorkerDifferentiate::GetEmptyResult()
{
    return CreateNumericData(vtFloat32, u"?", 0);
}

void TWorkerDifferentiate::DoWork()
{
    const TNumericInput in = SplitNumericInput(GetInput(0).Get());
    if (!in.Array) {
        throw EJXDUnsupportedInputData();
    }
    // The scaling the kernels apply.
    const double gain = in.Gain;
    const double offset = in.Offset;
    const TJXVarType type = in.Array->GetElementType();
    if (type < vtInt8 || type > vtFloat64 || type == vtUInt64) {
        throw EJXDUnsupportedInputDataType(type, in.Array->GetRecordInfo().Get());
    }
    const std::int64_t inputLow = in.Array->GetLow();
    const std::int32_t inputLength = in.Array->GetLength();
    std::int64_t low = inputLow;
    std::int32_t n = inputLength;

    bool is32 = false;
    TComPtr<IArrayNew> indices;
    if (IsIntegerIndexData(in.Plain->GetBase().Get(), is32)) {
        indices = in.Plain->GetBase()->GetArray();
        if (indices->GetLow() > inputLow
            || indices->GetLow() + indices->GetLength() < inputLow + inputLength) {
            throw EJXDUnsupportedInputBase();
        }
    }

    const std::uint32_t flags = in.Plain->GetFlags();
    const bool continued = FCache.bValid && (flags & DataFlagContinues) != 0 && n > 0;
    if (!continued && n > 0) {
        ++low;
        --n;
    }

    double factor = gain;
    WideString resultUnit = in.Unit;
    const TComPtr<IJXDataLinear> axis = Query<IJXDataLinear>(GetRootBase(in.Plain.Get(), true));
    if (axis) {
        factor /= axis->GetDelta();
        resultUnit = UnitDivide(resultUnit, axis->GetUnit(), true);
    }

    (void)VisitNumericType</*bUInt64=*/false>(type, [&](auto zero) {
        using T = decltype(zero);
        auto run = [&]<class P, class R>() {
            constexpr TJXVarType resultType = JXVarTypeOf<R>;
            TComPtr<TJXDataNumeric> result;
            const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(in.Plain);
            if (ranged) {
                double span = (ranged->GetMax() - ranged->GetMin()) * 0.02;
                if constexpr (std::is_floating_point_v<R>) {
                    // A negative factor must not turn the range round.
                    span *= std::fabs(factor);
                }
                result = NewRangedResult(-span, span);
            } else {
                result = NewData<TJXDataNumeric>();
            }
            const TComPtr<IArrayNew> values =
                PlaceResult(*result, in.Plain.Get(), resultType, n, low, flags);

            const TComPtr<IArrayNewAccessor> source = in.Array->GetAccessor();
            const auto *x = static_cast<const T *>(source->GetDataPointer());
            TComPtr<IArrayNewAccessor> positions;
            const P *p = nullptr;
            if constexpr (!std::is_same_v<P, TNoIndex>) {
                positions = indices->GetAccessor();
                p = static_cast<const P *>(positions->GetDataPointer())
                    + (inputLow - indices->GetLow());
            }
            if (n > 0) {
                const TComPtr<IArrayNewAccessor> target = values->GetAccessor();
                auto *y = static_cast<R *>(target->GetDataPointer());
                const std::int64_t skip = low - inputLow;
                std::int32_t first = 0;
                if (continued) {
                    P lastPosition{};
                    if constexpr (!std::is_same_v<P, TNoIndex>) {
                        lastPosition = static_cast<P>(FCache.nLastIndex);
                    }
                    const P position = [&] {
                        if constexpr (std::is_same_v<P, TNoIndex>) {
                            return P{};
                        } else {
                            return p[skip];
                        }
                    }();
                    const double shift = FCache.dLastOffset - offset;
                    if (shift == 0) {
                        // The carried sample is a T exactly: the kernel's own arithmetic.
                        const T last = std::is_integral_v<T> ? static_cast<T>(FCache.nLastInteger)
                                                             : static_cast<T>(FCache.dLastFloat);
                        y[0] = Element<T, R, P>(x[skip], last, position, lastPosition, factor);
                    } else {
                        // The view's offset moved within the stream: the carried sample
                        // in this block's raw units is no longer a T.
                        const double last =
                            (std::is_integral_v<T> ? static_cast<double>(FCache.nLastInteger)
                                                   : FCache.dLastFloat)
                            + shift;
                        double d = static_cast<double>(x[skip]) - last;
                        if constexpr (std::is_integral_v<R>) {
                            y[0] = SaturatedInteger<R>(d);
                        } else {
                            if constexpr (!std::is_same_v<P, TNoIndex>) {
                                d /= Difference(position, lastPosition);
                            }
                            y[0] = static_cast<R>(factor * d);
                        }
                    }
                    first = 1;
                }
                const P *pFrom = nullptr;
                if constexpr (!std::is_same_v<P, TNoIndex>) {
                    pFrom = p + skip;
                }
                Differences<T, R, P>(x + skip, pFrom, y, first, n, factor);
            }
            if (inputLength > 0) {
                const T last = x[inputLength - 1];
                if constexpr (std::is_integral_v<T>) {
                    FCache.nLastInteger = static_cast<std::int64_t>(last);
                } else {
                    FCache.dLastFloat = static_cast<double>(last);
                }
                FCache.dLastOffset = offset;
                if constexpr (!std::is_same_v<P, TNoIndex>) {
                    FCache.nLastIndex = static_cast<std::int64_t>(p[inputLength - 1]);
                }
            }

            TComPtr<IJXData> output;
            if constexpr (std::is_integral_v<R>) {
                output = ScaleData(result.Get(), factor, 0, resultUnit);
            } else {
                result->SetUnit(resultUnit);
                output = result;
            }
            if (const PIJXData slot = GetOutput(0)) {
                *slot = output;
            }
        };
        if (!indices) {
            run.template operator()<TNoIndex, typename TDifferenceOf<T>::Type>();
        } else if (is32) {
            run.template operator()<std::int32_t, TIndexedDifferenceOf<T>>();
        } else {
            run.template operator()<std::int64_t, TIndexedDifferenceOf<T>>();
        }
    });

    // The cache holds the last sample of a non-empty block for the next block of the stream.
    FCache.bValid = (flags & DataFlagEnds) == 0 && (inputLength > 0 || FCache.bValid);
}

} // namespace kelvara
