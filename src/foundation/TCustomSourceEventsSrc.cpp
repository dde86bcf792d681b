/*
 * Tells the sinks of a source that a change is coming and later which flags it had. FIsChanging
 * remembers an announcement that still awaits its report, FHoldCount defers reports, and
 * FSavedChanges gathers their flags until the last ReleaseChanges passes them back through
 * DoChanged.
 */
#include "foundation/TCustomSourceEventsSrc.h"

#include "foundation/EventFiring.h"
#include "foundation/ISourceEvents.h"
#include "platform/rtl/SoftCheck.h"
#include "platform/rtl/Variant.h"

#include <utility>

namespace kelvara {

TCustomSourceEventsSrc::TCustomSourceEventsSrc(IInterface *controller,
                                               TConnectionPoints &connectionPoints)
    : TCustomEventSrc(controller, connectionPoints, ISourceEvents::IID, IJXSourceEvents::IID)
{}

void TCustomSourceEventsSrc::HoldChanges(bool fireChanging)
{
    // Counted before announcing, so flags reported by a sink from within OnChanging are already
    // collected.
    ++FHoldCount;
    if (fireChanging) {
        DoChanging();
    }
}

void TCustomSourceEventsSrc::ReleaseChanges()
{
    // An unbalanced release would leave the count negative and swallow every later change:
    // it is dropped.
    if (!KELVARA_SOFT_CHECK(FHoldCount > 0, "ReleaseChanges without HoldChanges ignored")) {
        return;
    }
    if (--FHoldCount == 0) {
        // The count is 0 by now, so DoChanged fires instead of collecting. Flags 1 and 4 reported
        // under the hold arrive as 5.
        DoChanged(std::exchange(FSavedChanges, 0));
    }
}

void TCustomSourceEventsSrc::DoChanging()
{
    if (FIsChanging) {
        return;
    }
    FIsChanging = true;
    const TComPtr<IInterface> source(Controller());
    FireVTableEvent<ISourceEvents>(
        VTableEvents(), [&](ISourceEvents &sink) { return sink.OnChanging(source.Get()); });
    FireDispatchEventWith(DispEvents(), IJXSourceEvents::DispIdOnChanging, [&] {
        return std::array<Variant, 1>{Variant(source)};
    });
}

void TCustomSourceEventsSrc::DoChanged(std::uint32_t changes)
{
    if (FHoldCount > 0) {
        FSavedChanges |= changes;
        return;
    }
    // Flags of 0 still go out after an announcement, so sinks that saw OnChanging get their
    // OnChanged.
    if (changes == 0 && !FIsChanging) {
        return;
    }
    FIsChanging = false;
    // Without sinks nothing is fired, and the source needs no reference for it.
    if (VTableEvents().SinkCount() == 0 && DispEvents().SinkCount() == 0) {
        return;
    }
    const TComPtr<IInterface> source(Controller());
    FireVTableEvent<ISourceEvents>(
        VTableEvents(), [&](ISourceEvents &sink) { return sink.OnChanged(source.Get(), changes); });
    FireDispatchEventWith(DispEvents(), IJXSourceEvents::DispIdOnChanged, [&] {
        // Dispatch arguments stand in reverse order: the source is argument 0, the flags are
        // argument 1.
        return std::array<Variant, 2>{Variant(static_cast<std::int32_t>(changes)), Variant(source)};
    });
}

} // namespace kelvara
