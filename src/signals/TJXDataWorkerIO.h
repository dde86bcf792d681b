#pragma once

#include "signals/TJXDataWorkerO.h"

#include <cstdint>
#include <span>
#include <utility>

namespace kelvara {

// A worker with inputs and results. The inputs describe the current call only, like the
// result slots.
//
// A worker that keeps anything from one block of a stream to the next (filter state, phase,
// partial sections) resets it in an override of InvalidateCache that calls this one.
class TJXDataWorkerIO : public TJXDataInterfaced<TJXDataWorkerO, IJXDataWorkerI, IJXDataWorkerIO>
{
public:
    // Clears FInStream.
    void InvalidateCache() override;

protected:
    std::span<const TComPtr<IJXData>> FInput;
    // Set by the constructor of a kind with a fixed number of inputs, else by each call.
    std::int32_t FInputCount = 0;
    // The work accepts nested inputs itself, so they are not taken apart.
    bool FCanHandleNesting = false;
    // Between the blocks of a running stream.
    bool FInStream = false;

    // Input nIndex of the current call (may be nil); valid during the work only. The call
    // holds the reference, so a reader that only looks need not take one.
    const TComPtr<IJXData> &GetInput(std::int32_t nIndex) const { return FInput[nIndex]; }
    // The flags of data for a result of this call: outside a running stream a block continues
    // none.
    std::uint32_t StreamFlags(IJXData *data) const;

    // RunCall with inputs as the current inputs, forgotten when the call ends.
    template <class Body>
    void RunCall(std::span<const TComPtr<IJXData>> inputs,
                 std::span<const PIJXData> outputs,
                 Body &&body);
};

template <class Body>
void TJXDataWorkerIO::RunCall(std::span<const TComPtr<IJXData>> inputs,
                              std::span<const PIJXData> outputs,
                              Body &&body)
{
    struct TForgetInputs
    {
        std::span<const TComPtr<IJXData>> &Inputs;
        ~TForgetInputs() { Inputs = {}; }
    } forget{FInput};
    FInput = inputs;
    TJXDataWorkerO::RunCall(outputs, std::forward<Body>(body));
}

} // namespace kelvara
