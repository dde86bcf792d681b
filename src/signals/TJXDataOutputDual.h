#pragma once

#include "signals/TJXDataOutput.h"

namespace kelvara {

// The default output of a worker processing block: a data output that also keeps the older
// description of its data and makes its 64-bit float samples on demand (TJXDataDualAccess).
class TJXDataOutputDual : public TJXDataDualAccess<TJXDataOutput>
{
public:
    KELVARA_CLASS_GUID("{488D2257-48EC-4610-94C2-687143A8006E}")

    using TJXDataDualAccess::TJXDataDualAccess;
};

} // namespace kelvara
