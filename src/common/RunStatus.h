#pragma once

#include "platform/rtl/WideString.h"

#include <string>
#include <string_view>

namespace kelvara {

// Whether no window may wait for an answer: nobody is at the screen (the program block sets
// this from the Qt platform before the main window is made: "offscreen" and "minimal" have
// no screen; a virtual X display is a screen like any other), or the system asked the
// program to end. Windows that would wait for a click ask it and are not shown then. Main
// thread.
bool RunsUnattended() noexcept;
void SetRunsUnattended(bool unattended) noexcept;
// The system asked the program to end (a signal): from now on no window waits for an
// answer, and the command-line items not yet carried out are given up.
void MarkEndRequested() noexcept;
bool EndRequested() noexcept;
// The system's request to end as the signal handler notes it, at once, while the main thread
// may be busy for a long time before it takes the request (MarkEndRequested): long work on
// the main thread (a large picture drawn and written) asks EndSignalled between its steps
// and stops early. NoteEndSignal is async-signal-safe; EndSignalled (main thread) is true
// after either.
void NoteEndSignal() noexcept;
bool EndSignalled() noexcept;
// True for the names of the Qt platforms without a screen.
bool IsUnattendedPlatform(std::string_view platformName) noexcept;

// Whether something the run was asked to do failed (a command-line item that could not be
// carried out); the program then ends with a non-zero status. Main thread.
void MarkRunFailed() noexcept;
bool RunFailed() noexcept;
// Clears the marks of a failed run and of an end request or signal (tests).
void ResetRunFailed() noexcept;

// The text on one line: each line break (CR LF, LF or CR) becomes one blank.
WideString OneLine(std::u16string_view text);
// The line that a message gives on the standard error stream: `kind` (for example
// "error: ") and the text on one line, in UTF-8, with the line end.
std::string ConsoleLine(std::string_view kind, std::u16string_view text);
// Writes ConsoleLine to the standard error stream at once.
void WriteConsoleLine(std::string_view kind, std::u16string_view text);

} // namespace kelvara
