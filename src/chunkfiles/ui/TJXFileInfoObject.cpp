/*
 * Reads the descriptive texts and picture of a setting file in one go, so that an information
 * object keeps only the results and the file name. The file is opened from memory or disk
 * according to its size, its first node is fetched, and each field is read from that node before
 * the references are released.
 */
#include "chunkfiles/ui/TJXFileInfoObject.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFFiles.h"
#include "chunkfiles/IFFTextRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/ui/IFFImageRoutines.h"
#include "chunkfiles/ui/SetFileRoutines.h"
#include "platform/rtl/TFileStream.h"

#include <filesystem>
#include <system_error>

namespace kelvara {
namespace {

// Files up to this size are parsed in memory.
constexpr std::uintmax_t kInMemoryLimit = 10485760;

TIFFStream *OpenSetFile(const WideString &fileName)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(WideToUtf8(fileName), error);
    // Exactly 10485760 bytes still goes to memory, one byte more to disk. A file whose size cannot
    // be read also takes the in-memory way.
    if (!error && size > kInMemoryLimit) {
        return OpenIFFFile(fileName, fmShareDenyWrite, TPasswordPrompt::Never);
    }
    return OpenIFFFileInMemory(fileName, TNotifyEvent(), TNotifyEvent());
}

} // namespace

TSetFileFields ReadSetFileFields(const WideString &fileName)
{
    TIFFStream *iff = OpenSetFile(fileName);
    // The stream closes with its last reference, after the node's.
    const TComPtr<IIFFStream> holdStream(iff);
    const TComPtr<IIFFNode> node = GetIFFFirstNode(iff);
    if (!node) {
        throw EIFFError("Invalid or missing root node.");
    }
    TSetFileFields fields;
    fields.Title = ReadLanguageText(node.Get(), TFourChars::FromText("TITL"), u"");
    fields.Description = ReadLanguageText(node.Get(), TFourChars::FromText("DESC"), u"");
    // The title is the fallback here, so it must be read first.
    fields.Label = ReadLanguageText(node.Get(), TFourChars::FromText("LABL"), fields.Title);
    fields.URL = ReadLanguageText(node.Get(), TFourChars::FromText("URL "), u"");
    fields.Image = ReadLanguagePNG(node.Get(), TFourChars::FromText("PNG "));
    return fields;
}

TJXDirectoryInfo::TJXDirectoryInfo(const WideString &wsPath)
    : TJXFileInfoOf(DirectoryInfoFileName(wsPath))
{}

// The header declares these instantiations extern, so each one there needs its definition here to
// link.
template class TJXFileInfoOf<IJXFileInfo>;
template class TJXFileInfoOf<IJXSetFileInfo>;
template class TJXFileInfoOf<IJXDirectoryInfo>;

} // namespace kelvara
