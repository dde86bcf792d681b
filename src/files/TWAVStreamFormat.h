#pragma once

#include "files/TStreamFormatOf.h"
#include "files/TWAVFileFormat.h"

#include <vector>

namespace kelvara {

// The open WAVE file of one entry (entry 0: all sources together) and its "data" chunk.
struct TWAVStreamFile
{
    bool Open = false;
    bool ChunkOpen = false;
    TWAVFormat Format;
    std::uint64_t DataBytes = 0;
    double DateTime = 0;
};

class TWAVStreamFormat;
using TWAVStreamFormatBase = TStreamFormatWithPanel<TWAVStreamFormat, TWAVStreamFile, TWAVOptions>;

// The WAVE stream format of the disk writer (text 0x10022C, file type 2): one "data" chunk
// per file whose blocks are written forward - the samples of a block, then the RIFF and
// "data" sizes, then a commit, so a failed block leaves a file whose header describes what
// it holds. Closing the chunk adds the pad byte and, for a non-zero date-time, "TIME". The
// file is never read. Width, type and rate are fixed when the chunk opens. Settings in
// chunk "WRWS". Main thread.
class TWAVStreamFormat : public TWAVStreamFormatBase
{
public:
    explicit TWAVStreamFormat(TSinkDiskWriter &diskWriter);

    static WideString FormatName();
    static std::int32_t FileTypeID() { return 2; }

    bool CanAddSource(ISource *aSource) override;
    bool CanCreateFile(std::int32_t nIndex) override;
    bool CreateFile(std::int32_t nIndex, const WideString &wsFileName) override;
    bool CanAddChunk(std::int32_t nIndex) override;
    bool OpenChunk(std::int32_t nIndex) override;
    bool AppendToChunk(std::int32_t nIndex) override;
    void CloseChunk(std::int32_t nIndex) override;
    std::uint32_t LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::uint32_t SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    void InitializeOptionsFrame() override;
    std::int64_t BlockByteCount(std::int32_t nIndex) override;

    std::uint32_t OutputDataType() const noexcept { return FOutputDataType; }
    // 0 or a PCM type; a change closes every chunk and file.
    void SetOutputDataType(std::uint32_t value);
    std::int32_t MaxResolution() const noexcept { return FMaxResolution; }
    // 1..64; others give 16.
    void SetMaxResolution(std::int32_t value) noexcept;
    std::int32_t FrequencySetting() const noexcept { return FFrequencySetting; }
    void SetFrequencySetting(std::int32_t value) noexcept { FFrequencySetting = value; }
    void SetMaxSourcesPerFile(std::int32_t value) noexcept { FMaxSourcesPerFile = value; }

private:
    TWAVOptions ShownOptions() const override
    {
        return {FMaxSourcesPerFile, FMaxResolution, FFrequencySetting};
    }
    void UseOptions(const TWAVOptions &chosen) override;
    bool WriteFirstBlock(std::int32_t nIndex);
    bool WriteBlock(std::int32_t nIndex);
    // The samples of the block at the end of the data, then the sizes; commits.
    bool WriteSamples(std::int32_t nIndex, std::span<ISource *const> sources);

    std::uint32_t FOutputDataType = 0;
    std::int32_t FMaxResolution = 16;
    std::int32_t FFrequencySetting = -1;
};

} // namespace kelvara
