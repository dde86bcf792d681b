#pragma once

#include "chunkfiles/IIFFLoadSave.h"
#include "foundation/ChunkIdentifiers.h"
#include "foundation/TJXObject.h"

namespace kelvara {

// A named, numbered object that saves itself as chunks and loads itself from them. The
// order of the hooks is fixed here: BeforeLoad, LoadData, AfterLoad (also when LoadData
// raises) and the same for saving. The base writes nothing of its own but, when asked, the
// container ("RIFF", GetChunkTypeID()); descendants write their fields into the chunk in
// SaveData and read them in LoadData. Loading and saving happen on a set-up object, on a
// chunk stream opened by the caller. Main thread.
class TJxPersistent : public TInterfaced<TJXObject, IIFFLoadSave>
{
public:
    explicit TJxPersistent(IInterface *controller = nullptr);

    // True exactly while LoadFromIFFStream runs.
    bool IsLoading() const noexcept { return FIsLoading; }
    // The type of the object's container, e.g. "SRC " for sources.
    virtual TFourChars GetChunkTypeID() const = 0;

    std::uint32_t
    LoadFromIFFStream(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::uint32_t SaveToIFFStream(TIFFStream *aIFF,
                                  PChunkItem &aChunk,
                                  bool &bParentChunk,
                                  std::uint32_t dwOptions) override;

protected:
    // The Before hooks may change the options for the rest of the operation; the After hooks
    // may replace the result.
    virtual void BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions);
    virtual void
    AfterLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions, std::uint32_t &result);
    [[nodiscard]] virtual std::uint32_t
    LoadData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);
    virtual void BeforeSave(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions);
    virtual void
    AfterSave(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions, std::uint32_t &result);
    [[nodiscard]] virtual std::uint32_t
    SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions);

private:
    bool FIsLoading = false;
};

// Declares the BeforeLoad/AfterLoad pair in a descendant that prepares and completes its load.
#define KELVARA_JX_LOAD_HOOK_OVERRIDES                                                             \
    void BeforeLoad(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions) override;       \
    void AfterLoad(                                                                                \
        TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions, std::uint32_t &result)       \
        override

// Declares the LoadData/SaveData pair in a descendant that keeps fields of its own in its chunk.
#define KELVARA_JX_DATA_CHUNK_OVERRIDES                                                            \
    [[nodiscard]] std::uint32_t LoadData(                                                          \
        TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;                    \
    [[nodiscard]] std::uint32_t SaveData(                                                          \
        TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override

} // namespace kelvara
