#pragma once

#include "chunkfiles/IIFFStream.h"
#include "instruments/devices/JxDevices.h"

namespace kelvara {

class TIFFStream;

// Writes (replacing) the chunk "DMID" of a demonstration device that simulates `model`:
// 8 bytes, the model's product ID and brand code as 32-bit unsigned integers.
void SaveDemoModelID(TIFFStream *aIFF, PChunkItem aChunk, TScopeType model);

} // namespace kelvara
