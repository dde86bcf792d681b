#include "foundation/TBaseMultiSink.h"

#include "common/OleCheck.h"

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
    const auto at = static_cast<std::size_t>(index);
    if (FConnectionCount[at] >= 2) {
        --FConnectionCount[at];
    } else {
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
        FSources.erase(FSources.begin() + index);
        FCookies.erase(FCookies.begin() + index);
        FConnectionCount.erase(FConnectionCount.begin() + index);
        try {
            DoSourceRemoved(source, index);
        } catch (...) {
            if (!error) {
                error = std::current_exception();
            }
        }
        if (error) {
            std::rethrow_exception(error);
        }
    }
    DoDisconnected(source, index);
    return true;
}

void TBaseMultiSink::DisconnectAll()
{
    for (std::int32_t &count : FConnectionCount) {
        count = 1;
    }
    std::exception_ptr error;
    while (!FSources.empty()) {
        const TComPtr<IInterface> last = FSources.back();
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
    const TComPtr<IInterface> identity = Identity(source);
    for (std::size_t i = 0; i < FSources.size(); ++i) {
        if (FSources[i] == identity) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

} // namespace kelvara
