#pragma once

#include "signals/TJXDataWorker.h"

#include <cstdint>
#include <span>
#include <utility>

namespace kelvara {

// A worker with results. The result slots describe the current call only: they point at the
// caller's variables during the call and are empty outside it.
class TJXDataWorkerO : public TJXDataWorker
{
protected:
    std::span<const PIJXData> FOutput;
    // Set by the constructor of a kind with a fixed number of results, else by each call.
    std::int32_t FOutputCount = 0;

    // The variable that receives result nIndex, nil when the caller does not want it; valid
    // during the work only.
    PIJXData GetOutput(std::int32_t nIndex) const { return FOutput[nIndex]; }

    // One call: outputs become the result slots and every slot that is not nil gets nil,
    // then body runs. When body raises, every slot that is not nil gets nil again and the
    // exception passes on.
    template <class Body>
    void RunCall(std::span<const PIJXData> outputs, Body &&body);

    static void ClearResults(std::span<const PIJXData> outputs) noexcept;
};

template <class Body>
void TJXDataWorkerO::RunCall(std::span<const PIJXData> outputs, Body &&body)
{
    struct TForgetSlots
    {
        std::span<const PIJXData> &Slots;
        ~TForgetSlots() { Slots = {}; }
    } forget{FOutput};
    FOutput = outputs;
    ClearResults(outputs);
    try {
        body();
    } catch (...) {
        ClearResults(outputs);
        throw;
    }
}

} // namespace kelvara
