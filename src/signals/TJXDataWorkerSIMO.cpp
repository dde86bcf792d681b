#include "signals/TJXDataWorkerSIMO.h"

#include "platform/rtl/Exception.h"

namespace kelvara {

TJXDataWorkerSIMO::TJXDataWorkerSIMO() noexcept
{
    FInputCount = 1;
}

void TJXDataWorkerSIMO::Process(IJXData *input, std::span<const PIJXData> outputs)
{
    // Held for the call: a result slot may be the very variable the input came from.
    const TComPtr<IJXData> held(input);
    FOutputCount = static_cast<std::int32_t>(outputs.size());
    RunCall({&held, 1}, outputs, [this, &held] {
        if (held) {
            RunHooks();
        }
    });
}

bool TJXDataWorkerSIMO::HasEmptyResult()
{
    return false;
}

TComPtr<IJXData> TJXDataWorkerSIMO::GetEmptyResult(std::int32_t)
{
    throw EAbstractError();
}

} // namespace kelvara
