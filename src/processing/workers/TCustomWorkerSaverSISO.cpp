/*
 * Carries one kept array from record to record: DoWork splits off the record's scaling, restarts
 * the kept state when axis or length no longer fits, lets Accumulate combine the values and wraps
 * the answer for the output slot. An owner may have the values combined piecewise instead:
 * TakesInPlace, then CombineInPlace over the whole record, then ProcessCombined, which runs
 * Process with FValuesCombined set. Both paths work on FLastArray, and comparing array pointers
 * tells a passed-through record from a kept result.
 */
#include "processing/workers/TCustomWorkerSaverSISO.h"

#include "data/arrays/JXElementKind.h"
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataQueries.h"
#include "processing/workers/ScaledInput.h"
#include "processing/workers/WorkerResults.h"
#include "signals/TMarkScope.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kelvara {

TCustomWorkerSaverSISO::TCustomWorkerSaverSISO()
{
    // Inside a constructor this reaches the Clear of this class, not an override, so a derived
    // class sets up its own state itself.
    Clear();
}

void TCustomWorkerSaverSISO::SetCount(TSaverCount value)
{
    ChangeProperty(FCount, std::clamp(value, SaverCountMin, SaverCountMax), "Count");
}

void TCustomWorkerSaverSISO::SetStopAfterCount(bool value)
{
    ChangeProperty(FStopAfterCount, value, "StopAfterCount");
}

void TCustomWorkerSaverSISO::SetOnlyExpand(bool value)
{
    ChangeProperty(FOnlyExpand, value, "OnlyExpand");
}

void TCustomWorkerSaverSISO::SetCurrentCount(TSaverCount value) noexcept
{
    FCurrentCount = std::min(value, FCount);
}

void TCustomWorkerSaverSISO::Clear()
{
    InvalidateCache();
    FLastArray = nullptr;
    FLastBase = nullptr;
    FLastGain = 1;
    FLastOffset = 0;
    // The extremes start inverted, so the first ranged record replaces both.
    FLastMin = std::numeric_limits<double>::max();
    FLastMax = -std::numeric_limits<double>::max();
    FIsSomeUnRanged = false;
    FLastArrayIsOwn = false;
    FCombineTarget = nullptr;
    SetCurrentCount(0);
}

TComPtr<IJXData> TCustomWorkerSaverSISO::GetEmptyResult()
{
    return CreateNumericData(vtFloat32, u"?", 0);
}

std::int32_t TCustomWorkerSaverSISO::ExtraLength(IArrayNew *a) const
{
    if (!FOnlyExpand || !FLastArray) {
        return 0;
    }
    // With 1000 elements kept, a record of 1200 gives 200 and one of 800 gives 0.
    return std::max(a->GetLength() - FLastArray->GetLength(), 0);
}

bool TCustomWorkerSaverSISO::KeptArrayIsPrivate() const
{
    if (!FLastArrayIsOwn || !FLastArray) {
        return false;
    }
    return VisitElementKind(FLastArray->GetElementType(), [&](auto kind) {
        using K = decltype(kind);
        if constexpr (K::Class == TElementClass::Number) {
            // A stored root made here holds storage of its own; held by FLastArray alone, and
            // with no slice cut from it (slices hold no reference to their root, and an
            // accessor holds one to the array it was taken from), nobody else can reach it.
            auto *root = dynamic_cast<TArrayNew<typename K::Element> *>(FLastArray.Get());
            if (!root || !root->IsRoot() || root->RefCount() != 1 || root->AccessCount() != 0) {
                return false;
            }
            const TComPtr<IJxMultiReadExclusiveWriteSynchronizer> lock = root->NodeLock();
            lock->BeginRead();
            const bool sliced = root->NodeFirstChild() != nullptr;
            lock->EndRead();
            return !sliced;
        } else {
            return false;
        }
    });
}

bool TCustomWorkerSaverSISO::TakesInPlace(IJXData *record)
{
    // An accessor left from an earlier call holds a reference to the kept array and would make
    // KeptArrayIsPrivate answer false, so it goes before the tests.
    FCombineTarget = nullptr;
    if (!record) {
        return false;
    }
    // The tests of DoWork up to Accumulate: a record it would drop, or one that restarts
    // the kept result, is not taken in place.
    auto [plain, scaled, gain, offset, unit] = SplitScaling(record);
    if (!Query<IJXDataNumeric>(plain)) {
        return false;
    }
    const TComPtr<IArrayNew> array = plain->GetArray();
    const TComPtr<IJXDataLinear> base = Query<IJXDataLinear>(plain->GetBase());
    // Stricter than DoWork: the lengths must be equal even with OnlyExpand, because the pieces go
    // element for element into the kept memory, which cannot grow here.
    if (!array || !base || array->GetElementType() != vtFloat64 || !FLastBase || !FLastArray
        || FLastBase->GetStart() != base->GetStart() || FLastBase->GetDelta() != base->GetDelta()
        || FLastArray->GetLength() != array->GetLength()
        || !AccumulatesInPlace(array.Get(), gain, offset)) {
        return false;
    }
    FCombineTarget = FLastArray->GetAccessor();
    FCombineGain = gain;
    FCombineOffset = offset;
    return true;
}

void TCustomWorkerSaverSISO::CombineInPlace(const double *values,
                                            std::int32_t first,
                                            std::int32_t count)
{
    // Subtracting first from the length avoids an overflow of first + count; at length 1000, first
    // 900 and count 200 raise because 200 > 100.
    if (!FCombineTarget || first < 0 || count < 0 || count > FLastArray->GetLength() - first) {
        throw std::logic_error("CombineInPlace outside a record taken in place");
    }
    CombineValues(static_cast<double *>(FCombineTarget->GetDataPointer()) + first,
                  values,
                  count,
                  FCombineGain,
                  FCombineOffset);
}

const double *TCustomWorkerSaverSISO::CombineTarget() const noexcept
{
    return FCombineTarget ? static_cast<const double *>(FCombineTarget->GetDataPointer()) : nullptr;
}

void TCustomWorkerSaverSISO::ProcessCombined(TComPtr<IJXData> &result, IJXData *record)
{
    if (!FCombineTarget) {
        throw std::logic_error("ProcessCombined without a record taken in place");
    }
    // The kept array is nobody else's again before Accumulate looks.
    FCombineTarget = nullptr;
    const TMarkScope combined(FValuesCombined);
    Process(result, record);
}

void TCustomWorkerSaverSISO::DoWork()
{
    const TComPtr<IJXData> input = GetInput(0);
    auto [plain, scaled, gain, offset, unit] = SplitScaling(input.Get());
    const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(plain);
    if (!numeric) {
        return;
    }
    const TComPtr<IArrayNew> array = plain->GetArray();
    const TComPtr<IJXDataLinear> base = Query<IJXDataLinear>(plain->GetBase());
    // A record without array or linear axis is passed over before Clear can run, so the kept
    // result survives it.
    if (!array || !base) {
        return;
    }

    // Does the kept result still fit this record?
    if (!FLastBase || !FLastArray || FLastBase->GetStart() != base->GetStart()
        || FLastBase->GetDelta() != base->GetDelta()
        || (!FOnlyExpand && FLastArray->GetLength() != array->GetLength())) {
        // Start and step are compared exactly, without tolerance. Clear also empties FLastBase, so
        // the next test adopts this record's axis.
        Clear();
    }
    if (!FLastBase) {
        FLastBase = base;
    }

    TComPtr<TJXDataNumeric> result;
    if (!FIsSomeUnRanged) {
        if (const TComPtr<IJXDataRanged> ranged = Query<IJXDataRanged>(input)) {
            FLastMin = std::min(FLastMin, ranged->GetMin());
            FLastMax = std::max(FLastMax, ranged->GetMax());
            result = NewRangedResult(FLastMin, FLastMax);
        } else {
            // One record without a range leaves the running extremes incomplete, so results stay
            // unranged until the next Clear.
            FIsSomeUnRanged = true;
        }
    }
    if (!result) {
        result = NewData<TJXDataNumeric>();
    }
    result->SetBase(FLastBase);
    result->SetFlags((plain->GetFlags() & ~DataFlagContinues) | DataFlagEnds);
    result->SetUnit(numeric->GetUnit());

    FKeptUpdatedInPlace = false;
    // Accumulate may change gain and offset, so from here on they are the scaling of the answer,
    // no longer that of the record.
    TComPtr<IArrayNew> kept = Accumulate(array.Get(), gain, offset);
    if (FValuesCombined && (kept.Get() != FLastArray.Get() || !FKeptUpdatedInPlace)) {
        // TakesInPlace promised the in-place path; the kept values already changed.
        throw std::logic_error("a record combined in place was not taken in place");
    }
    const PIJXData slot = GetOutput(0);
    // The pointer alone cannot tell an unchanged array from one updated where it lies; the flag
    // does. Unchanged or nil leaves the slot unwritten.
    if (!kept || (kept.Get() == FLastArray.Get() && !FKeptUpdatedInPlace)) {
        if (!kept) {
            InvalidateCache();
        }
        return;
    }
    result->SetArray(kept);
    FLastGain = gain;
    FLastOffset = offset;
    // False for a passed-through record, so KeptArrayIsPrivate refuses its array and later records
    // are not combined into the input's own memory.
    FLastArrayIsOwn = kept.Get() != array.Get();
    FLastArray = kept;
    // The kept state is stored before this return, so it advances even when no output is asked
    // for.
    if (!slot) {
        return;
    }
    if (kept.Get() == array.Get()) {
        *slot = input;
    } else if (gain != 1 || offset != 0) {
        *slot = ScaleData(result.Get(), gain, offset, unit);
    } else {
        // A scaled record can arrive here with its scaling already in the values, such as raw 100
        // at gain 0.5 kept as 50; they then need the scaled unit in place of the raw one set
        // above.
        if (scaled) {
            result->SetUnit(unit);
        }
        *slot = result;
    }
}

} // namespace kelvara
