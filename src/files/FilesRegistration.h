#pragma once

namespace kelvara {

// The start-up registrations of the files library: the display texts of the file-name
// options. The program calls it before the object catalogue is built.
void RegisterFilesLibrary();

} // namespace kelvara
