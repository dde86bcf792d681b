#pragma once

#include "chunkfiles/IIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/WideString.h"

#include <cstdint>
#include <span>

namespace kelvara {

class IIFFLoadSave;
class IInterface;
class TIFFStream;

// Loading and saving single objects in chunk files of their own (the function generator is
// the object kind with such files), with the file record (TObjectFileInfo) kept beside each
// object. Results: 0 done; ObjectNotLoaded when nothing was loaded (no loadable file or
// object, no chunk at the position); otherwise the object's own load or save result, in
// which WasRunningWhenSaved tells that a loaded generator was running when it was saved.
// Errors of files and of the object's own load or save propagate. Main thread.
inline constexpr std::uint32_t ObjectNotLoaded = 0x1000;
inline constexpr std::uint32_t WasRunningWhenSaved = 0x2000000;

// Loads the object from a chunk of an open chunk file. A generator is stopped while it
// loads, its changes held until the end (also on failure), and started afterwards as
// nStartAfterLoad says: never 0 (its output switched off before loading), always 1,
// keepstate 2 (when it ran before), loadstate 3 (when the file says it ran; otherwise its
// output is switched off). When the chunk file lies on disk, the object's file record then
// names the file, the chunk's position, its "DESC" and "SAVO"; it may be saved back only
// when it is a generator form ("AWG ") at position 0 of a writable file.
std::uint32_t LoadObjectFromChunk(IIFFLoadSave *aObject,
                                  TIFFStream *aIFF,
                                  PChunkItem aChunk,
                                  std::uint32_t dwOptions,
                                  std::int32_t nStartAfterLoad);
// The same with the generators' "Start after load" setting.
std::uint32_t LoadObjectFromChunk(IIFFLoadSave *aObject,
                                  TIFFStream *aIFF,
                                  PChunkItem aChunk,
                                  std::uint32_t dwOptions);

// Loads the object from the chunk whose header lies at dwChunkPos of a chunk file (0: the
// first), or a generator from an older Dorvik ".DAT" data file: its first channel becomes
// the arbitrary waveform and the signal type arbitrary; the record names the data file and
// never allows saving back.
std::uint32_t LoadObjectFromFile(IInterface *aObject,
                                 const WideString &wsFileName,
                                 std::uint32_t dwChunkPos,
                                 std::uint32_t dwOptions);

// For a generator: loads the first file of a dropped list whose extension (in any case) is
// the generator setting files', ".wav" or ".DAT"; the others are ignored.
std::uint32_t LoadObjectFromFileList(IInterface *aObject, std::span<const WideString> aFiles);

// Saves the object with its description ("DESC", none when empty) and save options
// ("SAVO", none when 0). With dwChunkPos 0, or a file that does not exist, the file is
// written anew with the object's form as its first chunk; otherwise the object is saved
// into the chunk at dwChunkPos of the existing file, EIFFChunkNotFound when there is none.
// The file is written through a temporary file beside it, so a failed save leaves it as it
// was; one that cannot be created (also an existing file the user may not write) raises
// FileNotCreatedError (text 0x100119) with the system's reason.
// The record then names the file and the position and allows saving back.
std::uint32_t SaveObjectToFile(IIFFLoadSave *aObject,
                               const WideString &wsFileName,
                               std::uint32_t dwChunkPos,
                               std::uint32_t dwSaveOptions,
                               const WideString &wsDescription);

// The body of the mail that carries a saved file: a fixed first line, then, with a
// description, the description under its label (text 0x1001A3).
WideString SavedFileMailNote(const WideString &description);

// The file-type ID of the generator setting files' extension (text 0x100009).
inline constexpr std::uint32_t GeneratorFileExtensionTextID = 0x100009;

} // namespace kelvara
