#pragma once

#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

// What level detection carries from one block of a stream to the next.
struct TCacheDetectLevels
{
    // A section that began in an earlier block is still open.
    bool bValid = false;
    // A result of the current stream has been handed on, so the next may continue it.
    bool bStreamFlag = false;
    // Begin of the open section (while bValid).
    std::int64_t nLastBegin = 0;
    // High index of the last result's sections; -1 at a stream start.
    std::int64_t nLastHigh = -1;
    // Counts the results handed on in the stream, from -1.
    std::int64_t nLastSingleSectionHigh = -1;
};

// Level sections of a sampled two-level signal: the runs of samples in the active state,
// found with a two-threshold hysteresis. Normally a run begins at a sample at or above
// ActiveLevel and ends before the next sample below InactiveLevel; with InactiveLevel above
// ActiveLevel the low runs are active instead (a run begins below ActiveLevel and ends
// before a sample at or above InactiveLevel). Equal levels work without hysteresis. NaN
// samples never begin or end a run. The levels are in the shown units of a scaled input.
//
// The result holds one TSection32 (TSection64 when the input's high index exceeds 32 bits)
// per closed run, in the input's sample indices, numbered on without a gap across the blocks
// of a stream, over the input's base cut to the samples the runs belong to. A run still open
// at the end of a block is reported once and whole in the block where it ends; a block lying
// wholly inside such a run gives no result; a single or last block closes it at its last
// sample. The first result handed on after runs were carried over from a stream's start is
// marked as a stream start.
//
// Integer samples (Int8 to Int64, UInt8 to UInt32) are compared at their own width with the
// levels rounded (halves to even) and held to the type's range; Float32 samples with
// single-precision levels. Other element types raise EJXDUnsupportedInputDataType. The runs
// are found by skip-ahead searches, not sample by sample.
class TWorkerDetectLevels : public TJXDataWorkerSISO
{
public:
    // Raise Exception("Invalid property value!") for NaN and infinities; a changed value is
    // announced as "ActiveLevel" / "InactiveLevel".
    void SetActiveLevel(double value);
    void SetInactiveLevel(double value);
    double GetActiveLevel() const noexcept { return FActiveLevel; }
    double GetInactiveLevel() const noexcept { return FInactiveLevel; }

    // One input through a new worker with these levels; a NaN inactive level takes the
    // active one.
    static TComPtr<IJXData> Perform(IJXData *analogData, double rActiveLevel, double rInactiveLevel);

    // Leaves the stream: forgets an open section only.
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // Flags 4 and no sections (TSection32, numbered from 0).
    TComPtr<IJXData> GetEmptyResult() override;

    const TCacheDetectLevels &Cache() const noexcept { return FCache; }

protected:
    // Raises EJXDUnsupportedInputData for input that is not numeric data and
    // EJXDUnsupportedInputDataType for element types without a kernel.
    void DoWork() override;

private:
    TCacheDetectLevels FCache;
    double FActiveLevel = 0;
    double FInactiveLevel = 0;
};

} // namespace kelvara
