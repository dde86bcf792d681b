/*
 * Builds the message for a missing attribute and keeps its four-character ID for the handler.
 */
#include "chunkfiles/IFFErrors.h"

#include <string>

namespace kelvara {

EIFFAttributeNotFound::EIFFAttributeNotFound(TFourChars aID)
    : EIFFChunkNotFound(AnsiToWide(std::string("IFF attribute not found: ")
                                   + std::string(aID.Chars.data(), aID.Chars.size())))
    , FID(aID)
{}

} // namespace kelvara
