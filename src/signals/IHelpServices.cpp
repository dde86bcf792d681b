/*
 * Stores and hands out the help services through one shared slot, the last one installed winning.
 */
#include "signals/IHelpServices.h"

#include "signals/InstalledService.h"

namespace kelvara {

void SetHelpServices(IHelpServices *services) noexcept
{
    InstalledService<IHelpServices>() = services;
}

IHelpServices *GetHelpServices() noexcept
{
    return InstalledService<IHelpServices>();
}

} // namespace kelvara
