#pragma once

#include "signals/TJXDataOutputBase.h"

namespace kelvara {

// A data output that applies a forced unit or range change to the complete block it holds
// (a block of a stream is left as it is) and announces it again.
class TJXDataOutput : public TJXDataReissuing<TJXDataOutputBase>
{
public:
    using TJXDataReissuing::TJXDataReissuing;
};

} // namespace kelvara
