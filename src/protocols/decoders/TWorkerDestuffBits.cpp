/*
 * Removes stuff bits from bit frames. FramesResult passes a single frame or the elements of an
 * array to DestuffFrame, which checks the type, runs Destuff into a temporary buffer and builds an
 * array of the bits kept. Only the single-frame path uses FLastHigh, so that the numbering of a
 * stream counts kept bits and not received ones.
 */
#include "protocols/decoders/TWorkerDestuffBits.h"

#include "data/arrays/JXDataExceptions.h"
#include "data/arrays/TJXArray.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/TJXCustomData.h"
#include "protocols/decoders/SectionRecords.h"

#include <algorithm>
#include <cstdint>

namespace kelvara {

void TWorkerDestuffBits::SetMaxConsecutiveBitCount(std::int32_t value) noexcept
{
    if (value > 1) {
        FMaxConsecutiveBitCount = value;
    }
}

TComPtr<IJXData> TWorkerDestuffBits::Perform(IJXData *aInput, std::int32_t nMaxConsecutiveBitCount, bool bStrict)
{
    // The worker is new, so a count of 1 or less, which the setter ignores, leaves the default of
    // 2.
    return ProcessOnce<TWorkerDestuffBits>(aInput, [&](TWorkerDestuffBits &worker) {
        worker.SetMaxConsecutiveBitCount(nMaxConsecutiveBitCount);
        worker.SetStrict(bStrict);
    });
}

std::size_t TWorkerDestuffBits::Destuff(std::span<const std::uint16_t> src,
                                        std::span<std::uint16_t> dst,
                                        std::int32_t nMaxConsecutiveBitCount,
                                        bool bStrict) noexcept
{
    const std::size_t n = std::min(src.size(), dst.size());
    if (n == 0) {
        return 0;
    }
    // Compares as bits and not as numbers: 1 and 0xFFFF are the same value.
    const auto same = [](std::uint16_t a, std::uint16_t b) { return (a == 0) == (b == 0); };
    // First bit of the final run; the last bit when all bits are equal.
    std::size_t t = n - 1;
    while (t > 0 && same(src[t - 1], src[n - 1])) {
        --t;
    }
    if (t == 0) {
        t = n - 1;
    }
    // A run is first compared with m at its second bit, so with m at 1 the equality would never
    // hold and the first equal pair would count as a violation.
    const auto m = static_cast<std::size_t>(std::max(nMaxConsecutiveBitCount, 2));
    dst[0] = src[0];
    std::size_t j = 1;
    // Counts received bits, dropped ones included. With m = 5, well before the final run, 00000 1
    // 1111 0 loses the first 1, which still counts towards the next run; that run reaches 5 after
    // four more ones, and the 0 is dropped too.
    std::size_t run = 1;
    bool skip = false;
    for (std::size_t i = 1; i < n; ++i) {
        if (skip) {
            skip = false;
        } else {
            dst[j++] = src[i];
        }
        if (!same(src[i], src[i - 1])) {
            run = 1;
            continue;
        }
        ++run;
        if (run == m) {
            // In an acknowledged CAN frame t is the acknowledge delimiter, t - 2 the CRC delimiter
            // and t - 1 the acknowledge slot. No stuff bit follows from there on, so the rest is
            // copied unchanged. It fits into dst because j is at most i + 1.
            if (i + 2 >= t) {
                std::copy(src.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          src.begin() + static_cast<std::ptrdiff_t>(n),
                          dst.begin() + static_cast<std::ptrdiff_t>(j));
                return j + (n - i - 1);
            }
            // The next bit is dropped without a look at its value; if it equals the run, the
            // branch below sees run at m + 1.
            skip = true;
        } else if (run > m) {
            // The surplus bit that revealed the violation is already dropped. Strict returns 0
            // only if a differing bit still follows; otherwise the bits kept so far are returned.
            for (std::size_t k = i + 1; k < n; ++k) {
                if (same(src[k], src[i])) {
                    dst[j++] = src[k];
                } else if (bStrict) {
                    return 0;
                }
            }
            return j;
        }
    }
    return j;
}

TComPtr<IJXData> TWorkerDestuffBits::GetEmptyResult()
{
    return CreateCustomData(vtBool16, 0);
}

TComPtr<IArrayNew> TWorkerDestuffBits::DestuffFrame(IArrayNew *frame, std::int64_t nLow) const
{
    if (frame->GetElementType() != vtBool16) {
        throw EJXDUnsupportedInputDataType(frame->GetElementType(), nullptr);
    }
    const std::int32_t n = frame->GetLength();
    if (n == 0) {
        return TJXArray::Create(vtBool16, 0, nLow);
    }
    // The frame is destuffed into a buffer first and the array made at the length kept, so
    // that a frame costs one array and no slice.
    const auto size = static_cast<std::size_t>(n);
    // Destuffing never lengthens a frame, so room for n bits is enough.
    TFrameBitBuffer frameBits(size);
    std::uint16_t *buffer = frameBits.Data();
    std::size_t count = 0;
    {
        const TComPtr<IArrayNewAccessor> source = frame->GetAccessor();
        count = Destuff({static_cast<const std::uint16_t *>(source->GetDataPointer()), size},
                        {buffer, size},
                        FMaxConsecutiveBitCount,
                        FStrict);
    }
    return TJXArray::CreateOfRaw(vtBool16, buffer, static_cast<std::int32_t>(count), nLow);
}

TComPtr<IArrayNew> TWorkerDestuffBits::FramesResult(IArrayNew *array, bool bFrameArray, bool bEnds)
{
    if (!bFrameArray) {
        TComPtr<IArrayNew> bits = DestuffFrame(array, FLastHigh + 1);
        if (!bEnds) {
            FLastHigh = bits->GetHigh();
        }
        return bits;
    }
    TComPtr<IArrayNew> frames = TJXArray::CreateAs(array, {});
    const std::int32_t length = array->GetLength();
    if (length > 0) {
        const TComPtr<IArrayNewAccessor> source = array->GetAccessor();
        const TComPtr<IArrayNewAccessor> target = frames->GetAccessor();
        const auto *frame = static_cast<const TComPtr<IArrayNew> *>(source->GetDataPointer());
        auto *result = static_cast<TComPtr<IArrayNew> *>(target->GetDataPointer());
        for (std::int32_t i = 0; i < length; ++i) {
            // A nil frame is skipped and its place in the result is left unassigned.
            if (frame[i]) {
                result[i] = DestuffFrame(frame[i].Get(), 0);
            }
        }
    }
    return frames;
}

} // namespace kelvara
