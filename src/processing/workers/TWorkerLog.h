#pragma once

#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

// Maps every value v of its input to Gain·log_Base(v), by default 20·log10 (decibels of
// amplitudes). Values that are not positive give −1000, whatever Gain and Base are. Small
// integers and Float32 give Float32 results, the wider types Float64. The range of the
// input, when it has one, becomes a range widened to eight nice divisions; the unit is the
// input's under the logarithm and the factor 1/Gain.
class TWorkerLog : public TJXDataWorkerSISO
{
public:
    TWorkerLog();

    // A worker for one record: data's values as gain·log_base(v).
    static TComPtr<IJXData> Perform(IJXData *data, double gain, double base);

    double GetBase() const noexcept { return FBase; }
    // Takes bases above 0 other than 1 and reports "Base" when the value differs; other
    // values are ignored.
    void SetBase(double value);
    double GetGain() const noexcept { return FGain; }
    // Reports "Gain" when the value differs.
    void SetGain(double value);

    bool HasEmptyResult() override { return true; }
    // Numeric data without array in unit "?".
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Input that is not numeric or whose elements are not numbers gives no result.
    void DoWork() override;

private:
    // Gain·log_Base(v) for one value, v > 0.
    double Scaled(double v) const noexcept;
    // The output range for the input range min … max; false when there is none.
    bool OutputRange(IJXData *plain, double gain, double offset, double &min, double &max) const;

    double FBase = 0;
    double FGain = 0;
};

} // namespace kelvara
