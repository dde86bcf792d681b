/*
 * Writes a stretch of samples from one or more sources to a stream in one output type, interleaved
 * frame by frame. WriteStreamData first checks and prepares a TSourceState for each source, then
 * takes one of three paths: a single write straight from the source's memory, the combined
 * conversion of TFloat64To16, or a general loop that converts each source and then interleaves.
 * Both loops work in passes of at most PassSamples samples per source, which keeps the buffers
 * small whatever the count. The preparation has to come first, because it decides the path and
 * turns down unusable types before the stream is touched.
 */
#include "files/StreamData.h"

#include "common/SampleRoutines.h"
#include "platform/rtl/TStream.h"
#include "signals/ISource.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace kelvara {

namespace {

// The first limits how many samples of each source are converted at a time, the second is the size
// aimed at for one interleaved write.
constexpr std::int64_t PassSamples = 8192;
constexpr std::int64_t InterleaveBytes = 65536;

// One source for the duration of a call.
struct TSourceState
{
    std::uint32_t Type = 0;
    std::int64_t SampleSize = 0;
    // When false, Converted stays empty and the samples are taken directly from the source.
    bool NeedsConversion = false;
    bool FlipSign = false;
    bool ClampFirst = false;
    // The general loop moves this on after each pass; the FLOAT64 path leaves it at the first
    // sample and passes positions instead.
    const std::uint8_t *Read = nullptr;
    double MinVal = 0;
    double MaxVal = 0;
    std::vector<std::uint8_t> Converted;
};

// Integer codes of one width and other signedness: the same value is the code with its top
// bit flipped.
bool SameWidthOtherSign(std::uint32_t a, std::uint32_t b) noexcept
{
    const bool aInt = (a & dtIntegerTypes) != 0;
    const bool bInt = (b & dtIntegerTypes) != 0;
    // INT16 with UINT16 qualifies; INT16 with INT32 does not, as the value would have to be scaled
    // as well.
    return aInt && bInt && a != b && DataTypeSize(a) == DataTypeSize(b)
           && ((a & dtSignedTypes) != 0) != ((b & dtSignedTypes) != 0);
}

// Clamping before a conversion to integers changes nothing when the conversion's own
// saturation already maps everything below the range to the clamped bottom's code and
// everything above to the clamped top's code: the conversion is monotone and the clamp
// leaves the values between (and NaN) alone. Checked at the extremes for FLOAT64 samples.
bool ClampIsSaturation(std::uint32_t outputType, std::int32_t bits, double rangeMin, double rangeMax)
{
    // Written as a negation so that a NaN limit is turned away together with an empty or reversed
    // range.
    if (!(rangeMin < rangeMax)) {
        return false;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    double clamped[2] = {-inf, inf};
    const double extremes[2] = {-inf, inf};
    // The infinities come back as the bottom and top of the clamp, which are then converted beside
    // the unclamped infinities.
    ClampFloatSamples(clamped, dtFloat64, 2, rangeMin, rangeMax, bits);
    if (!(clamped[0] <= clamped[1])) {
        return false;
    }
    // Room for two samples of up to 8 bytes each.
    std::uint8_t fromClamped[16];
    std::uint8_t fromExtremes[16];
    // A conversion that fails counts as a difference, so the clamp is then kept.
    return ConvertSamples(clamped, fromClamped, dtFloat64, outputType, 2, rangeMin, rangeMax)
           && ConvertSamples(extremes, fromExtremes, dtFloat64, outputType, 2, rangeMin, rangeMax)
           && std::memcmp(fromClamped, fromExtremes, static_cast<std::size_t>(2 * DataTypeSize(outputType))) == 0;
}

// The flip works in both directions: INT16 0 (0x0000) becomes UINT16 32768 (0x8000), and back.
// `size` is the width of both types.
void FlipSignBits(const std::uint8_t *src, std::uint8_t *dst, std::int64_t count, std::int64_t size)
{
    std::memcpy(dst, src, static_cast<std::size_t>(count * size));
    // Little-endian: the top bit lies in the last byte of each sample.
    for (std::int64_t i = 0; i < count; ++i) {
        dst[i * size + size - 1] ^= 0x80;
    }
}

// With the width known at compile time each memcpy can become a plain load and store instead of a
// call.
template <std::int64_t Size>
void InterleaveFixed(std::uint8_t *out,
                     const std::vector<const std::uint8_t *> &from,
                     std::int64_t firstFrame,
                     std::int64_t frames)
{
    const std::size_t sourceCount = from.size();
    // Two sources get a loop without the inner one. With Size 2, frame 3 goes to bytes 12 and 13
    // from the first source and to bytes 14 and 15 from the second.
    if (sourceCount == 2) {
        const std::uint8_t *a = from[0] + firstFrame * Size;
        const std::uint8_t *b = from[1] + firstFrame * Size;
        for (std::int64_t f = 0; f < frames; ++f) {
            std::memcpy(out + 2 * f * Size, a + f * Size, Size);
            std::memcpy(out + (2 * f + 1) * Size, b + f * Size, Size);
        }
        return;
    }
    for (std::int64_t f = 0; f < frames; ++f) {
        for (std::size_t s = 0; s < sourceCount; ++s) {
            std::memcpy(out, from[s] + (firstFrame + f) * Size, Size);
            out += Size;
        }
    }
}

void Interleave(std::uint8_t *out,
                const std::vector<const std::uint8_t *> &from,
                std::int64_t size,
                std::int64_t firstFrame,
                std::int64_t frames)
{
    switch (size) {
    case 1: InterleaveFixed<1>(out, from, firstFrame, frames); return;
    case 2: InterleaveFixed<2>(out, from, firstFrame, frames); return;
    case 4: InterleaveFixed<4>(out, from, firstFrame, frames); return;
    case 8: InterleaveFixed<8>(out, from, firstFrame, frames); return;
    default: break;
    }
    // Widths without a fixed version take the same order with a copy length known at run time.
    for (std::int64_t f = 0; f < frames; ++f) {
        for (const std::uint8_t *source : from) {
            std::memcpy(out, source + (firstFrame + f) * size, static_cast<std::size_t>(size));
            out += size;
        }
    }
}

// FLOAT64 samples of one or two sources straight to 16-bit codes, interleaved in the same
// pass: the codes ConvertSamples gives, u = round((v - min) * 2^16 / (max - min)) saturated
// to 0 .. 65535 with NaN as 0, halves to even, then the top bit flipped for INT16.
class TFloat64To16
{
public:
    TFloat64To16(std::span<const TSourceState> states, bool toSigned)
        : FFlip(toSigned ? 0x8000 : 0)
    {
        // Takes must have accepted the states: there is room for two, and the division needs an
        // extent other than 0. For a range of -1 to 1 scale and offset are both 32768, so -1 gives
        // 0, 0 gives 32768, and 1 gives 65536, which saturates to 65535.
        for (std::size_t s = 0; s < states.size(); ++s) {
            const double extent = states[s].MaxVal - states[s].MinVal;
            FScale[s] = 65536.0 / extent;
            FOffset[s] = -states[s].MinVal * FScale[s];
        }
    }
    static bool Takes(std::span<const TSourceState> states, std::uint32_t outputType)
    {
        if ((outputType != dtInt16 && outputType != dtUInt16) || states.size() > 2) {
            return false;
        }
        return std::all_of(states.begin(), states.end(), [](const TSourceState &state) {
            // The formula needs a finite scale and offset. An extent of 1e-310 is not 0 but makes
            // the scale infinite, and a NaN limit makes it NaN; such sources go through the
            // general loop. So do those that need a clamp, which Convert does not apply.
            const double extent = state.MaxVal - state.MinVal;
            const double scale = 65536.0 / extent;
            return state.Type == dtFloat64 && !state.ClampFirst && extent != 0 && std::isfinite(scale)
                   && std::isfinite(-state.MinVal * scale);
        });
    }
    // Frames [first, first + frames) of `from` (one pointer a source) into `out`.
    void Convert(std::uint16_t *out, const double *const *from, std::size_t sourceCount, std::int64_t first,
                 std::int64_t frames) const
    {
        // Shared by the vector loops and the loop at the end, which does the frames they leave
        // over: of 10 frames from one source, 8 and then 2. Without SSE2 it does them all.
        std::int64_t f = 0;
#if defined(__SSE2__)
        // _mm_packs_epi32 saturates to signed 16 bits and would cut codes above 32767, so the
        // codes are lowered by 32768 first. That already is the INT16 code, hence a flip of 0 for
        // INT16; for UINT16 the flip undoes the shift: 40000 becomes 7232 and then 40000 again.
        const __m128i bias = _mm_set1_epi32(32768);
        const __m128i flip = _mm_set1_epi16(static_cast<std::int16_t>(FFlip ^ 0x8000));
        // In registers: the stores below may alias anything, members would be read again.
        const __m128d scale[2] = {_mm_set1_pd(FScale[0]), _mm_set1_pd(FScale[1])};
        const __m128d offset[2] = {_mm_set1_pd(FOffset[0]), _mm_set1_pd(FOffset[1])};
        if (sourceCount == 2) {
            const double *a = from[0] + first;
            const double *b = from[1] + first;
            for (; f + 4 <= frames; f += 4) {
                // Eight doubles fill one 64-byte cache line, so one request per source for every
                // second block is enough.
                if ((f & 7) == 0) {
                    Prefetch(a + f);
                    Prefetch(b + f);
                }
                const __m128i codesA = Codes4(a + f, scale[0], offset[0]);
                const __m128i codesB = Codes4(b + f, scale[1], offset[1]);
                // Gives a0 b0 a1 b1 here and a2 b2 a3 b3 below, so the packed result is four
                // frames in output order.
                const __m128i low = _mm_sub_epi32(_mm_unpacklo_epi32(codesA, codesB), bias);
                const __m128i high = _mm_sub_epi32(_mm_unpackhi_epi32(codesA, codesB), bias);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 2 * f),
                                 _mm_xor_si128(_mm_packs_epi32(low, high), flip));
            }
        } else {
            const double *a = from[0] + first;
            for (; f + 8 <= frames; f += 8) {
                Prefetch(a + f);
                const __m128i low = _mm_sub_epi32(Codes4(a + f, scale[0], offset[0]), bias);
                const __m128i high = _mm_sub_epi32(Codes4(a + f + 4, scale[0], offset[0]), bias);
                _mm_storeu_si128(reinterpret_cast<__m128i *>(out + f),
                                 _mm_xor_si128(_mm_packs_epi32(low, high), flip));
            }
        }
#endif
        for (; f < frames; ++f) {
            for (std::size_t s = 0; s < sourceCount; ++s) {
                const std::uint16_t code = Code(from[s][first + f], s);
                std::memcpy(out + static_cast<std::size_t>(f) * sourceCount + s, &code, sizeof code);
            }
        }
    }

private:
    std::uint16_t Code(double value, std::size_t source) const noexcept
    {
        constexpr double top = 65535.0;
        double x = value * FScale[source] + FOffset[source];
        // A NaN fails the comparison and becomes 0 here, so this bound has to come before the
        // upper one. Limiting before rounding also keeps the result within 16 bits.
        x = x > 0 ? x : 0;
        x = x < top ? x : top;
        // Adding 2^52 rounds to an integer, halves to even, and leaves it in the low bits.
        const double shifted = x + 0x1p52;
        // 2.5 ends as 2 and 3.5 as 4. This relies on the default rounding mode, as does the vector
        // conversion.
        std::uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        return static_cast<std::uint16_t>(static_cast<std::uint16_t>(bits) ^ FFlip);
    }
#if defined(__SSE2__)
    // Asks for the cache line PrefetchBytes ahead of `at`: the samples are read once, from
    // memory, and the processor's own prefetching does not keep two streams ahead far
    // enough. A prefetch never faults, also past the end; the address is plain arithmetic.
    static void Prefetch(const double *at) noexcept
    {
        constexpr std::uintptr_t PrefetchBytes = 2048;
        _mm_prefetch(reinterpret_cast<const char *>(reinterpret_cast<std::uintptr_t>(at) + PrefetchBytes),
                     _MM_HINT_T0);
    }
    // Four codes as 32-bit integers. maxpd answers its second operand for a NaN, so NaN
    // gives 0; the conversion rounds halves to even as the addition of 2^52 does.
    static __m128i Codes4(const double *values, __m128d scale, __m128d offset) noexcept
    {
        const __m128d top = _mm_set1_pd(65535.0);
        const __m128d zero = _mm_setzero_pd();
        const __m128d x0 = _mm_min_pd(
            _mm_max_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(values), scale), offset), zero), top);
        const __m128d x1 = _mm_min_pd(
            _mm_max_pd(_mm_add_pd(_mm_mul_pd(_mm_loadu_pd(values + 2), scale), offset), zero), top);
        // Each conversion leaves two integers in the lower half of its register; joining the
        // halves keeps the order of the samples.
        return _mm_unpacklo_epi64(_mm_cvtpd_epi32(x0), _mm_cvtpd_epi32(x1));
    }
#endif

    // With one source the second entries stay 0; Convert loads both entries in either case.
    double FScale[2] = {};
    double FOffset[2] = {};
    std::uint16_t FFlip;
};

} // namespace

// False means no sources, a type without a size, or a conversion that was refused. A negative
// firstSample counts as 0 and a negative count as no samples. The source's length is not asked
// for, so the caller has to make sure that the requested samples exist in each source.
bool WriteStreamData(TStream &stream,
                     std::span<ISource *const> sources,
                     std::int32_t firstSample,
                     std::int32_t count,
                     std::uint32_t outputType,
                     bool clamp)
{
    if (sources.empty()) {
        return false;
    }
    const std::int64_t outSize = DataTypeSize(outputType);
    if (outSize == 0) {
        return false;
    }
    const std::int64_t n = std::max<std::int32_t>(count, 0);
    const std::int64_t sourceCount = static_cast<std::int64_t>(sources.size());
    const std::int64_t passMax = std::min(n, PassSamples);
    const bool outputIsFloat = (outputType & dtFloatTypes) != 0;

    std::vector<TSourceState> states(sources.size());
    bool anyClamp = false;
    for (std::size_t s = 0; s < sources.size(); ++s) {
        ISource *source = sources[s];
        TSourceState &state = states[s];
        state.Type = source->GetDataTypeSI();
        state.SampleSize = DataTypeSize(state.Type);
        if (state.SampleSize == 0) {
            return false;
        }
        state.NeedsConversion = state.Type != outputType;
        state.MinVal = source->GetMinVal();
        state.MaxVal = source->GetMaxVal();
        state.Read = static_cast<const std::uint8_t *>(source->GetDataPointer())
                     + static_cast<std::int64_t>(std::max<std::int32_t>(firstSample, 0))
                           * state.SampleSize;
        if (!state.NeedsConversion) {
            continue;
        }
        state.FlipSign = SameWidthOtherSign(state.Type, outputType);
        // Clamping matters just for float samples that become integers. Where the conversion's
        // saturation gives the same codes the clamp is dropped, which also lets FLOAT64 sources
        // take the combined path below.
        state.ClampFirst = clamp && (state.Type & dtFloatTypes) != 0 && !outputIsFloat
                           && !(state.Type == dtFloat64
                                && ClampIsSaturation(outputType, static_cast<std::int32_t>(outSize * 8),
                                                     state.MinVal, state.MaxVal));
        anyClamp = anyClamp || state.ClampFirst;
        state.Converted.resize(static_cast<std::size_t>(std::max<std::int64_t>(passMax, 1) * outSize));
        // A pair the conversion does not take fails the call before anything is written.
        if (!state.FlipSign && n > 0
            && !ConvertSamples(state.Read, state.Converted.data(), state.Type, outputType, 1,
                               state.MinVal, state.MaxVal)) {
            return false;
        }
    }
    // Placed after the loop, so a call for no samples still fails on a source type without a size.
    if (n == 0) {
        return true;
    }

    // No buffer is needed here: the samples already lie in memory as the stream is to hold them.
    if (sourceCount == 1 && !states[0].NeedsConversion) {
        stream.WriteBuffer(states[0].Read, n * outSize);
        return true;
    }

    std::int64_t frameCount = 0;
    std::vector<std::uint8_t> interleaved;
    if (sourceCount >= 2) {
        // Rounded up to whole frames: three 2-byte sources make 6-byte frames, so 10923 frames or
        // 65538 bytes. Eight 4-byte sources give 2048 frames, four writes for a full pass. When
        // the result exceeds a pass, as with the 16384 frames of two 2-byte sources, the loops
        // below cut each write at the end of the pass.
        frameCount = (InterleaveBytes + outSize * sourceCount - 1) / (outSize * sourceCount);
        frameCount = std::min({frameCount, n, sourceCount * PassSamples});
        interleaved.resize(static_cast<std::size_t>(frameCount * outSize * sourceCount));
    }
    std::vector<double> scratch;
    if (anyClamp) {
        scratch.resize(static_cast<std::size_t>(passMax));
    }

    std::vector<const std::uint8_t *> from(sources.size());
    if (TFloat64To16::Takes(states, outputType)) {
        // The same passes and writes as below, converted and interleaved at once.
        const TFloat64To16 convert(states, outputType == dtInt16);
        // The buffer was sized for two or more sources only; with one it holds the codes of a
        // whole pass.
        if (sourceCount == 1) {
            frameCount = passMax;
            interleaved.resize(static_cast<std::size_t>(frameCount * outSize));
        }
        const double *read[2] = {};
        for (std::size_t s = 0; s < states.size(); ++s) {
            read[s] = reinterpret_cast<const double *>(states[s].Read);
        }
        // A stream that can lend space receives the codes directly, which saves the copy from the
        // buffer. It may also decline a block, so this is decided block by block.
        auto *lending = dynamic_cast<TSpaceLendingStream *>(&stream);
        for (std::int64_t pass = 0; pass < n; pass += PassSamples) {
            const std::int64_t k = std::min(n - pass, PassSamples);
            for (std::int64_t done = 0; done < k; done += frameCount) {
                const std::int64_t frames = std::min(frameCount, k - done);
                const std::int64_t bytes = frames * outSize * sourceCount;
                std::uint8_t *space = lending != nullptr ? lending->LendSpace(bytes) : nullptr;
                if (space != nullptr && reinterpret_cast<std::uintptr_t>(space) % alignof(std::uint16_t) == 0) {
                    convert.Convert(reinterpret_cast<std::uint16_t *>(space), read, states.size(), pass + done,
                                    frames);
                    // Lent space counts as written through this call. Space that is not aligned
                    // for 16-bit codes is not kept, and its block goes through the buffer below.
                    lending->KeepSpace(bytes);
                    continue;
                }
                convert.Convert(reinterpret_cast<std::uint16_t *>(interleaved.data()), read,
                                states.size(), pass + done, frames);
                stream.WriteBuffer(interleaved.data(), bytes);
            }
        }
        return true;
    }
    // 20000 samples make passes of 8192, 8192 and 3616.
    for (std::int64_t remaining = n; remaining > 0; remaining -= PassSamples) {
        const std::int64_t k = std::min(remaining, PassSamples);
        for (std::size_t s = 0; s < states.size(); ++s) {
            TSourceState &state = states[s];
            if (!state.NeedsConversion) {
                from[s] = state.Read;
                continue;
            }
            bool converted = true;
            if (state.FlipSign) {
                FlipSignBits(state.Read, state.Converted.data(), k, outSize);
            } else if (state.ClampFirst) {
                // ClampFloatSamples changes the samples in place, so it gets a copy and the
                // source's own data stays as it is.
                std::memcpy(scratch.data(), state.Read, static_cast<std::size_t>(k * state.SampleSize));
                ClampFloatSamples(scratch.data(), state.Type, static_cast<std::uint32_t>(k),
                                  state.MinVal, state.MaxVal, static_cast<std::int32_t>(outSize * 8));
                converted = ConvertSamples(scratch.data(), state.Converted.data(), state.Type,
                                           outputType, static_cast<std::uint32_t>(k), state.MinVal,
                                           state.MaxVal);
            } else {
                converted = ConvertSamples(state.Read, state.Converted.data(), state.Type, outputType,
                                           static_cast<std::uint32_t>(k), state.MinVal, state.MaxVal);
            }
            if (!converted) {
                // Passes before this one are already in the stream, so false does not mean here
                // that nothing was written.
                return false;
            }
            from[s] = state.Converted.data();
        }
        if (sourceCount == 1) {
            stream.WriteBuffer(from[0], k * outSize);
        } else {
            for (std::int64_t done = 0; done < k; done += frameCount) {
                const std::int64_t frames = std::min(frameCount, k - done);
                // The pointers in `from` start at the current pass, so `done` counts from there
                // and not from the first sample of the call.
                Interleave(interleaved.data(), from, outSize, done, frames);
                stream.WriteBuffer(interleaved.data(), frames * outSize * sourceCount);
            }
        }
        for (TSourceState &state : states) {
            // Steps by the width of the source's type, which can differ from the output's.
            state.Read += k * state.SampleSize;
        }
    }
    return true;
}

} // namespace kelvara
