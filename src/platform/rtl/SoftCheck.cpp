/*
 * Keeps the process-wide soft-check handler in one atomic pointer that is never null, so reports
 * need no lock while another thread swaps it.
 */
#include "platform/rtl/SoftCheck.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace kelvara {

namespace {

void DefaultSoftCheckHandler(const char *file, int line, const char *message)
{
    std::fprintf(stderr, "%s:%d: %s\n", file, line, message);
    const char *fatal = std::getenv("KELVARA_FATAL_SOFT_CHECKS");
    if (fatal && *fatal) {
        std::abort();
    }
}

std::atomic<TSoftCheckHandler> gSoftCheckHandler{&DefaultSoftCheckHandler};

} // namespace

TSoftCheckHandler SetSoftCheckHandler(TSoftCheckHandler handler) noexcept
{
    return gSoftCheckHandler.exchange(handler ? handler : &DefaultSoftCheckHandler);
}

void SoftCheckFailed(const char *file, int line, const char *message) noexcept
{
    // The function is noexcept, so an exception leaving the handler ends the program.
    gSoftCheckHandler.load()(file, line, message);
}

} // namespace kelvara
