#pragma once

// CAN frames as bit sequences for the decoder tests and benchmarks, written from the bus
// rules and sharing no code with the decoders. A bit is true when recessive (1) and false
// when dominant (0).

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara::test {

struct TCanFrameFields
{
    std::uint32_t nID = 0; // 11 bits, or 29 with bExtended
    bool bExtended = false;
    bool bRemote = false;
    std::uint8_t nDLC = 0; // 0 .. 15; at most 8 data bytes are sent
    std::array<std::uint8_t, 8> data{};
    bool bAcknowledged = true;
};

struct TCanFrameFaults
{
    // Index of a bit of the finished frame (stuffed) to turn round; -1 for none.
    int nFlipBit = -1;
    // Sends a CRC one off the right one.
    bool bSpoilCrc = false;
    // Cuts the finished frame to this many bits; -1 keeps all.
    int nCutAfter = -1;
};

using TBits = std::vector<bool>;

inline void AppendBits(TBits &bits, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i) {
        bits.push_back(((value >> i) & 1u) != 0);
    }
}

// CRC-15 (polynomial 0x4599, start 0) over the bits.
inline std::uint16_t CanCrc15(const TBits &bits)
{
    std::uint16_t crc = 0;
    for (const bool bit : bits) {
        const bool top = ((crc >> 14) & 1u) != 0;
        crc = static_cast<std::uint16_t>((crc << 1) & 0x7FFF);
        if (top != bit) {
            crc ^= 0x4599;
        }
    }
    return crc;
}

// Start of frame to the last data bit, without stuff bits.
inline TBits CanFrameHead(const TCanFrameFields &f)
{
    TBits bits{false};
    if (f.bExtended) {
        AppendBits(bits, (f.nID >> 18) & 0x7FF, 11);
        bits.push_back(true); // SRR
        bits.push_back(true); // IDE
        AppendBits(bits, f.nID & 0x3FFFF, 18);
        bits.push_back(f.bRemote);
        bits.push_back(false); // r1
        bits.push_back(false); // r0
    } else {
        AppendBits(bits, f.nID & 0x7FF, 11);
        bits.push_back(f.bRemote);
        bits.push_back(false); // IDE
        bits.push_back(false); // r0
    }
    AppendBits(bits, f.nDLC & 0xF, 4);
    if (!f.bRemote) {
        const int bytes = f.nDLC > 8 ? 8 : f.nDLC;
        for (int i = 0; i < bytes; ++i) {
            AppendBits(bits, f.data[static_cast<std::size_t>(i)], 8);
        }
    }
    return bits;
}

// The destuffed start of frame to CRC.
inline TBits CanFrameDestuffed(const TCanFrameFields &f, bool bSpoilCrc = false)
{
    TBits bits = CanFrameHead(f);
    std::uint16_t crc = CanCrc15(bits);
    if (bSpoilCrc) {
        crc = static_cast<std::uint16_t>((crc ^ 1u) & 0x7FFF);
    }
    AppendBits(bits, crc, 15);
    return bits;
}

// A stuff bit of the other value after every five equal bits (stuff bits count on).
inline TBits CanStuff(const TBits &bits)
{
    TBits out;
    int run = 0;
    bool last = false;
    for (const bool bit : bits) {
        if (!out.empty() && bit == last) {
            ++run;
        } else {
            run = 1;
        }
        out.push_back(bit);
        last = bit;
        if (run == 5) {
            out.push_back(!bit);
            last = !bit;
            run = 1;
        }
    }
    return out;
}

// The whole frame on the bus: stuffed start of frame to CRC, CRC delimiter, ACK slot
// (dominant when acknowledged), ACK delimiter, 7 end-of-frame and 3 intermission bits.
inline TBits CanFrameBits(const TCanFrameFields &f, const TCanFrameFaults &faults = {})
{
    TBits bits = CanStuff(CanFrameDestuffed(f, faults.bSpoilCrc));
    bits.push_back(true);
    bits.push_back(!f.bAcknowledged);
    bits.push_back(true);
    bits.insert(bits.end(), 10, true);
    if (faults.nFlipBit >= 0 && static_cast<std::size_t>(faults.nFlipBit) < bits.size()) {
        bits[static_cast<std::size_t>(faults.nFlipBit)] = !bits[static_cast<std::size_t>(faults.nFlipBit)];
    }
    if (faults.nCutAfter >= 0 && static_cast<std::size_t>(faults.nCutAfter) < bits.size()) {
        bits.resize(static_cast<std::size_t>(faults.nCutAfter));
    }
    return bits;
}

} // namespace kelvara::test
