/*
 * Passes the changed event of one item to the handler, leaving out the source because the handler
 * takes only the sink.
 */
#include "foundation/TJxChangedEventSinkSingle.h"

namespace kelvara {

TJxChangedEventSinkSingle::TJxChangedEventSinkSingle(IInterface *item)
{
    SetIFace(item);
}

HRESULT TJxChangedEventSinkSingle::OnChanged(IInterface *source)
{
    return Answer([&] { DoChanged(source); });
}

void TJxChangedEventSinkSingle::DoChanged(IInterface *)
{
    if (FOnChanged) {
        FOnChanged(this);
    }
}

} // namespace kelvara
