/*
 * Checks that keep-awake requests return false, and that releases are harmless, when the system
 * bus cannot be reached. A scoped environment variable points the bus at a socket path that does
 * not exist and is restored afterwards.
 */
#include "platform/system/IKeepAwakeService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace kelvara {
namespace {

// Points the system bus at `address` for the life of the object.
class TSystemBusAddress
{
public:
    explicit TSystemBusAddress(const char *address)
    {
        // The old value is copied because setenv may invalidate the pointer from getenv; the flag
        // tells an unset variable from an empty one.
        if (const char *old = std::getenv("DBUS_SYSTEM_BUS_ADDRESS")) {
            FOld = old;
            FHadOld = true;
        }
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address, 1);
    }
    ~TSystemBusAddress()
    {
        if (FHadOld) {
            setenv("DBUS_SYSTEM_BUS_ADDRESS", FOld.c_str(), 1);
        } else {
            unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
        }
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

TEST(KeepAwake, WithoutALoginManagerRequestsFailQuietly)
{
    TSystemBusAddress noBus("unix:path=/nonexistent/kelvara-test-bus");
    std::unique_ptr<IKeepAwakeService> service = CreateSystemKeepAwakeService();
    EXPECT_FALSE(service->RequestAwake(/*awayMode=*/true));
    EXPECT_FALSE(service->RequestAwake(/*awayMode=*/false));
    service->ReleaseAwake();
    // A second release, with nothing held, must be harmless too.
    service->ReleaseAwake();
}

} // namespace
} // namespace kelvara
