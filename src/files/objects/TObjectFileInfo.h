#pragma once

#include "foundation/TCustomObjectAttachment.h"
#include "foundation/TMultiCastEvent.h"
#include "foundation/ValueRecords.h"
#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// The record kept beside an object that was loaded from or saved to a file of its own: the
// file, the stream position of the object's chunk header in it (0: the file's first chunk),
// its description and save options, and whether a plain save may write back there without
// asking. Made on demand through GetFor and ended with its object. Main thread.
class TObjectFileInfo : public TCustomObjectAttachment
{
public:
    explicit TObjectFileInfo(IInterface *subject);

    const WideString &FileName() const noexcept { return FInfo.wsFileName; }
    const WideString &Description() const noexcept { return FInfo.wsDescription; }
    std::uint32_t SaveOptions() const noexcept { return FInfo.dwSaveOptions; }
    std::uint32_t ChunkPos() const noexcept { return FChunkPos; }
    bool CanSave() const noexcept { return FCanSave; }
    bool CanLoad() const noexcept { return !FInfo.wsFileName.empty(); }
    // Fired, with the record as sender, when the file or the chunk position changes.
    TMultiCastEvent<TObject *> &ChangedEvent() noexcept { return FChangedEvent; }

    // Always stores description and save options. File name, chunk position and bCanSaveHere
    // are stored, and ChangedEvent fires, only when the name (compared exactly) or the
    // position differs from the stored one; otherwise CanSave keeps its value.
    void SetFileInfo(const WideString &wsFileName,
                     const WideString &wsDescription,
                     std::uint32_t dwSaveOptions,
                     std::uint32_t dwChunkPos,
                     bool bCanSaveHere);

private:
    TJXFileInfo FInfo;
    std::uint32_t FChunkPos = 0;
    bool FCanSave = false;
    TMultiCastEvent<TObject *> FChangedEvent;
};

} // namespace kelvara
