#pragma once

#include "foundation/EventMethodTypes.h"
#include "foundation/ISourceEvents.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TEventSink.h"

namespace kelvara {

// Listens to the change notification of any number of signals (sources that offer ISignal),
// each counted as often as it was connected. Per source (WaitOnAll off) it passes every
// OnChanging and OnChanged on with its source. With WaitOnAll on, one change of the whole
// sink runs from the first source's OnChanging to the last changing source's OnChanged,
// bracketed by OnSourcesChanging and OnSourcesChanged; the flags of each source collect
// until the receiver calls ClearChanges. Owned by its creator. Main thread only.
class TSourceEventsMultiSink : public TEventSink<TBaseMultiSink, ISourceEvents>
{
public:
    TSourceEventsMultiSink() = default;
    ~TSourceEventsMultiSink() override;

    // As in TBaseMultiSink, but a source without ISignal gives E_NOINTERFACE.
    HRESULT TryConnect(IInterface *source) noexcept;
    void Connect(IInterface *source);

    TChangingEvent OnSourceChanging;
    TChangedEvent OnSourceChanged;
    TNotifyEvent OnSourcesChanging;
    TNotifyEvent OnSourcesChanged;

    // Receive a source's events; a raising handler gives E_UNEXPECTED.
    HRESULT OnChanging(IInterface *source) override;
    HRESULT OnChanged(IInterface *source, std::uint32_t changes) override;
    // Acts as if `source` had reported `changes`; nothing for a source not connected.
    void PretendChanges(IInterface *source, std::uint32_t changes);

    void ClearChanges() noexcept;
    // Clears the bits `clearThese` in the pending flags of every source.
    void ClearChanges(std::uint32_t clearThese) noexcept;
    // The OR of the pending flags of all sources; 0 when WaitOnAll is off.
    std::uint32_t GetORedChanges() const noexcept;
    // The pending flags of source `index`.
    std::uint32_t SourceChanges(std::int32_t index) const;

    bool WaitOnAll() const noexcept { return FWaitOnAll; }
    void SetWaitOnAll(bool value) noexcept { FWaitOnAll = value; }
    bool IsChanging() const noexcept { return FChangingCount > 0; }
    // True only while OnSourcesChanged closes a change that OnSourcesChanging opened.
    bool WasChanging() const noexcept { return FWasChanging; }

protected:
    void DoSourceAdded(IInterface *source, std::int32_t index) override;
    void DoSourceRemoved(IInterface *source, std::int32_t index) override;
    void DoConnected(IInterface *source, std::int32_t index) override;
    void DoDisconnected(IInterface *source, std::int32_t index) override;

private:
    void FireSourcesChanged(bool closesChange);

    std::int32_t FChangingCount = 0;
    bool FWasChanging = false;
    bool FWaitOnAll = false;
    std::vector<bool> FSourceChanging;
    std::vector<std::uint32_t> FSourceChanges;
};

} // namespace kelvara
