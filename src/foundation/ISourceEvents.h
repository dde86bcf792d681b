#pragma once

#include "foundation/TDelegate.h"
#include "platform/com/IDispatch.h"

#include <cstdint>

namespace kelvara {

class TObject;

// Sink side of the change notification of a data source: OnChanging announces a change,
// OnChanged tells what changed (32-bit change flags whose meaning belongs to the signal
// graph; 0 is no change). `source` is the source's identity.
class ISourceEvents : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{C507B8B2-F5A5-4AE5-B8B9-C44E00A7DC0C}");
    virtual HRESULT OnChanging(IInterface *source) = 0;
    virtual HRESULT OnChanged(IInterface *source, std::uint32_t changes) = 0;

protected:
    ~ISourceEvents() = default;
};

// The same events as a dispatch interface: OnChanging is member 301 (the identity),
// OnChanged member 302 (the identity, the flags as a 32-bit integer).
class IJXSourceEvents : public IDispatch
{
public:
    static constexpr TGUID IID = TGUID::FromText("{51461C01-F380-46C3-A047-4F71A6B9FF02}");
    static constexpr DISPID DispIdOnChanging = 301;
    static constexpr DISPID DispIdOnChanged = 302;

protected:
    ~IJXSourceEvents() = default;
};

// Events of the source-event sinks: Sender is the sink, `source` the source's identity.
using TChangingEvent = TDelegate<void(TObject *sender, IInterface *source)>;
using TChangedEvent = TDelegate<void(TObject *sender, IInterface *source, std::uint32_t changes)>;

} // namespace kelvara
