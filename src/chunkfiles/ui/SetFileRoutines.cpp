/*
 * Reads what folders and setting files tell about themselves. The display order and the sort
 * direction come through DirectoryInfoNode, which opens the folder's information file anew on each
 * call, so nothing is shared between calls. The two information getters build an object instead
 * and turn standard exceptions into nil.
 */
#include "chunkfiles/ui/SetFileRoutines.h"

#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IFFTextRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/ui/TJXFileInfoObject.h"
#include "common/FileSystemRoutines.h"

#include <filesystem>
#include <system_error>

namespace kelvara {
namespace {

// The first top-level chunk of the folder's information file, read into memory; nil
// without one. The node keeps the stream alive.
TComPtr<IIFFNode> DirectoryInfoNode(const WideString &wsPath)
{
    const WideString fileName = DirectoryInfoFileName(wsPath);
    if (!RegularFileExists(fileName)) {
        return nullptr;
    }
    TIFFStream *iff = OpenIFFFileInMemory(fileName, TNotifyEvent(), TNotifyEvent());
    // Takes a reference at once, so the stream is released on leaving even when there is no first
    // node to hold it.
    const TComPtr<IIFFStream> holdStream(iff);
    return GetIFFFirstNode(iff);
}

} // namespace

WideString DirectoryInfoFileName(const WideString &wsPath)
{
    return IncludeTrailingBackslashW(wsPath) + u"JXDirInfo.jxi";
}

TComPtr<IJXDirectoryInfo> GetDirectoryInfo(const WideString &wsPath)
{
    try {
        // Tested first, so a folder without the file gives nil without an exception being raised.
        if (!RegularFileExists(DirectoryInfoFileName(wsPath))) {
            return nullptr;
        }
        return TComPtr<IJXDirectoryInfo>(new TJXDirectoryInfo(wsPath));
    } catch (const std::exception &) {
        return nullptr;
    }
}

TComPtr<IJXSetFileInfo> GetSetFileInfo(const WideString &wsFilename)
{
    try {
        return TComPtr<IJXSetFileInfo>(new TJXSetFileInfo(wsFilename));
    } catch (const std::exception &) {
        return nullptr;
    }
}

std::vector<WideString> GetDirectoryOrder(const WideString &wsPath)
{
    const TComPtr<IIFFNode> node = DirectoryInfoNode(wsPath);
    const TFourChars order[] = {kIFFRiffID, TFourChars::FromText("ITOR")};
    TComPtr<IIFFNode> container;
    // A missing file, an empty one and a missing container all end here with an empty order.
    if (!node || !node->TryFindNode(order, container)) {
        return {};
    }
    return ReadTextAttributes(container.Get());
}

bool GetDirectoryNumbersHighToLow(const WideString &wsPath)
{
    const TComPtr<IIFFNode> node = DirectoryInfoNode(wsPath);
    // The default 0 makes a missing field count as false; any other value than 0 counts as true.
    return node && node->ReadAttributeBool16Def(TFourChars::FromText("NIHL"), 0) != 0;
}

} // namespace kelvara
