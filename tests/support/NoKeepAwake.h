#pragma once

#include "platform/system/IKeepAwakeService.h"

namespace kelvara::testing {

// A keep-awake service that grants every request and keeps nothing awake, for tests that
// register the instruments.
class TNoKeepAwake final : public IKeepAwakeService
{
public:
    bool RequestAwake(bool) override { return true; }
    void ReleaseAwake() override {}
};

} // namespace kelvara::testing
