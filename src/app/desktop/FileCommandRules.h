#pragma once

#include "chunkfiles/TIFFStream.h"
#include "foundation/ChunkIdentifiers.h"
#include "platform/com/TGUID.h"
#include "platform/rtl/WideString.h"
#include "ui/settings/FileDialogEntries.h"

#include <cstdint>

namespace kelvara {

class IInterface;

// The rules behind the File menu's load and save commands and the object tree's load and
// save rows: what their dialogs offer, which chunks the user may pick and how a save names
// its file. Filters are built from the file filters of the text table (BuildFileFilters).
// Qt-free; main thread.

// Save option: the file holds the settings only, without measured data.
inline constexpr std::uint32_t SaveOptionNoMeasuredData = 0x1000;
inline constexpr std::uint32_t NoMeasuredDataCheckTextID = 0x1001A0;
// The text the description memo shows while the user has written none.
inline constexpr std::uint32_t DefaultDescriptionTextID = 0x1001A3;
inline constexpr std::uint32_t ObjectFileNotCreatedTextID = 0x1001B1;
inline constexpr std::uint32_t LoadedFileDoesNotFitTextID = 0x100160;

// The Load dialog: its filter (all own files, setting files, templates, object files, series
// indexes, the two Dorvik kinds, all files) and the forms the user may pick, among them the
// opaque form of an encrypted file whose password is not known yet; its chunk tree shows
// FileDialogShownEntries.
WideString LoadDialogFilter();
TChunkIDArray LoadDialogSelectableForms();

// The kind of the first object of a "load objects" command: 0 a signal object, 2 a
// generator, 1 an oscilloscope, -1 anything else (the command does nothing).
inline constexpr std::int32_t ObjectKindSignal = 0;
inline constexpr std::int32_t ObjectKindOscilloscope = 1;
inline constexpr std::int32_t ObjectKindGenerator = 2;
std::int32_t LoadObjectsKind(IInterface *object);

// The load-objects dialog of a kind. A signal object may take the forms of its own kind
// (a source, a processing object, a sink; an object may be several) whose class equals its
// own (CheckClass); an oscilloscope also takes the older Dorvik files (ApproveNonIFF).
struct TLoadObjectsDialogSetup
{
    WideString Filter;
    TChunkIDArray SelectableForms;
    bool ApproveNonIFF = false;
    bool CheckClass = false;
};
TLoadObjectsDialogSetup
LoadObjectsDialogSetup(std::int32_t kind, bool isSource, bool isProcessing, bool isSink);

// Files that are no chunk files but may be opened: Dorvik settings files and series indexes.
bool ApproveNonIFFFile(const WideString &fileName);
// The Load dialog's veto: a source, processing, sink or multi-output form below the top
// level may be picked only inside a "CAT " or "LIST" group or a desktop or object group;
// every other node keeps `allowed` as it is.
void CanSelectChunk(TIFFStream *iff, PChunkItem chunk, bool &allowed);
// The load-objects dialog's veto: a source, processing or sink form may be picked only when
// its 16-byte "CLID" reads and equals `classID`; other nodes keep `allowed`.
void CanSelectObjectChunk(TIFFStream *iff, PChunkItem chunk, const TGUID &classID, bool &allowed);

// The file a Save writes without asking: tag 0 (Save) and a current file that is not hidden,
// not read-only (`readOnly`: it exists and cannot be written) and carries the setting-file
// extension. Empty: the save dialog asks.
WideString
DesktopSaveFileName(std::int32_t tag, const WideString &currentFile, bool hidden, bool readOnly);
// Whether the file exists and may not be written.
bool IsReadOnlyFile(const WideString &fileName);
// The name the save dialog starts with: none for a hidden file, else the current name
// without its extension.
WideString DesktopSaveDialogFileName(const WideString &currentFile, bool hidden);
// What a memo text means as a description: the default text (the memo's hint), kept or
// typed as it stands, is no description.
WideString DescriptionFromMemo(const WideString &memo);
// The options of a save: a plain Save always drops "no measured data"; the dialog's box sets
// it.
std::uint32_t SaveOptionsWithCheck(std::uint32_t options, bool checked) noexcept;

} // namespace kelvara
