#pragma once

#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>
#include <functional>
#include <span>

namespace kelvara {

struct TSection64;

// A complete group of sections: sections nFrom .. nTo of its block, over the base range
// nFirst .. nLast of its frame (the idle samples after it included for continuous data).
struct TSectionGroup
{
    std::size_t nFrom = 0;
    std::size_t nTo = 0;
    std::int64_t nFirst = 0;
    std::int64_t nLast = 0;
};

// The complete groups of one block with everything their nested data would carry.
struct TSectionGroups
{
    // The block's sections (after a waiting group's), widened.
    std::span<const TSection64> Sections;
    std::span<const TSectionGroup> Groups;
    // The block joined with a waiting group: its base is the one each group is cut from.
    IJXData *Joined = nullptr;
    // The step of the first linear axis in that base chain.
    double dDelta = 1;
    // The flags of the nested result and the number of its first element; each group's flags.
    std::uint32_t nFlags = 0;
    std::int64_t nLow = 0;
    std::uint32_t nGroupFlags = 0;
};

// Groups level sections into frames: consecutive sections stay in one group while the idle
// gap between them (next begin − end) is at most the minimum distance; a longer gap closes
// the group. The minimum distance is in seconds over the delta of the first linear axis in
// the input's base chain, or in samples for input without a base; it is rounded to whole
// samples (halves to even).
//
// The result is nested data (vtIJXData), one element per complete group numbered on across
// the blocks of a stream. Each element holds the group's sections as a single block (flags
// with bit 2 set, bit 1 cleared) over one base section from the group's first begin to its
// last end; when the sections are continuous (flag bit 0) that range is extended by the
// minimum gap, never to the next section's begin nor past the base's end, so that it holds
// the idle bits after the frame. The last group of a block is complete only when more than
// the minimum gap of idle samples follows it in the block's base; otherwise it waits for the
// next block of the stream, and at the end of a stream or of a single block it is dropped: a
// frame is reported only once the data shows the idle bus after it.
//
// A waiting group and the next block are joined into a new section array, the remainder's
// sections followed by the block's (their indices run on), with the block's flags and time
// stamp, over the block's linear axis from the remainder's first begin to the block's end.
class TWorkerSplitSections : public TJXDataWorkerSISO
{
public:
    // Seconds over a time axis, samples without a base. Negative and NaN values act as 0.
    void SetMinDistance(double value) noexcept { FMinDistance = value; }
    double GetMinDistance() const noexcept { return FMinDistance; }

    // Set by an owner that handles the complete groups of a block itself, for input over a
    // base: answers true when it has, and the block then gives no result here (the stream
    // goes on as if the groups had been handed on); false leaves them to the nested result.
    // Not called for a block without complete groups.
    std::function<bool(const TSectionGroups &)> FOnGroups;

    // One input through a new worker; nil on any error.
    static TComPtr<IJXData> Perform(IJXData *sections, double dMinDistance) noexcept;

    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // No groups (vtIJXData, numbered from 0, flags 4) over empty TSection32 data.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    // Raises EJXDUnsupportedInputDataType ("Unsupported data.") for input that is not integer
    // section data and EJXDUnsupportedInputBase for a base chain without a linear axis.
    void DoWork() override;

private:
    double FMinDistance = 0;
    TComPtr<IJXData> FMemory;
    std::int64_t FLastSectionEnd = 0;
    bool FStreamStarted = false;
    std::int64_t FLastHigh = -1;
};

} // namespace kelvara
