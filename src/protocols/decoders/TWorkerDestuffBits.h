#pragma once

#include "protocols/decoders/TCustomFrameWorker.h"

#include <cstdint>
#include <span>

namespace kelvara {

class IArrayNew;

// Removes the stuff bits of bit frames: after MaxConsecutiveBitCount equal bits the sender
// inserts one bit of the other value, which is dropped here. The final run of equal bits of
// a frame (for CAN the recessive bits from the acknowledge delimiter on) is passed through:
// a run that reaches the count two bits or less before it keeps its next bit. A dropped stuff
// bit starts the next run with a count of 1. A run longer than the count (a stuff violation)
// keeps, from there on, only the bits equal to the run; Strict empties the frame instead at
// the first bit that differs.
//
// Input: one frame (vtBool16 bits; zero is 0, any other value 1, values copied as stored) or
// an array of frames (vtIJXArray of vtBool16 arrays, a nil element staying nil). A single
// frame's result is numbered on from the last one of a stream; frames of an array are each
// numbered from 0 in a new array of the input array's kind. Base, flags and time stamp are
// the input's; outside a stream the result does not continue one. Other element types raise
// EJXDUnsupportedInputDataType.
class TWorkerDestuffBits : public TCustomFrameWorker
{
public:
    TWorkerDestuffBits() noexcept = default;

    // Values up to 1 are ignored.
    void SetMaxConsecutiveBitCount(std::int32_t value) noexcept;
    std::int32_t GetMaxConsecutiveBitCount() const noexcept { return FMaxConsecutiveBitCount; }
    void SetStrict(bool value) noexcept { FStrict = value; }
    bool GetStrict() const noexcept { return FStrict; }

    // One input through a new worker with these settings.
    static TComPtr<IJXData> Perform(IJXData *aInput, std::int32_t nMaxConsecutiveBitCount, bool bStrict);

    // Destuffs src into dst (room for src.size() bits); answers the number of bits written.
    static std::size_t Destuff(std::span<const std::uint16_t> src,
                               std::span<std::uint16_t> dst,
                               std::int32_t nMaxConsecutiveBitCount,
                               bool bStrict) noexcept;

    // No bits (vtBool16, numbered from 0), flags 4.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    TComPtr<IArrayNew> FramesResult(IArrayNew *array, bool bFrameArray, bool bEnds) override;

private:
    TComPtr<IArrayNew> DestuffFrame(IArrayNew *frame, std::int64_t nLow) const;

    std::int32_t FMaxConsecutiveBitCount = 2;
    bool FStrict = false;
};

} // namespace kelvara
