/*
 * Converts a demonstration signal to and from its fixed 56-byte entry. Both directions use the
 * same byte offsets and the same wave codes, so a change to one must be made in the other. Phase
 * is in periods in memory and in radians in the entry.
 */
#include "instruments/demo/DemoSignalChunk.h"

#include <cstdint>
#include <cstring>
#include <numbers>

namespace kelvara {

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

template <class T>
void Put(std::byte *at, T value) noexcept
{
    // Copying bytes avoids any demand on the alignment of the buffer.
    std::memcpy(at, &value, sizeof value);
}

template <class T>
T Get(const std::byte *at) noexcept
{
    T value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

} // namespace

std::array<std::byte, DemoSignalChunkSize> EncodeDemoSignal(const TDemoSignal &signal) noexcept
{
    // The zero fill also sets bytes 4 to 7, which no Put below writes.
    std::array<std::byte, DemoSignalChunkSize> bytes{};
    std::int32_t code = 0;
    if (signal.Kind == TDemoSignalKind::dkBlock) {
        code = 1;
    } else if (signal.Kind == TDemoSignalKind::dkTriangle) {
        code = 2;
    }
    Put(&bytes[0], code);
    Put(&bytes[8], signal.Frequency);
    Put(&bytes[16], signal.Amplitude);
    Put(&bytes[24], signal.Offset);
    // A quarter period, 0.25, is stored as about 1.5708.
    Put(&bytes[32], signal.Phase * TwoPi);
    Put(&bytes[40], signal.NoiseFactor);
    Put(&bytes[48], signal.Symmetry);
    return bytes;
}

TDecodedDemoSignal DecodeDemoSignal(std::span<const std::byte> bytes) noexcept
{
    TDecodedDemoSignal decoded;
    // Each length check opens one more part: 4 bytes give the kind, 48 add the five values, 56 the
    // symmetry. A 20-byte entry thus yields only its kind.
    if (bytes.size() >= 4) {
        decoded.HasKind = true;
        switch (Get<std::int32_t>(&bytes[0])) {
        case 1:
            decoded.Kind = TDemoSignalKind::dkBlock;
            break;
        case 2:
            decoded.Kind = TDemoSignalKind::dkTriangle;
            break;
        default:
            decoded.Kind = TDemoSignalKind::dkSine;
            break;
        }
    }
    if (bytes.size() >= 48) {
        decoded.HasValues = true;
        decoded.Frequency = Get<double>(&bytes[8]);
        decoded.Amplitude = Get<double>(&bytes[16]);
        decoded.Offset = Get<double>(&bytes[24]);
        decoded.Phase = Get<double>(&bytes[32]) / TwoPi;
        decoded.NoiseFactor = Get<double>(&bytes[40]);
    }
    // For a shorter entry the symmetry keeps its default of 0.5.
    if (bytes.size() >= DemoSignalChunkSize) {
        decoded.Symmetry = Get<double>(&bytes[48]);
    }
    return decoded;
}

} // namespace kelvara
