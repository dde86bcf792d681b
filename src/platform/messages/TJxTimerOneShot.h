#pragma once

#include "platform/messages/TMessage.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace kelvara {

class TMessageLoop;

// A one-shot timer on the installed current message loop (CurrentMessageLoop.h): enabling
// it starts the interval, and when it has passed the timer disables itself and then calls
// OnTimer, once per enabling. Enabling an enabled timer changes nothing; a new interval
// restarts a running timer. The loop is taken when the timer is enabled, so a timer can be
// made before any loop is installed; enabling without one raises EArgumentException.
// Owned by the object that uses it; destroying it stops it. Main thread only.
class TJxTimerOneShot
{
public:
    TJxTimerOneShot();
    virtual ~TJxTimerOneShot();
    TJxTimerOneShot(const TJxTimerOneShot &) = delete;
    TJxTimerOneShot &operator=(const TJxTimerOneShot &) = delete;

    // Milliseconds, 1000 at creation; a negative interval counts as 0.
    std::int64_t Interval() const noexcept { return FInterval; }
    void SetInterval(std::int64_t intervalMs);
    bool Enabled() const noexcept { return FTimerId != 0; }
    void SetEnabled(bool value);

    std::function<void()> OnTimer;

private:
    class TTarget;

    void Fired(TTimerId id);
    void StopRunning() noexcept;

    std::unique_ptr<TTarget> FTarget;
    std::int64_t FInterval = 1000;
    TTimerId FTimerId = 0;
};

// A one-shot timer that waits for a quiet spell: every Start begins the interval anew, so
// several starts within the interval fire once, an interval after the last of them.
class TJxTimerDelay : public TJxTimerOneShot
{
public:
    void Start();
};

} // namespace kelvara
