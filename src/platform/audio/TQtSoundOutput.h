#pragma once

namespace kelvara {

// Puts the desktop's sound system (Qt Multimedia) in place of the null sound device, and
// takes it away again. The devices are asked for only when a sound sink needs them.
void InstallQtSoundOutput();
void RemoveQtSoundOutput() noexcept;

} // namespace kelvara
