#pragma once

#include "platform/com/HResult.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

// A failure result of an interface method turned into an exception; the message names the
// result code ("Result code 0x80004002").
class EOleSysError : public Exception
{
public:
    explicit EOleSysError(HRESULT errorCode);
    HRESULT ErrorCode() const noexcept { return FErrorCode; }
    const char *ClassName() const noexcept override { return "EOleSysError"; }

private:
    HRESULT FErrorCode;
};

// Raises EOleSysError for a failure result; answers the result otherwise.
inline HRESULT OleCheck(HRESULT result)
{
    if (Failed(result)) {
        throw EOleSysError(result);
    }
    return result;
}

// Runs `body` as an automation method: S_OK when it returns, E_UNEXPECTED when it throws
// (no error information is kept). Callers of such methods on the same object turn the
// failure back into an exception with OleCheck.
template <class F>
HRESULT SafeCall(F &&body) noexcept
{
    try {
        body();
        return S_OK;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

} // namespace kelvara
