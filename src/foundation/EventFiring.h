#pragma once

#include "platform/com/TConnectionPoints.h"

#include <cstddef>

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

} // namespace kelvara
