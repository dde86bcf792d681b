#pragma once

#include "files/TBINFileFormat.h"
#include "files/TStreamFormatOf.h"

namespace kelvara {

// The output state of one source (entry 0: all sources together).
struct TBINStreamFile
{
    bool Open = false;
};

class TBINStreamFormat;
using TBINStreamFormatBase = TBlockStreamFormat<TBINStreamFormat, TBINStreamFile, TBINOptions>;

// The binary stream format of the disk writer (text 0x10022B, file type 3): the samples of
// a block appended in the output type, interleaved over the file's sources, one chunk per
// file, then committed; a failed block cuts the file back to the previous one. The file is
// never read. Another output type closes the open files. Settings in chunk "WRBS". Main
// thread.
class TBINStreamFormat : public TBINStreamFormatBase
{
public:
    explicit TBINStreamFormat(TSinkDiskWriter &diskWriter);

    static WideString FormatName();
    static std::int32_t FileTypeID() { return 3; }

    bool CanCreateFile(std::int32_t nIndex) override;
    bool CreateFile(std::int32_t nIndex, const WideString &wsFileName) override;
    bool CanAddChunk(std::int32_t nIndex) override;
    std::uint32_t LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::uint32_t
    SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::int64_t BlockByteCount(std::int32_t nIndex) override;

    std::uint32_t OutputDataType() const noexcept { return FOutputDataType; }
    // A type outside the ten gives UINT16; a change closes every open file.
    void SetOutputDataType(std::uint32_t value);

private:
    TBINOptions ShownOptions() const override { return {FOutputDataType}; }
    void UseOptions(const TBINOptions &chosen) override { SetOutputDataType(chosen.DataType); }
    bool WriteBlock(std::int32_t nIndex) override;

    std::uint32_t FOutputDataType = BINDefaultDataType;
};

} // namespace kelvara
