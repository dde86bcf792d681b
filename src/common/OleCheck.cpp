/*
 * Formats a failure code into the exception's message and keeps the number for ErrorCode.
 */
#include "common/OleCheck.h"

#include <cstdio>

namespace kelvara {

namespace {

std::string ResultText(HRESULT errorCode)
{
    char text[32];
    // %08X expects an unsigned argument, and failure codes are negative.
    std::snprintf(text, sizeof text, "Result code 0x%08X", static_cast<unsigned>(errorCode));
    return text;
}

} // namespace

EOleSysError::EOleSysError(HRESULT errorCode)
    : Exception(std::string_view(ResultText(errorCode)))
    , FErrorCode(errorCode)
{}

} // namespace kelvara
