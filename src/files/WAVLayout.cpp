/*
 * Holds the arithmetic of WAVE files as functions without shared state: choosing rate and sample
 * width, building the header and "TIME" chunk as byte arrays, and mapping settings to list entries
 * and back. Put and PutID place every field at a fixed offset, so the result does not depend on
 * struct padding or the machine's byte order. Sizes too large for their field are clamped in the
 * header, and WAVSizesFit tells beforehand whether that would happen.
 */
#include "files/WAVLayout.h"

#include "common/SampleRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kelvara {

namespace {

// Stores the lowest byte first, as RIFF requires: 44100 (0xAC44) in 4 bytes becomes 44 AC 00 00.
// Bits beyond `size` bytes are dropped, so callers clamp first.
template <std::size_t N>
void Put(std::array<std::uint8_t, N> &bytes, std::size_t at, std::uint64_t value, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

template <std::size_t N>
void PutID(std::array<std::uint8_t, N> &bytes, std::size_t at, const char *id)
{
    std::memcpy(bytes.data() + at, id, 4);
}

} // namespace

std::int32_t NearestStandardSampleRate(double frequency) noexcept
{
    // Written as a negation so that NaN, which fails every comparison, also gets the lowest rate.
    if (!(frequency > WAVStandardRates.front())) {
        return WAVStandardRates.front();
    }
    if (frequency >= WAVStandardRates.back()) {
        return WAVStandardRates.back();
    }
    for (std::size_t i = 1; i < WAVStandardRates.size(); ++i) {
        const double upper = WAVStandardRates[i];
        if (frequency <= upper) {
            const double lower = WAVStandardRates[i - 1];
            // 46000 is 1900 above 44100 and 2000 below 48000, so it gives 44100; `<=` sends a tie
            // such as 33075 down to 22050.
            return frequency - lower <= upper - frequency ? WAVStandardRates[i - 1]
                                                          : WAVStandardRates[i];
        }
    }
    return WAVStandardRates.back();
}

std::uint32_t WAVSampleRate(std::int32_t setting, double sourceFrequency) noexcept
{
    if (setting >= 1) {
        return static_cast<std::uint32_t>(setting);
    }
    if (setting == -1) {
        const double rounded = std::round(sourceFrequency);
        // The limit is applied before the cast because converting a double outside the target's
        // range is undefined. NaN and anything rounding below 1 give 1.
        return rounded >= 1 ? static_cast<std::uint32_t>(std::min(rounded, 4294967295.0)) : 1;
    }
    return static_cast<std::uint32_t>(NearestStandardSampleRate(sourceFrequency));
}

std::int32_t WAVWidthOfBits(std::int32_t bits) noexcept
{
    return bits > 32 ? 64 : bits > 16 ? 32 : bits > 8 ? 16 : 8;
}

std::uint32_t WAVSampleType(std::int32_t width) noexcept
{
    switch (width) {
    case 8:
        return dtUInt8;
    case 16:
        return dtInt16;
    case 32:
        return dtInt32;
    default:
        return dtInt64;
    }
}

std::array<std::uint8_t, 44> WAVHeader(const TWAVFormat &format,
                                       std::uint64_t dataBytes,
                                       std::uint64_t riffExtra) noexcept
{
    std::array<std::uint8_t, 44> h{};
    PutID(h, 0, "RIFF");
    // The RIFF size leaves out its own 8 bytes of ID and size, hence 44 - 8 = 36. One second of
    // 16-bit stereo at 44100 has 176400 data bytes and gives 176436.
    Put(h, 4, std::min<std::uint64_t>(36 + dataBytes + riffExtra, 0xFFFFFFFF), 4);
    PutID(h, 8, "WAVE");
    PutID(h, 12, "fmt ");
    Put(h, 16, 16, 4);
    Put(h, 20, 1, 2);
    Put(h, 22, format.Channels, 2);
    Put(h, 24, format.Rate, 4);
    // Widened to 64 bits before multiplying, so that a product beyond 32 bits is clamped instead
    // of wrapping.
    Put(h, 28, std::min<std::uint64_t>(std::uint64_t{format.BlockAlign()} * format.Rate, 0xFFFFFFFF), 4);
    Put(h, 32, format.BlockAlign(), 2);
    Put(h, 34, format.Width, 2);
    PutID(h, 36, "data");
    Put(h, 40, std::min<std::uint64_t>(dataBytes, 0xFFFFFFFF), 4);
    return h;
}

std::array<std::uint8_t, 16> WAVTimeChunk(double dateTime) noexcept
{
    std::array<std::uint8_t, 16> chunk{};
    PutID(chunk, 0, "TIME");
    Put(chunk, 4, 8, 4);
    std::uint64_t bits = 0;
    // Copies the bit pattern of the double, without converting its value to an integer.
    std::memcpy(&bits, &dateTime, 8);
    Put(chunk, 8, bits, 8);
    return chunk;
}

bool WAVSizesFit(std::uint64_t dataBytes, std::uint64_t riffExtra) noexcept
{
    // Testing `dataBytes` by itself first keeps a huge value from wrapping the sum round to a
    // small one. With nothing after the samples the limit is 4294967259 bytes.
    return dataBytes <= 0xFFFFFFFF && 36 + dataBytes + riffExtra <= 0xFFFFFFFF;
}

std::int32_t WAVChannelEntry(std::int32_t maxChannelCount) noexcept
{
    if (maxChannelCount < 1) {
        maxChannelCount = 2;
    }
    return std::min(maxChannelCount, WAVMaxChannels) - 1;
}

std::int32_t WAVResolutionEntry(std::int32_t maxResolution) noexcept
{
    // Relies on the table ascending: 24 stops at entry 2 (32 bits), and anything above 64 falls to
    // the last entry.
    for (std::size_t i = 0; i < WAVResolutions.size(); ++i) {
        if (WAVResolutions[i] >= maxResolution) {
            return static_cast<std::int32_t>(i);
        }
    }
    return static_cast<std::int32_t>(WAVResolutions.size()) - 1;
}

std::int32_t WAVFrequencyEntry(std::int32_t setting) noexcept
{
    if (setting == -1) {
        return 1;
    }
    // Only exact rates match: 48000 is at index 3 and gives entry 5. Any other value, such as
    // 8000, gives entry 0, which WAVFrequencyOfEntry turns into -2.
    const auto *found = std::find(WAVStandardRates.begin(), WAVStandardRates.end(), setting);
    return found == WAVStandardRates.end() ? 0
                                           : 2 + static_cast<std::int32_t>(found - WAVStandardRates.begin());
}

std::int32_t WAVFrequencyOfEntry(std::int32_t entry) noexcept
{
    // The two leading entries shift the table by 2, so entry 5 reads index 3, 48000. Entries
    // outside the list, negative ones included, count as entry 0.
    if (entry >= 2 && entry < 2 + static_cast<std::int32_t>(WAVStandardRates.size())) {
        return WAVStandardRates[static_cast<std::size_t>(entry - 2)];
    }
    return entry == 1 ? -1 : -2;
}

} // namespace kelvara
