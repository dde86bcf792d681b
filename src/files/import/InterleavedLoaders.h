#pragma once

#include "data/arrays/JXVarType.h"
#include "data/objects/JXDataInterfaces.h"
#include "platform/rtl/WideString.h"
#include "signals/TJXDataWorkerMO.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {

class TStream;

// Reads a file of interleaved records (one record per sample moment, one field per channel)
// block by block and hands out one data object per channel, all indexed against the one
// index base FBase. The owner knows the file's layout and sets it before the first block:
// DataCount, the types, units and ranges, the source, LowIndex, TotalDataLength and
// DataLength; then Reset, then one Process per block (a nil slot skips its channel).
//
// A result is ranged by FMins/FMaxs when either is non-zero, else by the range of its
// integer type, else numeric; its flags are 1, plus 2 after the first block, plus 4 on
// the block that ends the file. A block never holds more records than the file gave: a
// short file ends the stream at its last whole record.
//
// One thread at a time, like every worker.
class TWorkerLoadInterleaved : public TJXDataWorkerMO
{
public:
    std::int32_t DataCount() const noexcept { return FDataCount; }
    virtual void SetDataCount(std::int32_t value);
    std::vector<TJXVarType> &Types() noexcept { return FTypes; }
    std::vector<WideString> &Units() noexcept { return FUnits; }
    std::vector<double> &Mins() noexcept { return FMins; }
    std::vector<double> &Maxs() noexcept { return FMaxs; }
    TComPtr<IJXData> Base() const { return FBase; }
    void SetBase(TComPtr<IJXData> base) { FBase = std::move(base); }
    std::int64_t LowIndex() const noexcept { return FLowIndex; }
    void SetLowIndex(std::int64_t value) noexcept { FLowIndex = value; }
    std::int64_t ReadCount() const noexcept { return FReadCount; }
    std::int32_t DataLength() const noexcept { return FDataLength; }
    void SetDataLength(std::int32_t value) noexcept { FDataLength = value; }
    std::int64_t TotalDataLength() const noexcept { return FTotalDataLength; }
    void SetTotalDataLength(std::int64_t value) noexcept { FTotalDataLength = value; }
    std::int64_t StartOffset() const noexcept { return FStartOffset; }
    void SetStartOffset(std::int64_t value) noexcept { FStartOffset = value; }

    // Starts the file again from its first record.
    virtual void Reset();

protected:
    TComPtr<IJXData> FBase;
    std::int32_t FDataCount = 0;
    std::vector<WideString> FUnits;
    std::vector<double> FMins;
    std::vector<double> FMaxs;
    std::vector<TJXVarType> FTypes;
    std::int64_t FLowIndex = 0;
    std::int64_t FReadCount = 0;
    std::int32_t FDataLength = 0;
    std::int64_t FTotalDataLength = 0;
    std::int64_t FStartOffset = 0;

    // Records of the next block: DataLength or what remains; EJXDNegativeLength when the
    // read position lies beyond the file.
    std::int64_t NextBlockLength() const;
    // The channels a block looks at: below DataCount and the slot count.
    std::int32_t ChannelLimit() const noexcept;
    // The result of channel c for nCount records from the current position, over array.
    TComPtr<IJXData>
    MakeResult(std::int32_t c, TComPtr<IArrayNew> array, std::int64_t nCount, bool bEnds);
};

// The part of base that a block of nCount records from index nLow stands on, flagged as the
// first block (bFirst) and the last (bEnds); nil for nil base.
TComPtr<IJXData>
InterleavedBlockBase(IJXData *base, std::int64_t nLow, std::int64_t nCount, bool bFirst, bool bEnds);
// The time stamp of a block from index nLow over base: the linear base's time stamp plus
// the time to nLow; 0 when the base has no time stamp or is no linear axis.
std::int64_t InterleavedBlockTimeStamp(IJXData *base, std::int64_t nLow);

// Fixed-size binary records from a stream. Skip gaps add bytes that are read and thrown
// away at a channel position, which then gets no result.
class TWorkerLoadInterleavedBinary : public TWorkerLoadInterleaved
{
public:
    ~TWorkerLoadInterleavedBinary() override;
    TStream *Stream() const noexcept { return FStream; }
    void SetStream(TStream *stream, bool bOwns);
    void AddSkipGap(std::int32_t nIndex, std::int32_t nSize);
    void Reset() override;

    // Bytes of the buffer whole records are read into: small enough that the fields are
    // copied out of it while it is still in the processor's cache (far below 10 MiB).
    static constexpr std::int64_t BufferBytes = 524288;

protected:
    void DoWork() override;

private:
    TStream *FStream = nullptr;
    bool FOwnsStream = false;
    std::vector<std::int32_t> FSkipIndices;
    std::vector<std::int32_t> FSkipDataSizes;
};

// Text lines (8-bit, ending in CR LF or LF) of fields separated by ColumnSeparator; numbers
// with "." as decimal separator, stored as 32-bit floats (the only type it reads). An empty
// field reads as 0, so do columns a line does not reach; an empty line ends the data.
// StartOffset counts the lines before the first record; skipped columns are not read.
class TWorkerLoadInterleavedASCII : public TWorkerLoadInterleaved
{
public:
    TWorkerLoadInterleavedASCII();
    ~TWorkerLoadInterleavedASCII() override;
    // The file is opened on the next Reset; EFOpenError when it cannot be.
    void SetFileName(const WideString &fileName);
    char ColumnSeparator() const noexcept { return FColumnSeparator; }
    void SetColumnSeparator(char value) noexcept { FColumnSeparator = value; }
    void AddSkipGap(std::int32_t nIndex);
    bool IsEndOfFile() const noexcept;
    void Reset() override;

protected:
    void DoWork() override;

private:
    class TLineReader;
    std::unique_ptr<TLineReader> FSourceFile;
    // Reset has positioned the file at its first record since it was opened.
    bool FPositioned = false;
    WideString FFileName;
    std::vector<std::int32_t> FSkipIndices;
    char FColumnSeparator = ',';
};

} // namespace kelvara
