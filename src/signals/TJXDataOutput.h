#pragma once

#include "signals/TJXDataOutputBase.h"

namespace kelvara {

// A data output that applies a forced unit or range change to the complete block it holds
// (a block of a stream is left as it is) and announces it again.
class TJXDataOutput : public TJXDataOutputBase
{
public:
    using TJXDataOutputBase::TJXDataOutputBase;

    void SetUnitEx(const WideString &aUnit, bool bForce) override;
    void SetMinMaxVal(double rMin, double rMax, bool bForce) override;
    using TJXDataOutputBase::SetMinMaxVal;

private:
    bool HoldsCompleteBlock();
};

} // namespace kelvara
