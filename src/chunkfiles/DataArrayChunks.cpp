/*
 * Stores arrays of samples in chunks of an IFF stream and reads them back, converting between the
 * type in memory and the stored type and enciphering when a password is given. Equal types without
 * a password are copied directly; everything else passes block by block through a buffer. Writing
 * converts and then enciphers, reading deciphers and then converts, with one cipher object for all
 * blocks of a call. Only sample bytes are written, so the reader has to be given the same stored
 * type, range and password.
 */
#include "chunkfiles/DataArrayChunks.h"

#include "chunkfiles/TDataCipher.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kelvara {
namespace {

// Upper limit of the work buffer. A block holds whole samples: 8-byte samples go 4096 at a time,
// so 100000 of them take 25 blocks.
constexpr std::uint32_t BlockBytes = 32768;

// No cipher for an empty password.
std::unique_ptr<TDataCipher> CipherFor(std::string_view password, TDataCipher::TDirection direction)
{
    return password.empty() ? nullptr : std::make_unique<TDataCipher>(password, direction);
}

} // namespace

bool WriteEncryptedDataArrayChunk(TIFFStream *iff,
                                  PChunkItem chunkItem,
                                  TFourChars id,
                                  const void *data,
                                  std::uint32_t count,
                                  std::uint32_t sourceType,
                                  std::uint32_t storedType,
                                  double rangeA,
                                  double rangeB,
                                  std::string_view password)
{
    const std::uint64_t storedSize = std::uint64_t(DataTypeSize(storedType));
    const std::uint64_t size = count * storedSize;
    // The product is formed in 64 bits because a chunk size has 32: 0x40000000 samples of 8 bytes
    // give 0x200000000 and are refused before the stream is touched.
    if (storedSize == 0 || size > 0xFFFFFFFFu) {
        return false;
    }
    PChunkItem chunk = chunkItem;
    // With a default id the samples go into chunkItem itself; otherwise a sub-chunk with that id
    // is reused, or added when there is none.
    if (id != TFourChars()) {
        chunk = iff->FindChunkIn(chunkItem, id, 1);
        if (!chunk) {
            chunk = iff->AddChunkIn(chunkItem, id, std::uint32_t(size));
        }
    }
    if (chunk == chunkItem || iff->GetChunkSize(chunk) != size) {
        iff->SetChunkSize(chunk, std::uint32_t(size));
    }
    try {
        iff->SetStreamPosition(chunk, 0);
        TStream &stream = *iff->Stream();
        // Equal types with a password still take the block path, so that enciphering works on the
        // buffer and leaves the caller's data unchanged. The range plays no part in the direct
        // copy.
        if (sourceType == storedType && password.empty()) {
            stream.WriteBuffer(data, std::int64_t(size));
            return true;
        }
        const std::unique_ptr<TDataCipher> cipher =
            CipherFor(password, TDataCipher::TDirection::Encipher);
        const std::uint64_t sourceSize = std::uint64_t(DataTypeSize(sourceType));
        const std::uint32_t perBlock = BlockBytes / std::uint32_t(storedSize);
        std::vector<std::byte> buffer(std::min<std::uint64_t>(BlockBytes, size));
        for (std::uint32_t done = 0; done < count;) {
            const std::uint32_t n = std::min(perBlock, count - done);
            const auto *source = static_cast<const std::byte *>(data) + done * sourceSize;
            // Blocks written before a failed conversion stay in the chunk, which already has its
            // full size.
            if (!ConvertSamples(source, buffer.data(), sourceType, storedType, n, rangeA, rangeB)) {
                return false;
            }
            if (cipher) {
                cipher->Process(buffer.data(), n * storedSize);
            }
            stream.WriteBuffer(buffer.data(), std::int64_t(n * storedSize));
            done += n;
        }
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadEncryptedDataArrayChunk(TIFFStream *iff,
                                 PChunkItem chunkItem,
                                 TFourChars id,
                                 void *buffer,
                                 std::uint32_t &count,
                                 std::uint32_t bufferType,
                                 std::uint32_t storedType,
                                 double rangeA,
                                 double rangeB,
                                 std::string_view password)
{
    const PChunkItem chunk = id == TFourChars() ? chunkItem : iff->FindChunkIn(chunkItem, id, 1);
    if (!chunk) {
        return false;
    }
    const std::uint32_t storedSize = std::uint32_t(DataTypeSize(storedType));
    if (storedSize == 0) {
        count = 0;
        return false;
    }
    try {
        const std::uint32_t chunkSize = iff->GetChunkSize(chunk);
        // An incomplete sample at the end is not counted: 10 bytes of 4-byte samples give 2.
        const std::uint32_t storedCount = chunkSize / storedSize;
        iff->SetStreamPosition(chunk, 0);
        TStream &stream = *iff->Stream();
        if (bufferType == storedType && password.empty()) {
            stream.ReadBuffer(buffer,
                              std::min<std::int64_t>(chunkSize, std::int64_t(count) * storedSize));
            // On entry `count` is the room in the buffer, on return the number of samples in the
            // chunk, which may be larger: with room for 100 and 400 stored, 100 are read and 400
            // is reported.
            count = storedCount;
            return true;
        }
        const std::unique_ptr<TDataCipher> cipher =
            CipherFor(password, TDataCipher::TDirection::Decipher);
        const std::uint64_t bufferSize = std::uint64_t(DataTypeSize(bufferType));
        const std::uint32_t perBlock = BlockBytes / storedSize;
        // Bounds the loop by both the chunk and the caller's buffer. For 40000 samples of 2 bytes
        // the blocks are 16384, 16384 and 7232.
        const std::uint32_t wanted = std::min(storedCount, count);
        std::vector<std::byte> block(
            std::min<std::uint64_t>(BlockBytes, std::uint64_t(wanted) * storedSize));
        bool converted = true;
        for (std::uint32_t done = 0; done < wanted && converted;) {
            const std::uint32_t n = std::min(perBlock, wanted - done);
            stream.ReadBuffer(block.data(), std::int64_t(n) * storedSize);
            if (cipher) {
                cipher->Process(block.data(), std::size_t(n) * storedSize);
            }
            converted = ConvertSamples(block.data(),
                                       static_cast<std::byte *>(buffer) + done * bufferSize,
                                       storedType,
                                       bufferType,
                                       n,
                                       rangeA,
                                       rangeB);
            done += n;
        }
        // Set even when a conversion failed, so the result, not `count`, tells whether the buffer
        // can be used; an exception gives 0 instead.
        count = storedCount;
        return converted;
    } catch (...) {
        count = 0;
        return false;
    }
}

} // namespace kelvara
