#pragma once

#include "platform/rtl/WideString.h"

#include <array>
#include <cstdint>

namespace kelvara {

// The polarity of a serial line. stNormal: the start bit lies above the mid level and a bit
// reads 1 below it (idle low, as on an RS-232 line); stInverted: the reverse (idle high).
enum TSerialAnalyzerSignalType : std::uint8_t { stNormal, stInverted };

// The configuration of one serial line, stored as its 18 packed little-endian bytes:
// BitRate (bit/s, -1 detects it), DataBits 5 .. 8, Parity (0 none, 1 odd, 2 even, 3 mark,
// 4 space), StopBits 1 or 2, Length (index of a frame's last bit, derived), SignalType,
// MidLevel (the decision threshold in the source's unit) and AutoMidLevel (the threshold
// follows every block).
struct TSerialAnalyzerSettings1
{
    std::int32_t BitRate = -1;
    std::uint8_t DataBits = 8;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 1;
    std::int8_t Length = 9;
    TSerialAnalyzerSignalType SignalType = stNormal;
    double MidLevel = 0;
    bool AutoMidLevel = true;

    friend bool operator==(const TSerialAnalyzerSettings1 &,
                           const TSerialAnalyzerSettings1 &) = default;
};

inline constexpr std::size_t SerialAnalyzerSettingsSize = 18;
using TSerialAnalyzerSettingsBytes = std::array<std::uint8_t, SerialAnalyzerSettingsSize>;

TSerialAnalyzerSettingsBytes SettingsToBytes(const TSerialAnalyzerSettings1 &config) noexcept;
// Reads `size` bytes over `config` (fewer leave the remaining fields as they are), then
// replaces every field outside its range with its default: BitRate -1 or 1 .. 10^9,
// DataBits 5 .. 8, Parity 0 .. 4, StopBits 1 .. 2, SignalType 0 .. 1, a finite MidLevel,
// AutoMidLevel 0 or 1. Length is recomputed.
void SettingsFromBytes(TSerialAnalyzerSettings1 &config,
                       const std::uint8_t *bytes,
                       std::size_t size) noexcept;
// Replaces every field outside its range with its default and recomputes Length.
void SanitizeSettings(TSerialAnalyzerSettings1 &config) noexcept;
// Length := DataBits + StopBits, plus one with a parity bit.
void UpdateFrameLength(TSerialAnalyzerSettings1 &config) noexcept;
// "8N1": data bits, parity letter (N, O, E, M, S; x for another value), stop bits.
WideString ConfigText(const TSerialAnalyzerSettings1 &config);

// The result of checking a received frame.
enum TSerialFrameCheck : std::int32_t {
    sfcOK = 0,
    sfcParityError = 1,
    sfcStartBitError = 2,
    sfcStopBitError = 3
};

// One received character frame: up to 16 sampled bits, the first bit of the frame in the
// most significant bit, and the time of its start bit in seconds on its line's time axis.
class TSerialAnalyzerFrame
{
public:
    // Ignored once 16 bits are there.
    void AddBit(bool b) noexcept;
    void Clear() noexcept;
    // Bit pos of the frame (0 is the start bit); 0 at or beyond 16 and below 0.
    std::uint8_t GetBit(std::int32_t pos) const noexcept;
    // Frame bits 1 .. len as a word, the first one least significant; 0 outside 1 .. 8.
    std::uint8_t GetData(std::int32_t len) const noexcept;
    std::uint8_t BitCount() const noexcept { return FBitCount; }

    double FTime = 0;

private:
    std::uint16_t FData = 0;
    std::uint8_t FBitCount = 0;
};

// Checks a complete frame against its configuration: a start bit at 1, then stop bits all
// at 0 (one stop bit at 1 is enough), then the parity bit.
TSerialFrameCheck CheckFrame(const TSerialAnalyzerSettings1 &config,
                             const TSerialAnalyzerFrame &frame) noexcept;

} // namespace kelvara
