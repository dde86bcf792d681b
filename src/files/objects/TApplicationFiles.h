#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>

namespace kelvara {

class TIFFStream;

// The kinds of objects that have files of their own.
enum class TObjectType : std::uint8_t { otFunctionGenerator };

// What the open dialog of one object kind offers: its filter, the filter index used last
// and the chunk kinds that may be picked in its chunk tree, as (group ID, type ID) pairs.
struct TObjectDialogInfo
{
    WideString wsOpenDialogFilter;
    std::int32_t nOpenDialogFilterIndex = 0;
    TChunkIDArray cidarIFFSelectionFilters;
};

// The object kinds' dialog settings, kept for the whole run (ApplicationFiles). The
// generator's filter index is read from [Open dialog] "Last generator window file type"
// when the object is made, and written back, with the settings file, when it goes and the
// index is not 0. Main thread.
class TApplicationFiles
{
public:
    TApplicationFiles();
    ~TApplicationFiles();
    TApplicationFiles(const TApplicationFiles &) = delete;
    TApplicationFiles &operator=(const TApplicationFiles &) = delete;

    // The kind the properties below are for.
    void SetCurrentType(TObjectType value) noexcept { FCurrentType = value; }
    const WideString &OpenDialogFilter() const noexcept { return Current().wsOpenDialogFilter; }
    std::int32_t OpenDialogFilterIndex() const noexcept { return Current().nOpenDialogFilterIndex; }
    void SetOpenDialogFilterIndex(std::int32_t value) noexcept
    {
        Current().nOpenDialogFilterIndex = value;
    }
    const TChunkIDArray &IFFSelectionFilters() const noexcept
    {
        return Current().cidarIFFSelectionFilters;
    }

    // A file that is no chunk file may still be opened for a generator when its extension
    // is ".DAT" (in any case).
    void ApproveFile(const WideString &fileName, bool &approved) const;
    // For a generator every chunk may be picked except a saved source ("RIFF", "SRC ")
    // without its own "FMT " and "DATA"; for other kinds none.
    void GetChunkSelectable(TIFFStream *iff, PChunkItem chunk, bool &selectable) const;

private:
    TObjectDialogInfo &Current() noexcept
    {
        return FObjectFileInfo[static_cast<std::size_t>(FCurrentType)];
    }
    const TObjectDialogInfo &Current() const noexcept
    {
        return FObjectFileInfo[static_cast<std::size_t>(FCurrentType)];
    }

    TObjectType FCurrentType = TObjectType::otFunctionGenerator;
    std::array<TObjectDialogInfo, 1> FObjectFileInfo;
};

// The one instance, made on first use.
TApplicationFiles &ApplicationFiles();
// At program end: writes the remembered filter index and frees the instance.
void FreeApplicationFiles() noexcept;

// Whether the name ends in ".DAT" in any case.
bool HasDorvikDataExtension(const WideString &fileName);

} // namespace kelvara
