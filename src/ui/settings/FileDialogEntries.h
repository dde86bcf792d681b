#pragma once

#include "foundation/ChunkIdentifiers.h"

#include <initializer_list>

namespace kelvara {

// The show and selection filters of the chunk trees in the file dialogs, as pairs of group
// and type identifiers (see TIFFTreeRules::AddShowFilters).

// A RIFF form of each of `types`, in their order.
TChunkIDArray RiffFormEntries(std::initializer_list<const char *> types);
// What the chunk trees of the Load dialog, the load-objects dialog and the device loading
// pages show: the forms of the program's own files, then the wave format and data
// information chunks wherever they stand.
TChunkIDArray FileDialogShownEntries();

} // namespace kelvara
