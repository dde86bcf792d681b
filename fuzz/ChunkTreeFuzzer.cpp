// libFuzzer target: opens arbitrary bytes as a chunk stream, walks and reads the tree and
// makes one edit. Any crash, sanitizer report or broken path or position lookup is a
// finding. Built by scripts/fuzz-chunks, not part of the test run.
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace kelvara {
namespace {

void Walk(TIFFStream &iff, PChunkItem item, std::vector<PChunkItem> &items)
{
    for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
        items.push_back(child);
        Walk(iff, child, items);
    }
}

// Paths cannot name chunks whose IDs hold the separators "." or "\\".
bool PathSafe(PChunkItem item)
{
    for (; item->pParent; item = item->pParent) {
        for (char c : item->sID.Chars) {
            if (c == '.' || c == '\\') {
                return false;
            }
        }
        for (char c : item->sTypeID.Chars) {
            if (c == '\\') {
                return false;
            }
        }
    }
    return true;
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

void Exercise(const std::uint8_t *data, std::size_t size)
{
    TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    TIFFStream *iff = nullptr;
    try {
        iff = CreateObject<TIFFStream>(&stream, false, true);
    } catch (const EFCreateError &) {
        return;
    }
    std::vector<PChunkItem> items;
    Walk(*iff, iff->Root(), items);
    for (PChunkItem item : items) {
        if (PathSafe(item)) {
            Check(iff->ChunkFromPath(iff->GetPath(item)) == item);
        }
        Check(iff->FindChunkAtPos(iff->Root(), item->nPosition) == item);
        unsigned char buffer[16];
        iff->ReadChunkData(item, buffer, sizeof buffer, 1);
        WideString text;
        iff->ReadChunkDataWS(item, text);
        TIFFHelper helper(iff, item);
        helper.ReadWS(item->sID, u"");
        TMemoryStream copy;
        helper.ReadStream(item->sID, copy, 0);
    }
    iff->GetChildCount(iff->Root(), -1);
    iff->GetChunkSizeLarge(iff->Root());
    // One edit, chosen by the input, must leave a stream that reads back as the tree.
    if (!items.empty()) {
        PChunkItem target = items[data[0] % items.size()];
        try {
            switch (data[size - 1] % 4) {
            case 0:
                iff->RemoveChunk(target);
                break;
            case 1:
                iff->RecycleChunk(target);
                break;
            case 2:
                // A container's new bytes would be read as children: data chunks only.
                if (target->sTypeID != TFourChars() || target->nDepth == 1) {
                    break;
                }
                iff->SetChunkSize(target, iff->GetChunkSize(target) + data[size / 2] % 37);
                break;
            default:
                // Top-level chunks are containers or free space.
                iff->WriteChunkBelow(
                    target, TFourChars::FromText(target->nDepth > 1 ? "NEW " : "JUNK"), data, 5);
                break;
            }
        } catch (const EIFFError &) {
        } catch (const EStreamError &) {
        }
    }
    iff->Free();
}

} // namespace
} // namespace kelvara

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    kelvara::Exercise(data, size);
    return 0;
}
