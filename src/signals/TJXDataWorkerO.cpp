/*
 * Empties the caller's variables behind the slots, passing over slots that are nil.
 */
#include "signals/TJXDataWorkerO.h"

namespace kelvara {

void TJXDataWorkerO::ClearResults(std::span<const PIJXData> outputs) noexcept
{
    for (PIJXData slot : outputs) {
        if (slot) {
            *slot = nullptr;
        }
    }
}

} // namespace kelvara
