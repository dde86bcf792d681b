#include "files/StreamData.h"

#include "common/SampleRoutines.h"
#include "platform/rtl/TStream.h"
#include "signals/ISource.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace kelvara {

namespace {

constexpr std::int64_t PassSamples = 8192;
constexpr std::int64_t InterleaveBytes = 65536;

// One source for the duration of a call.
struct TSourceState
{
    std::uint32_t Type = 0;
    std::int64_t SampleSize = 0;
    bool NeedsConversion = false;
    bool FlipSign = false;
    bool ClampFirst = false;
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
    return aInt && bInt && a != b && DataTypeSize(a) == DataTypeSize(b)
           && ((a & dtSignedTypes) != 0) != ((b & dtSignedTypes) != 0);
}

// Clamping before a conversion to integers changes nothing when the conversion's own
// saturation already maps everything below the range to the clamped bottom's code and
// everything above to the clamped top's code: the conversion is monotone and the clamp
// leaves the values between (and NaN) alone. Checked at the extremes for FLOAT64 samples.
bool ClampIsSaturation(std::uint32_t outputType, std::int32_t bits, double rangeMin, double rangeMax)
{
    if (!(rangeMin < rangeMax)) {
        return false;
    }
    constexpr double inf = std::numeric_limits<double>::infinity();
    double clamped[2] = {-inf, inf};
    const double extremes[2] = {-inf, inf};
    ClampFloatSamples(clamped, dtFloat64, 2, rangeMin, rangeMax, bits);
    if (!(clamped[0] <= clamped[1])) {
        return false;
    }
    std::uint8_t fromClamped[16];
    std::uint8_t fromExtremes[16];
    return ConvertSamples(clamped, fromClamped, dtFloat64, outputType, 2, rangeMin, rangeMax)
           && ConvertSamples(extremes, fromExtremes, dtFloat64, outputType, 2, rangeMin, rangeMax)
           && std::memcmp(fromClamped, fromExtremes, static_cast<std::size_t>(2 * DataTypeSize(outputType))) == 0;
}

void FlipSignBits(const std::uint8_t *src, std::uint8_t *dst, std::int64_t count, std::int64_t size)
{
    std::memcpy(dst, src, static_cast<std::size_t>(count * size));
    // Little-endian: the top bit lies in the last byte of each sample.
    for (std::int64_t i = 0; i < count; ++i) {
        dst[i * size + size - 1] ^= 0x80;
    }
}

template <std::int64_t Size>
void InterleaveFixed(std::uint8_t *out,
                     const std::vector<const std::uint8_t *> &from,
                     std::int64_t firstFrame,
                     std::int64_t frames)
{
    const std::size_t sourceCount = from.size();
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
    for (std::int64_t f = 0; f < frames; ++f) {
        for (const std::uint8_t *source : from) {
            std::memcpy(out, source + (firstFrame + f) * size, static_cast<std::size_t>(size));
            out += size;
        }
    }
}

} // namespace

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
    if (n == 0) {
        return true;
    }

    if (sourceCount == 1 && !states[0].NeedsConversion) {
        stream.WriteBuffer(states[0].Read, n * outSize);
        return true;
    }

    std::int64_t frameCount = 0;
    std::vector<std::uint8_t> interleaved;
    if (sourceCount >= 2) {
        frameCount = (InterleaveBytes + outSize * sourceCount - 1) / (outSize * sourceCount);
        frameCount = std::min({frameCount, n, sourceCount * PassSamples});
        interleaved.resize(static_cast<std::size_t>(frameCount * outSize * sourceCount));
    }
    std::vector<double> scratch;
    if (anyClamp) {
        scratch.resize(static_cast<std::size_t>(passMax));
    }

    std::vector<const std::uint8_t *> from(sources.size());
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
                return false;
            }
            from[s] = state.Converted.data();
        }
        if (sourceCount == 1) {
            stream.WriteBuffer(from[0], k * outSize);
        } else {
            for (std::int64_t done = 0; done < k; done += frameCount) {
                const std::int64_t frames = std::min(frameCount, k - done);
                Interleave(interleaved.data(), from, outSize, done, frames);
                stream.WriteBuffer(interleaved.data(), frames * outSize * sourceCount);
            }
        }
        for (TSourceState &state : states) {
            state.Read += k * state.SampleSize;
        }
    }
    return true;
}

} // namespace kelvara
