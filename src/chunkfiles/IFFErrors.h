#pragma once

#include "foundation/ChunkIdentifiers.h"
#include "platform/rtl/Exception.h"

namespace kelvara {

// Misuse of a chunk stream, and the failures of the chunk layers built on it.
KELVARA_DECLARE_EXCEPTION(EIFFError, Exception);
KELVARA_DECLARE_EXCEPTION(EIFFReadError, EIFFError);
KELVARA_DECLARE_EXCEPTION(EIFFChunkNotFound, EIFFError);

// A required data chunk is missing.
class EIFFAttributeNotFound : public EIFFChunkNotFound
{
public:
    explicit EIFFAttributeNotFound(TFourChars aID);
    TFourChars ID() const noexcept { return FID; }
    const char *ClassName() const noexcept override { return "EIFFAttributeNotFound"; }

private:
    TFourChars FID;
};

} // namespace kelvara
