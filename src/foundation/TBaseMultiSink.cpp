#include "foundation/TBaseMultiSink.h"

#include "common/OleCheck.h"

#include <algorithm>
#include <exception>

namespace kelvara {

TBaseMultiSink::~TBaseMultiSink()
{
    try {
        DisconnectAll();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

HRESULT TBaseMultiSink::TryConnect(IInterface *source) noexcept
{
    if (!source) {
        return E_INVALIDARG;
    }
    try {
        std::int32_t index = IndexOf(source);
        if (index >= 0) {
            ++FConnectionCount[static_cast<std::size_t>(index)];
        } else {
            IConnectionPoint *point = nullptr;
            std::uint32_t cookie = 0;
            HRESULT result = AdviseTo(source, point, cookie);
            if (Failed(result)) {
                return result;
            }
            FSources.push_back(Identity(source));
            FCookies.push_back(cookie);
            FConnectionCount.push_back(1);
            index = SourceCount() - 1;
            DoSourceAdded(source, index);
        }
        DoConnected(source, index);
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TBaseMultiSink::Connect(IInterface *source)
{
    CheckConnect(TryConnect(source));
}

bool TBaseMultiSink::Disconnect(IInterface *source)
{
    const std::int32_t index = IndexOf(source);
    if (index < 0) {
        return false;
    }
    auto at = static_cast<std::size_t>(index);
    std::int32_t removedAt = index;
    if (FConnectionCount[at] >= 2) {
        --FConnectionCount[at];
    } else {
        // Count 0 marks the entry as leaving: the hooks may reach this list again (remove
        // other sources, clear it, or this source once more), and such calls pass it over.
        FConnectionCount[at] = 0;
        std::exception_ptr error;
        try {
            TComPtr<IConnectionPointContainer> container = Query<IConnectionPointContainer>(source);
            TComPtr<IConnectionPoint> point;
            if (container
                && (Succeeded(container->FindConnectionPoint(VTableSinkIID(), point))
                    || Succeeded(container->FindConnectionPoint(DispSinkIID(), point)))) {
                OleCheck(point->Unadvise(FCookies[at]));
            }
        } catch (...) {
            error = std::current_exception();
        }
        // The identity keeps the source alive until its entries are gone. The entries go
        // also when a hook raises; the first error is passed on afterwards.
        const TComPtr<IInterface> identity = FSources[at];
        try {
            DoSourceRemoving(source, index);
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
        }
        // Other sources may have left meanwhile: the entry is found again.
        removedAt = FindEntry(identity.Get(), /*leaving=*/true);
        if (removedAt >= 0) {
            at = static_cast<std::size_t>(removedAt);
            FSources.erase(FSources.begin() + removedAt);
            FCookies.erase(FCookies.begin() + removedAt);
            FConnectionCount.erase(FConnectionCount.begin() + removedAt);
        }
        try {
            DoSourceRemoved(source, removedAt);
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
        }
        if (error) {
            std::rethrow_exception(error);
        }
    }
    DoDisconnected(source, removedAt);
    return true;
}

void TBaseMultiSink::DisconnectAll()
{
    for (std::int32_t &count : FConnectionCount) {
        count = std::min(count, 1);
    }
    std::exception_ptr error;
    // Last first; entries already leaving belong to the removal under way.
    for (;;) {
        std::size_t k = FSources.size();
        while (k > 0 && FConnectionCount[k - 1] == 0) {
            --k;
        }
        if (k == 0) {
            break;
        }
        const TComPtr<IInterface> last = FSources[k - 1];
        try {
            Disconnect(last.Get());
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
}

std::int32_t TBaseMultiSink::IndexOf(IInterface *source) const noexcept
{
    // The entries are identities: a source given by its identity, as events name their
    // senders, is found without asking it for one.
    const std::int32_t index = FindEntry(source, /*leaving=*/false);
    if (index >= 0) {
        return index;
    }
    return FindEntry(Identity(source).Get(), /*leaving=*/false);
}

std::int32_t TBaseMultiSink::FindEntry(IInterface *identity, bool leaving) const noexcept
{
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (FSources[i].Get() == identity && (FConnectionCount[i] == 0) == leaving) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace kelvara
