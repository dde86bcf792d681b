/*
 * Stores where an object was last loaded or saved and tells listeners when that place changes.
 */
#include "files/objects/TObjectFileInfo.h"

namespace kelvara {

TObjectFileInfo::TObjectFileInfo(IInterface *subject)
    : TCustomObjectAttachment(subject)
{}

void TObjectFileInfo::SetFileInfo(const WideString &wsFileName,
                                  const WideString &wsDescription,
                                  std::uint32_t dwSaveOptions,
                                  std::uint32_t dwChunkPos,
                                  bool bCanSaveHere)
{
    FInfo.wsDescription = wsDescription;
    FInfo.dwSaveOptions = dwSaveOptions;
    // Saving again to the same place refreshes description and options without an event.
    if (wsFileName == FInfo.wsFileName && dwChunkPos == FChunkPos) {
        return;
    }
    FInfo.wsFileName = wsFileName;
    FChunkPos = dwChunkPos;
    FCanSave = bCanSaveHere;
    // Fired last, so listeners already read the new values.
    FChangedEvent.Fire(this);
}

} // namespace kelvara
