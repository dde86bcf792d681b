#include "processing/workers/TWorkerAverage.h"

#include "data/arrays/JXArrayRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/JXElementKind.h"

#include <algorithm>
#include <cstddef>

namespace kelvara {
namespace {

// mean[i] := mean[i]·(1 − w) + (raw[i]·gain + offset)·w for i < keptLength; the elements
// beyond (a longer record) take the record's values. False for element types that are not
// numbers.
bool AverageInto(double *mean,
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
            for (std::int32_t i = 0; i < blended; ++i) {
                mean[i] =
                    mean[i] * keep + (static_cast<double>(values[i]) * gain + offset) * weight;
            }
            for (std::int32_t i = blended; i < count; ++i) {
                mean[i] = static_cast<double>(values[i]) * gain + offset;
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
    const std::int32_t count = a->GetLength();
    TComPtr<IArrayNew> mean =
        CopyArrayAs(FLastArray.Get(), vtFloat64, FLastGain, FLastOffset, ExtraLength(a));
    const TJXVarType type = a->GetElementType();
    if (!mean) {
        throw EJXDUnsupportedInputDataType(FLastArray->GetElementType(),
                                           FLastArray->GetRecordInfo().Get());
    }
    const TComPtr<IArrayNewAccessor> target = mean->GetAccessor();
    const TComPtr<IArrayNewAccessor> source = a->GetAccessor();
    const std::int32_t n = std::min(count, mean->GetLength());
    if (!AverageInto(static_cast<double *>(target->GetDataPointer()),
                     keptLength,
                     source->GetDataPointer(),
                     type,
                     n,
                     gain,
                     offset,
                     1.0 / FCurrentCount)) {
        throw EJXDUnsupportedInputDataType(type, a->GetRecordInfo().Get());
    }
    return mean;
}

} // namespace kelvara
