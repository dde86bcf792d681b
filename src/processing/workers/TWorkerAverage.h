#pragma once

#include "processing/workers/TCustomWorkerSaverSISO.h"

namespace kelvara {

// Averages successive records element by element. The first Count records give their exact
// mean (weights 1/1, 1/2, … 1/Count). With RunningAverage (the default) every later record
// enters with weight 1/Count, an exponential average; without it the mean restarts after
// every Count records. With StopAfterCount the mean of the first Count records stays until
// Clear. The kept mean is Float64 in physical units.
class TWorkerAverage : public TCustomWorkerSaverSISO
{
public:
    bool GetRunningAverage() const noexcept { return FRunningAverage; }
    // Reports "RunningAverage" when the value differs.
    void SetRunningAverage(bool value);

protected:
    // Raises EJXDUnsupportedInputDataType for records that are not numbers.
    TComPtr<IArrayNew> Accumulate(IArrayNew *a, double &gain, double &offset) override;

    bool AccumulatesInPlace(IArrayNew *a, double gain, double offset) override;
    void CombineValues(
        double *kept, const double *raw, std::int32_t count, double gain, double offset) override;

private:
    TComPtr<IArrayNew> Average(IArrayNew *a, double gain, double offset);
    // The mean of record a is blended into the kept mean where it lies.
    bool MeansInPlace(IArrayNew *a) const;

    bool FRunningAverage = true;
};

} // namespace kelvara
