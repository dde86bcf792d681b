// libFuzzer target for the chunk checks of the Load and load-objects dialogs: the input is
// read as a chunk file and every node of its tree is judged by CanSelectChunk and
// CanSelectObjectChunk; the same bytes are also coded as a GIF picture. Any crash or
// sanitizer report is a finding, and so is
//  - a Load veto that allows a node the tree had refused, or refuses a node that is no
//    source, processing, sink or multi-output form, or one directly under the root;
//  - a load-objects decision on a node that is no source, processing or sink form, or one
//    that allows a node whose "CLID" does not read as the wanted 16 bytes;
//  - a reduced picture with more than 256 colours or an index outside its table, or GIF
//    bytes without their header and trailer.
// Built by scripts/fuzz-chunks with KELVARA_FUZZER=FileCommandChunksFuzzer, not part of the
// test run.
#include "FuzzChunks.h"
#include "app/desktop/FileCommandRules.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/TGifWriter.h"

#include <array>
#include <vector>

namespace kelvara {
namespace {

using fuzz::Finding;

constexpr TGUID Wanted = TGUID::FromText("{00000000-0000-0000-0000-000000000000}");

bool IsObjectForm(PChunkItem chunk)
{
    for (const char *type : {"SRC ", "MIMO", "SINK"}) {
        if (chunk->sTypeID == TFourChars::FromText(type)) {
            return true;
        }
    }
    return false;
}

void Judge(TIFFStream *iff, PChunkItem chunk)
{
    bool allowed = false;
    CanSelectChunk(iff, chunk, allowed);
    if (allowed) {
        Finding("a Load veto allowed a refused node");
    }
    allowed = true;
    CanSelectChunk(iff, chunk, allowed);
    const bool judged = IsObjectForm(chunk) || chunk->sTypeID == TFourChars::FromText("MSMO");
    if (!allowed && (!judged || chunk->nDepth <= 1)) {
        Finding("a Load veto refused a node it does not judge");
    }
    allowed = true;
    CanSelectObjectChunk(iff, chunk, Wanted, allowed);
    if (!IsObjectForm(chunk) && !allowed) {
        Finding("a load-objects veto refused a node it does not judge");
    }
    if (IsObjectForm(chunk) && allowed) {
        std::array<std::uint8_t, 16> raw{};
        TIFFHelper fields(iff, chunk);
        if (!fields.Read(TFourChars::FromText("CLID"), raw.data(), 16)
            || raw != std::array<std::uint8_t, 16>{}) {
            Finding("a load-objects veto allowed another class");
        }
    }
}

void JudgeTree(TIFFStream *iff, PChunkItem root)
{
    std::vector<PChunkItem> pending;
    for (PChunkItem c = root->pDeeper; c != nullptr; c = c->pLower) {
        pending.push_back(c);
    }
    while (!pending.empty()) {
        const PChunkItem chunk = pending.back();
        pending.pop_back();
        Judge(iff, chunk);
        for (PChunkItem c = chunk->pDeeper; c != nullptr; c = c->pLower) {
            pending.push_back(c);
        }
    }
}

void CodeAsGif(const std::uint8_t *data, std::size_t size)
{
    if (size < 5) {
        return;
    }
    const std::int32_t width = 1 + data[0] % 64;
    std::vector<std::uint32_t> pixels;
    for (std::size_t i = 1; i + 3 <= size; i += 3) {
        pixels.push_back(static_cast<std::uint32_t>(data[i]) << 16
                         | static_cast<std::uint32_t>(data[i + 1]) << 8 | data[i + 2]);
    }
    const auto height = static_cast<std::int32_t>(pixels.size() / static_cast<std::size_t>(width));
    if (height == 0) {
        return;
    }
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const TIndexedPicture picture = TGifWriter::Reduce(width, height, pixels);
    if (picture.Colors.empty() || picture.Colors.size() > 256) {
        Finding("a colour table of a wrong size");
    }
    for (const std::uint8_t index : picture.Indices) {
        if (index >= picture.Colors.size()) {
            Finding("an index outside the colour table");
        }
    }
    const std::vector<std::uint8_t> bytes = TGifWriter::Encode(width, height, picture);
    if (bytes.size() < 14 || bytes[0] != 'G' || bytes.back() != 0x3B) {
        Finding("GIF bytes without header or trailer");
    }
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kelvara;
    fuzz::LoadChunkStream(data, size, JudgeTree);
    CodeAsGif(data, size);
    return 0;
}
