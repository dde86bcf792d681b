#include "processing/workers/TCustomWorkerMinMaxDetector.h"

#include "data/arrays/JXArrayRoutines.h"

#include <algorithm>
#include <cmath>

namespace kelvara {

void TCustomWorkerMinMaxDetector::SetFallOffFactor(TPercentage value)
{
    // NaN is no fraction: it stays at 0.
    ChangeProperty(
        FFallOffFactor, std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0), "FallOffFactor");
}

bool TCustomWorkerMinMaxDetector::SameKind(IArrayNew *a, double gain, double offset) const
{
    // Raw kept values are compared with the record's only where both mean the same: integer
    // records of one scaling and no fall-off, or floating-point values kept unscaled.
    const TJXVarType type = a->GetElementType();
    const bool floating = type == vtFloat32 || type == vtFloat64;
    return type == FLastArray->GetElementType()
           && (type == vtFloat64
               || (FFallOffFactor == 0 && gain == FLastGain && offset == FLastOffset))
           && (!floating || (FLastGain == 1 && FLastOffset == 0));
}

bool TCustomWorkerMinMaxDetector::InPlace(bool sameKind, std::int32_t extra) const
{
    const bool keptPlain = FLastGain == 1 && FLastOffset == 0;
    return extra == 0 && (sameKind || (FLastArray->GetElementType() == vtFloat64 && keptPlain))
           && KeptArrayIsPrivate();
}

bool TCustomWorkerMinMaxDetector::AccumulatesInPlace(IArrayNew *a, double gain, double offset)
{
    // The steps of Accumulate before it copies or combines, without their changes.
    if ((FStopAfterCount && FCurrentCount >= FCount) || !FLastArray || FCount == 1
        || NextCount() == 1 || CheckInput(a, gain, offset) < 0
        || FLastArray->GetElementType() != vtFloat64) {
        return false;
    }
    return InPlace(SameKind(a, gain, offset), ExtraLength(a));
}

TComPtr<IArrayNew>
TCustomWorkerMinMaxDetector::Accumulate(IArrayNew *a, double &gain, double &offset)
{
    if (FStopAfterCount && FCurrentCount >= FCount) {
        return FLastArray;
    }
    if (FCurrentCount < FCount) {
        ++FCurrentCount;
    }
    if (!FLastArray || FCount == 1 || FCurrentCount == 1) {
        return a;
    }
    const std::int32_t check = CheckInput(a, gain, offset);
    const std::int32_t extra = ExtraLength(a);
    if (check < 0) {
        return FLastArray;
    }
    const std::int32_t oldLength = FLastArray->GetLength();
    const bool sameKind = SameKind(a, gain, offset);
    TComPtr<IArrayNew> result;
    if (InPlace(sameKind, extra)) {
        // The copy would equal the kept array, and nobody else holds that: the record is
        // combined into it where it lies.
        result = FLastArray;
        FKeptUpdatedInPlace = true;
        if (FValuesCombined) {
            // Its values are in already; a Float64 kept array ends unscaled, as Combine
            // leaves it.
            gain = 1;
            offset = 0;
            return result;
        }
    } else if (sameKind) {
        result = CopyArrayWithExtra(FLastArray.Get(), extra);
        if (extra > 0) {
            CopyArrayElements(a, oldLength, result.Get(), oldLength, extra);
        }
    } else {
        result = CopyArrayAs(FLastArray.Get(), vtFloat64, FLastGain, FLastOffset, extra);
        if (result && extra > 0) {
            // The new tail holds the record's values, not zeros that the maximum would keep.
            const TComPtr<IArrayNew> tail = CopyArrayAs(
                a->Slice(a->GetLow() + oldLength, extra).Get(), vtFloat64, gain, offset, 0);
            if (tail) {
                CopyArrayElements(tail.Get(), 0, result.Get(), oldLength, extra);
            }
        }
    }
    Combine(a, result, gain, offset);
    return result;
}

} // namespace kelvara
