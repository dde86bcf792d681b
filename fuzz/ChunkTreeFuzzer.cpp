// libFuzzer target: opens arbitrary bytes as a chunk stream, walks and reads the tree and
// makes a few edits chosen by the input. Any crash, sanitizer report or broken path or
// position lookup is a finding, and so is an edit after which
//  - the tree differs from the tree a fresh reader finds in the resulting bytes: the same
//    chunks in the same order and nesting, each with the same position, ID and type ID
//    (sizes and data are read from the stream by both, so they agree by construction).
//    Bytes a reader does not accept (a header that does not fit its container or the
//    stream, a child beyond the nesting limit, trailing bytes after the top level) are in
//    neither tree, and must stay out of both: an edit may move them but must not let them
//    be read as chunks nor hide a chunk that was read;
//  - a data chunk that the edit did not name lost its size or bytes;
//  - an edit refused with EIFFError changed the stream.
// The edits write data wherever they create data, as callers do: a new chunk's unwritten
// bytes are whatever the stream held, and a reader would parse them inside a container.
// Built by scripts/fuzz-chunks, not part of the test run.
#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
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

std::string Bytes(TMemoryStream &stream)
{
    return std::string(reinterpret_cast<const char *>(stream.Memory()),
                       static_cast<std::size_t>(stream.Size()));
}

std::string DumpTree(TIFFStream &iff)
{
    std::ostringstream out;
    iff.Dump(out);
    return out.str();
}

std::string Hex(const std::string &bytes)
{
    std::string text;
    char digits[4];
    for (const char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned char>(c));
        text += digits;
    }
    return text;
}

[[noreturn]] void Fail(const char *what,
                       const std::string &op,
                       const std::string &before,
                       TIFFStream &iff,
                       TMemoryStream &stream,
                       const std::string &fresh)
{
    std::fprintf(stderr,
                 "FINDING: %s after %s\nbytes before: %s\nbytes after:  %s\nedited tree:\n%s"
                 "fresh tree:\n%s",
                 what,
                 op.c_str(),
                 Hex(before).c_str(),
                 Hex(Bytes(stream)).c_str(),
                 DumpTree(iff).c_str(),
                 fresh.c_str());
    std::abort();
}

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// The tree a fresh reader finds in the bytes; "unreadable" when it refuses them.
std::string FreshTree(const std::string &bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    stream.SetPosition(0);
    try {
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        std::string tree = DumpTree(*iff);
        iff->Free();
        return tree;
    } catch (const EFCreateError &) {
        return "unreadable\n";
    }
}

// Size and bytes (as far as the stream holds them) of a data chunk, as "size:bytes".
std::string Contents(TIFFStream &iff, PChunkItem item)
{
    const std::uint32_t size = iff.GetChunkSize(item);
    const std::int64_t start = item->nPosition + 8;
    const std::int64_t inStream = std::max<std::int64_t>(0, iff.Stream()->Size() - start);
    std::string bytes(static_cast<std::size_t>(std::min<std::int64_t>(size, inStream)), '\0');
    iff.Stream()->SetPosition(start);
    iff.Stream()->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return std::to_string(size) + ':' + bytes;
}

bool IsDataChunk(PChunkItem item)
{
    return !IsContainerID(item->sID) && item->sID != kIFFJunkID;
}

// One edit of the kind `op` at `target`; `arg` varies it. `what` describes it; it stays
// empty when the edit does not apply to the target. `named` is the chunk whose data the
// edit may change.
void Edit(TIFFStream &iff,
          PChunkItem target,
          unsigned op,
          unsigned arg,
          std::string &what,
          PChunkItem &named)
{
    named = target;
    const bool container = !target->pParent || IsContainerID(target->sID);
    static const char payload[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    switch (op % 11) {
    case 0:
        what = "RemoveChunk";
        iff.RemoveChunk(target);
        break;
    case 1:
        what = "RecycleChunk";
        iff.RecycleChunk(target);
        break;
    case 2: {
        // A container's new bytes would be read as children: data chunks only.
        if (!IsDataChunk(target)) {
            return;
        }
        const std::int64_t size = std::max<std::int64_t>(
            0, std::int64_t{iff.GetChunkSize(target)} + static_cast<std::int8_t>(arg) % 40);
        what = "SetChunkSize " + std::to_string(size);
        iff.SetChunkSize(target, static_cast<std::uint32_t>(size));
        break;
    }
    case 3: {
        // Top-level chunks are containers or free space.
        const std::uint32_t size = 1 + arg % 9;
        what = "WriteChunkBelow " + std::to_string(size);
        iff.WriteChunkBelow(
            target, TFourChars::FromText(arg & 0x40 ? "JUNK" : "NEW "), payload, size);
        break;
    }
    case 4: {
        if (!container) {
            return;
        }
        const std::uint32_t size = arg % 9;
        const TFourChars id = TFourChars::FromText(arg & 0x80 ? "NEW " : "JUNK");
        what = "WriteChunkIn replace " + std::to_string(size);
        named = iff.FindChunkIn(target, id, 1);
        iff.WriteChunkIn(target, id, payload, size, true);
        break;
    }
    case 5: {
        static const char *const ids[] = {"JUNK", "LIST", "DATA", "RIFF"};
        const char *id = ids[arg % 4];
        what = std::string("ChangeChunkID ") + id;
        iff.ChangeChunkID(target, TFourChars::FromText(id));
        break;
    }
    case 6: {
        if (!IsDataChunk(target)) {
            return;
        }
        const std::uint32_t size = arg % 12;
        what = "ReplaceChunk " + std::to_string(size);
        iff.ReplaceChunk(target, TFourChars::FromText("REPL"), size);
        iff.WriteChunkData(target, payload, size, 0);
        break;
    }
    case 7:
        if (!container) {
            return;
        }
        what = "ChangeChunkTypeID";
        iff.ChangeChunkTypeID(target, TFourChars::FromText("TYPE"));
        break;
    case 8:
        what = "ClearJunk";
        iff.ClearJunk(false);
        break;
    case 9: {
        const TFourChars id = arg & 1 ? kIFFListID : kIFFJunkID;
        what = "AddFirstChunkIn";
        iff.AddFirstChunkIn(target, id, 4);
        break;
    }
    default:
        if (!container) {
            return;
        }
        what = "AddStdChunkIn";
        iff.AddStdChunkIn(target, arg & 1 ? kIFFListID : kIFFRiffID, TFourChars::FromText("FORM"));
        break;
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

    // Up to three edits, each chosen by three bytes from the input's end.
    for (std::size_t e = 0; e < 3 && size >= 3 * (e + 1); ++e) {
        items.clear();
        Walk(*iff, iff->Root(), items);
        const std::uint8_t *choice = data + size - 3 * (e + 1);
        // The virtual root is a target too, for adding at the top level.
        PChunkItem target = choice[0] % (items.size() + 1) < items.size()
                                ? items[choice[0] % (items.size() + 1)]
                                : iff->Root();
        const std::int64_t targetPosition = target->nPosition;
        std::vector<std::pair<PChunkItem, std::string>> kept;
        for (PChunkItem item : items) {
            if (IsDataChunk(item)) {
                kept.emplace_back(item, Contents(*iff, item));
            }
        }
        const std::string before = Bytes(stream);
        std::string op;
        PChunkItem named = nullptr;
        bool refused = false;
        try {
            Edit(*iff, target, choice[1], choice[2], op, named);
        } catch (const EIFFError &) {
            refused = true;
        }
        if (op.empty() && !refused) {
            continue;
        }
        op += " at " + std::to_string(targetPosition);
        const std::string fresh = FreshTree(Bytes(stream));
        if (refused && Bytes(stream) != before) {
            Fail("refused edit changed the stream", op, before, *iff, stream, fresh);
        }
        if (DumpTree(*iff) != fresh) {
            Fail("tree differs from a fresh read", op, before, *iff, stream, fresh);
        }
        for (const auto &[item, contents] : kept) {
            // Completing a stream that ended inside a chunk may add bytes to it, no more.
            if (item != named && !item->bDead && !Contents(*iff, item).starts_with(contents)) {
                Fail("data chunk changed", op, before, *iff, stream, fresh);
            }
        }
    }
    const std::string before = Bytes(stream);
    iff->Close();
    const std::string fresh = FreshTree(Bytes(stream));
    if (DumpTree(*iff) != fresh) {
        Fail("tree differs from a fresh read", "Close", before, *iff, stream, fresh);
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
