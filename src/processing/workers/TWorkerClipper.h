#pragma once

#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

// Limits every value of its input to ClipMin … ClipMax (physical values, through the input's
// scaled view). Data already inside the limits is passed on as the very input object.
// Otherwise a clipped copy is made: in the input's own integer type under the same scaling
// when both needed limits fall exactly on raw codes, else as Float32 (types up to 16 bits and
// Float32) or Float64 values in physical units. UInt64 and non-number elements that need
// clipping give no result. The limits announce nothing when set; the owner reprocesses.
// One thread at a time, as every worker.
class TWorkerClipper : public TJXDataWorkerSISO
{
public:
    // A worker with the limits min … max runs once on input.
    static TComPtr<IJXData> Perform(IJXData *input, double min, double max);

    double GetClipMin() const noexcept { return FClipMin; }
    void SetClipMin(double value) noexcept { FClipMin = value; }
    double GetClipMax() const noexcept { return FClipMax; }
    void SetClipMax(double value) noexcept { FClipMax = value; }

    bool HasEmptyResult() override { return true; }
    // Numeric data without array in unit "?".
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    void DoWork() override;

private:
    double FClipMin = -1;
    double FClipMax = 1;
};

} // namespace kelvara
