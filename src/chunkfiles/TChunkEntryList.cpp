/*
 * Keeps a packed run of variable-length entries in one data chunk and edits it in place. Load
 * walks the chunk with a TChunkDataReader and notes where each entry starts; Append, Overwrite and
 * Erase then use these offsets to write to the stream directly. FOffsets and FDataEnd describe the
 * bytes in the chunk, so each edit must update both, and Load has to run before existing data is
 * edited.
 */
#include "chunkfiles/TChunkEntryList.h"

#include "chunkfiles/IFFErrors.h"
#include "common/StreamRoutines.h"
#include "platform/rtl/TStream.h"

#include <algorithm>

namespace kelvara {

namespace {

constexpr std::uint32_t kWindowSize = 32768;

} // namespace

// The 8 bytes subtracted are the chunk's header. A chunk at 100 that claims 50 bytes in a stream
// of 140 gets FSize 32, and one whose header reaches past the end gets 0.
TChunkDataReader::TChunkDataReader(TIFFStream &iff, PChunkItem chunk)
    : FIFF(iff)
    , FChunk(chunk)
{
    // The last chunk of a stream may lack bytes at its end: the data ends with the stream.
    const std::int64_t inStream = iff.Stream()->Size() - iff.GetChunkPosition(chunk) - 8;
    FSize = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(inStream, 0, iff.GetChunkSize(chunk)));
}

bool TChunkDataReader::ReadBytes(std::uint32_t count, std::string &bytes)
{
    // Checking the whole count first keeps a refused read from moving the position or adding
    // bytes. It also means that the window filled below is never empty, so the loop always
    // advances.
    if (count > Remaining()) {
        return false;
    }
    while (count > 0) {
        const std::uint32_t windowEnd = FWindowStart + static_cast<std::uint32_t>(FWindow.size());
        // The empty window at the start fails this test too, so the first read fills it. Reading
        // 40000 bytes from the start of a chunk of that size takes a window of 32768 bytes and
        // then one of 7232.
        if (FPosition < FWindowStart || FPosition >= windowEnd) {
            FWindow.resize(std::min(kWindowSize, Remaining()));
            FWindowStart = FPosition;
            if (!FIFF.ReadChunkData(FChunk,
                                    FWindow.data(),
                                    static_cast<std::uint32_t>(FWindow.size()),
                                    FPosition)) {
                throw EIFFReadError("Chunk data cannot be read.");
            }
            continue;
        }
        const std::uint32_t piece = std::min(count, windowEnd - FPosition);
        bytes.append(FWindow, FPosition - FWindowStart, piece);
        FPosition += piece;
        count -= piece;
    }
    return true;
}

bool TChunkDataReader::ReadU32(std::uint32_t &value)
{
    std::string bytes;
    if (!ReadBytes(4, bytes)) {
        return false;
    }
    value = 0;
    // The lowest byte comes first in the data, so the loop starts at the last: 01 02 00 00 gives
    // 0x201.
    for (int i = 3; i >= 0; --i) {
        value = (value << 8) | static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
    }
    return true;
}

void AppendU32(std::string &bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * i));
    }
}

TChunkEntryList::TChunkEntryList(TIFFStream *iff,
                                 PChunkItem entryChunk,
                                 TFourChars kind,
                                 bool counted)
    : FIFF(iff)
    , FChunk(entryChunk)
    , FKind(kind)
    , FCounted(counted)
    , FDataEnd(HeaderSize())
{}

void TChunkEntryList::CheckAlive() const
{
    // A chunk item outlives its removal with bDead set, which is how a collection still held by a
    // caller notices.
    if (!FIFF || !FChunk || FChunk->bDead) {
        throw EIFFError("The entry chunk of this collection was removed.");
    }
}

PChunkItem TChunkEntryList::DataChunk() const
{
    CheckAlive();
    return FIFF->FindChunkIn(FChunk, FKind, 1);
}

// Rebuilds the offsets from the chunk. An entry counts only after `readEntry` has accepted it, so
// FDataEnd stays at the end of the last whole entry even if the reader has moved into a broken
// one. Without a data chunk, or with a count that cannot be read, the list is empty.
void TChunkEntryList::Load(const std::function<bool(TChunkDataReader &)> &readEntry)
{
    FOffsets.clear();
    FDataEnd = HeaderSize();
    PChunkItem data = DataChunk();
    if (!data) {
        return;
    }
    TChunkDataReader reader(*FIFF, data);
    std::uint32_t count = 0;
    if (FCounted && !reader.ReadU32(count)) {
        return;
    }
    // Every entry takes at least one byte, so the loop is bounded by the chunk.
    while (!FCounted || FOffsets.size() < count) {
        const std::uint32_t start = reader.Position();
        if (!readEntry(reader)) {
            break;
        }
        FOffsets.push_back(start);
        FDataEnd = reader.Position();
    }
}

// Entries lie without gaps, so one ends where the next starts and the last ends at FDataEnd. The
// index must be valid.
std::uint32_t TChunkEntryList::EntryEnd(std::int32_t index) const
{
    const auto next = static_cast<std::size_t>(index) + 1;
    return next < FOffsets.size() ? FOffsets[next] : FDataEnd;
}

void TChunkEntryList::Write(PChunkItem data, std::string_view bytes, std::uint32_t offset)
{
    if (!bytes.empty()
        && !FIFF->WriteChunkData(data, bytes.data(), static_cast<std::uint32_t>(bytes.size()),
                                 offset)) {
        throw EIFFError("Chunk data cannot be written.");
    }
}

void TChunkEntryList::WriteCount(PChunkItem data, std::size_t count)
{
    if (FCounted) {
        std::string bytes;
        AppendU32(bytes, static_cast<std::uint32_t>(count));
        Write(data, bytes, 0);
    }
}

// Moves the tail and sets FDataEnd, but leaves FOffsets to the caller. With the entries ending at
// 26, a shift from 20 to 23 moves 6 bytes and makes the end 29.
void TChunkEntryList::Shift(PChunkItem data, std::uint32_t from, std::uint32_t to)
{
    const std::int64_t delta = std::int64_t{to} - from;
    const auto newEnd = static_cast<std::uint32_t>(FDataEnd + delta);
    // Growth comes before the move, so that the tail has room; shrinking waits until after it, so
    // that no bytes are cut before they have been moved.
    if (newEnd > FIFF->GetChunkSize(data)) {
        FIFF->SetChunkSize(data, newEnd);
    }
    FIFF->SetStreamPosition(data, 0);
    const std::int64_t dataStart = FIFF->Stream()->Position();
    MoveStreamBlock(*FIFF->Stream(), dataStart + from, FDataEnd - from, delta);
    if (newEnd != FIFF->GetChunkSize(data)) {
        // Also cuts bytes that lay behind the last readable entry of a damaged chunk.
        FIFF->SetChunkSize(data, newEnd);
    }
    FDataEnd = newEnd;
}

void TChunkEntryList::Append(std::string_view entry)
{
    PChunkItem data = DataChunk();
    if (!data) {
        // The first entry creates the chunk at its full size and writes count and entry together.
        std::string bytes;
        if (FCounted) {
            AppendU32(bytes, 1);
        }
        bytes += entry;
        data = FIFF->AddChunkIn(FChunk, FKind, static_cast<std::uint32_t>(bytes.size()));
        Write(data, bytes, 0);
        FOffsets.assign(1, HeaderSize());
        FDataEnd = static_cast<std::uint32_t>(bytes.size());
        return;
    }
    const std::uint32_t start = FDataEnd;
    // The new entry starts at FDataEnd, not at the chunk's end, so unreadable bytes behind the
    // last entry are overwritten or cut. The count is rewritten from FOffsets, which also replaces
    // a stored count that was larger than the entries found.
    FIFF->SetChunkSize(data, start + static_cast<std::uint32_t>(entry.size()));
    WriteCount(data, FOffsets.size() + 1);
    Write(data, entry, start);
    FOffsets.push_back(start);
    FDataEnd = start + static_cast<std::uint32_t>(entry.size());
}

void TChunkEntryList::Overwrite(std::int32_t index, std::string_view entry)
{
    PChunkItem data = DataChunk();
    if (!data || index < 0 || static_cast<std::size_t>(index) >= FOffsets.size()) {
        throw EIFFError("The entry is not in the chunk.");
    }
    const std::uint32_t start = FOffsets[static_cast<std::size_t>(index)];
    const std::uint32_t oldEnd = EntryEnd(index);
    const auto newEnd = start + static_cast<std::uint32_t>(entry.size());
    // The tail must move before the entry is written, or a longer entry would overwrite its
    // successor. With entries at 4, 12 and 20 ending at 26, putting 11 bytes at index 1 moves the
    // tail from 20 to 23.
    Shift(data, oldEnd, newEnd);
    Write(data, entry, start);
    for (auto k = static_cast<std::size_t>(index) + 1; k < FOffsets.size(); ++k) {
        // Adding before subtracting keeps the unsigned value from passing below zero when the
        // entry shrinks.
        FOffsets[k] = FOffsets[k] + newEnd - oldEnd;
    }
}

void TChunkEntryList::Erase(std::int32_t index)
{
    PChunkItem data = DataChunk();
    if (!data || index < 0 || static_cast<std::size_t>(index) >= FOffsets.size()) {
        throw EIFFError("The entry is not in the chunk.");
    }
    const std::uint32_t start = FOffsets[static_cast<std::size_t>(index)];
    const std::uint32_t end = EntryEnd(index);
    WriteCount(data, FOffsets.size() - 1);
    // Closes the gap by moving the tail onto the erased entry. With entries at 4, 12 and 20 ending
    // at 26, erasing index 1 moves 6 bytes to 12, and the third entry's offset becomes 12.
    Shift(data, end, start);
    FOffsets.erase(FOffsets.begin() + index);
    for (auto k = static_cast<std::size_t>(index); k < FOffsets.size(); ++k) {
        FOffsets[k] -= end - start;
    }
}

void TChunkEntryList::Drop()
{
    PChunkItem data = DataChunk();
    if (data) {
        FIFF->RemoveChunk(data);
    }
    // The offsets are reset as well, so a later Append starts a new chunk from an empty list.
    FOffsets.clear();
    FDataEnd = HeaderSize();
}

} // namespace kelvara
