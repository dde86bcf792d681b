#pragma once

#include "chunkfiles/IIFFStream.h"

#include <cstdint>

namespace kelvara {

class TIFFStream;

// How data sources keep their samples in their container: plainly in "DATA", or, with a
// data-protection kind mask, enciphered in "CDAT" with a fresh 8-character chunk key,
// which is stored in "KEY " after the key ciphers of the kinds (TKeyCipherList), and the
// mask in "DAPK" (not stored when it is 2). Main thread only.

// Registers the data-protection kinds of the program (kind 2) with KeyCipherList and
// KeyCipherInfo; called once at start-up, further calls change nothing.
void RegisterDataProtectionKinds();

// The kinds whose key transformation failed during any save or load since the last
// ClearFailedDataProtectionKinds, ORed. The main window clears the mask before it loads or
// saves a setup and reads it afterwards to tell the user which kinds failed.
std::uint32_t FailedDataProtectionKinds() noexcept;
void ClearFailedDataProtectionKinds() noexcept;

// Saves `count` samples. Without kinds: "DATA", then "CDAT", "KEY " and "DAPK" are
// removed. With kinds: when the key transformation fails, nothing is written, the failed
// kind is answered in `failedKinds` (and recorded) and the answer is false, so that the
// caller can refuse the save; otherwise "CDAT", "KEY " and "DAPK", and "DATA" is removed.
// The chunks of the other form are removed only after a successful write. Answers whether
// the samples were written; the sample conversion is that of WriteDataArrayChunk.
bool SaveSourceSamples(TIFFStream *iff,
                       PChunkItem container,
                       const void *data,
                       std::uint32_t count,
                       std::uint32_t sourceType,
                       std::uint32_t storedType,
                       double rangeA,
                       double rangeB,
                       std::uint32_t protectionKinds,
                       std::uint32_t &failedKinds);

// Loads the samples saved by SaveSourceSamples into `buffer`, `count` as in
// ReadDataArrayChunk: "DATA" when present (`protectionKinds` becomes 0), otherwise "CDAT"
// with a non-empty "KEY " (`protectionKinds` becomes the stored mask). A failed key
// transformation answers false with the failed kind in `failedKinds` (and recorded). False
// when neither form is there; the caller clears the samples the chunk does not provide.
bool LoadSourceSamples(TIFFStream *iff,
                       PChunkItem container,
                       void *buffer,
                       std::uint32_t &count,
                       std::uint32_t bufferType,
                       std::uint32_t storedType,
                       double rangeA,
                       double rangeB,
                       std::uint32_t &protectionKinds,
                       std::uint32_t &failedKinds);

} // namespace kelvara
