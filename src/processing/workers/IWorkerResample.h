#pragma once

#include "signals/IWorkerResamplingMethod.h"

namespace kelvara {

class TCustomWorkerResamplingMethod;

// The resampling worker: a resampling method that hands every block to the method it holds
// (MethodUp), which the user can exchange.
class IWorkerResample : public virtual IWorkerResamplingMethod
{
public:
    static constexpr TGUID IID = TGUID::FromText("{1F75914E-2701-4BDF-A99D-6F79B3D865BF}");

    // The held method; nil only when no method is registered.
    virtual TCustomWorkerResamplingMethod *GetMethodUp() = 0;
    // The new method takes over mode, ratio and output sample frequency; nil is ignored.
    virtual void SetMethodUp(TComPtr<TCustomWorkerResamplingMethod> value) = 0;

protected:
    ~IWorkerResample() = default;
};

} // namespace kelvara
