/*
 * Runs the hooks once per call, with one result slot and no input.
 */
#include "signals/TJXDataWorkerSO.h"

namespace kelvara {

TJXDataWorkerSO::TJXDataWorkerSO() noexcept
{
    FOutputCount = 1;
}

void TJXDataWorkerSO::Process(TComPtr<IJXData> &result)
{
    const PIJXData slot = &result;
    RunCall({&slot, 1}, [this] { RunHooks(); });
}

} // namespace kelvara
