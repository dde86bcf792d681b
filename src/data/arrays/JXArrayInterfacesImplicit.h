#pragma once

#include "platform/com/IInterface.h"

namespace kelvara {

// Marks the computed axis arrays of linear data.
class IJXArrayImplicit : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{846EF158-FE5C-4ED4-98E3-8581E5088D1E}");

protected:
    ~IJXArrayImplicit() = default;
};

// The linear axis: element i = start + i * step; the step comes first.
class IJXArrayLinear : public IJXArrayImplicit
{
public:
    static constexpr TGUID IID = TGUID::FromText("{37B20993-7809-46D3-B927-47159B3C031B}");

    virtual double GetDelta() = 0;
    virtual double GetStart() = 0;

protected:
    ~IJXArrayLinear() = default;
};

} // namespace kelvara
