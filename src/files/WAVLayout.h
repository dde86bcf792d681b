#pragma once

#include <array>
#include <cstdint>

namespace kelvara {

// The rules of WAVE audio files shared by the save, the stream format and their panel.

inline constexpr std::array<std::int32_t, 5> WAVStandardRates{11025, 22050, 44100, 48000, 96000};
inline constexpr std::array<std::int32_t, 4> WAVResolutions{8, 16, 32, 64};
inline constexpr std::int32_t WAVMaxChannels = 32;
inline constexpr std::int64_t WAVHeaderSize = 44;
// The "TIME" chunk: header and a 64-bit date-time.
inline constexpr std::int64_t WAVTimeChunkSize = 16;

// 11025 below 11025, 96000 from 96000 up, else the nearer standard rate (the lower one
// halfway between two).
std::int32_t NearestStandardSampleRate(double frequency) noexcept;
// A setting of 1 or more is a fixed rate; -1 the source's rate rounded; others the nearest
// standard rate. Rates that do not fit the field are clamped to 1..0xFFFFFFFF.
std::uint32_t WAVSampleRate(std::int32_t setting, double sourceFrequency) noexcept;
// Bits per sample of a resolution: 64 above 32, 32 above 16, 16 above 8, else 8.
std::int32_t WAVWidthOfBits(std::int32_t bits) noexcept;
// UINT8 for 8 bits, INT16, INT32, INT64 for the others.
std::uint32_t WAVSampleType(std::int32_t width) noexcept;

struct TWAVFormat
{
    std::uint16_t Channels = 1;
    std::uint16_t Width = 16;
    std::uint32_t Rate = 44100;
    std::uint16_t BlockAlign() const noexcept
    {
        return static_cast<std::uint16_t>(Channels * Width / 8);
    }
};

// The 44 bytes in front of the samples, for `dataBytes` of samples and `riffExtra` bytes
// after them (pad byte, "TIME" chunk). nAvgBytesPerSec saturates at 0xFFFFFFFF.
std::array<std::uint8_t, 44> WAVHeader(const TWAVFormat &format,
                                       std::uint64_t dataBytes,
                                       std::uint64_t riffExtra) noexcept;
// The "TIME" chunk of a date-time.
std::array<std::uint8_t, 16> WAVTimeChunk(double dateTime) noexcept;
// Whether a file of `dataBytes` of samples and `riffExtra` bytes after them keeps every size
// field within 32 bits (4 GiB - 1).
bool WAVSizesFit(std::uint64_t dataBytes, std::uint64_t riffExtra) noexcept;

// The panel's entries: channel entry k means k + 1 channels; the frequency list holds
// -2 (nearest standard rate), -1 (the source's rate) and the five standard rates.
std::int32_t WAVChannelEntry(std::int32_t maxChannelCount) noexcept;
std::int32_t WAVResolutionEntry(std::int32_t maxResolution) noexcept;
std::int32_t WAVFrequencyEntry(std::int32_t setting) noexcept;
std::int32_t WAVFrequencyOfEntry(std::int32_t entry) noexcept;

struct TWAVOptions
{
    std::int32_t MaxChannelCount = 2;
    std::int32_t MaxResolution = 16;
    std::int32_t SampleFrequency = -2;
    bool operator==(const TWAVOptions &) const = default;
};

} // namespace kelvara
