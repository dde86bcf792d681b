#pragma once

#include "signals/TCustomBaseOutput.h"
#include "signals/TJXDataHolder.h"

namespace kelvara {

// An output of a worker processing block that holds its data as one data object (see
// TJXDataHolder): the worker's results reach it through SetNewData. Made and owned by its
// processing object (see TCustomBaseOutput). Main thread only.
class TJXDataOutputBase : public TJXDataHolder<TCustomBaseOutput>
{
public:
    KELVARA_CLASS_GUID("{7A90581F-FC2F-44ED-81F4-A207B45332A5}")

    explicit TJXDataOutputBase(IInterface *controller)
        : TJXDataHolder(controller)
    {}

    TJXDataOutputBase *AsJXDataOutput() noexcept override { return this; }
};

} // namespace kelvara
