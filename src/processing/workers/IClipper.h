#pragma once

#include "platform/com/TComPtr.h"

namespace kelvara {

// A clipping block: its output holds the input's values limited to MinLimit … MaxLimit.
class IClipper : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C9F9539C-2C81-470B-8C81-AF2A8659461B}");

    virtual double GetMinLimit() = 0;
    // The limits become (value, the current maximum).
    virtual void SetMinLimit(double value) = 0;
    virtual double GetMaxLimit() = 0;
    // The limits become (the current minimum, value).
    virtual void SetMaxLimit(double value) = 0;
    // Only limits with min < max that differ from the current ones are taken.
    virtual void SetClipBounds(double min, double max) = 0;

protected:
    ~IClipper() = default;
};

} // namespace kelvara
