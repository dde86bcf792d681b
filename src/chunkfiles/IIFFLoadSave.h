#pragma once

#include "platform/com/IInterface.h"

#include <cstdint>

namespace kelvara {

class TIFFStream;
struct TChunkItem;
using PChunkItem = TChunkItem *;

// An object that saves itself into a chunk stream and loads itself from one. The result
// codes are the object's own (0 when all went well); the options are passed through to
// the object's hooks.
class IIFFLoadSave : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{6F2C288E-9C24-46B6-ABCB-1C10867375FB}");

    // Loads from the object's container chunk `aChunk`, which the caller has found.
    [[nodiscard]] virtual std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) = 0;
    // Saves into `aChunk`, or with `bParentChunk` into a new container of the object's own
    // type appended inside it; afterwards `aChunk` is the chunk saved into and
    // `bParentChunk` is false. A nil chunk saves nothing and answers 0.
    [[nodiscard]] virtual std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                                        PChunkItem &aChunk,
                                                        bool &bParentChunk,
                                                        std::uint32_t dwOptions) = 0;

protected:
    ~IIFFLoadSave() = default;
};

} // namespace kelvara
