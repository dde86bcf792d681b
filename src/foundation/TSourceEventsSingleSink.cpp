/*
 * Relays one source's change events to the owner's handlers. The two receiving methods run theirs
 * inside Answer, while a direct PretendChanges lets a handler's exception reach its caller.
 */
#include "foundation/TSourceEventsSingleSink.h"

namespace kelvara {

HRESULT TSourceEventsSingleSink::OnChanging(IInterface *source)
{
    return Answer([&] {
        if (OnSourceChanging) {
            OnSourceChanging(this, source);
        }
    });
}

HRESULT TSourceEventsSingleSink::OnChanged(IInterface *source, std::uint32_t changes)
{
    return Answer([&] { PretendChanges(source, changes); });
}

void TSourceEventsSingleSink::PretendChanges(IInterface *source, std::uint32_t changes)
{
    if (OnSourceChanged) {
        OnSourceChanged(this, source, changes);
    }
}

} // namespace kelvara
