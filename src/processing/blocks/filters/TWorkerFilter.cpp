/*
 * Runs a recursive difference equation over blocks of samples and carries the filter's history
 * from one block to the next. DoWork splits the input into raw samples and scaling, fetches the
 * coefficients for the input's sample duration, prepares the two memories and lets RunKernel call
 * FilterKernel for the element type. FCache holds the last inputs and outputs of the stream,
 * FFilterCoefficientsCache the coefficient arrays in use. The memories must have the kernel's
 * float type and fit the coefficient counts, because the kernel reads them through plain pointers.
 */
#include "processing/blocks/filters/TWorkerFilter.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXVarTypeRoutines.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "processing/workers/ScaledInput.h"
#include "processing/workers/WorkerResults.h"
#include "signals/NumericElementTypes.h"

#include <algorithm>
#include <cstdint>

namespace kelvara {

// Computes y[i] = Σ b[k]·x[i-k] - Σ a[k]·y[i-k], with x scaled by gain and offset. The memories
// hold nb-1 inputs and na-1 outputs, oldest first, so their last elements stand for x[-1] and
// y[-1]. Sums run in double, but fed-back outputs are read after rounding to F.
template <class T, class F>
void FilterKernel(const T *x,
                  const F *inputMemory,
                  const F *outputMemory,
                  F *y,
                  std::int32_t n,
                  const TFilterCoefficientsCache &c,
                  double gain,
                  double offset) noexcept
{
    const double *b = c.pNumerators;
    const double *a = c.pDenominators;
    const std::int32_t nb = c.nNumeratorCount;
    const std::int32_t na = c.nDenominatorCount;
    // With two coefficients on each side only y[0] needs the memories; a block shorter than the
    // history is handled wholly by the first loop.
    const std::int32_t head = std::min(n, std::max(nb, na) - 1);
    // The first outputs reach into the memories.
    for (std::int32_t i = 0; i < head; ++i) {
        double sum = 0;
        for (std::int32_t k = nb - 1; k > i; --k) {
            // Gain and offset are not applied here, since the memory already holds physical
            // values. For nb = 3 and i = 0, k = 2 reads element 0 (x[-2]) and k = 1 element 1
            // (x[-1]).
            sum += b[k] * static_cast<double>(inputMemory[nb - 1 + i - k]);
        }
        // The bound nb-1 matters when the denominator is longer, as i then runs past the last
        // numerator.
        for (std::int32_t k = 0; k <= std::min(i, nb - 1); ++k) {
            sum += b[k] * (gain * static_cast<double>(x[i - k]) + offset);
        }
        for (std::int32_t k = na - 1; k > i; --k) {
            sum -= a[k] * static_cast<double>(outputMemory[na - 1 + i - k]);
        }
        // Starts at 1 because a[0] is taken to be 1 and is never read.
        for (std::int32_t k = 1; k <= std::min(i, na - 1); ++k) {
            sum -= a[k] * static_cast<double>(y[i - k]);
        }
        y[i] = static_cast<F>(sum);
    }
    // The rest reads the block alone.
    if (nb == 2 && na == 2) {
        // The first-order case without inner loops; it adds its terms in the same order as the
        // general loop below.
        const double b0 = b[0];
        const double b1 = b[1];
        const double a1 = a[1];
        for (std::int32_t i = head; i < n; ++i) {
            double sum = 0;
            sum += b0 * (gain * static_cast<double>(x[i]) + offset);
            sum += b1 * (gain * static_cast<double>(x[i - 1]) + offset);
            sum -= a1 * static_cast<double>(y[i - 1]);
            y[i] = static_cast<F>(sum);
        }
        return;
    }
    for (std::int32_t i = head; i < n; ++i) {
        double sum = 0;
        for (std::int32_t k = 0; k < nb; ++k) {
            sum += b[k] * (gain * static_cast<double>(x[i - k]) + offset);
        }
        for (std::int32_t k = 1; k < na; ++k) {
            sum -= a[k] * static_cast<double>(y[i - k]);
        }
        y[i] = static_cast<F>(sum);
    }
}

#define KELVARA_FILTER_KERNEL(T, F)                                                                \
    template void FilterKernel<T, F>(const T *,                                                    \
                                     const F *,                                                    \
                                     const F *,                                                    \
                                     F *,                                                          \
                                     std::int32_t,                                                 \
                                     const TFilterCoefficientsCache &,                             \
                                     double,                                                       \
                                     double) noexcept;
// The pairs have to agree with TFloatFor. Unsigned 64-bit is absent here, as it is in the type
// visit of DoWork.
KELVARA_FILTER_KERNEL(std::int8_t, float)
KELVARA_FILTER_KERNEL(std::int16_t, float)
KELVARA_FILTER_KERNEL(std::uint8_t, float)
KELVARA_FILTER_KERNEL(std::uint16_t, float)
KELVARA_FILTER_KERNEL(float, float)
KELVARA_FILTER_KERNEL(std::int32_t, double)
KELVARA_FILTER_KERNEL(std::int64_t, double)
KELVARA_FILTER_KERNEL(std::uint32_t, double)
KELVARA_FILTER_KERNEL(double, double)
#undef KELVARA_FILTER_KERNEL

namespace {

// The raw pointers of one block, released when the block is done, also on an exception.
struct TBlockPointers
{
    // RunKernel fills these by position and all share one type, so a swapped order would still
    // compile. Holding the accessors keeps the data pointers usable during the block.
    TComPtr<IArrayNewAccessor> Input, Output, InputMemory, OutputMemory, Numerators, Denominators;
    TFilterCoefficientsCache &Coefficients;

    ~TBlockPointers()
    {
        // This body runs before the members are destroyed, so the shared cache drops its borrowed
        // pointers before the accessors go.
        Coefficients.pNumerators = nullptr;
        Coefficients.pDenominators = nullptr;
    }
};

// Float represents every 16-bit integer exactly; wider integers and double need double. The choice
// must match FloatJXVarTypeFor, because the output and the memories are cast to this type.
template <class T>
using TFloatFor = std::conditional_t<(sizeof(T) <= 2 || std::is_same_v<T, float>), float, double>;

// A memory of `count` values: the last values of the old memory followed by the block's
// values (the last `count` of them when the block is long enough).
template <class F, class V>
TComPtr<IArrayNew> NextMemory(IArrayNew *old, std::int32_t count, std::int32_t n, V &&blockValue)
{
    const TComPtr<IArrayNew> memory = TJXArray::Create(JXVarTypeOf<F>, count, 0);
    const TComPtr<IArrayNewAccessor> target = memory->GetAccessor();
    auto *m = static_cast<F *>(target->GetDataPointer());
    // With count = 3 and n = 2 one old value is kept: old[2] moves to m[0], and block values 0 and
    // 1 fill m[1] and m[2]. With n = 10 nothing is kept and block values 7 to 9 are taken.
    const std::int32_t kept = std::max(0, count - n);
    if (kept > 0) {
        const TComPtr<IArrayNewAccessor> source = old->GetAccessor();
        const auto *o = static_cast<const F *>(source->GetDataPointer());
        std::copy(o + (count - kept), o + count, m);
    }
    for (std::int32_t j = kept; j < count; ++j) {
        m[j] = blockValue(n - count + j);
    }
    return memory;
}

// Filters one block, then moves the memories on. The update has to follow the kernel, which reads
// the old memories and produces the outputs that the new one stores.
template <class T>
void RunKernel(IArrayNew *input,
               IArrayNew *output,
               TCacheFilter &cache,
               TFilterCoefficientsCache &coefficients,
               double gain,
               double offset,
               bool updateMemory)
{
    using F = TFloatFor<T>;
    const std::int32_t n = input->GetLength();
    TBlockPointers held{input->GetAccessor(),
                        output->GetAccessor(),
                        cache.InputMemory->GetAccessor(),
                        cache.OutputMemory->GetAccessor(),
                        coefficients.Numerators->GetAccessor(),
                        coefficients.Denominators->GetAccessor(),
                        coefficients};
    coefficients.pNumerators = static_cast<const double *>(held.Numerators->GetDataPointer());
    coefficients.pDenominators = static_cast<const double *>(held.Denominators->GetDataPointer());
    const auto *x = static_cast<const T *>(held.Input->GetDataPointer());
    auto *y = static_cast<F *>(held.Output->GetDataPointer());
    FilterKernel<T, F>(x,
                       static_cast<const F *>(held.InputMemory->GetDataPointer()),
                       static_cast<const F *>(held.OutputMemory->GetDataPointer()),
                       y,
                       n,
                       coefficients,
                       gain,
                       offset);
    if (!updateMemory) {
        return;
    }
    // The input memory holds physical values, also for a scaled view of float samples, so
    // that the next block continues without a step at the seam.
    const std::int32_t nb = coefficients.nNumeratorCount;
    const std::int32_t na = coefficients.nDenominatorCount;
    // A single coefficient looks back at no earlier sample, so there is no memory to move on.
    if (nb > 1) {
        cache.InputMemory = NextMemory<F>(cache.InputMemory.Get(), nb - 1, n, [&](std::int32_t i) {
            return static_cast<F>(gain * static_cast<double>(x[i]) + offset);
        });
    }
    if (na > 1) {
        cache.OutputMemory = NextMemory<F>(
            cache.OutputMemory.Get(), na - 1, n, [&](std::int32_t i) { return y[i]; });
    }
}

} // namespace

void TWorkerFilter::SetFilterCoefficients(IFilterCoefficients *value)
{
    // Setting the same design again leaves the cache alone, so a running stream is not disturbed.
    if (value == FFilterCoefficients.Get()) {
        return;
    }
    FFilterCoefficients = value;
    InvalidateCache();
}

TComPtr<IJXData> TWorkerFilter::GetEmptyResult()
{
    return CreateNumericData(u"?");
}

// Returns without touching the output when the input is not numeric, has no linear base or array,
// or no design is set. A design without coefficients and an unsupported element type throw
// instead.
void TWorkerFilter::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    const TScaledInput split = SplitScaling(input.Get());
    const TComPtr<IJXData> &plain = split.Plain;
    if (!plain || !Query<IJXDataNumeric>(plain) || !FFilterCoefficients) {
        return;
    }
    const TComPtr<IJXData> base = plain->GetBase();
    const TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(base);
    const TComPtr<IArrayNew> array = plain->GetArray();
    if (!linear || !array) {
        return;
    }
    const std::int32_t n = array->GetLength();
    // Must come before the coefficient requests: the design is computed lazily, and setting the
    // duration later would yield coefficients for the previous rate.
    FFilterCoefficients->SetSampleDuration(linear->GetDelta());

    TFilterCoefficientsCache &c = FFilterCoefficientsCache;
    const TComPtr<IArrayNew> numerators = FFilterCoefficients->GetNumerators();
    const TComPtr<IArrayNew> denominators = FFilterCoefficients->GetDenominators();
    // Compared by identity, as a design hands out the same arrays until a setting changes. The
    // cache keeps its own references, so a new array cannot turn up at the address of a cached
    // one.
    if (!c.Numerators || !c.Denominators || numerators.Get() != c.Numerators.Get()
        || denominators.Get() != c.Denominators.Get()) {
        InvalidateCache();
        c.Numerators = numerators;
        c.Denominators = denominators;
    }
    if (!numerators || !denominators) {
        throw EJXDInvalidFilterCoefficients();
    }
    c.nNumeratorCount = numerators->GetLength();
    c.nDenominatorCount = denominators->GetLength();

    const TJXVarType type = array->GetElementType();
    const TJXVarType floatType = FloatJXVarTypeFor(type);
    if (floatType == vtUndefined) {
        throw EJXDUnsupportedInputDataType(type, array->GetRecordInfo().Get());
    }

    TComPtr<TJXDataNumeric> result;
    // The kernel applies gain and offset, so the result is in physical values; the range is
    // therefore asked of the original input, not of the plain data.
    if (const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(input)) {
        result = NewRangedResult(ranged->GetMin(), ranged->GetMax());
    } else {
        result = NewData<TJXDataNumeric>();
    }
    const std::uint32_t flags = StreamFlags(plain.Get());
    const TComPtr<IArrayNew> values =
        PlaceResult(*result, plain.Get(), floatType, n, array->GetLow(), flags);
    result->SetUnit(split.Unit);

    const std::int32_t nb = c.nNumeratorCount;
    const std::int32_t na = c.nDenominatorCount;
    // Within a stream the element type may change between blocks, say from 16-bit to 32-bit
    // integers. The memories are then converted from float to double, as RunKernel casts them
    // without checking.
    if (FInStream && FCache.InputMemory && FCache.OutputMemory) {
        if (FCache.InputMemory->GetElementType() != floatType) {
            FCache.InputMemory = CopyArrayAs(FCache.InputMemory.Get(), floatType, 1, 0, 0);
        }
        if (FCache.OutputMemory->GetElementType() != floatType) {
            FCache.OutputMemory = CopyArrayAs(FCache.OutputMemory.Get(), floatType, 1, 0, 0);
        }
    } else {
        // Outside a running stream the history starts anew, with one element fewer than the
        // coefficients on each side.
        FCache.InputMemory = TJXArray::Create(floatType, std::max(0, nb - 1), 0);
        FCache.OutputMemory = TJXArray::Create(floatType, std::max(0, na - 1), 0);
    }

    const bool updateMemory = (flags & DataFlagEnds) == 0;
    // An empty block skips the kernel and leaves the memories as they are, but its result is still
    // delivered.
    if (n > 0) {
        auto run = [&](auto zero) {
            // Only the type of the visitor's argument is used; it selects the kernel.
            RunKernel<decltype(zero)>(
                array.Get(), values.Get(), FCache, c, split.Gain, split.Offset, updateMemory);
        };
        if (!VisitNumericType</*bUInt64=*/false>(type, run)) {
            throw EJXDUnsupportedInputDataType(type, array->GetRecordInfo().Get());
        }
    }
    // Assigned last, so an exception above leaves the output slot as it was.
    if (const PIJXData slot = GetOutput(0)) {
        *slot = result;
    }
}

} // namespace kelvara
