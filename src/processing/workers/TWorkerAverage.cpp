#include "processing/workers/TWorkerAverage.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"
#include "data/arrays/KernelLevel.h"
#include "data/arrays/TJXArray.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

namespace kelvara {
namespace {

#if defined(__x86_64__)
// The Float64 records that AverageInto blends on the vector unit: mean[i] := kept[i]·keep +
// (values[i]·gain + offset)·weight for i < Count. Mean may equal Kept.
struct TBlend
{
    double *Mean;
    const double *Kept;
    const double *Values;
    std::int32_t Count;
    double Gain;
    double Offset;
    double Keep;
    double Weight;
};

// The blend on vectors V of doubles, each value in the same order of operations as the plain
// loop of AverageInto, which takes the values after the last whole vector.
template <class V>
[[gnu::always_inline]] inline void BlendBody(const TBlend &b) noexcept
{
    constexpr std::int32_t lanes = sizeof(V) / sizeof(double);
    // Locals: a store through Mean could otherwise stand for a change of b.
    double *mean = b.Mean;
    const double *kept = b.Kept;
    const double *values = b.Values;
    const std::int32_t count = b.Count;
    const double gain = b.Gain;
    const double offset = b.Offset;
    const double keep = b.Keep;
    const double weight = b.Weight;
    std::int32_t i = 0;
    for (; i + lanes <= count; i += lanes) {
        V old;
        V record;
        std::memcpy(&old, kept + i, sizeof(V));
        std::memcpy(&record, values + i, sizeof(V));
        const V blend = old * keep + (record * gain + offset) * weight;
        std::memcpy(mean + i, &blend, sizeof(V));
    }
    for (; i < count; ++i) {
        mean[i] = kept[i] * keep + (values[i] * gain + offset) * weight;
    }
}

typedef double TDouble4 __attribute__((vector_size(32)));
typedef double TDouble8 __attribute__((vector_size(64)));

__attribute__((target("avx,avx2"))) void BlendV3(const TBlend &b) noexcept
{
    BlendBody<TDouble4>(b);
}

__attribute__((target("avx512f,avx512dq,avx512vl,avx,avx2"))) void BlendV4(const TBlend &b) noexcept
{
    BlendBody<TDouble8>(b);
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
                const TBlend b{mean, kept, values, blended, gain, offset, keep, weight};
                if (ActiveKernelLevel() >= TKernelLevel::X86_64_V4) {
                    BlendV4(b);
                    i = blended;
                } else if (ActiveKernelLevel() >= TKernelLevel::X86_64_V3) {
                    BlendV3(b);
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
