#pragma once

#include "data/arrays/ArrayNewInterfaces.h"
#include "platform/com/TComPtr.h"

namespace kelvara {

// A filter design as the filter worker sees it: the coefficients of the difference equation
// for one sample duration. A design hands out new array objects whenever its coefficients
// change and the same ones while they stay, so a consumer detects a change by identity.
class IFilterCoefficients : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{67FE1212-AA33-4F5A-ADD7-99B62FAC9D32}");

    // b[0..NB-1] as Float64, b[k] multiplying x[i-k]; nil when no valid design exists.
    virtual TComPtr<IArrayNew> GetNumerators() = 0;
    // a[0..NA-1] as Float64 with a[0] = 1, a[k] multiplying y[i-k]; nil when no valid design
    // exists.
    virtual TComPtr<IArrayNew> GetDenominators() = 0;
    // Seconds per sample the coefficients are designed for.
    virtual double GetSampleDuration() = 0;
    virtual void SetSampleDuration(double value) = 0;

protected:
    ~IFilterCoefficients() = default;
};

} // namespace kelvara
