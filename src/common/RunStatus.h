#pragma once

#include <string_view>

namespace kelvara {

// Whether nobody is at the screen to answer a dialog: the program block sets it from the Qt
// platform before the main window is made ("offscreen" and "minimal" have no screen; a
// virtual X display is a screen like any other). Windows that would wait for a click ask
// it and are not shown then. Main thread.
bool RunsUnattended() noexcept;
void SetRunsUnattended(bool unattended) noexcept;
// True for the names of the Qt platforms without a screen.
bool IsUnattendedPlatform(std::string_view platformName) noexcept;

// Whether something the run was asked to do failed (a command-line item that could not be
// carried out); the program then ends with a non-zero status. Main thread.
void MarkRunFailed() noexcept;
bool RunFailed() noexcept;
// Clears the mark (tests).
void ResetRunFailed() noexcept;

} // namespace kelvara
