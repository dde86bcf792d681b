#include "processing/workers/TWorkerMaxDetector.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/KernelLevel.h"

#include <algorithm>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace kelvara {
namespace {

// The held values h in `held` take the newer values v: v when it is higher, else
// h + fallOff·(v − h) (nothing for fallOff 0), computed in F.
template <class F, class T>
void HoldMaxima(F *held, const T *values, std::int32_t count, double gain, double offset, F fallOff)
{
    for (std::int32_t i = 0; i < count; ++i) {
        const F v = static_cast<F>(static_cast<F>(values[i]) * static_cast<F>(gain)
                                   + static_cast<F>(offset));
        const F h = held[i];
        if (v > h) {
            held[i] = v;
        } else if (fallOff != 0) {
            held[i] = h + fallOff * (v - h);
        }
    }
}

#if defined(__x86_64__)
// HoldMaxima of doubles without fall-off, four at a time: each value v = x·gain + offset
// replaces a lower held value (a NaN never does), as in the plain loop.
__attribute__((target("avx,avx2"))) void
HoldMaximaV3(double *held, const double *values, std::int32_t count, double gain, double offset)
{
    const __m256d g = _mm256_set1_pd(gain);
    const __m256d o = _mm256_set1_pd(offset);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m256d v = _mm256_add_pd(_mm256_mul_pd(_mm256_loadu_pd(values + i), g), o);
        const __m256d h = _mm256_loadu_pd(held + i);
        _mm256_storeu_pd(held + i, _mm256_blendv_pd(h, v, _mm256_cmp_pd(v, h, _CMP_GT_OQ)));
    }
    HoldMaxima(held + i, values + i, count - i, gain, offset, 0.0);
}
#endif

#if defined(__x86_64__)
// HoldMaximaV3 eight at a time on 512-bit vectors: the same products, sums and comparisons.
__attribute__((target("avx512f,avx512dq,avx512vl,avx,avx2"))) void
HoldMaximaV4(double *held, const double *values, std::int32_t count, double gain, double offset)
{
    const __m512d g = _mm512_set1_pd(gain);
    const __m512d o = _mm512_set1_pd(offset);
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m512d v = _mm512_add_pd(_mm512_mul_pd(_mm512_loadu_pd(values + i), g), o);
        const __m512d h = _mm512_loadu_pd(held + i);
        _mm512_storeu_pd(held + i,
                         _mm512_mask_blend_pd(_mm512_cmp_pd_mask(v, h, _CMP_GT_OQ), h, v));
    }
    HoldMaxima(held + i, values + i, count - i, gain, offset, 0.0);
}
#endif

// HoldMaxima on the vector unit where it applies.
template <class F, class T>
void HoldMaximaAtLevel(
    F *held, const T *values, std::int32_t count, double gain, double offset, F fallOff)
{
#if defined(__x86_64__)
    if constexpr (std::is_same_v<F, double> && std::is_same_v<T, double>) {
        if (fallOff == 0 && ActiveKernelLevel() >= TKernelLevel::X86_64_V4) {
            HoldMaximaV4(held, values, count, gain, offset);
            return;
        }
        if (fallOff == 0 && ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
            HoldMaximaV3(held, values, count, gain, offset);
            return;
        }
    }
#endif
    HoldMaxima(held, values, count, gain, offset, fallOff);
}

} // namespace

void TWorkerMaxDetector::CombineValues(
    double *kept, const double *raw, std::int32_t count, double gain, double offset)
{
    HoldMaximaAtLevel(kept, raw, count, gain, offset, double{FFallOffFactor});
}

std::int32_t TWorkerMaxDetector::CheckInput(IArrayNew *, double, double)
{
    return 0;
}

void TWorkerMaxDetector::Combine(IArrayNew *a,
                                 TComPtr<IArrayNew> &result,
                                 double &gain,
                                 double &offset)
{
    const TJXVarType inputType = a->GetElementType();
    const TJXVarType keptType = result->GetElementType();
    const std::int32_t count = std::min(a->GetLength(), result->GetLength());
    try {
        const TComPtr<IArrayNewAccessor> source = a->GetAccessor();
        const TComPtr<IArrayNewAccessor> target = result->GetAccessor();
        const void *raw = source->GetDataPointer();
        void *kept = target->GetDataPointer();
        // 0: combined; 1: the pair has no rule; 2: the kept type has none.
        const int outcome = VisitElementKind(keptType, [&](auto keptKind) {
            using KK = decltype(keptKind);
            if constexpr (KK::Class != TElementClass::Number || KK::Type == vtUInt64) {
                return 2;
            } else if constexpr (KK::Type == vtFloat32) {
                if (inputType != vtFloat32) {
                    return 1;
                }
                HoldMaxima(static_cast<float *>(kept),
                           static_cast<const float *>(raw),
                           count,
                           gain,
                           offset,
                           static_cast<float>(FFallOffFactor));
                gain = 1;
                offset = 0;
                return 0;
            } else if constexpr (KK::Type == vtFloat64) {
                return VisitElementKind(inputType, [&](auto inputKind) {
                    using IK = decltype(inputKind);
                    if constexpr (IK::Class != TElementClass::Number || IK::Type == vtUInt64) {
                        return 1;
                    } else {
                        HoldMaximaAtLevel(static_cast<double *>(kept),
                                          static_cast<const typename IK::Element *>(raw),
                                          count,
                                          gain,
                                          offset,
                                          double{FFallOffFactor});
                        gain = 1;
                        offset = 0;
                        return 0;
                    }
                });
            } else {
                // Integers of one type: the raw values, the scaling stays.
                if (inputType != KK::Type) {
                    return 1;
                }
                using T = typename KK::Element;
                const auto *values = static_cast<const T *>(raw);
                auto *held = static_cast<T *>(kept);
                for (std::int32_t i = 0; i < count; ++i) {
                    held[i] = std::max(held[i], values[i]);
                }
                return 0;
            }
        });
        if (outcome == 1) {
            throw EJXDUnsupportedInputOutputDataTypeCombination(
                inputType, keptType, a->GetRecordInfo().Get(), result->GetRecordInfo().Get());
        }
        if (outcome == 2) {
            throw EJXDUnsupportedOutputDataType(keptType, result->GetRecordInfo().Get());
        }
    } catch (...) {
        result = nullptr;
        throw;
    }
}

} // namespace kelvara
