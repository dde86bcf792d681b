#pragma once

#include "chunkfiles/IIFFStream.h"
#include "foundation/ChunkIdentifiers.h"

#include <cstdint>
#include <string_view>

namespace kelvara {

class TIFFStream;

// Sample arrays stored in a data chunk, plainly or enciphered, converted between the
// sample type in memory and the stored sample type (the sample codes of ConvertSamples,
// with the value range rangeA..rangeB) block by block through one 32 KiB buffer.
//
// `chunkItem` is the data source's container and `id` the data chunk's ID among its direct
// children; four zero bytes as `id` use `chunkItem` itself as the data chunk. The routines
// raise only while finding or making the chunk; stream, conversion and cipher faults after
// that give false. Main thread only.

// Writes `count` samples of `sourceType` as `storedType`, the stored bytes enciphered with
// TDataCipher keyed with `password` (the same length; an empty password writes plainly):
// resizes the first child with that ID or appends one (or resizes `chunkItem` itself).
// False, nothing changed, for an unknown stored type or more than 0xFFFFFFFF bytes; false
// when a block does not convert.
bool WriteEncryptedDataArrayChunk(TIFFStream *iff,
                                  PChunkItem chunkItem,
                                  TFourChars id,
                                  const void *data,
                                  std::uint32_t count,
                                  std::uint32_t sourceType,
                                  std::uint32_t storedType,
                                  double rangeA,
                                  double rangeB,
                                  std::string_view password);
// Reads the chunk's samples of `storedType` into `buffer` as `bufferType`, deciphering with
// `password` (an empty password reads plainly; a wrong one gives other samples, not an
// error). On entry `count` is the buffer's capacity in samples, on return the number of
// samples the chunk holds; no more than the capacity is written. False with `count`
// unchanged when there is no such chunk; false with `count` 0 for an unknown stored type and
// read faults; false when a block does not convert (the blocks before it stay converted).
bool ReadEncryptedDataArrayChunk(TIFFStream *iff,
                                 PChunkItem chunkItem,
                                 TFourChars id,
                                 void *buffer,
                                 std::uint32_t &count,
                                 std::uint32_t bufferType,
                                 std::uint32_t storedType,
                                 double rangeA,
                                 double rangeB,
                                 std::string_view password);

// The same, plainly.
inline bool WriteDataArrayChunk(TIFFStream *iff,
                                PChunkItem chunkItem,
                                TFourChars id,
                                const void *data,
                                std::uint32_t count,
                                std::uint32_t sourceType,
                                std::uint32_t storedType,
                                double rangeA,
                                double rangeB)
{
    return WriteEncryptedDataArrayChunk(
        iff, chunkItem, id, data, count, sourceType, storedType, rangeA, rangeB, {});
}
inline bool ReadDataArrayChunk(TIFFStream *iff,
                               PChunkItem chunkItem,
                               TFourChars id,
                               void *buffer,
                               std::uint32_t &count,
                               std::uint32_t bufferType,
                               std::uint32_t storedType,
                               double rangeA,
                               double rangeB)
{
    return ReadEncryptedDataArrayChunk(
        iff, chunkItem, id, buffer, count, bufferType, storedType, rangeA, rangeB, {});
}

} // namespace kelvara
