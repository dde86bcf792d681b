/*
 * Splits files of interleaved records into one data object per channel, one block at a time. A
 * shared base worker keeps the read position and the per-channel types, units and ranges, and
 * wraps each filled array as a result with flags, its part of the index base and a time stamp. The
 * binary worker copies fixed-size fields out of a stream, while the text worker parses separated
 * columns into floats through a buffered line reader. Both fill their arrays, wrap them and
 * advance FReadCount last, because the wrapping derives index and flags from it.
 */
#include "files/import/InterleavedLoaders.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXSubData.h"
#include "data/objects/TJXDataRanged.h"
#include "platform/rtl/CheckedMath.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/TFileStream.h"
#include "signals/NumericElementTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>

namespace kelvara {

namespace {

template <class T>
void CopyStrided(std::uint8_t *dst, const std::uint8_t *src, std::int64_t step, std::int64_t n)
{
    auto *out = reinterpret_cast<T *>(dst);
    for (std::int64_t r = 0; r < n; ++r) {
        T value;
        // A field may start at any byte of its record, so it is copied with memcpy; reading it
        // through a T pointer would need an alignment the record does not promise.
        std::memcpy(&value, src + r * step, sizeof(T));
        out[r] = value;
    }
}

// Field `size` bytes wide out of every of n records `step` bytes apart.
void CopyField(std::uint8_t *dst,
               const std::uint8_t *src,
               std::int32_t size,
               std::int64_t step,
               std::int64_t n)
{
    switch (size) {
    case 1: CopyStrided<std::uint8_t>(dst, src, step, n); break;
    case 2: CopyStrided<std::uint16_t>(dst, src, step, n); break;
    case 4: CopyStrided<std::uint32_t>(dst, src, step, n); break;
    case 8: CopyStrided<std::uint64_t>(dst, src, step, n); break;
    default:
        for (std::int64_t r = 0; r < n; ++r) {
            std::memcpy(dst + r * size, src + r * step, static_cast<std::size_t>(size));
        }
    }
}

} // namespace

TComPtr<IJXData>
InterleavedBlockBase(IJXData *base, std::int64_t nLow, std::int64_t nCount, bool bFirst, bool bEnds)
{
    if (!base) {
        return nullptr;
    }
    TComPtr<IJXData> part = SubData(base, nLow, nCount);
    return DataChangeFlags(part.Get(), bFirst ? DataFlagContinues : 0, bEnds ? DataFlagEnds : 0);
}

// Works in nanoseconds: at a delta of 4e-8 s, nLow = 250 adds 250 * 4e-8 * 1e9 = 10000 to the
// stamp of the base. A negative nLow gives an earlier stamp.
std::int64_t InterleavedBlockTimeStamp(IJXData *base, std::int64_t nLow)
{
    TComPtr<IJXDataLinear> linear = Query<IJXDataLinear>(TComPtr<IJXData>(base));
    // A base without time stamp gives none: an offset alone is no moment.
    if (!linear || base->GetTimeStamp() == 0) {
        return 0;
    }
    const double offset = std::round(double(nLow) * linear->GetDelta() * 1e9);
    // Casting a double outside the int64 range is undefined in C++, so NaN, infinite and too large
    // offsets end here; 9e18 lies just below the limit of about 9.22e18.
    if (!std::isfinite(offset) || std::abs(offset) >= 9e18) {
        return 0;
    }
    // Saturating, like the time stamps made from dates far from 1970.
    std::int64_t stamp;
    if (__builtin_add_overflow(base->GetTimeStamp(), static_cast<std::int64_t>(offset), &stamp)) {
        return offset < 0 ? std::numeric_limits<std::int64_t>::min()
                          : std::numeric_limits<std::int64_t>::max();
    }
    return stamp;
}

// Keeps the entries of channels that exist already and gives new ones the range 0 to 0, which
// MakeResult takes as not set. Fill in types, units and ranges after this call, as it sizes their
// lists.
void TWorkerLoadInterleaved::SetDataCount(std::int32_t value)
{
    value = std::max(value, 0);
    FDataCount = value;
    FUnits.resize(static_cast<std::size_t>(value));
    FMins.resize(static_cast<std::size_t>(value), 0.0);
    FMaxs.resize(static_cast<std::size_t>(value), 0.0);
    FTypes.resize(static_cast<std::size_t>(value), vtUndefined);
}

void TWorkerLoadInterleaved::Reset()
{
    FReadCount = 0;
}

// With DataLength 1000, TotalDataLength 2500 and 2000 records read this gives 500, and after those
// 0, on which the block readers return at once. A negative DataLength throws as well.
std::int64_t TWorkerLoadInterleaved::NextBlockLength() const
{
    const std::int64_t n = std::min<std::int64_t>(FDataLength, FTotalDataLength - FReadCount);
    if (n < 0) {
        throw EJXDNegativeLength();
    }
    return n;
}

std::int32_t TWorkerLoadInterleaved::ChannelLimit() const noexcept
{
    return std::min<std::int32_t>(FDataCount, FOutputCount);
}

// Must run before FReadCount is advanced: the first index of the block and the flag for a
// continued series are both taken from it.
TComPtr<IJXData> TWorkerLoadInterleaved::MakeResult(std::int32_t c,
                                                    TComPtr<IArrayNew> array,
                                                    std::int64_t nCount,
                                                    bool bEnds)
{
    const auto i = static_cast<std::size_t>(c);
    const std::int64_t low = FLowIndex + FReadCount;
    double min = FMins[i];
    double max = FMaxs[i];
    TComPtr<TJXDataNumeric> data;
    // The order of the tests matters: a range set by the owner wins, and the range of the integer
    // type is asked for only when both bounds are 0.
    if (min != 0 || max != 0 || IntegerTypeRange(FTypes[i], min, max)) {
        TComPtr<TJXDataRanged> ranged = NewData<TJXDataRanged>();
        ranged->SetMin(min);
        ranged->SetMax(max);
        data = ranged;
    } else {
        data = NewData<TJXDataNumeric>();
    }
    data->SetUnit(FUnits[i]);
    data->SetArray(std::move(array));
    data->SetFlags(DataFlagContinuous | (FReadCount > 0 ? DataFlagContinues : 0) |
                   (bEnds ? DataFlagEnds : 0));
    if (FBase) {
        data->SetBase(InterleavedBlockBase(FBase.Get(), low, nCount, FReadCount == 0, bEnds));
        data->SetTimeStamp(InterleavedBlockTimeStamp(FBase.Get(), low));
    }
    return data;
}

// --- binary ---

TWorkerLoadInterleavedBinary::~TWorkerLoadInterleavedBinary()
{
    SetStream(nullptr, false);
}

// Deletes the earlier stream if it was owned. Passing the current stream again keeps it alive and
// only changes the ownership; the destructor passes null to release an owned stream.
void TWorkerLoadInterleavedBinary::SetStream(TStream *stream, bool bOwns)
{
    if (FOwnsStream && FStream != stream) {
        delete FStream;
    }
    FStream = stream;
    FOwnsStream = bOwns;
}

// Gaps must be added in rising order of nIndex without repeats: DoWork walks the list with a
// single cursor, and an entry whose channel has gone by holds back those behind it.
void TWorkerLoadInterleavedBinary::AddSkipGap(std::int32_t nIndex, std::int32_t nSize)
{
    FSkipIndices.push_back(nIndex);
    FSkipDataSizes.push_back(std::max(nSize, 0));
}

void TWorkerLoadInterleavedBinary::Reset()
{
    TWorkerLoadInterleaved::Reset();
    if (FStream) {
        FStream->SetPosition(FStartOffset);
    }
}

void TWorkerLoadInterleavedBinary::DoWork()
{
    const std::int64_t n = NextBlockLength();
    if (n == 0 || !FStream) {
        return;
    }
    struct TItem
    {
        std::int32_t Channel; // -1 for a gap
        std::int64_t Size;
        TComPtr<IArrayNew> Array;
        TComPtr<IArrayNewAccessor> Access;
    };
    // The record layout in file order. With four 2-byte channels of which 0 and 3 are wanted, it
    // becomes channel 0 with 2 bytes, a gap of 4 and channel 3 with 2 bytes, 8 bytes in all.
    std::vector<TItem> items;
    auto addGap = [&items](std::int64_t size) {
        if (size <= 0) {
            return;
        }
        if (!items.empty() && items.back().Channel < 0) {
            items.back().Size += size;
        } else {
            items.push_back({-1, size, nullptr, nullptr});
        }
    };
    const std::int32_t limit = ChannelLimit();
    std::size_t skip = 0;
    bool anyChannel = false;
    for (std::int32_t c = 0; c < limit; ++c) {
        const std::int32_t size = JXVarTypeSize(FTypes[static_cast<std::size_t>(c)]);
        if (skip < FSkipIndices.size() && FSkipIndices[skip] == c) {
            addGap(FSkipDataSizes[skip]);
            ++skip;
        } else if (GetOutput(c)) {
            // A wanted channel without a known size cannot be copied. The test also keeps
            // recordSize above 0 for the divisions below.
            if (size <= 0) {
                throw EJXDUnsupportedData();
            }
            items.push_back({c, size, nullptr, nullptr});
            anyChannel = true;
        } else {
            addGap(size);
        }
    }
    if (!anyChannel) {
        return;
    }
    std::int64_t trailing = 0;
    for (; skip < FSkipIndices.size(); ++skip) {
        trailing += FSkipDataSizes[skip];
    }
    for (std::int32_t c = limit; c < FDataCount; ++c) {
        trailing += JXVarTypeSize(FTypes[static_cast<std::size_t>(c)]);
    }
    addGap(trailing);
    std::int64_t recordSize = 0;
    for (const TItem &item : items) {
        recordSize += item.Size;
    }
    if (FReadCount == 0) {
        FStream->SetPosition(FStartOffset);
    }
    // Never more records than the stream holds after the read position.
    const std::int64_t available =
        std::max<std::int64_t>(0, FStream->Size() - FStream->Position()) / recordSize;
    // The arrays are sized for count, while n is what was asked for: with n = 1000 and 600 records
    // left, count is 600 and the block counts as short.
    const std::int64_t count = std::min(n, available);
    const std::int64_t low = FLowIndex + FReadCount;
    for (TItem &item : items) {
        if (item.Channel >= 0) {
            // Every element is written below, or cut off when the stream gives less.
            item.Array = TJXArray::CreateForOverwrite(
                FTypes[static_cast<std::size_t>(item.Channel)], static_cast<std::int32_t>(count),
                low);
            item.Access = item.Array->GetAccessor();
        }
    }
    std::int64_t done = 0;
    // A single item means the records hold nothing but this one channel, so the bytes of the file
    // already have the layout of the array and go straight into it.
    if (count > 0 && items.size() == 1) {
        done = FStream->Read(items[0].Access->GetDataPointer(), count * recordSize) / recordSize;
    } else if (count > 0) {
        // Records of 8 bytes give 65536 per buffer; the lower bound of 1 still lets a record
        // larger than BufferBytes through.
        const std::int64_t perBuffer = std::max<std::int64_t>(1, BufferBytes / recordSize);
        const std::unique_ptr<std::uint8_t[]> buffer(
            new std::uint8_t[static_cast<std::size_t>(std::min(count, perBuffer) * recordSize)]);
        while (done < count) {
            const std::int64_t want = std::min(count - done, perBuffer);
            const std::int64_t got = FStream->Read(buffer.get(), want * recordSize) / recordSize;
            std::int64_t offset = 0;
            for (TItem &item : items) {
                if (item.Channel >= 0 && got > 0) {
                    auto *dst = static_cast<std::uint8_t *>(item.Access->GetDataPointer());
                    CopyField(dst + done * item.Size, buffer.get() + offset,
                              static_cast<std::int32_t>(item.Size), recordSize, got);
                }
                offset += item.Size;
            }
            done += got;
            if (got < want) {
                break;
            }
        }
    }
    // Compared with n rather than count, so a stream found too short by its size ends the data
    // just like a read that gives less.
    const bool bShort = done < n;
    const bool bEnds = bShort || FReadCount + n >= FTotalDataLength;
    for (TItem &item : items) {
        if (item.Channel < 0) {
            continue;
        }
        item.Access = nullptr;
        TComPtr<IArrayNew> array = item.Array;
        // Cuts off the elements that were not filled; the slice starts at low because the array is
        // indexed from there, not from 0.
        if (done < count) {
            array = array->Slice(low, static_cast<std::int32_t>(done));
        }
        *GetOutput(item.Channel) = MakeResult(item.Channel, std::move(array), done, bEnds);
    }
    FReadCount += done;
    if (bShort) {
        // The file ends here: the next block is empty.
        FTotalDataLength = FReadCount;
    }
}

// --- text ---

// Lines of an 8-bit text file read through a buffer; a line ends in LF, a CR before it is
// dropped.
class TWorkerLoadInterleavedASCII::TLineReader
{
public:
    explicit TLineReader(const WideString &fileName)
        : FStream(fileName, fmOpenRead | fmShareDenyWrite)
    {}

    void Rewind()
    {
        FStream.SetPosition(0);
        FPos = 0;
        FLen = 0;
    }

    bool AtEnd()
    {
        return FPos >= FLen && !Fill();
    }

    // False at the end of the file with nothing read.
    bool ReadLine(std::string &line)
    {
        line.clear();
        bool any = false;
        // A line may span several buffers, so pieces are appended until an LF or the end of the
        // file. A last line without LF is returned as well.
        while (FPos < FLen || Fill()) {
            any = true;
            const char *start = FBuffer.data() + FPos;
            const auto *lf = static_cast<const char *>(std::memchr(start, '\n', FLen - FPos));
            if (lf) {
                line.append(start, lf);
                FPos += static_cast<std::size_t>(lf - start) + 1;
                break;
            }
            line.append(start, FLen - FPos);
            FPos = FLen;
        }
        // Done on the assembled line, so a CR at the end of one buffer is dropped even when its LF
        // opens the next.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        return any;
    }

private:
    // Overwrites the buffer, so it may be called only when everything in it has been consumed.
    bool Fill()
    {
        FBuffer.resize(65536);
        const std::int64_t got = FStream.Read(FBuffer.data(), std::int64_t(FBuffer.size()));
        FPos = 0;
        FLen = got > 0 ? static_cast<std::size_t>(got) : 0;
        return FLen > 0;
    }

    TFileStream FStream;
    std::vector<char> FBuffer;
    std::size_t FPos = 0;
    std::size_t FLen = 0;
};

TWorkerLoadInterleavedASCII::TWorkerLoadInterleavedASCII() = default;
TWorkerLoadInterleavedASCII::~TWorkerLoadInterleavedASCII() = default;

// The new reader is created before a member changes, so if opening throws, the earlier file stays
// in use.
void TWorkerLoadInterleavedASCII::SetFileName(const WideString &fileName)
{
    FSourceFile = std::make_unique<TLineReader>(fileName);
    FFileName = fileName;
    FPositioned = false;
}

void TWorkerLoadInterleavedASCII::AddSkipGap(std::int32_t nIndex)
{
    FSkipIndices.push_back(nIndex);
}

// May read from the file to find out. An exception must not leave a noexcept method, and reporting
// the end lets loops that wait for it stop.
bool TWorkerLoadInterleavedASCII::IsEndOfFile() const noexcept
{
    try {
        return !FSourceFile || FSourceFile->AtEnd();
    } catch (...) {
        return true;
    }
}

void TWorkerLoadInterleavedASCII::Reset()
{
    TWorkerLoadInterleaved::Reset();
    if (!FSourceFile) {
        return;
    }
    FSourceFile->Rewind();
    FPositioned = true;
    std::string line;
    for (std::int64_t i = 0; i < FStartOffset && FSourceFile->ReadLine(line); ++i) {
    }
}

namespace {

float FieldValue(std::string_view field)
{
    if (field.empty()) {
        return 0.0f;
    }
    return static_cast<float>(StrToFloat(AnsiToWide(field)));
}

} // namespace

void TWorkerLoadInterleavedASCII::DoWork()
{
    const std::int64_t n = NextBlockLength();
    if (n == 0) {
        return;
    }
    // The channel each column feeds, -1 for a column that is not read.
    std::vector<std::int32_t> columnChannel;
    std::size_t m = 0;
    std::size_t skip = 0;
    const auto slots = static_cast<std::int64_t>(FOutputCount);
    // Skipped columns do not use up a channel: with columns 0 and 1 skipped and two outputs,
    // column 2 feeds channel 0 and column 3 channel 1, so m becomes 4. The skip indices must rise,
    // as one cursor follows k. Columns from m on are not parsed.
    for (std::int64_t k = 0, s = 0; k - s < slots; ++k) {
        if (skip < FSkipIndices.size() && FSkipIndices[skip] == k) {
            ++s;
            ++skip;
            columnChannel.push_back(-1);
            continue;
        }
        const auto c = static_cast<std::int32_t>(k - s);
        if (c < FDataCount && GetOutput(c)) {
            if (FTypes[static_cast<std::size_t>(c)] != vtFloat32) {
                throw EJXDUnsupportedData();
            }
            columnChannel.push_back(c);
            m = columnChannel.size();
        } else {
            columnChannel.push_back(-1);
        }
    }
    if (m == 0) {
        return;
    }
    // Only once: a first block that ended at an empty line must not start the file again.
    if (FReadCount == 0 && !FPositioned) {
        Reset();
    }
    if (!FSourceFile) {
        return;
    }
    columnChannel.resize(m);
    // The values grow with the lines read, never ahead of them.
    std::vector<std::vector<float>> values(m);
    std::string line;
    std::int64_t r = 0;
    for (; r < n; ++r) {
        if (!FSourceFile->ReadLine(line) || line.empty()) {
            break;
        }
        if (m == 1) {
            values[0].push_back(FieldValue(line));
            continue;
        }
        std::size_t start = 0;
        std::size_t k = 0;
        for (; k < m; ++k) {
            const std::size_t end = line.find(FColumnSeparator, start);
            if (columnChannel[k] >= 0) {
                values[k].push_back(FieldValue(std::string_view(line).substr(
                    start, end == std::string::npos ? std::string::npos : end - start)));
            }
            if (end == std::string::npos) {
                ++k;
                break;
            }
            start = end + 1;
        }
        for (; k < m; ++k) {
            if (columnChannel[k] >= 0) {
                values[k].push_back(0.0f);
            }
        }
    }
    // Looking ahead for the end of the file marks the block as last even when the file stops
    // exactly at its boundary.
    const bool bEnds = FReadCount + r >= FTotalDataLength || IsEndOfFile();
    const std::int64_t low = FLowIndex + FReadCount;
    for (std::size_t k = 0; k < m; ++k) {
        const std::int32_t c = columnChannel[k];
        if (c < 0) {
            continue;
        }
        TComPtr<IArrayNew> array = TJXArray::CreateOfRaw(
            vtFloat32, values[k].data(), static_cast<std::int32_t>(r), low);
        *GetOutput(c) = MakeResult(c, std::move(array), r, bEnds);
    }
    FReadCount += r;
}

} // namespace kelvara
