/*
 * Takes both counts from the call's spans and runs the hooks inside RunCall.
 */
#include "signals/TJXDataWorkerMIMO.h"

#include "platform/rtl/Exception.h"

namespace kelvara {

void TJXDataWorkerMIMO::Process(std::span<const TComPtr<IJXData>> inputs,
                                std::span<const PIJXData> outputs)
{
    TIJXDataDynArray held;
    // Must come before RunCall, which clears the slots: an input that is also a slot would be
    // lost.
    inputs = HoldInputs(outputs, inputs, held);
    FInputCount = static_cast<std::int32_t>(inputs.size());
    FOutputCount = static_cast<std::int32_t>(outputs.size());
    RunCall(inputs, outputs, [this] { RunHooksOnSyncedInputs(); });
}

bool TJXDataWorkerMIMO::HasEmptyResult()
{
    return false;
}

TComPtr<IJXData> TJXDataWorkerMIMO::GetEmptyResult(std::int32_t)
{
    throw EAbstractError();
}

} // namespace kelvara
