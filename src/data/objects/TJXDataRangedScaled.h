#pragma once

#include "data/objects/TJXDataScaler.h"

namespace kelvara {

// A scaled view of ranged data whose range is the plain range scaled, ordered so that
// Min <= Max under a negative gain.
class TJXDataRangedScaled : public TJXDataInterfaced<TJXDataScaler, IJXDataRanged>
{
public:
    // Raises EIntfCastError when plainData has no range.
    TJXDataRangedScaled(TComPtr<IJXData> plainData, double gain, double offset, WideString unit);

    double GetMin() override { return FMin; }
    double GetMax() override { return FMax; }

protected:
    double FMin = 0;
    double FMax = 0;
};

} // namespace kelvara
