#pragma once

#include "foundation/TCustomSink.h"

#include <cstdint>
#include <vector>

namespace kelvara {

// A sink that listens to any number of sources. Each source is kept by its identity,
// advised once and counted as often as it was connected. Descendants that override the
// hooks call DisconnectAll in their own destructor, so the hooks run while the descendant
// still exists.
class TBaseMultiSink : public TCustomSink
{
public:
    ~TBaseMultiSink() override;

    // Adds one connection of `source`: a known source only gains a count; a new one is
    // advised and appended. E_INVALIDARG for nil; the failure of the container query, the
    // point search or the advise; E_UNEXPECTED when something raises. Never throws.
    HRESULT TryConnect(IInterface *source) noexcept;
    // TryConnect, raising "Unable to connect <class>.\r<reason>" on failure.
    void Connect(IInterface *source);
    // Removes one connection of `source`; the last one unadvises it and drops it from the
    // list (a failed unadvise is raised after that). False when the source is not listed.
    // The entries go also when a hook raises; the first exception is passed on afterwards.
    // The hooks may change the list (remove other sources, clear it).
    bool Disconnect(IInterface *source);
    // Removes every source in one step each, last first.
    void DisconnectAll();

    // Position of the source's identity; -1 when absent or already leaving (its removal
    // under way, with the hooks DoSourceRemoving and so on running).
    std::int32_t IndexOf(IInterface *source) const noexcept;
    std::int32_t SourceCount() const noexcept { return static_cast<std::int32_t>(FSources.size()); }
    // The identity of source `index`.
    IInterface *Source(std::int32_t index) const
    {
        return FSources.at(static_cast<std::size_t>(index)).Get();
    }
    // How many times source `index` is connected; 0 while it leaves.
    std::int32_t ConnectionCount(std::int32_t index) const
    {
        return FConnectionCount.at(static_cast<std::size_t>(index));
    }

protected:
    using TCustomSink::TCustomSink;

    virtual void DoSourceAdded(IInterface *, std::int32_t) {}
    virtual void DoSourceRemoving(IInterface *, std::int32_t) {}
    virtual void DoSourceRemoved(IInterface *, std::int32_t) {}
    virtual void DoConnected(IInterface *, std::int32_t) {}
    virtual void DoDisconnected(IInterface *, std::int32_t) {}

    void SetConnectionCount(std::int32_t index, std::int32_t count)
    {
        FConnectionCount.at(static_cast<std::size_t>(index)) = count;
    }

private:
    // Position of `identity` among the listed (or, with `leaving`, the leaving) sources.
    std::int32_t FindEntry(IInterface *identity, bool leaving) const noexcept;

    std::vector<TComPtr<IInterface>> FSources;
    std::vector<std::int32_t> FConnectionCount;
    std::vector<std::uint32_t> FCookies;
};

} // namespace kelvara
