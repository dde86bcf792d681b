#pragma once

#include "platform/system/IKeepAwakeService.h"

namespace kelvara {

// Keeps the computer awake with a "sleep" inhibitor lock of the login manager: the lock is
// a file descriptor handed out over the system message bus, held while the request is in
// force and closed to release it. Without a bus or login manager requests fail quietly.
class TLoginManagerKeepAwake final : public IKeepAwakeService
{
public:
    TLoginManagerKeepAwake() = default;
    TLoginManagerKeepAwake(const TLoginManagerKeepAwake &) = delete;
    TLoginManagerKeepAwake &operator=(const TLoginManagerKeepAwake &) = delete;
    ~TLoginManagerKeepAwake() override;

    bool RequestAwake(bool awayMode) override;
    void ReleaseAwake() override;

private:
    int FLock = -1;
};

} // namespace kelvara
