#include "signals/ChannelTrigger.h"

#include "platform/com/IInterface.h"

namespace kelvara {

bool IsTriggerChannel(IInterface *object) noexcept
{
    if (!object) {
        return false;
    }
    void *answer = nullptr;
    if (object->QueryInterface(IID_IChannelTrigger, &answer) != S_OK || !answer) {
        return false;
    }
    // Every interface starts with the three methods of IInterface.
    static_cast<IInterface *>(answer)->_Release();
    return true;
}

} // namespace kelvara
