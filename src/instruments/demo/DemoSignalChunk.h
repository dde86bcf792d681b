#pragma once

#include "instruments/demo/DemoSignal.h"

#include <array>
#include <cstddef>
#include <span>

namespace kelvara {

// The chunk "DCSI" of a demonstration channel: 56 bytes, little-endian: Int32 wave code (0
// sine, 1 square, 2 triangle), 4 bytes of padding (written as zeros), then Doubles:
// frequency, amplitude, offset, phase in radians, noise factor, symmetry.
inline constexpr std::size_t DemoSignalChunkSize = 56;
// Older entries end before the symmetry.
inline constexpr std::size_t DemoSignalOlderChunkSize = 48;

std::array<std::byte, DemoSignalChunkSize> EncodeDemoSignal(const TDemoSignal &signal) noexcept;

// What a "DCSI" entry of any length gives: the kind (any code but 1 and 2 is a sine) when
// its code is there, the five values (phase in periods) only when all of them are there
// (48 bytes), and the symmetry, 0.5 when the entry is shorter than 56 bytes. Bytes beyond
// 56 are ignored.
struct TDecodedDemoSignal
{
    bool HasKind = false;
    TDemoSignalKind Kind = TDemoSignalKind::dkSine;
    bool HasValues = false;
    double Frequency = 0;
    double Amplitude = 0;
    double Offset = 0;
    double Phase = 0;
    double NoiseFactor = 0;
    double Symmetry = 0.5;
};
TDecodedDemoSignal DecodeDemoSignal(std::span<const std::byte> bytes) noexcept;

} // namespace kelvara
