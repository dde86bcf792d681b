#pragma once

#include "signals/TJXDataWorkerO.h"

namespace kelvara {

// A worker without input and with any number of results, counted per call.
class TJXDataWorkerMO : public TJXDataInterfaced<TJXDataWorkerO, IJXDataWorkerMO>
{
public:
    // Every slot that is not nil is nil when the work starts, and again, the exception passed
    // on, when a hook raises. Without slots the hooks do not run.
    void Process(std::span<const PIJXData> outputs) override;
};

} // namespace kelvara
