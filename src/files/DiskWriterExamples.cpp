/*
 * Builds sample file names by calling the disk writer's own name generator. The edited text loses
 * its extension first and its folders second, and the stream format then decides whether one or
 * two sources and chunks are shown.
 */
#include "files/DiskWriterExamples.h"

#include "common/TextTable.h"
#include "files/TSinkDiskWriter.h"

namespace kelvara {

WideString BaseFileNameWithoutExtension(const WideString &text)
{
    const std::size_t slash = text.find_last_of(u'/');
    const std::size_t dot = text.find_last_of(u'.');
    // A dot in a folder name is no extension, so "/data.v2/run" comes back whole.
    if (dot == WideString::npos || (slash != WideString::npos && dot < slash)) {
        return text;
    }
    return text.substr(0, dot);
}

TDiskWriterExamples DiskWriterExamples(const TSinkDiskWriter &diskWriter, const WideString &editedText)
{
    const WideString edited = BaseFileNameWithoutExtension(editedText);
    const std::size_t slash = edited.find_last_of(u'/');
    const WideString base = slash == WideString::npos ? edited : edited.substr(slash + 1);
    const TCustomStreamFormat *format = diskWriter.StreamFormat();
    const bool allChunks = format != nullptr && format->AllChunksInOne();
    const bool allSources = format != nullptr && format->AllSourcesInOne();
    // Chunk numbers start at 0, so two chunks ask for the names of chunks 0 and 1.
    const std::int32_t chunks = allChunks ? 1 : 2;
    const auto list = [&](std::int32_t source) {
        WideString text = diskWriter.GenerateFileName(base, 0, source, 0, 0);
        for (std::int32_t n = 1; n < chunks; ++n) {
            text += u", " + diskWriter.GenerateFileName(base, 0, source, n, 0);
        }
        return allChunks ? text : text + u" ...";
    };
    if (allSources) {
        // Second stays empty here.
        return {UITexts.GetItem(0x100179) + u": " + list(1), {}};
    }
    return {UITexts.GetItem(0x10003D) + u"1: " + list(1), UITexts.GetItem(0x10003D) + u"2: " + list(2)};
}

} // namespace kelvara
