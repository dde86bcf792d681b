#pragma once

#include "foundation/PublishedTypes.h"
#include "processing/workers/TCustomWorkerSaverSISO.h"

namespace kelvara {

// Base of the detectors that hold an extreme of every element across records. The kept
// array stays in the records' own element type while they come with one scaling and no
// fall-off; otherwise it is held as Float64 physical values. The counter only grows to
// Count and never restarts: a detector holds until Clear.
class TCustomWorkerMinMaxDetector : public TCustomWorkerSaverSISO
{
public:
    TPercentage GetFallOffFactor() const noexcept { return FFallOffFactor; }
    // Clamped to 0 … 1; reports "FallOffFactor" when the value differs. A held value falls
    // by this fraction of its distance to every newer value beyond it.
    void SetFallOffFactor(TPercentage value);

protected:
    // Raises the data-model exceptions of Combine; the new array is dropped then.
    TComPtr<IArrayNew> Accumulate(IArrayNew *a, double &gain, double &offset) override;
    // Float64 kept arrays only: Combine then leaves them unscaled.
    bool AccumulatesInPlace(IArrayNew *a, double gain, double offset) override;
    // A negative answer refuses record a (the kept result stays).
    virtual std::int32_t CheckInput(IArrayNew *a, double gain, double offset) = 0;
    // Takes record a (physical values raw·gain + offset) into the kept copy `result`, the
    // scaling of which is gain and offset too on the way in and on the way out.
    virtual void
    Combine(IArrayNew *a, TComPtr<IArrayNew> &result, double &gain, double &offset) = 0;

    TPercentage FFallOffFactor = 0;

private:
    // Record a's raw values compare with the kept raw values.
    bool SameKind(IArrayNew *a, double gain, double offset) const;
    // The record is combined into the kept array where it lies.
    bool InPlace(bool sameKind, std::int32_t extra) const;
};

} // namespace kelvara
