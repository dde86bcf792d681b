#pragma once

namespace kelvara {

// When the generator window's file commands may run. Load follows CanLoadGenerator alone;
// save as and save and e-mail may always run.

// Reload: the generator can take loaded settings and its file record names a file.
bool GeneratorReloadEnabled(bool canLoadGenerator, bool fileRecorded) noexcept;

// Save: the recorded file may be written back (an own setting file on disk, not a desktop,
// a read-only file or a wave file), or no file is recorded yet and the save will ask.
bool GeneratorSaveEnabled(bool fileRecorded, bool canSaveBack) noexcept;

} // namespace kelvara
