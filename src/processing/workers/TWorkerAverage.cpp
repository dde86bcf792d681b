#include "processing/workers/TWorkerAverage.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/KernelLevel.h"
#include "data/arrays/TJXArray.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvara {
namespace {

#if defined(__x86_64__)
// The blend of AverageInto for Float64 records, four at a time, in the same order of
// operations. mean may equal kept.
__attribute__((target("avx,avx2"))) void BlendV3(double *mean,
                                                 const double *kept,
                                                 const double *values,
                                                 std::int32_t count,
                                                 double gain,
                                                 double offset,
                                                 double keep,
                                                 double weight) noexcept
{
    const __m256d g = _mm256_set1_pd(gain);
    const __m256d o = _mm256_set1_pd(offset);
    const __m256d k = _mm256_set1_pd(keep);
    const __m256d w = _mm256_set1_pd(weight);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d old = _mm256_mul_pd(_mm256_loadu_pd(kept + i), k);
        const __m256d record =
            _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(values + i), g), o), w);
        _mm256_storeu_pd(mean + i, _mm256_add_pd(old, record));
    }
    for (; i < count; ++i) {
        mean[i] = kept[i] * keep + (values[i] * gain + offset) * weight;
    }
}

// BlendV3 eight at a time on 512-bit vectors, in the same order of operations. mean may
// equal kept.
__attribute__((target("avx512f,avx512dq,avx512vl,avx,avx2"))) void BlendV4(double *mean,
                                                                           const double *kept,
                                                                           const double *values,
                                                                           std::int32_t count,
                                                                           double gain,
                                                                           double offset,
                                                                           double keep,
                                                                           double weight) noexcept
{
    const __m512d g = _mm512_set1_pd(gain);
    const __m512d o = _mm512_set1_pd(offset);
    const __m512d k = _mm512_set1_pd(keep);
    const __m512d w = _mm512_set1_pd(weight);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m512d old = _mm512_mul_pd(_mm512_loadu_pd(kept + i), k);
        const __m512d record =
            _mm512_mul_pd(_mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(values + i), g), o), w);
        _mm512_storeu_pd(mean + i, _mm512_add_pd(old, record));
    }
    for (; i < count; ++i) {
        mean[i] = kept[i] * keep + (values[i] * gain + offset) * weight;
    }
}
#endif

// mean[i] := kept[i]·(1 − w) + (raw[i]·gain + offset)·w for the count record values within
// keptLength; the record's values beyond (a longer record) are taken as they are, and kept
// values beyond the record are copied. kept may be mean itself. False for element types
// that are not numbers.
bool AverageInto(double *mean,
                 const double *kept,
                 std::int32_t keptLength,
                 const void *raw,
                 TJXVarType type,
                 std::int32_t count,
                 double gain,
                 double offset,
                 double weight)
{
    return VisitElementKind(type, [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            using T = typename K::Element;
            const auto *values = static_cast<const T *>(raw);
            const std::int32_t blended = std::min(keptLength, count);
            const double keep = 1 - weight;
            std::int32_t i = 0;
#if defined(__x86_64__)
            if constexpr (std::is_same_v<T, double>) {
                if (ActiveKernelLevel() >= TKernelLevel::X86_64_V4) {
                    BlendV4(mean, kept, values, blended, gain, offset, keep, weight);
                    i = blended;
                } else if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
                    BlendV3(mean, kept, values, blended, gain, offset, keep, weight);
                    i = blended;
                }
            }
#endif
            for (; i < blended; ++i) {
                mean[i] =
                    kept[i] * keep + (static_cast<double>(values[i]) * gain + offset) * weight;
            }
            for (std::int32_t i = blended; i < count; ++i) {
                mean[i] = static_cast<double>(values[i]) * gain + offset;
            }
            if (mean != kept) {
                std::copy(kept + blended, kept + keptLength, mean + blended);
            }
            return true;
        } else {
            return false;
        }
    });
}

} // namespace

void TWorkerAverage::SetRunningAverage(bool value)
{
    ChangeProperty(FRunningAverage, value, "RunningAverage");
}

bool TWorkerAverage::MeansInPlace(IArrayNew *a) const
{
    return FLastArray->GetElementType() == vtFloat64 && FLastGain == 1 && FLastOffset == 0
           && ExtraLength(a) == 0 && KeptArrayIsPrivate();
}

bool TWorkerAverage::AccumulatesInPlace(IArrayNew *a, double, double)
{
    // The steps of Accumulate before it averages, without their changes.
    if ((FStopAfterCount && FCurrentCount >= FCount) || !FLastArray || FCount == 1
        || NextCount() == 1) {
        return false;
    }
    return MeansInPlace(a);
}

void TWorkerAverage::CombineValues(
    double *kept, const double *raw, std::int32_t count, double gain, double offset)
{
    // The weight of the record that Accumulate counts next.
    AverageInto(kept, kept, count, raw, vtFloat64, count, gain, offset, 1.0 / NextCount());
}

TComPtr<IArrayNew> TWorkerAverage::Accumulate(IArrayNew *a, double &gain, double &offset)
{
    if (FStopAfterCount && FCurrentCount >= FCount) {
        return FLastArray;
    }
    if (FCurrentCount < FCount) {
        ++FCurrentCount;
    }
    TComPtr<IArrayNew> result;
    if (!FLastArray || FCount == 1 || FCurrentCount == 1) {
        result = a;
    } else {
        result = Average(a, gain, offset);
        gain = 1;
        offset = 0;
    }
    if (FCurrentCount >= FCount && !FRunningAverage && !FStopAfterCount) {
        FCurrentCount = 0;
    }
    return result;
}

TComPtr<IArrayNew> TWorkerAverage::Average(IArrayNew *a, double gain, double offset)
{
    const std::int32_t keptLength = FLastArray->GetLength();
    const std::int32_t extra = ExtraLength(a);
    // A kept mean of plain Float64 values is read where it lies and the new mean written
    // whole in one sweep; others are converted first and blended in place.
    const bool plainKept =
        FLastArray->GetElementType() == vtFloat64 && FLastGain == 1 && FLastOffset == 0;
    // A mean nobody else holds is blended where it lies.
    const bool inPlace = MeansInPlace(a);
    if (inPlace && FValuesCombined) {
        // The record's values are in already.
        FKeptUpdatedInPlace = true;
        return FLastArray;
    }
    TComPtr<IArrayNew> mean =
        inPlace ? FLastArray
        : plainKept
            ? TJXArray::CreateForOverwrite(vtFloat64, keptLength + extra, FLastArray->GetLow())
            : CopyArrayAs(FLastArray.Get(), vtFloat64, FLastGain, FLastOffset, extra);
    if (!mean) {
        throw EJXDUnsupportedInputDataType(FLastArray->GetElementType(),
                                           FLastArray->GetRecordInfo().Get());
    }
    const TJXVarType type = a->GetElementType();
    const TComPtr<IArrayNewAccessor> target = mean->GetAccessor();
    const TComPtr<IArrayNewAccessor> kept = (plainKept ? FLastArray : mean)->GetAccessor();
    const TComPtr<IArrayNewAccessor> source = a->GetAccessor();
    if (!AverageInto(static_cast<double *>(target->GetDataPointer()),
                     static_cast<const double *>(kept->GetDataPointer()),
                     keptLength,
                     source->GetDataPointer(),
                     type,
                     std::min(a->GetLength(), mean->GetLength()),
                     gain,
                     offset,
                     1.0 / FCurrentCount)) {
        throw EJXDUnsupportedInputDataType(type, a->GetRecordInfo().Get());
    }
    FKeptUpdatedInPlace = inPlace;
    return mean;
}

} // namespace kelvara
