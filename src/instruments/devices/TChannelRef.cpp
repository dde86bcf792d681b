/*
 * Queries IChannel from the inherited reference on each read, keeping no typed pointer.
 */
#include "instruments/devices/TChannelRef.h"

namespace kelvara {

TComPtr<IChannel> TChannelRef::GetChannel() const
{
    return Query<IChannel>(IFace());
}

void TChannelRef::SetChannel(IChannel *value)
{
    SetIFace(value);
}

} // namespace kelvara
