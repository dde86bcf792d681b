#pragma once

namespace kelvara {

class TMessageLoop;

// The program's main-thread message loop, where controls and other window code take their
// timers and clock: the program installs its Qt loop, tests a manual one, so tests tick
// what the controls started.

// Installs `loop` (nullptr removes it). The loop must outlive its installation. Main thread.
void SetCurrentMessageLoop(TMessageLoop *loop) noexcept;
// The installed loop; raises EArgumentException while none is installed.
TMessageLoop &CurrentMessageLoop();
bool HasCurrentMessageLoop() noexcept;

} // namespace kelvara
