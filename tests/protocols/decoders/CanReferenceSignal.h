#pragma once

// The reference CAN signal of the decoder tests: six frames at 500 kbit/s, sampled at
// 10 MSa/s (base and extended data frames, a remote frame, one frame not acknowledged).

#include "data/arrays/JXRecords.h"
#include "support/CanFrameEncoder.h"
#include "support/SignalRenderer.h"

#include <cstring>
#include <string>
#include <vector>

namespace kelvara::test {

inline constexpr double SampleRate = 10e6;
inline constexpr double BitTime = 2e-6;

// The six frames in bus order.
inline std::vector<TCanFrameFields> ReferenceFrames()
{
    return {
        {0x123, false, false, 2, {0x11, 0x22}, true},
        {0x0CF00400, true, false, 8, {0xF0, 0xFF, 0x7D, 0x40, 0x1F, 0x00, 0xF0, 0xFF}, true},
        {0x7EF, false, true, 8, {}, true},
        {0x000, false, false, 1, {0x00}, true},
        {0x123, false, false, 2, {0x11, 0x22}, false},
        {0x18EAFF00, true, false, 3, {0x00, 0xEE, 0x00}, true},
    };
}

// 20 idle bits, then six frames, each with its trailer and 5 idle bits: 525 bits, 10500
// samples.
inline TBits ReferenceBits()
{
    TBits bits(20, true);
    for (const TCanFrameFields &f : ReferenceFrames()) {
        const TBits frame = CanFrameBits(f);
        bits.insert(bits.end(), frame.begin(), frame.end());
        bits.insert(bits.end(), 5, true);
    }
    return bits;
}

inline std::vector<double> ReferenceVolts(const TRenderSettings &settings = {})
{
    return RenderLevels(ReferenceBits(), settings);
}

// The record's 32 bytes as upper-case hexadecimal pairs, e.g. "23 01 00 00 …".
inline std::string RecordHex(const TCANMessage &m)
{
    unsigned char bytes[sizeof(TCANMessage)];
    std::memcpy(bytes, &m, sizeof bytes);
    std::string text;
    for (const unsigned char b : bytes) {
        static const char Digits[] = "0123456789ABCDEF";
        if (!text.empty()) {
            text += ' ';
        }
        text += Digits[b >> 4];
        text += Digits[b & 15];
    }
    return text;
}

} // namespace kelvara::test
