/*
 * Stores arrays of samples in a chunk container either in the open or encrypted under a random
 * key, and reads both forms back. The key is itself transformed by the ciphers registered for the
 * protection kinds and stored beside the data, so loading first restores the key and then the
 * samples. The presence of the DATA chunk decides which form is read. Failures of key
 * transformations go to the caller and are also gathered in one program-wide mask until it is
 * cleared.
 */
#include "chunkfiles/ProtectedSamples.h"

#include "chunkfiles/DataArrayChunks.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TKeyCipherInfo.h"
#include "chunkfiles/TKeyCipherList.h"
#include "common/StringRoutines.h"

namespace kelvara {
namespace {

constexpr TFourChars DataID = TFourChars::FromText("DATA");
constexpr TFourChars CipheredDataID = TFourChars::FromText("CDAT");
constexpr TFourChars KeyID = TFourChars::FromText("KEY ");
constexpr TFourChars ProtectionKindsID = TFourChars::FromText("DAPK");
// Saving and loading hand over the same default, so the two must change together.
constexpr std::uint32_t DefaultProtectionKinds = 2;
constexpr std::uint8_t ChunkKeyLength = 8;

std::uint32_t FailedKinds = 0;

// Takes the result of a key transformation (the failed kind, or 0) as the caller's failed
// kinds and records a failure program-wide; answers whether the transformation succeeded.
bool KeyTransformed(std::uint32_t failed, std::uint32_t &failedKinds) noexcept
{
    failedKinds = failed;
    // The caller gets this call's result alone, while the program-wide value gathers bits: 2
    // followed by 4 gives 6.
    FailedKinds |= failed;
    return failed == 0;
}

} // namespace

void RegisterDataProtectionKinds()
{
    KeyCipherList().Add(2, &NewKeyCipher<TKeyCipherQWDN>);
    const std::uint32_t textIDs[] = {0x001002CE, 0x001001AA};
    KeyCipherInfo().Add(2, textIDs);
}

std::uint32_t FailedDataProtectionKinds() noexcept
{
    return FailedKinds;
}

void ClearFailedDataProtectionKinds() noexcept
{
    FailedKinds = 0;
}

bool SaveSourceSamples(TIFFStream *iff,
                       PChunkItem container,
                       const void *data,
                       std::uint32_t count,
                       std::uint32_t sourceType,
                       std::uint32_t storedType,
                       double rangeA,
                       double rangeB,
                       std::uint32_t protectionKinds,
                       std::uint32_t &failedKinds)
{
    failedKinds = 0;
    TIFFHelper fields(iff, container);
    if (protectionKinds == 0) {
        if (!WriteDataArrayChunk(
                iff, container, DataID, data, count, sourceType, storedType, rangeA, rangeB)) {
            return false;
        }
        // The encrypted form is removed only after the write succeeded, so a failed write returns
        // with those chunks still in place.
        fields.Remove(CipheredDataID);
        fields.Remove(KeyID);
        fields.Remove(ProtectionKindsID);
        return true;
    }
    const AnsiString chunkKey = RandomAnsiString(ChunkKeyLength);
    // Encrypt changes its argument in place; chunkKey must stay as it was because it encrypts the
    // samples below. The key comes first so that a failing transformation returns before the
    // container is changed.
    AnsiString storedKey = chunkKey;
    if (!KeyTransformed(KeyCipherList().Encrypt(storedKey, protectionKinds), failedKinds)) {
        return false;
    }
    if (!WriteEncryptedDataArrayChunk(iff,
                                      container,
                                      CipheredDataID,
                                      data,
                                      count,
                                      sourceType,
                                      storedType,
                                      rangeA,
                                      rangeB,
                                      chunkKey)) {
        return false;
    }
    fields.WriteAnsiString(KeyID, storedKey, /*replaceIfPresent=*/true);
    fields.WriteDWORDDef(ProtectionKindsID, protectionKinds, DefaultProtectionKinds);
    // A DATA chunk left behind would win over the encrypted samples in LoadSourceSamples.
    fields.Remove(DataID);
    return true;
}

bool LoadSourceSamples(TIFFStream *iff,
                       PChunkItem container,
                       void *buffer,
                       std::uint32_t &count,
                       std::uint32_t bufferType,
                       std::uint32_t storedType,
                       double rangeA,
                       double rangeB,
                       std::uint32_t &protectionKinds,
                       std::uint32_t &failedKinds)
{
    failedKinds = 0;
    TIFFHelper fields(iff, container);
    if (fields.Contains(DataID)) {
        protectionKinds = 0;
        return ReadDataArrayChunk(
            iff, container, DataID, buffer, count, bufferType, storedType, rangeA, rangeB);
    }
    AnsiString key = fields.ReadAnsiString(KeyID, {});
    // Returns with failedKinds 0, which tells missing chunks or an empty key apart from a key that
    // could not be transformed.
    if (!fields.Contains(CipheredDataID) || key.empty()) {
        return false;
    }
    const std::uint32_t kinds = fields.ReadDWORD(ProtectionKindsID, DefaultProtectionKinds);
    if (!KeyTransformed(KeyCipherList().Decrypt(key, kinds), failedKinds)) {
        return false;
    }
    if (!ReadEncryptedDataArrayChunk(iff,
                                     container,
                                     CipheredDataID,
                                     buffer,
                                     count,
                                     bufferType,
                                     storedType,
                                     rangeA,
                                     rangeB,
                                     key)) {
        return false;
    }
    // Set only once the samples are read, so on failure the caller's value stays; the open form
    // above sets 0 before reading.
    protectionKinds = kinds;
    return true;
}

} // namespace kelvara
