#pragma once

namespace kelvara {

class TMessageLoop;

// The clock the program's time-keeping reads: the clock of the installed message loop (the
// manual loop's virtual clock in tests, the Qt loop's in the program), or the system's
// steady clock while none is installed. Never goes backwards; arbitrary origin.

// Installs `loop` as the program clock; nullptr returns to the steady clock. The loop
// must outlive its installation. Call on the main thread, before other threads read it.
void SetProgramClock(const TMessageLoop *loop) noexcept;
const TMessageLoop *ProgramClock() noexcept;

// Seconds of the program clock: the loop's high-resolution counter over its frequency,
// its milliseconds / 1000 when it has no such counter (frequency 0).
double ProgramClockSeconds() noexcept;

} // namespace kelvara
