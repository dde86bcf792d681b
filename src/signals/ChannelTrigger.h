#pragma once

#include "platform/com/TGUID.h"

namespace kelvara {

class IInterface;

// The interface of trigger-capable instrument channels belongs to the instrument model; the
// signal graph only asks whether a source answers its identifier.
inline constexpr TGUID IID_IChannelTrigger =
    TGUID::FromText("{3D43D05D-6A21-4FD8-9BA6-87239693561D}");

// True when object answers IChannelTrigger; False for nil.
bool IsTriggerChannel(IInterface *object) noexcept;

} // namespace kelvara
