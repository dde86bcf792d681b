#include "instruments/trigger/TCustomGetSetTrigger.h"

namespace kelvara {

TCustomGetSetTrigger::TCustomGetSetTrigger(IInterface *controller,
                                           TGetSupports nativeSupportsGetCurrentFunction,
                                           TGetSupports nativeSupportsGetNextFunction,
                                           TPutFunction /*currentPutFunction*/,
                                           TGetFunction /*currentGetFunction*/,
                                           TPutFunction /*nextPutFunction*/,
                                           TGetFunction /*nextGetFunction*/)
    : TTrigger(controller, nativeSupportsGetCurrentFunction, nativeSupportsGetNextFunction)
{}

TStdGetSetTrigger::TStdGetSetTrigger(IInterface *controller,
                                     TGetSupports nativeSupportsGetCurrentFunction,
                                     TGetSupports nativeSupportsGetNextFunction,
                                     TPutFunction currentPutFunction,
                                     TGetFunction currentGetFunction,
                                     TPutFunction nextPutFunction,
                                     TGetFunction nextGetFunction)
    : TCustomGetSetTrigger(controller,
                           nativeSupportsGetCurrentFunction,
                           nativeSupportsGetNextFunction,
                           currentPutFunction,
                           currentGetFunction,
                           nextPutFunction,
                           nextGetFunction)
{
    SetSettings(CreateOwned<TCachedSettings>(
                    controller,
                    currentPutFunction,
                    currentGetFunction,
                    TGetSupports(static_cast<TTrigger *>(this), &TTrigger::NativeSupportsCurrent)),
                CreateOwned<TCachedSettings>(
                    controller,
                    nextPutFunction,
                    nextGetFunction,
                    TGetSupports(static_cast<TTrigger *>(this), &TTrigger::NativeSupportsNext)));
}

} // namespace kelvara
