#pragma once

#include "signals/TJXDataWorkerO.h"

namespace kelvara {

// A worker without input and with one result: a source of data such as a loader or a
// generator.
class TJXDataWorkerSO : public TJXDataInterfaced<TJXDataWorkerO, IJXDataWorkerSO>
{
public:
    TJXDataWorkerSO() noexcept;

    // result is nil when the work starts; nil again, the exception passed on, when a hook
    // raises.
    void Process(TComPtr<IJXData> &result) override;
};

} // namespace kelvara
