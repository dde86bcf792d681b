/*
 * Turns enabled and visible notifications from many items into handler calls. Each On method runs
 * its Do method inside Answer, which supplies the HRESULT, and the Do method calls the handler if
 * one is assigned.
 */
#include "foundation/TJxInterfaceItemEventsSinkMulti.h"

namespace kelvara {

HRESULT TJxInterfaceItemEventsSinkMulti::OnEnabledChanged(IInterface *source, VARIANT_BOOL newState)
{
    return Answer([&] { DoEnabledChanged(source, newState); });
}

HRESULT TJxInterfaceItemEventsSinkMulti::OnVisibleChanged(IInterface *source, VARIANT_BOOL newState)
{
    return Answer([&] { DoVisibleChanged(source, newState); });
}

void TJxInterfaceItemEventsSinkMulti::DoEnabledChanged(IInterface *source, VARIANT_BOOL newState)
{
    // Passes `source` on, since one sink serves several items.
    if (OnInterfaceItemEnabledChanged) {
        OnInterfaceItemEnabledChanged(this, source, newState != 0);
    }
}

void TJxInterfaceItemEventsSinkMulti::DoVisibleChanged(IInterface *source, VARIANT_BOOL newState)
{
    if (OnInterfaceItemVisibleChanged) {
        OnInterfaceItemVisibleChanged(this, source, newState != 0);
    }
}

} // namespace kelvara
