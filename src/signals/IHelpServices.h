#pragma once

#include <cstdint>

namespace kelvara {

// The application's help, installed by the window layer; without it there is no help file.
class IHelpServices
{
public:
    virtual bool HelpFileExists() = 0;
    virtual void ShowHelp(std::int32_t helpContext) = 0;

protected:
    ~IHelpServices() = default;
};

// Borrowed; nil removes the services. Main thread.
void SetHelpServices(IHelpServices *services) noexcept;
IHelpServices *GetHelpServices() noexcept;

} // namespace kelvara
