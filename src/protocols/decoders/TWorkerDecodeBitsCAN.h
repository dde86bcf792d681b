#pragma once

#include "data/arrays/JXRecords.h"
#include "protocols/decoders/TCustomFrameWorker.h"

#include <cstdint>
#include <span>

namespace kelvara {

class IArrayNew;

// Decodes destuffed CAN frames (classical base and extended format) into TCANMessage records:
// identifier, format, control bits, data bytes, CRC with its delimiter, acknowledge and the
// TCanFlags of the checks that failed. Bit 0 of a frame is its start-of-frame bit; a zero
// bit is dominant (0), any other value recessive (1). The frame's length L is the index of
// its last dominant bit + 1, in an acknowledged frame its acknowledge slot. A frame outside
// 34 … 120 bits, with a DLC above 8, or too short for its data or its CRC stops decoding
// with CAN_ERR_INVALID; malformed frames never raise. The CRC (CRC-15, generator 0x4599) is
// read only when the frame holds a bit after its CRC delimiter's place. Bits past the end of
// a frame read as recessive, the level that follows every frame.
//
// Input: one frame (vtBool16) gives an array of one record, an array of frames (vtIJXArray)
// one record per frame, numbered on from the last result of a stream, over the input's base
// with its flags and time stamp. Nested input (one frame group per element, as the CAN
// chain hands it on) is decoded element by element and packed into one TCANMessage array
// over a base with one section per frame. Other element types raise
// EJXDUnsupportedInputDataType.
class TWorkerDecodeBitsCAN : public TCustomFrameWorker
{
public:
    // Raises when the TCANMessage record description is missing.
    TWorkerDecodeBitsCAN();

    static TComPtr<IJXData> Perform(IJXData *aInput);

    // One frame of bits into a record (all fields zero first).
    static TCANMessage DecodeFrame(std::span<const std::uint16_t> bits) noexcept;
    // The CRC-15 of the first count bits.
    static std::uint16_t Crc15(std::span<const std::uint16_t> bits) noexcept;

    // No records, flags 4, over a base with no sections (vtSection32).
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    TComPtr<IArrayNew> FramesResult(IArrayNew *array, bool bFrameArray, bool bEnds) override;
};

// An empty TCANMessage record array numbered from nLow.
TComPtr<IArrayNew> CreateCanMessageArray(std::int32_t nLength, std::int64_t nLow);

} // namespace kelvara
