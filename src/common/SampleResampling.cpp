/*
 * Changes how many samples a signal has, converts the sample type on the way, and reads
 * interleaved channels from a stream. ResampleNearest and ResampleAverage do the arithmetic on
 * doubles; ResampleInBlocks calls them block by block, taking its input from a fetch callback and
 * converting each result into the target buffer. ResampleConvertSamples passes a fetch that finds
 * its block in memory by offset. ReadSamplesFromStream passes one that simply reads on from the
 * stream position, so blocks must be fetched once each and in ascending order. ReadStrided
 * supports this by ending where the next element starts.
 */
#include "common/SampleRoutines.h"
#include "common/SampleRoutines_p.h"
#include "platform/rtl/TStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvara {

using sample_detail::RoundDiv;

namespace {

// About 2 MB of doubles per block buffer.
constexpr std::int64_t BlockSamples = 262144;
// Source bytes per block of ReadSamplesFromStream's converting read.
constexpr std::int64_t ReadBlockBytes = 32768;
// At most this many bytes of whole strides are read at once by ReadStrided.
constexpr std::int64_t StrideBufferBytes = 65536;

// Resamples srcCount samples into dstCount outputs block by block: a block of at least one
// and about 2^18 / r samples on the shorter side, the longer side's block ending at
// round(cumulative shorter count * r), so that no sample is lost or repeated. `fetch`
// (first, count, out) delivers source samples as doubles or answers false to stop; the
// outputs are converted into `dst`.
struct TBlockTarget
{
    // Start of the whole output, not of the current block; ResampleInBlocks adds each block's byte
    // offset itself.
    void *Data;
    std::uint32_t Type;
    double RangeMin;
    double RangeMax;
};

// Both counts must be at least 1, since the shorter one is used as a divisor and as the upper
// bound of a clamp. They come from 32-bit values, so the 64-bit products below stay under 2^62 and
// the casts back to 32 bits lose nothing.
template <class Fetch>
bool ResampleInBlocks(std::int64_t srcCount,
                      std::int64_t dstCount,
                      bool average,
                      Fetch &&fetch,
                      const TBlockTarget &dst)
{
    const std::int32_t dstSize = DataTypeSize(dst.Type);
    const bool fewer = dstCount < srcCount;
    const std::int64_t longer = fewer ? srcCount : dstCount;
    const std::int64_t shorter = fewer ? dstCount : srcCount;
    // For 1000000 samples into 250000 this gives 262144 * 250000 / 1000000 = 65536 outputs per
    // block, fed by 262144 samples. For 1000000 into 1 the quotient rounds to 0, and the clamp
    // lifts it to 1 so that the loop advances; that single block then holds the full million.
    const std::int64_t shortBlock =
        std::clamp<std::int64_t>(RoundDiv(BlockSamples * shorter, longer), 1, shorter);
    std::vector<double> in;
    std::vector<double> out;
    std::int64_t shortDone = 0;
    std::int64_t longDone = 0;
    while (shortDone < shorter) {
        const std::int64_t shortCount = std::min(shortBlock, shorter - shortDone);
        // Computed from the running total, not from the block size, so rounding errors don't add
        // up. With 3 against 1000000 the ends are 333333, 666667 and 1000000, giving blocks of
        // 333333, 333334 and 333333.
        const std::int64_t longEnd = RoundDiv((shortDone + shortCount) * longer, shorter);
        const std::int64_t longCount = longEnd - longDone;
        const std::int64_t srcFirst = fewer ? longDone : shortDone;
        const std::int64_t dstFirst = fewer ? shortDone : longDone;
        const std::int64_t srcBlock = fewer ? longCount : shortCount;
        const std::int64_t dstBlock = fewer ? shortCount : longCount;
        // Later blocks can be one sample longer than earlier ones, as in 333333 followed by
        // 333334. The buffers therefore grow when needed but don't shrink, and the block counts,
        // not the vector sizes, say how much is valid.
        in.resize(std::size_t(std::max<std::int64_t>(std::int64_t(in.size()), srcBlock)));
        out.resize(std::size_t(std::max<std::int64_t>(std::int64_t(out.size()), dstBlock)));
        // Stopping here leaves the outputs of earlier blocks in the target.
        if (!fetch(srcFirst, srcBlock, in.data())) {
            return false;
        }
        if (average) {
            ResampleAverage(in.data(), out.data(), std::int32_t(srcBlock), std::int32_t(dstBlock));
        } else {
            ResampleNearest(in.data(), out.data(), std::int32_t(srcBlock), std::int32_t(dstBlock));
        }
        if (!ConvertSamples(out.data(),
                            static_cast<std::byte *>(dst.Data) + dstFirst * dstSize,
                            dtFloat64,
                            dst.Type,
                            std::uint32_t(dstBlock),
                            dst.RangeMin,
                            dst.RangeMax)) {
            return false;
        }
        shortDone += shortCount;
        longDone = longEnd;
    }
    return true;
}

} // namespace

// The three cases differ in which side drives the loop: the outputs when samples are dropped, the
// samples when they are repeated.
void ResampleNearest(const double *src, double *dst, std::int32_t srcCount, std::int32_t dstCount)
{
    if (srcCount <= 0 || dstCount <= 0) {
        return;
    }
    if (srcCount == dstCount) {
        std::copy_n(src, srcCount, dst);
    } else if (dstCount < srcCount) {
        for (std::int64_t i = 0; i < dstCount; ++i) {
            // 10 samples into 4 outputs picks indexes 0, 2, 5 and 7. The 64-bit index keeps the
            // product from overflowing, and since i stays below dstCount the quotient stays below
            // srcCount.
            dst[i] = src[i * srcCount / dstCount];
        }
    } else {
        std::int64_t out = 0;
        for (std::int64_t j = 0; j < srcCount; ++j) {
            // 3 samples into 7 outputs gives the ends 2, 5 and 7, so the samples appear 2, 3 and 2
            // times. The last end is exactly dstCount, which leaves no output unset.
            const std::int64_t end = RoundDiv((j + 1) * dstCount, srcCount);
            for (; out < end; ++out) {
                dst[out] = src[j];
            }
        }
    }
}

void ResampleAverage(const double *src, double *dst, std::int32_t srcCount, std::int32_t dstCount)
{
    if (srcCount < 1 || dstCount < 1) {
        return;
    }
    if (srcCount == dstCount) {
        std::copy_n(src, srcCount, dst);
    } else if (dstCount < srcCount) {
        std::int64_t begin = 0;
        for (std::int64_t i = 0; i < dstCount; ++i) {
            // 7 samples into 3 outputs gives bins ending at 2, 5 and 7. Each bin starts where the
            // one before ended, so a sample counts in exactly one mean.
            const std::int64_t end = RoundDiv((i + 1) * srcCount, dstCount);
            double sum = 0;
            for (std::int64_t k = begin; k < end; ++k) {
                sum += src[k];
            }
            // A ratio above 1 makes every bin hold at least one sample.
            dst[i] = sum / double(end - begin);
            begin = end;
        }
    } else {
        std::int64_t begin = 0;
        // Stays 0 when there is a single sample, because the loop below doesn't run then; the
        // outputs all repeat that sample.
        double step = 0;
        for (std::int64_t j = 1; j < srcCount; ++j) {
            // The output index at which sample j itself lands; the outputs before it, from begin
            // on, form the ramp up from sample j - 1. Samples 0, 3, 9 into 7 outputs land at 0, 2
            // and 5, giving 0, 1.5, 3, 5, 7 so far.
            const std::int64_t end = RoundDiv(j * dstCount, srcCount);
            step = (src[j] - src[j - 1]) / double(end - begin);
            for (std::int64_t k = begin; k < end; ++k) {
                dst[k] = src[j - 1] + double(k - begin) * step;
            }
            begin = end;
        }
        // No neighbour follows the last sample, so the slope left over from the loop goes on. In
        // the example above the step is 2 and the tail is 9, 11, beyond the largest input.
        const double last = src[srcCount - 1];
        for (std::int64_t k = begin; k < dstCount; ++k) {
            dst[k] = last + double(k - begin) * step;
        }
    }
}

bool ResampleConvertSamples(const void *src,
                            void *dst,
                            std::uint32_t srcType,
                            std::uint32_t dstType,
                            std::int32_t srcCount,
                            std::int32_t dstCount,
                            double rangeMin,
                            double rangeMax,
                            std::int32_t mode)
{
    if (srcCount <= 0 || dstCount <= 0) {
        return true;
    }
    // Any mode value other than rmAverage, known or not, selects nearest.
    const bool average = mode == rmAverage;
    // Nothing needs converting, so the resampler works straight from src to dst in one pass,
    // without block buffers.
    if (srcType == dtFloat64 && dstType == dtFloat64) {
        if (average) {
            ResampleAverage(
                static_cast<const double *>(src), static_cast<double *>(dst), srcCount, dstCount);
        } else {
            ResampleNearest(
                static_cast<const double *>(src), static_cast<double *>(dst), srcCount, dstCount);
        }
        return true;
    }
    // Going directly from type to type avoids the detour through doubles, whose 53-bit precision
    // can't hold every 64-bit integer.
    if (srcCount == dstCount) {
        return ConvertSamples(
            src, dst, srcType, dstType, std::uint32_t(srcCount), rangeMin, rangeMax);
    }
    const std::int32_t srcSize = DataTypeSize(srcType);
    // Even two integer types pass through doubles here, so an integer target needs a finite,
    // non-empty range; otherwise ConvertSamples refuses and the result is false.
    return ResampleInBlocks(
        srcCount,
        dstCount,
        average,
        [&](std::int64_t first, std::int64_t count, double *out) {
            return ConvertSamples(static_cast<const std::byte *>(src) + first * srcSize,
                                  out,
                                  srcType,
                                  dtFloat64,
                                  std::uint32_t(count),
                                  rangeMin,
                                  rangeMax);
        },
        TBlockTarget{dst, dstType, rangeMin, rangeMax});
}

void ReadStrided(
    TStream &stream, void *dst, std::int32_t elemSize, std::int32_t gap, std::int32_t count)
{
    if (count <= 0 || elemSize <= 0) {
        return;
    }
    auto *out = static_cast<std::byte *>(dst);
    if (gap <= 0) {
        // Without gaps the elements are contiguous and one read fetches them together.
        stream.ReadBuffer(out, std::int64_t(elemSize) * count);
    } else if (gap > 15) {
        // Seeking past the last gap too lets block-wise readers go on where this ends.
        for (std::int32_t i = 0; i < count; ++i) {
            stream.ReadBuffer(out + std::int64_t(i) * elemSize, elemSize);
            stream.Seek(gap, soCurrent);
        }
    } else {
        // Short gaps are cheaper to read along than to seek over. With 2-byte elements and a
        // 2-byte gap the stride is 4 and one read covers 16384 elements. The lower bound of 1
        // handles an element larger than the buffer limit, for which the buffer grows to one
        // stride.
        const std::int64_t stride = std::int64_t(elemSize) + gap;
        const std::int64_t perRead = std::max<std::int64_t>(1, StrideBufferBytes / stride);
        std::vector<std::byte> buffer(std::size_t(std::min<std::int64_t>(perRead, count) * stride));
        for (std::int64_t done = 0; done < count;) {
            const std::int64_t n = std::min<std::int64_t>(perRead, count - done);
            const bool last = done + n == count;
            // The last element's gap is skipped, not read: an interleaved file may end
            // right after the last element of a later channel.
            stream.ReadBuffer(buffer.data(), n * stride - (last ? gap : 0));
            for (std::int64_t k = 0; k < n; ++k) {
                std::memcpy(
                    out + (done + k) * elemSize, buffer.data() + k * stride, std::size_t(elemSize));
            }
            done += n;
            if (last) {
                // Ends at the same position as the seeking branch above, whichever way the
                // elements were read.
                stream.Seek(gap, soCurrent);
            }
        }
    }
}

bool ReadSamplesFromStream(TStream &stream,
                           std::int32_t srcCount,
                           std::uint32_t srcType,
                           void *dst,
                           std::int32_t dstCount,
                           std::uint32_t dstType,
                           double rangeMin,
                           double rangeMax,
                           std::int32_t gap) noexcept
{
    // Tested before the arguments are validated, so a zero count succeeds even with an unknown
    // type.
    if (srcCount == 0 || dstCount == 0) {
        return true;
    }
    const std::int32_t srcSize = DataTypeSize(srcType);
    if (srcCount < 0 || dstCount < 0 || gap < 0 || srcSize == 0 || DataTypeSize(dstType) == 0) {
        return false;
    }
    // The gap arrives in samples, but ReadStrided takes bytes as a 32-bit value; a gap that
    // doesn't fit is refused rather than truncated.
    const std::int64_t gapBytes = std::int64_t(gap) * srcSize;
    if (gapBytes > INT32_MAX) {
        return false;
    }
    try {
        // Checked before any buffer is sized from the counts.
        const std::int64_t needed = std::int64_t(srcCount) * (srcSize + gapBytes) - gapBytes;
        // The final gap isn't required: 3 samples of 2 bytes with a gap of 1 sample need 3 * 4 - 2
        // = 10 bytes.
        if (stream.Size() - stream.Position() < needed) {
            return false;
        }
        const auto readElements = [&](void *out, std::int64_t count) {
            ReadStrided(stream, out, srcSize, std::int32_t(gapBytes), std::int32_t(count));
        };
        if (srcCount == dstCount) {
            if (srcType == dstType) {
                // Equal types and counts need no intermediate buffer, and the range plays no part.
                readElements(dst, srcCount);
                return true;
            }
            const std::int64_t perBlock = ReadBlockBytes / srcSize;
            std::vector<std::byte> raw(
                std::size_t(std::min<std::int64_t>(perBlock, srcCount) * srcSize));
            const std::int32_t dstSize = DataTypeSize(dstType);
            for (std::int64_t done = 0; done < srcCount;) {
                const std::int64_t n = std::min<std::int64_t>(perBlock, srcCount - done);
                // Leaves the stream past the gap of the block's last sample, so the next block
                // begins on a sample of the same channel.
                readElements(raw.data(), n);
                if (!ConvertSamples(raw.data(),
                                    static_cast<std::byte *>(dst) + done * dstSize,
                                    srcType,
                                    dstType,
                                    std::uint32_t(n),
                                    rangeMin,
                                    rangeMax)) {
                    return false;
                }
                done += n;
            }
            return true;
        }
        std::vector<std::byte> raw;
        // The lambda ignores the first-sample argument: ResampleInBlocks asks for adjoining blocks
        // in order, and the stream position already stands at the right one.
        return ResampleInBlocks(
            srcCount,
            dstCount,
            /*average=*/false,
            [&](std::int64_t, std::int64_t count, double *out) {
                // The block buffer already holds doubles, so they're read into it directly.
                if (srcType == dtFloat64) {
                    readElements(out, count);
                    return true;
                }
                raw.resize(
                    std::size_t(std::max<std::int64_t>(std::int64_t(raw.size()), count * srcSize)));
                readElements(raw.data(), count);
                return ConvertSamples(
                    raw.data(), out, srcType, dtFloat64, std::uint32_t(count), rangeMin, rangeMax);
            },
            TBlockTarget{dst, dstType, rangeMin, rangeMax});
    } catch (...) {
        // The function is noexcept, so a read error or a failed allocation has to end here as a
        // plain false.
        return false;
    }
}

} // namespace kelvara
