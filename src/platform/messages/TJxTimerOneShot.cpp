/*
 * Runs a one-shot loop timer through a private message target, which passes the timer's id on to
 * Fired. A nonzero FTimerId is what makes the timer enabled, from its start until it fires or is
 * stopped.
 */
#include "platform/messages/TJxTimerOneShot.h"

#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TMessageLoop.h"
#include "platform/messages/TMessageTarget.h"

#include <algorithm>

namespace kelvara {

class TJxTimerOneShot::TTarget final : public TMessageTarget
{
public:
    TTarget(TMessageLoop &loop, TJxTimerOneShot &owner) noexcept
        : TMessageTarget(loop)
        , FOwner(owner)
    {}

    void HandleMessage(TMessage &message) override
    {
        if (message.Msg == WM_TIMER) {
            FOwner.Fired(message.WParam);
        }
    }

private:
    TJxTimerOneShot &FOwner;
};

TJxTimerOneShot::TJxTimerOneShot() = default;

TJxTimerOneShot::~TJxTimerOneShot()
{
    StopRunning();
}

void TJxTimerOneShot::SetInterval(std::int64_t intervalMs)
{
    FInterval = std::max<std::int64_t>(intervalMs, 0);
    // A running timer was started with the old interval, so it starts over and waits the whole new
    // one from now.
    if (Enabled()) {
        SetEnabled(false);
        SetEnabled(true);
    }
}

void TJxTimerOneShot::SetEnabled(bool value)
{
    if (value == Enabled()) {
        return;
    }
    if (!value) {
        StopRunning();
        return;
    }
    TMessageLoop &loop = CurrentMessageLoop();
    // A target belongs to one loop; when another loop has been installed since, a new target is
    // needed.
    if (!FTarget || &FTarget->MessageLoop() != &loop) {
        FTarget = std::make_unique<TTarget>(loop, *this);
    }
    FTimerId = loop.StartTimer(*FTarget, FInterval, TTimerKind::OneShot);
}

void TJxTimerOneShot::Fired(TTimerId id)
{
    // A message from an earlier timer must not end the one running now.
    if (id != FTimerId) {
        return;
    }
    // Cleared before the call, so that OnTimer finds the timer disabled and can enable it again.
    FTimerId = 0;
    if (OnTimer) {
        OnTimer();
    }
}

void TJxTimerOneShot::StopRunning() noexcept
{
    if (FTimerId != 0 && FTarget) {
        FTarget->MessageLoop().StopTimer(FTimerId);
    }
    FTimerId = 0;
}

void TJxTimerDelay::Start()
{
    SetEnabled(false);
    SetEnabled(true);
}

} // namespace kelvara
