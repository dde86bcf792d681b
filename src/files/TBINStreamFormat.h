#pragma once

#include "files/FormatOptionViews.h"
#include "files/TBINFileFormat.h"
#include "files/TCustomStreamFormat.h"

namespace kelvara {

// The binary stream format of the disk writer (text 0x10022B, file type 3): the samples of
// a block appended in the output type, interleaved over the file's sources, one chunk per
// file, then committed; a failed block cuts the file back to the previous one. The file is
// never read. Another output type closes the open files. Settings in chunk "WRBS". Main
// thread.
class TBINStreamFormat : public TCustomStreamFormat
{
public:
    explicit TBINStreamFormat(TSinkDiskWriter &diskWriter);
    ~TBINStreamFormat() override;

    static WideString FormatName();
    static std::int32_t FileTypeID() { return 3; }
    WideString Format() const override { return FormatName(); }
    std::int32_t GetFileTypeID() const override { return FileTypeID(); }

    TStreamFormatOptionFrame *OptionFrame() override;
    void SourceAdded(std::int32_t nIndex) override;
    void SourceRemoved(std::int32_t nIndex) override;
    bool CanCreateFile(std::int32_t nIndex) override;
    bool CreateFile(std::int32_t nIndex, const WideString &wsFileName) override;
    void CloseFile(std::int32_t nIndex) override;
    bool IsFileOpen(std::int32_t nIndex) override;
    bool CanAddChunk(std::int32_t nIndex) override;
    bool OpenChunk(std::int32_t nIndex) override;
    bool AppendToChunk(std::int32_t nIndex) override;
    bool IsChunkOpen(std::int32_t nIndex) override;
    std::uint32_t LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::uint32_t SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    void InitializeOptionsFrame() override;
    void FinalizeOptionsFrame(bool bUseOptions) override;
    std::int64_t BlockByteCount(std::int32_t nIndex) override;

    std::uint32_t OutputDataType() const noexcept { return FOutputDataType; }
    // A type outside the ten gives UINT16; a change closes every open file.
    void SetOutputDataType(std::uint32_t value);

private:
    bool WriteBlock(std::int32_t nIndex);

    std::vector<bool> FStreams;
    std::uint32_t FOutputDataType = BINDefaultDataType;
    TStreamFormatPanel<TBINOptions> FOptionFrame{"TBINSaveOptionsFrame"};
};

} // namespace kelvara
