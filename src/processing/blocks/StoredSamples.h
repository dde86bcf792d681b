#pragma once

#include <cstdint>

namespace kelvara {

class TIFFStream;
struct TChunkItem;

// The bytes of stored samples ("DATA" and ciphered "CDAT" fields) in the output containers
// ("RIFF"/"SRC ") directly below a block's chunk: what a load can fill at most. Blocks size
// their buffers while loading no larger than these bytes allow, so that a stored data size
// alone never makes a large allocation.
std::int64_t StoredSampleBytes(TIFFStream *aIFF, TChunkItem *aChunk);

} // namespace kelvara
