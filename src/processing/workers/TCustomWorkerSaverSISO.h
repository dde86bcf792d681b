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

    // For an owner that makes the values of its records itself, a piece at a time (the EMI
    // worker makes decibels so). True when Process(record) would now take the record into
    // the kept array where it lies: plain Float64 values of the kept length on the kept
    // axis, with a kept array nobody else holds. The owner then hands each of the record's
    // values once to CombineInPlace and calls ProcessCombined in place of Process, which
    // counts, keeps the range and answers as Process does without reading the record's
    // values. False: nothing changed, and the owner uses Process.
    bool TakesInPlace(IJXData *record);
    // The raw values (before the record's scaling) of record elements first … first +
    // count − 1, taken into the kept array as Process would take them.
    void CombineInPlace(const double *values, std::int32_t first, std::int32_t count);
    // Between TakesInPlace and ProcessCombined, where CombineInPlace combines record
    // element 0 (element i lies i values on); else nil. For bringing the values toward the
    // cache before they are combined.
    const double *CombineTarget() const noexcept;
    // Process for a record whose values went through CombineInPlace.
    void ProcessCombined(TComPtr<IJXData> &result, IJXData *record);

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

    // Whether Accumulate(a, gain, offset) would now take record a into the kept array where
    // it lies. Changes nothing.
    virtual bool AccumulatesInPlace(IArrayNew *a, double gain, double offset) = 0;
    // What that Accumulate does to `count` kept values for record values raw·gain + offset.
    virtual void CombineValues(
        double *kept, const double *raw, std::int32_t count, double gain, double offset) = 0;
    // The count of records taken after the next one is accepted.
    TSaverCount NextCount() const noexcept
    {
        return FCurrentCount < FCount ? FCurrentCount + 1 : FCurrentCount;
    }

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
    // Set by ProcessCombined for its call: the record's values are already in the kept
    // array, and Accumulate only counts.
    bool FValuesCombined = false;
    TSaverCount FCurrentCount = 0;
    TSaverCount FCount = 8;
    bool FStopAfterCount = false;
    bool FOnlyExpand = false;

private:
    // Between TakesInPlace and ProcessCombined: the kept values and the record's scaling.
    TComPtr<IArrayNewAccessor> FCombineTarget;
    double FCombineGain = 1;
    double FCombineOffset = 0;
};

} // namespace kelvara
