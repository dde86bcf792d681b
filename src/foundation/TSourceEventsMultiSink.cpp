/*
 * Turns change notifications from many signals into either per-source events or one pair of events
 * around a common change. Two vectors parallel to the source list hold a changing flag and the
 * pending bits of each source, while FChangingCount sums the connections of changing sources.
 * OnChanging and DoConnected raise that sum, OnChanged and DoDisconnected lower it, and with
 * WaitOnAll on, reaching 0 fires the closing event.
 */
#include "foundation/TSourceEventsMultiSink.h"

#include "foundation/ISignal.h"

namespace kelvara {

namespace {

bool IsChangingSignal(IInterface *source)
{
    const TComPtr<ISignal> signal = Query<ISignal>(source);
    return signal && signal->GetIsChanging();
}

// Adds to a count when the scope ends, also when an event handler raises on the way.
struct TAddOnExit
{
    std::int32_t &Count;
    std::int32_t By;
    ~TAddOnExit() { Count += By; }
};

} // namespace

TSourceEventsMultiSink::~TSourceEventsMultiSink()
{
    // Done here rather than left to the base: virtual calls made during this destructor still
    // reach this class's overrides, and both vectors still exist.
    try {
        DisconnectAll();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

HRESULT TSourceEventsMultiSink::TryConnect(IInterface *source) noexcept
{
    if (source && !Supports<ISignal>(source)) {
        return E_NOINTERFACE;
    }
    return TBaseMultiSink::TryConnect(source);
}

void TSourceEventsMultiSink::Connect(IInterface *source)
{
    CheckConnect(TryConnect(source));
}

HRESULT TSourceEventsMultiSink::OnChanging(IInterface *source)
{
    try {
        const std::int32_t index = IndexOf(source);
        // A repeated OnChanging from a source already marked adds nothing, so its connections are
        // counted once per change.
        if (index < 0 || FSourceChanging[static_cast<std::size_t>(index)]) {
            return S_OK;
        }
        FSourceChanging[static_cast<std::size_t>(index)] = true;
        const bool opens = FChangingCount == 0;
        // The count grows only after the handler, which for the first source still sees 0 and
        // IsChanging false. A source connected twice, then another connected once, take it from 0
        // to 2 to 3.
        const TAddOnExit grow{FChangingCount, ConnectionCount(index)};
        if (FWaitOnAll) {
            if (opens && OnSourcesChanging) {
                OnSourcesChanging(this);
            }
        } else if (OnSourceChanging) {
            OnSourceChanging(this, source);
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

HRESULT TSourceEventsMultiSink::OnChanged(IInterface *source, std::uint32_t changes)
{
    try {
        const std::int32_t index = IndexOf(source);
        // No change is open, so this report stands alone: it is announced at once, even from an
        // unlisted source.
        if (FChangingCount <= 0) {
            if (FWaitOnAll) {
                if (index >= 0) {
                    FSourceChanges[static_cast<std::size_t>(index)] |= changes;
                }
                FireSourcesChanged(/*closesChange=*/false);
            } else if (OnSourceChanged) {
                OnSourceChanged(this, source, changes);
            }
            return S_OK;
        }
        if (index < 0) {
            return S_OK;
        }
        const auto at = static_cast<std::size_t>(index);
        FSourceChanges[at] |= changes;
        if (FSourceChanging[at]) {
            FSourceChanging[at] = false;
            // Takes back all of the source's connections in one step: with 3 counted and this
            // source connected twice, 1 remains and the common change stays open.
            FChangingCount -= ConnectionCount(index);
            if (FChangingCount == 0 && FWaitOnAll) {
                FireSourcesChanged(/*closesChange=*/true);
            }
        }
        if (!FWaitOnAll && OnSourceChanged) {
            OnSourceChanged(this, source, changes);
        }
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TSourceEventsMultiSink::PretendChanges(IInterface *source, std::uint32_t changes)
{
    const std::int32_t index = IndexOf(source);
    if (index < 0) {
        return;
    }
    // Neither the changing flag nor the count is touched, so a change under way stays open. A
    // handler's exception reaches the caller.
    if (FWaitOnAll) {
        FSourceChanges[static_cast<std::size_t>(index)] |= changes;
        FireSourcesChanged(/*closesChange=*/false);
    } else if (OnSourceChanged) {
        OnSourceChanged(this, source, changes);
    }
}

void TSourceEventsMultiSink::ClearChanges() noexcept
{
    ClearChanges(~std::uint32_t{0});
}

void TSourceEventsMultiSink::ClearChanges(std::uint32_t clearThese) noexcept
{
    for (std::uint32_t &changes : FSourceChanges) {
        // Bits outside the mask survive: pending 7 with clearThese 2 leaves 5.
        changes &= ~clearThese;
    }
}

std::uint32_t TSourceEventsMultiSink::GetORedChanges() const noexcept
{
    std::uint32_t result = 0;
    if (FWaitOnAll) {
        for (std::uint32_t changes : FSourceChanges) {
            result |= changes;
        }
    }
    return result;
}

std::uint32_t TSourceEventsMultiSink::SourceChanges(std::int32_t index) const
{
    return FSourceChanges.at(static_cast<std::size_t>(index));
}

void TSourceEventsMultiSink::DoSourceAdded(IInterface *source, std::int32_t index)
{
    const auto count = static_cast<std::size_t>(SourceCount());
    FSourceChanging.resize(count, false);
    FSourceChanges.resize(count, 0);
    const auto at = static_cast<std::size_t>(index);
    FSourceChanges[at] = 0;
    // A source may join in the middle of its own change, so the flag starts from the signal's
    // present state and per-source mode raises the event here.
    FSourceChanging[at] = IsChangingSignal(source);
    if (!FWaitOnAll && FSourceChanging[at] && OnSourceChanging) {
        OnSourceChanging(this, source);
    }
}

void TSourceEventsMultiSink::DoSourceRemoved(IInterface *source, std::int32_t index)
{
    FSourceChanging.erase(FSourceChanging.begin() + index);
    FSourceChanges.erase(FSourceChanges.begin() + index);
    if (!FWaitOnAll && IsChangingSignal(source) && OnSourceChanging) {
        OnSourceChanging(this, source);
    }
}

void TSourceEventsMultiSink::DoConnected(IInterface *source, std::int32_t)
{
    if (!IsChangingSignal(source)) {
        return;
    }
    const bool opens = FWaitOnAll && FChangingCount == 0;
    // One per connection, matching the ConnectionCount that OnChanged later subtracts.
    const TAddOnExit grow{FChangingCount, 1};
    if (opens && OnSourcesChanging) {
        OnSourcesChanging(this);
    }
}

void TSourceEventsMultiSink::DoDisconnected(IInterface *source, std::int32_t)
{
    if (!IsChangingSignal(source)) {
        return;
    }
    // Losing the last changing connection closes the common change, so a departing source cannot
    // hold it open.
    if (--FChangingCount == 0 && FWaitOnAll) {
        FireSourcesChanged(/*closesChange=*/true);
    }
}

void TSourceEventsMultiSink::FireSourcesChanged(bool closesChange)
{
    struct TReset
    {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{FWasChanging};
    // The reset object clears this on every exit, a raising handler included.
    FWasChanging = closesChange;
    if (OnSourcesChanged) {
        OnSourcesChanged(this);
    }
}

} // namespace kelvara
