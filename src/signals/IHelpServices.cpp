#include "signals/IHelpServices.h"

namespace kelvara {

namespace {

IHelpServices *gHelpServices = nullptr;

} // namespace

void SetHelpServices(IHelpServices *services) noexcept
{
    gHelpServices = services;
}

IHelpServices *GetHelpServices() noexcept
{
    return gHelpServices;
}

} // namespace kelvara
