#include "platform/rtl/SystemErrors.h"

#include <cerrno>
#include <cstring>

namespace kelvara {

namespace {

// strerror_r comes in two forms, chosen by the C library's feature macros; the overload
// that fits the form in use is taken.
// The GNU form answers the text, in the buffer or in a constant of its own.
[[maybe_unused]] const char *StrErrorResult(const char *text, const char * /*buffer*/) noexcept
{
    return text;
}

// The XSI form answers 0 when the buffer holds the text.
[[maybe_unused]] const char *StrErrorResult(int result, const char *buffer) noexcept
{
    return result == 0 ? buffer : nullptr;
}

} // namespace

std::string SystemErrorText(int errorCode)
{
    char buffer[256] = {};
    const char *text = StrErrorResult(::strerror_r(errorCode, buffer, sizeof buffer), buffer);
    if (text == nullptr || *text == '\0') {
        return "Unknown error " + std::to_string(errorCode);
    }
    return text;
}

int ShortWriteReason(int error) noexcept
{
    return error != 0 ? error : ENOSPC;
}

} // namespace kelvara
