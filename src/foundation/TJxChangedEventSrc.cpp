/*
 * Fires the changed event of its controller to both groups of sinks, those of the interface table
 * and those of the dispatch interface.
 */
#include "foundation/TJxChangedEventSrc.h"

#include "foundation/EventFiring.h"
#include "foundation/IChangedEvent.h"
#include "platform/rtl/Variant.h"

namespace kelvara {

TJxChangedEventSrc::TJxChangedEventSrc(IInterface *controller, TConnectionPoints &connectionPoints)
    : TCustomEventSrc(controller, connectionPoints, IChangedEvent::IID, IJXChangedEvent::IID)
{}

void TJxChangedEventSrc::DoChanged() noexcept
{
    // Nobody listening: nothing to hold the sender for.
    if (VTableEvents().SinkCount() == 0 && DispEvents().SinkCount() == 0) {
        return;
    }
    // One strong reference serves both rounds, so the sender stays alive even if a sink drops its
    // own reference meanwhile.
    const TComPtr<IInterface> source(Controller());
    FireVTableEvent<IChangedEvent>(
        VTableEvents(), [&](IChangedEvent &sink) { return sink.OnChanged(source.Get()); });
    FireDispatchEventWith(DispEvents(), IJXChangedEvent::DispIdOnChanged, [&] {
        return std::array<Variant, 1>{Variant(source)};
    });
}

} // namespace kelvara
