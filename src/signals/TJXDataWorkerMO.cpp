/*
 * Counts the result slots of the call and runs the hooks once for all of them.
 */
#include "signals/TJXDataWorkerMO.h"

namespace kelvara {

void TJXDataWorkerMO::Process(std::span<const PIJXData> outputs)
{
    FOutputCount = static_cast<std::int32_t>(outputs.size());
    RunCall(outputs, [this, outputs] {
        if (!outputs.empty()) {
            RunHooks();
        }
    });
}

} // namespace kelvara
