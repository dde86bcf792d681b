#pragma once

namespace kelvara {

// Programming errors that the program survives: a failed soft check reports "file:line:
// message" and the caller recovers. The default handler writes to the standard error
// stream, and aborts when the environment variable KELVARA_FATAL_SOFT_CHECKS is set to a
// non-empty value (the test run sets it, so an unexpected soft check fails the test).
using TSoftCheckHandler = void (*)(const char *file, int line, const char *message);

// Installs `handler` (nullptr restores the default) and answers the previous one.
TSoftCheckHandler SetSoftCheckHandler(TSoftCheckHandler handler) noexcept;

void SoftCheckFailed(const char *file, int line, const char *message) noexcept;

} // namespace kelvara

// True when `condition` holds; otherwise reports `message` and answers false.
#define KELVARA_SOFT_CHECK(condition, message)                                                  \
    ((condition) ? true : (::kelvara::SoftCheckFailed(__FILE__, __LINE__, (message)), false))
