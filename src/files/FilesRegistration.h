#pragma once

namespace kelvara {

// The start-up registrations of the files library: the display texts of the file-name
// options, the MAT, binary, WAVE and CSV formats of the data-file registry and the stream
// formats (MAT first, then binary, CSV and WAVE). The program calls it before the object catalogue is built; a
// second call adds nothing.
void RegisterFilesLibrary();

} // namespace kelvara
