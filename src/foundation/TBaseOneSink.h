#pragma once

#include "foundation/TCustomSink.h"
#include "platform/com/IConnectionPoint.h"
#include "platform/com/TComPtr.h"

#include <cstdint>

namespace kelvara {

// A sink that listens to one source at a time. Descendants that override the hooks call
// Disconnect in their own destructor, so the hooks run while the descendant still exists.
class TBaseOneSink : public TCustomSink
{
public:
    ~TBaseOneSink() override;

    // Connects to `source` (after ending the current connection); E_INVALIDARG for nil,
    // which leaves the current connection; the failure of the container query, the point
    // search or the advise; E_UNEXPECTED when something raises. Never throws.
    HRESULT TryConnect(IInterface *source) noexcept;
    // TryConnect, raising "Unable to connect <class>.\r<reason>" on failure.
    void Connect(IInterface *source);
    // Ends the current connection; false when there was none. The connection ends also when
    // a hook raises; the first exception is passed on afterwards.
    bool Disconnect();

    // The connected source; nil when not connected.
    IInterface *Source() const noexcept { return FSource.Get(); }

protected:
    using TCustomSink::TCustomSink;

    virtual void DoConnected() {}
    virtual void DoDisconnecting() {}
    virtual void DoDisconnected() {}

private:
    std::uint32_t FCookie = 0;
    // Not counted: the source, which the sink holds, keeps its point.
    IConnectionPoint *FCP = nullptr;
    TComPtr<IInterface> FSource;
};

} // namespace kelvara
