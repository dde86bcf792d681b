/*
 * Merges a new record into a held one, element by element, keeping the larger value or letting the
 * held one fall towards the newer. Combine picks the rule from the two element types and reports
 * through gain and offset whether the held array still needs scaling. CombineValues is the direct
 * way in for plain doubles. Double records without fall-off go to AVX2 or AVX-512 loops when the
 * processor level allows, and the rest runs through the plain loop.
 */
#include "processing/workers/TWorkerMaxDetector.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/KernelLevel.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace kelvara {
namespace {

// The held values h in `held` take the newer values v: v when it is higher, else
// h + fallOff·(v − h) (nothing for fallOff 0), computed in F.
template <class F, class T>
void HoldMaxima(F *held, const T *values, std::int32_t count, double gain, double offset, F fallOff)
{
    for (std::int32_t i = 0; i < count; ++i) {
        // Each operand is cast to F first, so a Float32 hold computes in single precision
        // throughout.
        const F v = static_cast<F>(static_cast<F>(values[i]) * static_cast<F>(gain)
                                   + static_cast<F>(offset));
        const F h = held[i];
        if (v > h) {
            held[i] = v;
        } else if (fallOff != 0) {
            // With a held value of 10, a new value of 6 and a factor of 0.25 the held value
            // becomes 9, and 8.25 after another 6. The factor 0 is tested apart because h + 0·(v −
            // h) would turn h into NaN for an infinite or NaN v.
            held[i] = h + fallOff * (v - h);
        }
    }
}

// HoldMaxima of doubles without fall-off on vectors of Bytes: each value v = x·gain + offset
// replaces a lower held value (a NaN never does), as in the plain loop. Inlined into the
// functions compiled for the vector units below.
template <std::size_t Bytes>
[[gnu::always_inline]] inline void HoldMaximaVectors(
    double *held, const double *values, std::int32_t count, double gain, double offset)
{
    // This is the compiler's vector type: arithmetic, comparison and the ?: below work lane by
    // lane. Loads and stores go through memcpy because the arrays need not be aligned to the
    // vector size.
    typedef double V __attribute__((vector_size(Bytes)));
    constexpr auto Lanes = static_cast<std::int32_t>(Bytes / sizeof(double));
    std::int32_t i = 0;
    for (; i + Lanes <= count; i += Lanes) {
        V x;
        V h;
        std::memcpy(&x, values + i, sizeof(V));
        std::memcpy(&h, held + i, sizeof(V));
        const V v = x * gain + offset;
        h = v > h ? v : h;
        std::memcpy(held + i, &h, sizeof(V));
    }
    // The plain loop takes the elements that do not fill a vector: of 11 values with 4 lanes, two
    // vectors cover 8 and this call handles the last 3.
    HoldMaxima(held + i, values + i, count - i, gain, offset, 0.0);
}

#if defined(__x86_64__)
// The target attribute permits these instructions in this function alone. It may be called only
// after the kernel level has been checked, since a processor without them would stop on an illegal
// instruction.
__attribute__((target("avx,avx2"))) void
HoldMaximaV3(double *held, const double *values, std::int32_t count, double gain, double offset)
{
    HoldMaximaVectors<32>(held, values, count, gain, offset);
}

__attribute__((target("avx512f,avx512dq,avx512vl,avx,avx2"))) void
HoldMaximaV4(double *held, const double *values, std::int32_t count, double gain, double offset)
{
    HoldMaximaVectors<64>(held, values, count, gain, offset);
}
#endif

// HoldMaxima on the vector unit where it applies.
template <class F, class T>
void HoldMaximaAtLevel(
    F *held, const T *values, std::int32_t count, double gain, double offset, F fallOff)
{
#if defined(__x86_64__)
    if constexpr (std::is_same_v<F, double> && std::is_same_v<T, double>) {
        // The higher level is tested first, because a V4 processor passes the V3 comparison as
        // well.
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
    // Only the elements both arrays have are combined; a longer held array keeps its tail
    // unchanged.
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
                // The held values now include the scaling, so the caller gets the identity back.
                // With gain 2 and offset 1 a raw 5 is held as 11; keeping the old scaling would
                // turn that into 23.
                gain = 1;
                offset = 0;
                return 0;
            } else if constexpr (KK::Type == vtFloat64) {
                // A second dispatch on the input type gives the loop its concrete element type, so
                // integer and Float32 records can be merged into a double hold without a converted
                // copy.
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
        // The visitor reports a code, and the exceptions are raised here where both record infos
        // are at hand. They are still inside the try block, so the handler below sees them.
        if (outcome == 1) {
            throw EJXDUnsupportedInputOutputDataTypeCombination(
                inputType, keptType, a->GetRecordInfo().Get(), result->GetRecordInfo().Get());
        }
        if (outcome == 2) {
            throw EJXDUnsupportedOutputDataType(keptType, result->GetRecordInfo().Get());
        }
    } catch (...) {
        // A failure drops the held array before the exception goes on, so the caller cannot
        // continue with a partly merged record.
        result = nullptr;
        throw;
    }
}

} // namespace kelvara
