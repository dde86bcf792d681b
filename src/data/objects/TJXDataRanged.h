#pragma once

#include "data/objects/TJXDataNumeric.h"

namespace kelvara {

// Numeric data with a value range, in the data's own units.
class TJXDataRanged : public TJXDataInterfaced<TJXDataNumeric, IJXDataRanged>
{
public:
    double GetMin() override { return FMin; }
    double GetMax() override { return FMax; }
    void SetMin(double value) { FMin = value; }
    void SetMax(double value) { FMax = value; }

protected:
    double FMin = 0;
    double FMax = 0;
};

} // namespace kelvara
