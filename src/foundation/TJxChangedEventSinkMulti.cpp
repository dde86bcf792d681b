/*
 * Passes each changed event to the handler together with the item it came from.
 */
#include "foundation/TJxChangedEventSinkMulti.h"

namespace kelvara {

HRESULT TJxChangedEventSinkMulti::OnChanged(IInterface *source)
{
    return Answer([&] { DoChanged(source); });
}

void TJxChangedEventSinkMulti::DoChanged(IInterface *source)
{
    if (FOnChanged) {
        FOnChanged(this, source);
    }
}

} // namespace kelvara
