#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// The value rules of a combined instrument, free of instruments so that they can be checked
// by table.
namespace combi_values {

// Bits 58 to 60: a member's external trigger sources.
inline constexpr std::uint64_t ExternalSources = std::uint64_t{7} << 58;
// Bit 63: the member triggers through the coupling of the combination.
inline constexpr std::uint64_t CouplingSource = std::uint64_t{1} << 63;

// The selectable sample frequencies of a combination whose fastest common sample frequency
// is `highest` (Hz x 2^24), highest first in 1-2-5 (or 1-2.5-5) steps down to 50 Hz; at
// least `highest` itself.
std::vector<std::int64_t> SampleFrequencyTable(std::int64_t highest);

// The resolutions of the first list that every other list offers too, in the first list's
// order, without zero entries.
std::vector<std::int64_t> CommonResolutions(std::span<const std::vector<std::int64_t>> lists);

// The position of `value` in a table sorted highest first: 2i when it equals entry i, 2i - 1
// when it lies between entries i - 1 and i (-1 above the first), 2n - 1 below the last.
std::int64_t TablePosition(std::span<const std::int64_t> table, std::int64_t value);

// A member's trigger sources in the numbering of the combination: its channel sources
// moved behind `shift` channels and cut to 32 bits, and its external sources unless
// `keepExternal` is false.
std::uint64_t MemberSourceMask(std::uint64_t sources, std::int32_t shift, bool keepExternal);

// The part of the combination's source mask `value` that concerns a member with mask
// `memberMask` and shift `shift`: its channel bits moved back to the member's own numbering,
// the upper bits unchanged, plus the coupling source.
std::uint64_t MemberSourcePart(std::uint64_t value, std::uint64_t memberMask, std::int32_t shift);

// Adds a member's source mask (`memberValue`) to the combination's value built so far: its
// channel bits moved behind `shift` channels, its external bits only while `combined` has
// none; other upper bits are not carried over.
std::uint64_t AddMemberSources(std::uint64_t combined, std::uint64_t memberValue, std::int32_t shift);

// The number of decimal digits of a channel count (1 for 0 to 9).
std::int32_t DecimalDigits(std::int32_t value);

} // namespace combi_values

} // namespace kelvara
