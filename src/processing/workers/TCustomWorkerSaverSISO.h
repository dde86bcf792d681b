#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

// Records kept together, 1 … 100000.
using TSaverCount = std::uint32_t;
inline constexpr TSaverCount SaverCountMin = 1;
inline constexpr TSaverCount SaverCountMax = 100000;

// Base of the workers that keep one result across successive records of the same kind (the
// average, the maximum hold) instead of computing each record on its own. It decides whether
// the kept result still fits a new record: another axis start or step, or another length
// (unless OnlyExpand), restarts it. It keeps the widest value range seen and the scaling of
// the kept raw values, and wraps what Accumulate answers into the output: nothing new when
// the kept array did not change, the input itself when the record passed through.
//
// The kept result lives from the first fitting record to the next Clear. One thread at a
// time, like every worker.
class TCustomWorkerSaverSISO : public TJXDataWorkerSISO
{
public:
    TCustomWorkerSaverSISO();

    TSaverCount GetCount() const noexcept { return FCount; }
    // Clamped to 1 … 100000; reports "Count" when the value differs. CurrentCount stays.
    void SetCount(TSaverCount value);
    bool GetStopAfterCount() const noexcept { return FStopAfterCount; }
    void SetStopAfterCount(bool value);
    // A longer record extends the kept result instead of restarting it.
    bool GetOnlyExpand() const noexcept { return FOnlyExpand; }
    void SetOnlyExpand(bool value);
    // Records taken into the kept result; set values are limited to Count.
    TSaverCount GetCurrentCount() const noexcept { return FCurrentCount; }
    void SetCurrentCount(TSaverCount value) noexcept;

    // Forgets the kept result, its range and scaling.
    virtual void Clear();

    bool HasEmptyResult() override { return true; }
    // Float32 numeric data in unit "?" without elements.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    void DoWork() override;
    // The new kept raw array for record a (raw values; gain and offset give its physical
    // values and are changed to the scaling of the answer): a itself when the record starts
    // the kept result, FLastArray when nothing changes, nil for no result. Raises the
    // data-model exceptions for element types without a kernel.
    virtual TComPtr<IArrayNew> Accumulate(IArrayNew *a, double &gain, double &offset) = 0;

    // The elements by which record a is longer than the kept array when OnlyExpand is set;
    // else 0.
    std::int32_t ExtraLength(IArrayNew *a) const;
    // True when the kept array is a stored array this worker made and nothing else holds it,
    // a slice of it or its memory: Accumulate may then update it where it lies (and sets
    // FKeptUpdatedInPlace), since nobody can see it change.
    bool KeptArrayIsPrivate() const;

    TComPtr<IArrayNew> FLastArray;
    TComPtr<IJXDataLinear> FLastBase;
    double FLastGain = 1;
    double FLastOffset = 0;
    double FLastMin = 0;
    double FLastMax = 0;
    bool FIsSomeUnRanged = false;
    // The kept array was made by this worker (not a record passed through).
    bool FLastArrayIsOwn = false;
    // Set by Accumulate when it changed the kept array in place; cleared before every call.
    bool FKeptUpdatedInPlace = false;
    TSaverCount FCurrentCount = 0;
    TSaverCount FCount = 8;
    bool FStopAfterCount = false;
    bool FOnlyExpand = false;
};

} // namespace kelvara
