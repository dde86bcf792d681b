#pragma once

#include <memory>

namespace kelvara {

// Asks the operating system to keep the computer from sleeping while the program works
// unattended (instruments measuring). One request is in force at a time; a new request
// replaces the previous one. Called on the main thread.
class IKeepAwakeService
{
public:
    virtual ~IKeepAwakeService() = default;

    // Requests that the system stays awake; with `awayMode` also that it may look asleep
    // (screen and sound off) while it keeps working. False when the request could not be
    // made; a failure is quiet.
    virtual bool RequestAwake(bool awayMode) = 0;
    // Ends the request; nothing when none is in force.
    virtual void ReleaseAwake() = 0;
};

// The service of this system: on Linux a sleep inhibitor lock of the login manager (taken
// over the system message bus). Away mode is not offered there, so requests with it fail.
std::unique_ptr<IKeepAwakeService> CreateSystemKeepAwakeService();

} // namespace kelvara
