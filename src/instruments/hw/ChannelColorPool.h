#pragma once

#include "display/graph/core/TColorPool.h"

namespace kelvara {

// The program-wide pool of channel colours, made with its twelve colours on first use and
// kept until the program ends. Channels take their colour by channel number.
TColorPool &ChannelColorPool();

} // namespace kelvara
