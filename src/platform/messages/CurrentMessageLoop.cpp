/*
 * Keeps one plain pointer to the installed loop without owning it; asking for the loop while it is
 * null throws, so code that can do without one tests HasCurrentMessageLoop first.
 */
#include "platform/messages/CurrentMessageLoop.h"

#include "platform/rtl/Exception.h"

namespace kelvara {

namespace {

TMessageLoop *InstalledLoop = nullptr;

} // namespace

void SetCurrentMessageLoop(TMessageLoop *loop) noexcept
{
    InstalledLoop = loop;
}

TMessageLoop &CurrentMessageLoop()
{
    if (InstalledLoop == nullptr) {
        throw EArgumentException(std::string_view("No message loop is installed"));
    }
    return *InstalledLoop;
}

bool HasCurrentMessageLoop() noexcept
{
    return InstalledLoop != nullptr;
}

} // namespace kelvara
