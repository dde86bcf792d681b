#pragma once

namespace kelvara {

// The start-up registrations of the files library: the display texts of the file-name
// options, the MAT format of the data-file registry and the MAT stream format (first of the
// disk writer's formats). The program calls it before the object catalogue is built; a
// second call adds nothing.
void RegisterFilesLibrary();

} // namespace kelvara
