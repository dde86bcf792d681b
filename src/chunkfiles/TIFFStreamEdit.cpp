#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "chunkfiles/TIFFStream_p.h"
#include "common/StreamRoutines.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kelvara {

using iff_detail::Padded;
using iff_detail::StoreU32;

namespace {

constexpr std::int64_t kMaxChunkSize = std::numeric_limits<std::uint32_t>::max();
// Top-level free space stays when removing it would move more data than this.
constexpr std::int64_t kJunkKeepLimit = 10 * 1024 * 1024;

[[noreturn]] void FailEdit(const char *message)
{
    throw EIFFError(std::string_view(message));
}

// A chunk that new chunks go into: neither nil nor a data chunk.
void CheckAddableIn(PChunkItem chunkItem)
{
    if (!chunkItem) {
        FailEdit("IFF chunks may not be added to nil chunks.");
    }
    if (chunkItem->pParent && !IsContainerID(chunkItem->sID)) {
        FailEdit("IFF chunks can only be added to standard chunks.");
    }
}

// Whether there is a chunk to take out of the tree: nil leaves nothing to do, the virtual
// root raises `rootFailure`.
bool IsChunkToTakeOut(PChunkItem chunkItem, const char *rootFailure)
{
    if (!chunkItem) {
        return false;
    }
    if (!chunkItem->pParent) {
        FailEdit(rootFailure);
    }
    return true;
}

// The first chunk after `item` in file order that is not inside it.
PChunkItem NextInFileOrder(PChunkItem item) noexcept
{
    for (; item && item->pParent; item = item->pParent) {
        if (item->pLower) {
            return item->pLower;
        }
    }
    return nullptr;
}

bool IsAncestorOf(PChunkItem ancestor, PChunkItem item) noexcept
{
    for (PChunkItem p = item->pParent; p; p = p->pParent) {
        if (p == ancestor) {
            return true;
        }
    }
    return false;
}

void ShiftPositions(PChunkItem item, std::int64_t shift) noexcept
{
    item->nPosition += shift;
    for (PChunkItem child = item->pDeeper; child; child = child->pLower) {
        ShiftPositions(child, shift);
    }
}

// A reader accepts a chunk stream whose first chunk is a container and whose further
// top-level chunks are containers or free space; it stops at anything else and would lose
// what follows.
void CheckTopLevelID(PChunkItem parent, bool first, TFourChars id)
{
    if (parent->pParent) {
        return;
    }
    if (first && !IsContainerID(id)) {
        FailEdit("The first top-level IFF chunk must be a container.");
    }
    if (!IsContainerID(id) && id != kIFFJunkID) {
        FailEdit("Top-level IFF chunks must be containers or free space.");
    }
}

PChunkItem PreviousSibling(PChunkItem item) noexcept
{
    PChunkItem before = item->pParent->pDeeper;
    if (before == item) {
        return nullptr;
    }
    while (before->pLower != item) {
        before = before->pLower;
    }
    return before;
}

} // namespace

void TIFFStream::WriteHeader(std::int64_t position, TFourChars id, std::uint32_t size)
{
    unsigned char bytes[8];
    std::copy(id.Chars.begin(), id.Chars.end(), bytes);
    StoreU32(bytes + 4, size);
    FStream->SetPosition(position);
    FStream->WriteBuffer(bytes, 8);
}

void TIFFStream::WriteFourChars(std::int64_t position, TFourChars value)
{
    FStream->SetPosition(position);
    FStream->WriteBuffer(value.Chars.data(), 4);
}

void TIFFStream::WriteSizeField(PChunkItem chunkItem, std::int64_t size)
{
    if (size < 0 || size > kMaxChunkSize) {
        FailEdit("IFF chunk size does not fit into 32 bits.");
    }
    unsigned char bytes[4];
    StoreU32(bytes, static_cast<std::uint32_t>(size));
    FStream->SetPosition(chunkItem->nPosition + 4);
    FStream->WriteBuffer(bytes, 4);
}

void TIFFStream::WriteNewChunk(PChunkItem item, std::uint32_t size)
{
    WriteHeader(item->nPosition, item->sID, size);
    if (size > 3) {
        WriteFourChars(item->nPosition + 8, kIFFBlankTypeID);
        if (IsContainerID(item->sID)) {
            item->sTypeID = kIFFBlankTypeID;
        }
    }
}

void TIFFStream::ResizeChunk(PChunkItem chunkItem, std::int64_t delta)
{
    if (delta == 0) {
        return;
    }
    const std::int64_t oldSize = GetChunkSize(chunkItem);
    const std::int64_t oldPad = Padded(oldSize);
    const std::int64_t newPad = Padded(oldSize + delta);
    const std::int64_t d = newPad - oldPad;
    if (d == 0) {
        return;
    }
    // Refuse before anything moves: growth must leave every enclosing size in 32 bits.
    if (d > 0) {
        for (PChunkItem p = chunkItem->pParent; p && p->pParent; p = p->pParent) {
            const std::int64_t size = GetChunkSize(p);
            if (size + (size & 1) + d > kMaxChunkSize) { // with a pad byte counted in
                FailEdit("IFF chunk size does not fit into 32 bits.");
            }
        }
    }
    // A reader takes fewer than 12 bytes for an empty stream; only a first container too
    // small for its type ID lets a stream that still holds chunks become that short. The
    // stream keeps at least its completed length + d.
    if (d < 0 && chunkItem != FRoot->pDeeper
        && std::max(FStream->Size(), TopLevelEnd()) + d < FStartPos + 12) {
        FailEdit("IFF chunk stream would become too short to be read.");
    }
    // A stream that ends inside its last chunk is completed first, so that moves and new
    // sizes do not bring in bytes that the tree has not read.
    CompleteStream();
    const std::int64_t streamSize = FStream->Size();
    PChunkItem next = NextInFileOrder(chunkItem);
    if (!next) {
        const std::int64_t newEnd = chunkItem->nPosition + 8 + newPad;
        CoverLastPadBytes(chunkItem);
        for (PChunkItem p = chunkItem->pParent; p && p->pParent; p = p->pParent) {
            WriteSizeField(p, std::int64_t{GetChunkSize(p)} + d);
        }
        const std::int64_t oldEnd = chunkItem->nPosition + 8 + oldPad;
        MoveStreamBlock(*FStream, oldEnd, streamSize - oldEnd, d);
        // The stream always reaches the chunk's new padded end, so that it stays a valid
        // chunk stream before the data is written.
        if (d < 0) {
            FStream->SetSize(std::max(streamSize + d, newEnd));
        } else if (FStream->Size() < newEnd) {
            FStream->SetSize(newEnd);
        }
        return;
    }

    // The bytes after the chunk are cut into blocks at the free space that takes the change;
    // free space too small for the growth is used up and stays as an empty "JUNK" chunk.
    struct TBlock
    {
        std::int64_t Start;
        std::int64_t End; // -1: to the stream's end
        std::int64_t Shift;
        PChunkItem After; // the "JUNK" chunk before the block; nil for the first block
        PChunkItem Stop;  // the "JUNK" chunk that ends the block, or nil
    };
    struct TJunkMove
    {
        PChunkItem Junk;
        std::int64_t NewPosition;
        std::int64_t NewSize;
    };
    // The first block starts at the chunk's old padded end, not at Next, so that bytes the
    // reader left unread in between move with the rest.
    const std::int64_t oldEnd = chunkItem->nPosition + 8 + oldPad;
    std::vector<TBlock> blocks{{oldEnd, -1, d, nullptr, nullptr}};
    std::vector<TJunkMove> junkMoves;
    std::int64_t shift = d;
    for (PChunkItem c = next; c && shift != 0; c = NextInFileOrder(c)) {
        if (c->sID != kIFFJunkID) {
            continue;
        }
        const std::int64_t junkSize = GetChunkSize(c);
        if (junkSize - shift > kMaxChunkSize) {
            continue; // too large to take the released space; the data moves instead
        }
        blocks.back().End = c->nPosition;
        blocks.back().Stop = c;
        if (shift > 0 && junkSize < shift) {
            junkMoves.push_back({c, c->nPosition + shift, 0});
            shift -= Padded(junkSize);
            blocks.push_back({c->nPosition + 8 + Padded(junkSize), -1, shift, c, nullptr});
        } else {
            junkMoves.push_back({c, c->nPosition + shift, junkSize - shift});
            break;
        }
    }

    CoverLastPadBytes(chunkItem);
    // Last to first, so that no block overwrites bytes of a later one not yet moved.
    for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
        if (block->Shift == 0) {
            continue;
        }
        const std::int64_t end = block->End < 0 ? FStream->Size() : block->End;
        MoveStreamBlock(*FStream, block->Start, end - block->Start, block->Shift);
        if (block->End < 0 && block->Shift < 0) {
            FStream->SetSize(std::max(block->Start + block->Shift, FStream->Size() + block->Shift));
        }
    }
    for (const TJunkMove &move : junkMoves) {
        move.Junk->nPosition = move.NewPosition;
        WriteHeader(move.NewPosition, kIFFJunkID, static_cast<std::uint32_t>(move.NewSize));
    }

    for (PChunkItem p = chunkItem->pParent; p && p->pParent && !IsAncestorOf(p, next);
         p = p->pParent) {
        WriteSizeField(p, std::int64_t{GetChunkSize(p)} + d);
    }
    // Walks the chunks after `c` in file order, never into children; a container whose last
    // child is passed grows or shrinks with the block.
    auto step = [this](PChunkItem c, std::int64_t blockShift) -> PChunkItem {
        if (c->pLower) {
            return c->pLower;
        }
        for (PChunkItem p = c->pParent; p && p->pParent; p = p->pParent) {
            WriteSizeField(p, std::int64_t{GetChunkSize(p)} + blockShift);
            if (p->pLower) {
                return p->pLower;
            }
        }
        return nullptr;
    };
    for (const TBlock &block : blocks) {
        if (block.Shift == 0) {
            continue;
        }
        PChunkItem c = block.After ? step(block.After, block.Shift) : next;
        for (; c && c != block.Stop; c = step(c, block.Shift)) {
            ShiftPositions(c, block.Shift);
        }
    }
}

void TIFFStream::CoverLastPadBytes(PChunkItem chunkItem)
{
    // An odd-sized container whose last child has an odd size and ends with it leaves that
    // child's pad byte outside its size, although the byte is already in place as the
    // container's own pad byte. Counting it in keeps the child inside the container once
    // sizes change, and moves nothing.
    for (PChunkItem p = chunkItem->pParent; p && p->pParent; p = p->pParent) {
        const std::int64_t size = GetChunkSize(p);
        PChunkItem last = p->pDeeper;
        if (!(size & 1) || size == kMaxChunkSize || !last) {
            continue;
        }
        while (last->pLower) {
            last = last->pLower;
        }
        if (last->nPosition + 8 + Padded(GetChunkSize(last)) == p->nPosition + 8 + size + 1) {
            WriteSizeField(p, size + 1);
        }
    }
}

void TIFFStream::SetChunkSize(PChunkItem chunkItem, std::uint32_t size)
{
    CheckAlive(chunkItem);
    if (!chunkItem) {
        FailEdit("IFF chunk item is nil.");
    }
    if (!chunkItem->pParent) {
        FailEdit("Size of the virtual root node cannot be set.");
    }
    const std::uint32_t oldSize = GetChunkSize(chunkItem);
    if (oldSize == size) {
        return;
    }
    ResizeChunk(chunkItem, Padded(size) - Padded(oldSize));
    if (size > oldSize) {
        // Growth into the pad byte moves nothing but must stay inside the containers.
        CompleteStream();
        CoverLastPadBytes(chunkItem);
    }
    WriteSizeField(chunkItem, size);
    if (size & 1) {
        const unsigned char pad = 0;
        FStream->SetPosition(chunkItem->nPosition + 8 + std::int64_t{size});
        FStream->WriteBuffer(&pad, 1);
    }
    if (size < oldSize) {
        // Children cut off by the shrinking are no longer chunks of the tree.
        const std::int64_t end = chunkItem->nPosition + 8 + std::int64_t{size};
        PChunkItem *link = &chunkItem->pDeeper;
        while (*link && (*link)->nPosition + 8 <= end
               && (*link)->nPosition + 8 + std::int64_t{GetChunkSize(*link)} <= end) {
            link = &(*link)->pLower;
        }
        for (PChunkItem cut = *link; cut;) {
            PChunkItem following = cut->pLower;
            Kill(cut);
            cut = following;
        }
        *link = nullptr;
    }
}

PChunkItem TIFFStream::AddChunkBelow(PChunkItem chunkItem, TFourChars newID, std::uint32_t size)
{
    CheckAlive(chunkItem);
    if (!chunkItem) {
        FailEdit("IFF chunks cannot be added below nil chunks.");
    }
    if (!chunkItem->pParent) {
        FailEdit("IFF chunks cannot be added below the virtual root chunk.");
    }
    CheckTopLevelID(chunkItem->pParent, false, newID);
    const std::int64_t itemPad = Padded(GetChunkSize(chunkItem));
    ResizeChunk(chunkItem, Padded(size) + 8);
    PChunkItem item = NewItem(chunkItem->pParent, chunkItem->nPosition + 8 + itemPad, newID);
    item->pLower = chunkItem->pLower;
    chunkItem->pLower = item;
    WriteNewChunk(item, size);
    return item;
}

PChunkItem TIFFStream::AddFirstChunkIn(PChunkItem chunkItem, TFourChars newID, std::uint32_t size)
{
    CheckAlive(chunkItem);
    CheckAddableIn(chunkItem);
    if (chunkItem->nDepth >= kMaxDepth) {
        FailEdit("IFF chunks cannot be nested deeper.");
    }
    CheckTopLevelID(chunkItem, true, newID);
    const std::int64_t room = Padded(size) + 8;
    if (chunkItem->pParent) {
        const std::int64_t oldSize = GetChunkSize(chunkItem);
        if (oldSize < 4) {
            FailEdit("IFF chunk is too small to contain a type ID.");
        }
        if (oldSize + room > kMaxChunkSize) {
            FailEdit("IFF chunk size does not fit into 32 bits.");
        }
        SetChunkSize(chunkItem, static_cast<std::uint32_t>(oldSize + room));
        MoveStreamBlock(*FStream, chunkItem->nPosition + 12, oldSize - 4, room);
    } else if (const std::int64_t rest = FStream->Size() - FStartPos; rest > 0) {
        if (!chunkItem->pDeeper) {
            // Too few bytes for a reader to take as chunks; behind a chunk they would be.
            FailEdit("IFF chunks cannot be added before unread bytes.");
        }
        // A first chunk lacking its last byte would no longer be read as the second.
        CompleteStream();
        MoveStreamBlock(*FStream, FStartPos, FStream->Size() - FStartPos, room);
    } else {
        FStream->SetSize(FStartPos + room);
    }
    PChunkItem item = NewItem(chunkItem, chunkItem->nPosition + 12, newID);
    for (PChunkItem child = chunkItem->pDeeper; child; child = child->pLower) {
        ShiftPositions(child, room);
    }
    item->pLower = chunkItem->pDeeper;
    chunkItem->pDeeper = item;
    WriteNewChunk(item, size);
    if (!chunkItem->pParent) {
        DoNewRoot();
    }
    return item;
}

PChunkItem TIFFStream::AddChunkIn(PChunkItem chunkItem, TFourChars newID, std::uint32_t size)
{
    CheckAlive(chunkItem);
    CheckAddableIn(chunkItem);
    if (!chunkItem->pDeeper) {
        return AddFirstChunkIn(chunkItem, newID, size);
    }
    PChunkItem last = chunkItem->pDeeper;
    while (last->pLower) {
        last = last->pLower;
    }
    return AddChunkBelow(last, newID, size);
}

void TIFFStream::UpdateListType(PChunkItem container, TFourChars newType)
{
    if (container->sID != kIFFListID && container->sID != kIFFCatID) {
        return;
    }
    const std::int32_t count = GetChildCount(container, 1);
    TFourChars type = container->sTypeID;
    if (count == 1) {
        type = container->pDeeper->sTypeID;
    } else if (count > 1 && type != kIFFBlankTypeID && type != newType) {
        type = kIFFBlankTypeID;
    }
    WriteFourChars(container->nPosition + 8, type);
    container->sTypeID = type;
}

PChunkItem TIFFStream::AddStdChunkIn(PChunkItem chunkItem, TFourChars groupID, TFourChars typeID)
{
    PChunkItem item = AddChunkIn(chunkItem, groupID, 4);
    WriteFourChars(item->nPosition + 8, typeID);
    if (IsContainerID(groupID)) {
        item->sTypeID = typeID;
    }
    UpdateListType(chunkItem, typeID);
    return item;
}

PChunkItem TIFFStream::AddStdChunkBelow(PChunkItem chunkItem, TFourChars groupID, TFourChars typeID)
{
    PChunkItem item = AddChunkBelow(chunkItem, groupID, 4);
    WriteFourChars(item->nPosition + 8, typeID);
    if (IsContainerID(groupID)) {
        item->sTypeID = typeID;
    }
    UpdateListType(item->pParent, typeID);
    return item;
}

PChunkItem TIFFStream::WriteChunkIn(
    PChunkItem chunkItem, TFourChars id, const void *buffer, std::uint32_t size, bool replace)
{
    PChunkItem chunk = nullptr;
    if (replace) {
        chunk = FindChunkIn(chunkItem, id, 1);
        if (chunk && size == 0) {
            RemoveChunk(chunk);
            return nullptr;
        }
        if (chunk) {
            SetChunkSize(chunk, size);
        }
    }
    if (!chunk && size > 0) {
        chunk = AddChunkIn(chunkItem, id, size);
    }
    if (chunk) {
        FStream->SetPosition(chunk->nPosition + 8);
        FStream->WriteBuffer(buffer, size);
    }
    return chunk;
}

PChunkItem TIFFStream::WriteChunkBelow(PChunkItem chunkItem,
                                       TFourChars id,
                                       const void *buffer,
                                       std::uint32_t size)
{
    if (size == 0) {
        return nullptr;
    }
    PChunkItem chunk = AddChunkBelow(chunkItem, id, size);
    FStream->SetPosition(chunk->nPosition + 8);
    FStream->WriteBuffer(buffer, size);
    return chunk;
}

bool TIFFStream::WriteChunkData(PChunkItem chunkItem,
                                const void *buffer,
                                std::uint32_t size,
                                std::uint32_t offset)
{
    const std::uint32_t inChunk = iff_detail::DataBytesFrom(*this, chunkItem, offset);
    if (inChunk == 0) {
        return false;
    }
    const std::uint32_t count = std::min(size, inChunk);
    FStream->SetPosition(chunkItem->nPosition + 8 + std::int64_t{offset});
    FStream->WriteBuffer(buffer, count);
    return count == size;
}

void TIFFStream::RemoveChunk(PChunkItem &chunkItem)
{
    CheckAlive(chunkItem);
    if (!IsChunkToTakeOut(chunkItem, "Virtual root chunk cannot be removed.")) {
        return;
    }
    const bool first = chunkItem == FRoot->pDeeper;
    if (first) {
        CheckFirstRemovable();
    }
    ResizeChunk(chunkItem, -(std::int64_t{GetChunkSize(chunkItem)} + 8));
    Unlink(chunkItem);
    Kill(chunkItem);
    chunkItem = nullptr;
    // Free space cannot start a chunk stream: it goes with the first chunk.
    while (first && FRoot->pDeeper && FRoot->pDeeper->sID == kIFFJunkID) {
        PChunkItem junk = FRoot->pDeeper;
        ResizeChunk(junk, -(std::int64_t{GetChunkSize(junk)} + 8));
        Unlink(junk);
        Kill(junk);
    }
}

std::int64_t TIFFStream::TopLevelEnd()
{
    PChunkItem last = FRoot->pDeeper;
    if (!last) {
        return FStartPos;
    }
    while (last->pLower) {
        last = last->pLower;
    }
    return last->nPosition + 8 + Padded(GetChunkSize(last));
}

void TIFFStream::CompleteStream()
{
    const std::int64_t end = TopLevelEnd();
    if (FStream->Size() >= end) {
        return;
    }
    FStream->SetSize(end);
    PChunkItem last = FRoot->pDeeper;
    while (last->pLower) {
        last = last->pLower;
    }
    ReadChunkItem(last, GetChunkSize(last), end);
}

void TIFFStream::CheckFirstRemovable()
{
    PChunkItem container = FRoot->pDeeper->pLower;
    while (container && !IsContainerID(container->sID)) {
        container = container->pLower;
    }
    // Removing the first chunk removes the free space up to the next container. Bytes after
    // the top level that a reader did not accept would start the stream, and a reader
    // takes fewer than 12 bytes for an empty stream.
    if (!container && FStream->Size() > TopLevelEnd()) {
        FailEdit("The last top-level IFF container cannot be removed before unread bytes.");
    }
    if (container && FStream->Size() - (container->nPosition - FStartPos) - FStartPos < 12) {
        FailEdit("The first top-level IFF chunk cannot be removed before too short a container.");
    }
}

void TIFFStream::RemoveChunkFrom(PChunkItem chunkItem, TFourChars id)
{
    PChunkItem found = FindChunkIn(chunkItem, id, 1);
    RemoveChunk(found);
}

void TIFFStream::RecycleChunk(PChunkItem &chunkItem)
{
    CheckAlive(chunkItem);
    if (!IsChunkToTakeOut(chunkItem, "Virtual root chunk cannot be recycled.")) {
        return;
    }
    if (chunkItem == FRoot->pDeeper) {
        FailEdit("The first top-level IFF chunk cannot be recycled.");
    }
    KillChildren(chunkItem);
    chunkItem->sTypeID = TFourChars();
    const std::int64_t size = GetChunkSize(chunkItem);
    PChunkItem junk = chunkItem;
    PChunkItem before = PreviousSibling(chunkItem);
    // Free space next to free space becomes one chunk, unless its size would not fit.
    if (before && before->sID == kIFFJunkID) {
        const std::int64_t merged = Padded(GetChunkSize(before)) + 8 + size;
        if (merged <= kMaxChunkSize) {
            WriteSizeField(before, merged);
            Unlink(chunkItem);
            Kill(chunkItem);
            junk = before;
        }
    }
    if (junk == chunkItem) {
        ChangeChunkID(chunkItem, kIFFJunkID);
    }
    if (PChunkItem after = junk->pLower; after && after->sID == kIFFJunkID) {
        const std::int64_t merged = Padded(GetChunkSize(junk)) + 8 + GetChunkSize(after);
        if (merged <= kMaxChunkSize) {
            WriteSizeField(junk, merged);
            Unlink(after);
            Kill(after);
        }
    }
    chunkItem = nullptr;
}

void TIFFStream::RecycleChunkFrom(PChunkItem chunkItem, TFourChars id)
{
    PChunkItem found = FindChunkIn(chunkItem, id, 1);
    RecycleChunk(found);
}

void TIFFStream::ChangeChunkID(PChunkItem chunkItem, TFourChars newID)
{
    CheckAlive(chunkItem);
    if (!chunkItem || chunkItem->sID == newID) {
        return;
    }
    if (!chunkItem->pParent) {
        FailEdit("The ID of the virtual root chunk cannot be changed.");
    }
    CheckTopLevelID(chunkItem->pParent, chunkItem == FRoot->pDeeper, newID);
    WriteFourChars(chunkItem->nPosition, newID);
    chunkItem->sID = newID;
    // The tree shows what a reader finds: a data chunk has no type and no children, and the
    // bytes of a new container are read as its type and children.
    KillChildren(chunkItem);
    chunkItem->sTypeID = TFourChars();
    if (IsContainerID(newID)) {
        ReadChunkItem(chunkItem, GetChunkSize(chunkItem), FStream->Size());
    }
}

void TIFFStream::ChangeChunkTypeID(PChunkItem chunkItem, TFourChars newID)
{
    CheckAlive(chunkItem);
    if (!chunkItem || chunkItem->sTypeID == newID) {
        return;
    }
    if (GetChunkSize(chunkItem) < 12) {
        FailEdit("IFF chunk is too small to contain a type ID that can be changed.");
    }
    WriteFourChars(chunkItem->nPosition + 8, newID);
    chunkItem->sTypeID = newID;
}

void TIFFStream::ReplaceChunk(PChunkItem chunkItem, TFourChars newID, std::uint32_t size)
{
    CheckAlive(chunkItem);
    if (chunkItem && chunkItem->pParent) {
        CheckTopLevelID(chunkItem->pParent, chunkItem == FRoot->pDeeper, newID);
    }
    SetChunkSize(chunkItem, size);
    WriteHeader(chunkItem->nPosition, newID, size);
    if (size > 3) {
        WriteFourChars(chunkItem->nPosition + 8, kIFFBlankTypeID);
    }
    chunkItem->sID = newID;
    KillChildren(chunkItem);
    chunkItem->sTypeID = IsContainerID(newID) && size > 3 ? kIFFBlankTypeID : TFourChars();
}

void TIFFStream::ClearJunk(bool /*rootJunkOnly*/)
{
    std::vector<PChunkItem> junks;
    for (PChunkItem item = FRoot->pDeeper; item; item = item->pLower) {
        if (item->sID == kIFFJunkID) {
            junks.push_back(item);
        }
    }
    for (auto it = junks.rbegin(); it != junks.rend(); ++it) {
        PChunkItem junk = *it;
        const std::int64_t size = GetChunkSize(junk);
        const std::int64_t rest = FStream->Size() - (junk->nPosition + 8 + size);
        if (size > rest || rest <= kJunkKeepLimit) {
            try {
                RemoveChunk(junk);
            } catch (const EIFFError &) {
                // Refused before anything changed: this free space stays.
            }
        }
    }
}

void TIFFStream::Clear()
{
    KillChildren(FRoot);
    FStream->SetSize(FStartPos);
}

void TIFFStream::Close()
{
    if (FClosed) {
        return;
    }
    FClosed = true;
    if (FFinalizingAllowed) {
        try {
            Finalize();
        } catch (const EOSError &) {
            // The file stays as it is; closing goes on.
        }
    }
    // A file written through this stream is complete only once the system took it.
    if (auto *file = dynamic_cast<TFileStream *>(FOwnedStream.get())) {
        file->Close();
    }
}

void TIFFStream::Finalize()
{
    if (FClearJunkBeforeClosing) {
        ClearJunk(false);
    }
    PChunkItem last = FRoot->pDeeper;
    if (!last) {
        return;
    }
    // The last chunk in file order: trailing free space leaves the file; otherwise the
    // stream must reach the padded end of the last top-level chunk.
    while (last->pLower || last->pDeeper) {
        last = last->pLower ? last->pLower : last->pDeeper;
    }
    if (last->sID == kIFFJunkID) {
        try {
            RemoveChunk(last);
        } catch (const EIFFError &) {
            // Refused before anything changed: the free space stays.
        }
    } else {
        CompleteStream();
    }
}

} // namespace kelvara
