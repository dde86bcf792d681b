#pragma once

#include "chunkfiles/TIFFStream.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvara {

// Reads the data of one chunk front to back through a window of at most 32 KiB. Every read
// is bounded by the chunk and the stream: a read that would run past its end reads nothing and answers
// false, so no count or length from the data is trusted before the bytes are there.
class TChunkDataReader
{
public:
    TChunkDataReader(TIFFStream &iff, PChunkItem chunk);

    bool ReadU32(std::uint32_t &value);
    // Appends `count` bytes to `bytes`.
    bool ReadBytes(std::uint32_t count, std::string &bytes);
    std::uint32_t Position() const noexcept { return FPosition; }
    std::uint32_t Remaining() const noexcept { return FSize - FPosition; }

private:
    TIFFStream &FIFF;
    PChunkItem FChunk;
    std::uint32_t FSize;
    std::uint32_t FPosition = 0;
    std::string FWindow;
    std::uint32_t FWindowStart = 0;
};

// Little-endian building of entries.
void AppendU32(std::string &bytes, std::uint32_t value);

// The data chunk of a value collection, kept in step with the collection's entries: the
// first direct child of the entry chunk whose ID is the collection's kind, optionally
// starting with a u32 count of the entries, followed by the entries one after the other.
// The list knows where each entry starts, so a change moves only the bytes behind the
// changed entry. Every change is written through at once. Operations on an entry chunk
// that was removed raise EIFFError.
class TChunkEntryList
{
public:
    TChunkEntryList(TIFFStream *iff, PChunkItem entryChunk, TFourChars kind, bool counted);

    TIFFStream *IFF() const noexcept { return FIFF; }
    PChunkItem EntryChunk() const noexcept { return FChunk; }
    // EIFFError when the entry chunk is gone.
    void CheckAlive() const;
    // The data chunk; nil when there is none.
    PChunkItem DataChunk() const;

    // Reads the entries: `readEntry` reads one entry and answers false when the data ends
    // inside it (it then keeps nothing of it). Counted data ends after the stored count of
    // entries; any data ends where an entry runs past the chunk.
    void Load(const std::function<bool(TChunkDataReader &)> &readEntry);
    // Appends an entry, creating the data chunk when there is none.
    void Append(std::string_view entry);
    // Writes `entry` in place of the entry at `index`, moving what follows it.
    void Overwrite(std::int32_t index, std::string_view entry);
    // Removes the entry at `index` from the data.
    void Erase(std::int32_t index);
    // Removes the data chunk.
    void Drop();

private:
    std::uint32_t HeaderSize() const noexcept { return FCounted ? 4u : 0u; }
    std::uint32_t EntryEnd(std::int32_t index) const;
    void Write(PChunkItem data, std::string_view bytes, std::uint32_t offset);
    void WriteCount(PChunkItem data, std::size_t count);
    // Resizes the data to `newEnd`, moving the bytes from `from` to the end of the entries
    // so that they start at `to`.
    void Shift(PChunkItem data, std::uint32_t from, std::uint32_t to);

    TIFFStream *FIFF;
    PChunkItem FChunk;
    TFourChars FKind;
    bool FCounted;
    std::vector<std::uint32_t> FOffsets; // data offset of each entry
    std::uint32_t FDataEnd;              // end of the last entry
};

} // namespace kelvara
