#pragma once

#include "files/ASCIIData.h"
#include "files/TStreamFormatOf.h"

#include <memory>
#include <vector>

namespace kelvara {

class TTextFileWriter;

// The output state of one source (entry 0: all sources together).
struct TCSVStreamFile
{
    std::unique_ptr<TTextFileWriter> Writer;
    bool Open = false;
    TCSVTiming Timing;
    // The sample number of the next row.
    std::int64_t SampleNumber = 0;
};

class TCSVStreamFormat;
using TCSVStreamFormatBase = TBlockStreamFormat<TCSVStreamFormat, TCSVStreamFile, TCSVOptions>;

// The "CSV" stream format of the disk writer: one text table per file (the layout of
// WriteCSVHeader and WriteCSVRows), one chunk per file; the blocks of a continuing stream
// add rows whose sample numbers and base values run on. Every block is written and committed;
// a failed one cuts the file back to the previous block. The file is never read. Changing a
// separator or a column closes the open files so that the next header matches. Settings in
// chunk "WRCS". Main thread.
class TCSVStreamFormat : public TCSVStreamFormatBase
{
public:
    explicit TCSVStreamFormat(TSinkDiskWriter &diskWriter);
    ~TCSVStreamFormat() override;

    static WideString FormatName() { return u"CSV"; }
    static std::int32_t FileTypeID() { return 4; }

    bool CanCreateFile(std::int32_t nIndex) override;
    bool CreateFile(std::int32_t nIndex, const WideString &wsFileName) override;
    void CloseFile(std::int32_t nIndex) override;
    bool CanAddChunk(std::int32_t nIndex) override;
    std::uint32_t LoadSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::uint32_t
    SaveSettings(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    std::int64_t BlockByteCount(std::int32_t nIndex) override;
    // Values at times of their own go into rows at their own sample numbers and times.
    bool KeepsOwnElementTimes() const override { return true; }

    const TCSVOptions &Options() const noexcept { return FOptions; }
    // Values outside the lists are brought into them.
    void SetColumnSep(char16_t value);
    void SetDecimalSep(char16_t value);
    void SetStoreSampleNumber(bool value);
    void SetStoreBase(bool value);
    void SetFloatFormat(TFloatTextFormat format, std::int32_t precision, std::int32_t digits);

private:
    TCSVOptions ShownOptions() const override { return FOptions; }
    void UseOptions(const TCSVOptions &chosen) override { FOptions = ClampedCSVOptions(chosen); }
    std::int64_t Estimate(std::int32_t nIndex);
    bool WriteBlock(std::int32_t nIndex) override;
    // Stores a changed header option and closes every file.
    template <class T>
    void SetHeaderOption(T &field, T value);

    TCSVOptions FOptions;
};

} // namespace kelvara
