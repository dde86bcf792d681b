#pragma once

#include "foundation/TObjectRef.h"
#include "instruments/hw/HWObjectInterfaces.h"

namespace kelvara {

// A weak reference to an instrument channel, read and written as IChannel: it drops the
// channel by itself when the channel announces its end. Events and keep-alive are those of
// TObjectRef. Owned by its creator, who ends it with Free. Main thread only.
class TChannelRef : public TObjectRef
{
public:
    using TObjectRef::TObjectRef;

    // Nil when there is no target or the target is no channel.
    TComPtr<IChannel> GetChannel() const;
    // Drops the previous target first (also when it is the same channel, which is then
    // connected again); nil leaves the reference empty.
    void SetChannel(IChannel *value);
};

} // namespace kelvara
