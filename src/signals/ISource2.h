#pragma once

#include "data/objects/JXDataInterfaces.h"
#include "foundation/ISignal.h"

namespace kelvara {

// A source that holds its current block as one data object, whose base carries the axis.
class ISource2 : public ISignal
{
public:
    static constexpr TGUID IID = TGUID::FromText("{AC12F401-EA04-43FA-8ED9-12ABA44227D0}");

    // Nil while the source has no data.
    virtual TComPtr<IJXData> GetData() = 0;

protected:
    ~ISource2() = default;
};

// What the producer of an ISource2 source sets.
class ISource2Internal : public ISource2
{
public:
    static constexpr TGUID IID = TGUID::FromText("{992B6095-2079-47BA-9D4C-6A13CF3F01EF}");

    // Stores the data unchanged and announces it as new data.
    virtual void SetData(IJXData *aData) = 0;
    virtual void ClearData() = 0;

protected:
    ~ISource2Internal() = default;
};

} // namespace kelvara
