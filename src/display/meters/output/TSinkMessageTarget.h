#pragma once

#include "foundation/TOwnInterfacedObject.h"
#include "platform/com/TComPtr.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace kelvara {

// The hidden window of an output sink: receives the messages posted to the sink on the main
// thread and hands those numbered `msg` to `handle` with their wParam, keeping the sink alive
// while it runs. Owned by the sink.
class TSinkMessageTarget final : public TMessageTarget
{
public:
    TSinkMessageTarget(TMessageLoop &loop,
                       TOwnInterfacedObject &owner,
                       std::uint32_t msg,
                       std::function<void(std::uint64_t wParam)> handle)
        : TMessageTarget(loop)
        , FOwner(owner)
        , FMsg(msg)
        , FHandle(std::move(handle))
    {}

    void HandleMessage(TMessage &message) override
    {
        if (message.Msg == FMsg) {
            const TComPtr<IInterface> keepAlive(FOwner.Self());
            FHandle(message.WParam);
        }
    }

private:
    TOwnInterfacedObject &FOwner;
    std::uint32_t FMsg;
    std::function<void(std::uint64_t wParam)> FHandle;
};

} // namespace kelvara
