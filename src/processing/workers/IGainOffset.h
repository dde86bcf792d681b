#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

// A gain/offset block: out = Gain·(in + InputOffset) + OutputOffset. Setting a value that
// differs recomputes the output.
class IGainOffset : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{99177301-8DD3-46F3-A045-3F7DEAAF26E4}");

    virtual double GetInputOffset() = 0;
    virtual double GetOutputOffset() = 0;
    virtual double GetGain() = 0;
    virtual void SetInputOffset(double value) = 0;
    virtual void SetOutputOffset(double value) = 0;
    virtual void SetGain(double value) = 0;

protected:
    ~IGainOffset() = default;
};

} // namespace kelvara
