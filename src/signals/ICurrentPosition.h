#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

// A source that publishes how far along its axis its data reach (a collecting block's
// output: the axis value up to which its buffer is filled).
class ICurrentPosition : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{E8C4A910-1D48-436B-8625-EEACAB941A16}");

    virtual double GetPosition() = 0;

protected:
    ~ICurrentPosition() = default;
};

} // namespace kelvara
