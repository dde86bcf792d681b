/*
 * Adds up the sample field sizes by walking the direct children of a chunk along their sibling
 * links; a null or childless chunk gives 0.
 */
#include "processing/blocks/StoredSamples.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"

namespace kelvara {

std::int64_t StoredSampleBytes(TIFFStream *aIFF, TChunkItem *aChunk)
{
    constexpr TFourChars ContainerGroup = TFourChars::FromText("RIFF");
    constexpr TFourChars ContainerSource = TFourChars::FromText("SRC ");
    std::int64_t bytes = 0;
    for (PChunkItem child = aChunk != nullptr ? aChunk->pDeeper : nullptr; child != nullptr;
         child = child->pLower) {
        if (child->sID == ContainerGroup && child->sTypeID == ContainerSource) {
            TIFFHelper fields(aIFF, child);
            // Each size is widened to 64 bits first, so that large fields cannot wrap the sum.
            bytes += std::int64_t{fields.GetSize(TFourChars::FromText("DATA"))}
                     + std::int64_t{fields.GetSize(TFourChars::FromText("CDAT"))};
        }
    }
    return bytes;
}

} // namespace kelvara
