#include "foundation/TJxChangedEventSinkSingle.h"

namespace kelvara {

TJxChangedEventSinkSingle::TJxChangedEventSinkSingle(IInterface *item)
{
    SetIFace(item);
}

void TJxChangedEventSinkSingle::SetIFace(IInterface *item)
{
    Disconnect();
    if (item) {
        Connect(item);
    }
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
