/*
 * Builds a trigger whose settings are plain cached objects: the base takes the controller and the
 * support queries, then the constructor body makes the settings from the put and get pairs.
 */
#include "instruments/trigger/TCustomGetSetTrigger.h"

namespace kelvara {

TStdGetSetTrigger::TStdGetSetTrigger(IInterface *controller,
                                     TGetSupports nativeSupportsGetCurrentFunction,
                                     TGetSupports nativeSupportsGetNextFunction,
                                     TPutFunction currentPutFunction,
                                     TGetFunction currentGetFunction,
                                     TPutFunction nextPutFunction,
                                     TGetFunction nextGetFunction)
    : TCustomGetSetTrigger(
        controller, nativeSupportsGetCurrentFunction, nativeSupportsGetNextFunction)
{
    // The current and next pairs have identical types, so swapping them would still compile.
    MakeSettings<TCachedSettings>(
        controller, currentPutFunction, currentGetFunction, nextPutFunction, nextGetFunction);
}

} // namespace kelvara
