/*
 * Turns the enabled and visible notifications of one item into handler calls. Each On method runs
 * its Do method inside Answer, which supplies the HRESULT, and an event without a handler is
 * dropped.
 */
#include "foundation/TJxInterfaceItemEventsSinkSingle.h"

namespace kelvara {

TJxInterfaceItemEventsSinkSingle::TJxInterfaceItemEventsSinkSingle(IInterface *item)
{
    SetIFace(item);
}

HRESULT TJxInterfaceItemEventsSinkSingle::OnEnabledChanged(IInterface *source,
                                                           VARIANT_BOOL newState)
{
    return Answer([&] { DoEnabledChanged(source, newState); });
}

HRESULT TJxInterfaceItemEventsSinkSingle::OnVisibleChanged(IInterface *source,
                                                           VARIANT_BOOL newState)
{
    return Answer([&] { DoVisibleChanged(source, newState); });
}

// The source is ignored because the sink follows a single item. VARIANT_TRUE is -1, so the state
// is compared with 0, not with 1.
void TJxInterfaceItemEventsSinkSingle::DoEnabledChanged(IInterface *, VARIANT_BOOL newState)
{
    if (OnInterfaceItemEnabledChanged) {
        OnInterfaceItemEnabledChanged(this, newState != 0);
    }
}

void TJxInterfaceItemEventsSinkSingle::DoVisibleChanged(IInterface *, VARIANT_BOOL newState)
{
    if (OnInterfaceItemVisibleChanged) {
        OnInterfaceItemVisibleChanged(this, newState != 0);
    }
}

} // namespace kelvara
