#pragma once

#include <functional>

namespace kelvara {

// Runs a command the user gave (a click, a key, a menu choice) as the boundary that no
// exception passes: a failure is shown in an error box, and a failure while showing it is
// dropped. Qt slots of window code call their work through this.
void RunUserCommand(const std::function<void()> &command) noexcept;

} // namespace kelvara
