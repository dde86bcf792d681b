/*
 * Takes a sleep inhibitor from the login manager and holds it as a file descriptor. TakeSleepLock
 * opens a bus connection for a single call, copies the descriptor out of the reply and releases
 * the rest; the class keeps the copy in FLock, where -1 means that no request is in force.
 */
#include "platform/system/TLoginManagerKeepAwake.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace kelvara {

namespace {

// A new inhibitor lock against sleep, or -1.
int TakeSleepLock()
{
    sd_bus *bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) {
        return -1;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message *reply = nullptr;
    int lock = -1;
    if (sd_bus_call_method(bus,
                           "org.freedesktop.login1",
                           "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager",
                           "Inhibit",
                           &error,
                           &reply,
                           "ssss",
                           "sleep",
                           "Kelvara",
                           "Instruments are measuring",
                           "block")
        >= 0) {
        int received = -1;
        // The descriptor belongs to the reply: keep a copy of our own.
        if (sd_bus_message_read(reply, "h", &received) >= 0 && received >= 0) {
            // Numbers from 3 up stay clear of the standard streams, and close-on-exec keeps a
            // started program from holding the lock after it is released here.
            lock = fcntl(received, F_DUPFD_CLOEXEC, 3);
        }
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return lock;
}

} // namespace

TLoginManagerKeepAwake::~TLoginManagerKeepAwake()
{
    ReleaseAwake();
}

bool TLoginManagerKeepAwake::RequestAwake(bool awayMode)
{
    if (awayMode) {
        return false;
    }
    const int lock = TakeSleepLock();
    if (lock < 0) {
        return false;
    }
    // The new lock is taken before the old one goes, so a repeated request leaves no gap and a
    // failed one keeps the earlier lock.
    ReleaseAwake();
    FLock = lock;
    return true;
}

void TLoginManagerKeepAwake::ReleaseAwake()
{
    if (FLock >= 0) {
        close(FLock);
        FLock = -1;
    }
}

std::unique_ptr<IKeepAwakeService> CreateSystemKeepAwakeService()
{
    return std::make_unique<TLoginManagerKeepAwake>();
}

} // namespace kelvara
