/*
 * Delivers one dispatch call to the sinks of a connection point in turn, keeping a failure to the
 * sink that caused it.
 */
#include "foundation/EventFiring.h"

#include "platform/rtl/Variant.h"

#include <vector>

namespace kelvara {

void FireDispatchEvent(const TConnectionPoint &point,
                       DISPID dispId,
                       std::span<const Variant> reversedArgs) noexcept
{
    const std::size_t count = point.SinkCount();
    for (std::size_t index = 0; index < count; ++index) {
        try {
            IInterface *sink = point.Sink(index);
            void *found = nullptr;
            if (!sink || Failed(sink->QueryInterface(point.Iid(), &found))) {
                continue;
            }
            // QueryInterface has already counted a reference; Attach takes it over, and the end of
            // the pass releases it, also after an exception. The cast requires that the point's
            // interface derives from IDispatch.
            const TComPtr<IDispatch> dispatch =
                TComPtr<IDispatch>::Attach(static_cast<IDispatch *>(found));
            // `params` only points into this copy, so it must outlive Invoke.
            std::vector<Variant> args(reversedArgs.begin(), reversedArgs.end());
            TDispParams params;
            params.Args = args.data();
            params.ArgCount = static_cast<std::uint32_t>(args.size());
            (void)dispatch->Invoke(
                dispId, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr);
        } catch (...) {
            // One sink's failure never stops the others.
        }
    }
}

} // namespace kelvara
