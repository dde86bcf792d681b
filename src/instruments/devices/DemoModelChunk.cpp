/*
 * Stores the identity of a simulated model as a chunk, taken from ScopeProductIDs by the model's
 * ordinal.
 */
#include "instruments/devices/DemoModelChunk.h"

#include "chunkfiles/TIFFHelper.h"

#include <array>

namespace kelvara {

void SaveDemoModelID(TIFFStream *aIFF, PChunkItem aChunk, TScopeType model)
{
    constexpr TFourChars ModelID = TFourChars::FromText("DMID");
    const TProductID &id = ScopeProductIDs[static_cast<std::size_t>(model)];
    const std::array<std::uint32_t, 2> words{static_cast<std::uint32_t>(id.ProductID),
                                             static_cast<std::uint32_t>(id.BrandCode)};
    // The 8 bytes are the two words, product ID first: stCS21 writes 15, then 2.
    TIFFHelper(aIFF, aChunk).Write(ModelID, words.data(), 8, /*replaceIfPresent=*/true);
}

} // namespace kelvara
