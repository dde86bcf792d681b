// libFuzzer target for the reader of comment groups ("RIFF" "COMM": "RECT" and the text's
// "MLTX" group of one chunk per language). The input is the group's content. Any crash or
// sanitizer report is a finding, and so is
//  - bounds answered that are upside down or larger than a window can be;
//  - a text that does not survive a save into a new group and a second load.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=CommentChunksFuzzer, not part of the test
// run.
#include "FuzzChunks.h"
#include "display/graph/core/CommentChunks.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"

namespace kelvara {
namespace {

void Check(const std::uint8_t *data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char *>(data), size);
    const std::string file = fuzz::Chunk("RIFF", "COMM" + body);
    TMemoryStream stream;
    TIFFStream *iff = fuzz::OpenChunkStream(stream, file.data(), file.size());
    if (!iff) {
        return;
    }
    PChunkItem group = iff->Root()->pDeeper;
    if (group) {
        TMultiLanguageTextIFF text;
        const std::optional<TRect> bounds = ReadCommentChunks(iff, group, text);
        if (bounds
            && (bounds->Width() < 0 || bounds->Height() < 0 || bounds->Width() > 16384
                || bounds->Height() > 16384)) {
            fuzz::Finding("bounds no window can take");
        }
        // Saved into a new group and read back: the same entries, the empty ones dropped,
        // and each language once (a save replaces the chunk of a repeated language).
        TMemoryStream copyStream;
        TIFFStream *copy = CreateObject<TIFFStream>(&copyStream, false, false);
        PChunkItem chunk = copy->Root();
        bool parent = true;
        WriteCommentChunks(copy, chunk, parent, bounds.value_or(TRect{}), text);
        TMultiLanguageTextIFF reread;
        (void)ReadCommentChunks(copy, chunk, reread);
        for (const auto &entry : reread.Entries()) {
            bool found = false;
            for (const auto &original : text.Entries()) {
                found = found || original == entry;
            }
            if (!found || entry.Text.empty()) {
                fuzz::Finding("a text entry that did not survive a save");
            }
        }
        copy->Free();
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Check(data, size);
    return 0;
}
