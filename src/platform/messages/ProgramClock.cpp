/*
 * Gives the time in seconds from the installed loop's counters, or from the steady clock while no
 * loop is set. The loop pointer is atomic, so other threads may read it.
 */
#include "platform/messages/ProgramClock.h"

#include "platform/messages/TMessageLoop.h"

#include <atomic>
#include <chrono>

namespace kelvara {

namespace {

std::atomic<const TMessageLoop *> ClockLoop{nullptr};

} // namespace

void SetProgramClock(const TMessageLoop *loop) noexcept
{
    ClockLoop.store(loop, std::memory_order_release);
}

const TMessageLoop *ProgramClock() noexcept
{
    return ClockLoop.load(std::memory_order_acquire);
}

double ProgramClockSeconds() noexcept
{
    // Loaded once, so that the null test and the reads below concern the same loop.
    const TMessageLoop *loop = ProgramClock();
    if (loop == nullptr) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return std::chrono::duration<double>(now).count();
    }
    const auto frequency = loop->HighResolutionFrequency();
    if (frequency == 0) {
        return static_cast<double>(loop->Milliseconds()) / 1000.0;
    }
    // A counter of 1500 at frequency 1000 gives 1.5.
    return static_cast<double>(loop->HighResolutionCounter()) / static_cast<double>(frequency);
}

} // namespace kelvara
