/*
 * Takes a dying receiver out of its loop, first messages and timers, then posters.
 */
#include "platform/messages/TMessageTarget.h"

#include "platform/messages/TMessageLoop.h"

namespace kelvara {

TMessageTarget::~TMessageTarget()
{
    FLoop.RemoveTarget(*this);
    FLoop.ForgetPostersOf(*this);
}

} // namespace kelvara
