#pragma once

#include "display/lines/TCoupledScale.h"
#include "platform/messages/TMessage.h"
#include "platform/messages/TMessageTarget.h"

namespace kelvara {

// Receives the scale's posted clean-up on the program's loop: the line numbers read with
// the scale are forgotten once the whole load has run.
class TCoupledScale::TCleanUpTarget final : public TMessageTarget
{
public:
    static constexpr std::uint32_t ForgetLineNumbers = WM_USER + 22;

    TCleanUpTarget(TMessageLoop &loop, TCoupledScale &scale)
        : TMessageTarget(loop)
        , FScale(scale)
    {}
    void HandleMessage(TMessage &message) override
    {
        if (message.Msg == ForgetLineNumbers) {
            FScale.FLineNumbers.clear();
        }
    }

private:
    TCoupledScale &FScale;
};

} // namespace kelvara
