#include "foundation/TBaseOneSink.h"

#include <exception>
#include <utility>

namespace kelvara {

TBaseOneSink::~TBaseOneSink()
{
    try {
        Disconnect();
    } catch (...) {
        // A hook that raises cannot stop the sink's end.
    }
}

HRESULT TBaseOneSink::TryConnect(IInterface *source) noexcept
{
    if (!source) {
        return E_INVALIDARG;
    }
    try {
        Disconnect();
        IConnectionPoint *point = nullptr;
        std::uint32_t cookie = 0;
        HRESULT result = AdviseTo(source, point, cookie);
        if (Failed(result)) {
            return result;
        }
        FCookie = cookie;
        FCP = point;
        FSource = source;
        DoConnected();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void TBaseOneSink::Connect(IInterface *source)
{
    CheckConnect(TryConnect(source));
}

bool TBaseOneSink::Disconnect()
{
    if (!FSource) {
        return false;
    }
    std::exception_ptr error;
    try {
        DoDisconnecting();
    } catch (...) {
        error = std::current_exception();
    }
    // A failed unadvise is passed over: the sink lets go of the source all the same.
    (void)std::exchange(FCP, nullptr)->Unadvise(FCookie);
    FCookie = 0;
    FSource = nullptr;
    try {
        DoDisconnected();
    } catch (...) {
        if (!error) {
            error = std::current_exception();
        }
    }
    if (error) {
        std::rethrow_exception(error);
    }
    return true;
}

} // namespace kelvara
