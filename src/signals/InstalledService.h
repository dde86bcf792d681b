#pragma once

namespace kelvara {

// The one service of interface I that the window layer installs for the core: borrowed, nil
// while none is installed. One slot per interface for the whole program. Main thread.
template <class I>
I *&InstalledService() noexcept
{
    static I *service = nullptr;
    return service;
}

} // namespace kelvara
