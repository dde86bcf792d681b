#pragma once

#include "platform/rtl/WideString.h"

namespace kelvara {

class TMessageLoop;

// The program's start-up: every library's registration in dependency order (no library
// registers itself), after the application object and the message loop exist. Shutdown
// undoes them in reverse order. Main thread.
void StartUpLibraries(const WideString &programFolder, TMessageLoop &loop);
void ShutDownLibraries() noexcept;

} // namespace kelvara
