#include "common/TPngWriter.h"

#include "platform/rtl/Exception.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>
#include <zlib.h>

namespace kelvara {

namespace {

constexpr std::size_t BytesPerPixel = 3;
constexpr std::size_t FilterCount = 5;
// The compressed bytes of one IDAT chunk.
constexpr std::size_t ChunkCapacity = std::size_t{1} << 16;
constexpr std::array<std::uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

void PutBigEndian(std::uint8_t *at, std::uint32_t value) noexcept
{
    at[0] = static_cast<std::uint8_t>(value >> 24);
    at[1] = static_cast<std::uint8_t>(value >> 16);
    at[2] = static_cast<std::uint8_t>(value >> 8);
    at[3] = static_cast<std::uint8_t>(value);
}

// One chunk laid out as it goes to the file: length, type, data, then the CRC of type and
// data. The data is written in place.
class TChunk
{
public:
    TChunk(const char (&type)[5], std::size_t capacity)
        : FBytes(8 + capacity + 4)
    {
        std::memcpy(FBytes.data() + 4, type, 4);
    }
    std::uint8_t *Data() noexcept { return FBytes.data() + 8; }
    std::size_t Capacity() const noexcept { return FBytes.size() - 12; }
    // Hands the chunk with the first `size` data bytes to the sink.
    void Send(std::size_t size, const TPngWriter::TByteSink &sink)
    {
        PutBigEndian(FBytes.data(), static_cast<std::uint32_t>(size));
        const uLong crc = crc32(0, FBytes.data() + 4, static_cast<uInt>(4 + size));
        PutBigEndian(Data() + size, static_cast<std::uint32_t>(crc));
        sink(std::span<const std::uint8_t>(FBytes.data(), 12 + size));
    }

private:
    std::vector<std::uint8_t> FBytes;
};

// The zlib stream that deflates the filtered rows into IDAT chunks. It owns zlib's state
// and frees it however the encoding ends, also when the row hook or the sink raises.
class TImageData
{
public:
    explicit TImageData(const TPngWriter::TByteSink &sink)
        : FSink(sink)
        , FChunk("IDAT", ChunkCapacity)
    {
        const int result = deflateInit(&FStream, Z_DEFAULT_COMPRESSION);
        if (result == Z_MEM_ERROR) {
            throw EOutOfMemory();
        }
        if (result != Z_OK) {
            throw Exception("PNG picture: the compression could not be started");
        }
        ResetOutput();
    }
    ~TImageData() { deflateEnd(&FStream); }
    TImageData(const TImageData &) = delete;
    TImageData &operator=(const TImageData &) = delete;

    void Add(std::span<const std::uint8_t> bytes)
    {
        // zlib counts the input in uInt; a row of a very wide picture goes in parts.
        constexpr std::size_t Part = std::numeric_limits<uInt>::max();
        for (std::size_t at = 0; at < bytes.size(); at += Part) {
            Deflate(bytes.subspan(at, std::min(Part, bytes.size() - at)), Z_NO_FLUSH);
        }
    }
    // Ends the stream and sends what is left of it.
    void Finish()
    {
        Deflate({}, Z_FINISH);
        if (FStream.avail_out < FChunk.Capacity()) {
            SendChunk();
        }
    }

private:
    void ResetOutput() noexcept
    {
        FStream.next_out = FChunk.Data();
        FStream.avail_out = static_cast<uInt>(FChunk.Capacity());
    }
    void SendChunk()
    {
        FChunk.Send(FChunk.Capacity() - FStream.avail_out, FSink);
        ResetOutput();
    }
    void Deflate(std::span<const std::uint8_t> bytes, int flush)
    {
        // zlib reads through a pointer to non-const.
        FStream.next_in = const_cast<Bytef *>(bytes.data());
        FStream.avail_in = static_cast<uInt>(bytes.size());
        for (;;) {
            const int result = deflate(&FStream, flush);
            if (result == Z_STREAM_ERROR) {
                throw Exception("PNG picture: the compression failed");
            }
            // With room left over, deflate has taken all the input (and, finishing, given
            // all the output).
            const bool done = flush == Z_FINISH ? result == Z_STREAM_END
                                                : FStream.avail_in == 0 && FStream.avail_out > 0;
            if (FStream.avail_out == 0) {
                SendChunk();
            }
            if (done) {
                return;
            }
        }
    }

    const TPngWriter::TByteSink &FSink;
    TChunk FChunk;
    z_stream FStream{};
};

std::int32_t PaethPredictor(std::int32_t left, std::int32_t up, std::int32_t upLeft) noexcept
{
    const std::int32_t estimate = left + up - upLeft;
    const std::int32_t toLeft = std::abs(estimate - left);
    const std::int32_t toUp = std::abs(estimate - up);
    const std::int32_t toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return left;
    }
    return toUp <= toUpLeft ? up : upLeft;
}

// Writes the filter's byte and the row less the prediction into `out`; returns the sum of
// the magnitudes of the filtered bytes taken as signed.
template <class Predict>
std::uint64_t ApplyFilter(std::uint8_t filter,
                          std::span<const std::uint8_t> row,
                          std::span<const std::uint8_t> above,
                          std::vector<std::uint8_t> &out,
                          Predict predict)
{
    out[0] = filter;
    std::uint64_t cost = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const std::int32_t left = i >= BytesPerPixel ? row[i - BytesPerPixel] : 0;
        const std::int32_t upLeft = i >= BytesPerPixel ? above[i - BytesPerPixel] : 0;
        const auto value = static_cast<std::uint8_t>(row[i] - predict(left, above[i], upLeft));
        out[i + 1] = value;
        cost += value < 128 ? value : 256U - value;
    }
    return cost;
}

// The row filtered with each filter in turn (into `candidates`); the one that sums to the
// least magnitude, which tends to deflate best. `above` is the previous row, zeros for the
// first.
std::span<const std::uint8_t>
FilterRow(std::span<const std::uint8_t> row,
          std::span<const std::uint8_t> above,
          std::array<std::vector<std::uint8_t>, FilterCount> &candidates)
{
    const std::array<std::uint64_t, FilterCount> costs{
        ApplyFilter(0, row, above, candidates[0], [](auto, auto, auto) { return 0; }),
        ApplyFilter(1, row, above, candidates[1], [](auto left, auto, auto) { return left; }),
        ApplyFilter(2, row, above, candidates[2], [](auto, auto up, auto) { return up; }),
        ApplyFilter(
            3, row, above, candidates[3], [](auto left, auto up, auto) { return (left + up) / 2; }),
        ApplyFilter(4, row, above, candidates[4], PaethPredictor),
    };
    const auto best =
        static_cast<std::size_t>(std::min_element(costs.begin(), costs.end()) - costs.begin());
    return candidates[best];
}

} // namespace

void TPngWriter::Encode(std::int32_t width,
                        std::int32_t height,
                        std::span<const std::uint32_t> pixels,
                        const TByteSink &sink,
                        const TRowHook &eachRow)
{
    if (width < 1 || height < 1
        || pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw EArgumentException("PNG picture: size and pixels do not match");
    }
    const auto rowPixels = static_cast<std::size_t>(width);
    const std::size_t rowBytes = rowPixels * BytesPerPixel;
    sink(Signature);
    TChunk header("IHDR", 13);
    PutBigEndian(header.Data(), static_cast<std::uint32_t>(width));
    PutBigEndian(header.Data() + 4, static_cast<std::uint32_t>(height));
    header.Data()[8] = 8;  // bits per channel
    header.Data()[9] = 2;  // truecolour
    header.Data()[10] = 0; // deflate
    header.Data()[11] = 0; // the five adaptive filters
    header.Data()[12] = 0; // not interlaced
    header.Send(13, sink);
    TImageData data(sink);
    std::vector<std::uint8_t> row(rowBytes);
    std::vector<std::uint8_t> above(rowBytes, 0);
    std::array<std::vector<std::uint8_t>, FilterCount> candidates;
    for (std::vector<std::uint8_t> &candidate : candidates) {
        candidate.resize(rowBytes + 1);
    }
    for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
        std::uint8_t *out = row.data();
        for (const std::uint32_t pixel : pixels.subspan(y * rowPixels, rowPixels)) {
            *out++ = static_cast<std::uint8_t>(pixel >> 16);
            *out++ = static_cast<std::uint8_t>(pixel >> 8);
            *out++ = static_cast<std::uint8_t>(pixel);
        }
        data.Add(FilterRow(row, above, candidates));
        std::swap(row, above);
        if (eachRow) {
            eachRow();
        }
    }
    data.Finish();
    TChunk("IEND", 0).Send(0, sink);
}

} // namespace kelvara
