#pragma once

#include "data/arrays/JXRecords.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>
#include <span>

namespace kelvara {

class TJXCustomData;

// Samples the level sections of one frame into bits at a fixed bit duration: inside a section
// (the active state) a bit is True, between sections False, both swapped with Invert. The
// bit duration is in seconds over the delta of the first linear axis in the input's base
// chain (in input index units without one); the sample position is the sampling point inside
// a bit as a fraction of the duration. The frame's range is the input's base section (its
// base's array range, else its first to last section). The bit grid (FPositionOffset +
// FPosition, the next sampling point) carries over the blocks of a stream and starts afresh
// at first + position × duration at every input that does not continue one.
//
// Bits are vtBool16 values in an array numbered on from the last result's high index; the
// input's time stamp is carried over. Input that is not integer section data, has neither
// sections nor a base, or would need more than MaxBits bits gives no result and no error.
class TCustomWorkerSectionToBits : public TJXDataWorkerSISO
{
public:
    // A frame longer than this many bits is not sampled (the array would pin memory for
    // nothing a decoder can use).
    static constexpr std::int64_t MaxBits = std::int64_t{1} << 27;

    TCustomWorkerSectionToBits() noexcept;

    // Values up to 0 are ignored; no change notification.
    void SetBitDuration(double value) noexcept;
    void SetInvert(bool value) noexcept { FInvert = value; }
    // Values outside 0 .. 1 are ignored.
    void SetSamplePosition(double value) noexcept;
    double GetBitDuration() const noexcept { return FBitDuration; }
    bool GetInvert() const noexcept { return FInvert; }
    double GetSamplePosition() const noexcept { return FSamplePosition; }

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // No bits (vtBool16, numbered from 0), flags 4.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    void DoWork() override;

    // Writes the bits of the sections (in the frame ending at nBaseLastIndex) into bits,
    // which holds room for bits.size() values, never more; answers the number written.
    virtual std::int64_t WorkSpecificMethod(std::span<const TSection64> sections,
                                            std::int64_t nBaseLastIndex,
                                            double dBitDuration,
                                            std::span<std::uint16_t> bits) = 0;
    // Turns result (whose array holds the bits) into the worker's result for the frame
    // range inputRange of input.
    virtual void PostProcessResult(TJXCustomData &result, IJXData *input, const TSection64 &inputRange);

    std::int64_t FLastHigh = -1;
    // The next sampling point is FPositionOffset + FPosition (samples).
    double FPosition = 0;
    std::int64_t FPositionOffset = 0;
    double FBitDuration = 1.0;
    bool FInvert = false;
    double FSamplePosition = 0.5;
};

// Samples with the grid restarted at every section begin (every transition into the active
// state), as a CAN controller re-synchronises on its edges: per section
// a = ⌊(e + 1 − p − b) / dur⌋ + 1 active bits and then the idle bits up to the next begin
// (for the last section up to the frame's end). Counts are held to the room in the array.
// The result is one element of vtIJXArray holding the bit array, over the frame's range as
// one section of the input's base.
class TWorkerSectionToBitsReSync : public TCustomWorkerSectionToBits
{
public:
    // One input through a new worker with this bit duration and polarity (sample position
    // 0.5).
    static TComPtr<IJXData> Perform(IJXData *input, double dBitDuration, bool bInvert);

    // The sampling of WorkSpecificMethod with the grid state in position (the next sampling
    // point after positionOffset, in samples) and the settings given.
    static std::int64_t SampleFrame(std::span<const TSection64> sections,
                                    std::int64_t nBaseLastIndex,
                                    double dBitDuration,
                                    double dSamplePosition,
                                    bool bInvert,
                                    double &position,
                                    std::int64_t &positionOffset,
                                    std::span<std::uint16_t> bits) noexcept;

protected:
    std::int64_t WorkSpecificMethod(std::span<const TSection64> sections,
                                    std::int64_t nBaseLastIndex,
                                    double dBitDuration,
                                    std::span<std::uint16_t> bits) override;
    void PostProcessResult(TJXCustomData &result, IJXData *input, const TSection64 &inputRange) override;
};

} // namespace kelvara
