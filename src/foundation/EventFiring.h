#pragma once

#include "platform/com/IDispatch.h"
#include "platform/com/TConnectionPoints.h"

#include <array>
#include <cstddef>
#include <span>

namespace kelvara {

// Calls every sink of `point` through its interface I, in slot order: the slot count is read
// once (sinks advised meanwhile wait for the next firing), empty slots are skipped, and a
// sink that lacks I, answers a failure or throws is passed over. `call(I &)` answers the
// sink's HRESULT. The sink is held by a reference for the duration of its call.
template <class I, class Call>
void FireVTableEvent(const TConnectionPoint &point, Call &&call) noexcept
{
    const std::size_t count = point.SinkCount();
    for (std::size_t index = 0; index < count; ++index) {
        try {
            TComPtr<I> sink = Query<I>(point.Sink(index));
            if (sink) {
                (void)call(*sink);
            }
        } catch (...) {
            // One sink's failure never stops the others.
        }
    }
}

// Calls every sink of `point` through the point's dispatch interface: a method call of
// `dispId` with `reversedArgs` (the last argument first; each sink gets its own copy) and no
// result. Slots as for FireVTableEvent; a sink's failure result or exception is passed over.
void FireDispatchEvent(const TConnectionPoint &point,
                       DISPID dispId,
                       std::span<const Variant> reversedArgs) noexcept;

// The same with the arguments made by `makeArgs()` (an array of Variants, the last argument
// first) only when the point has sinks: each argument holding an interface counts a
// reference, which a point without sinks need not pay for every firing.
template <class MakeArgs>
void FireDispatchEventWith(const TConnectionPoint &point,
                           DISPID dispId,
                           MakeArgs &&makeArgs) noexcept
{
    if (point.SinkCount() == 0) {
        return;
    }
    const auto args = makeArgs();
    FireDispatchEvent(point, dispId, args);
}

} // namespace kelvara
