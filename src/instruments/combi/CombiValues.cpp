/*
 * Converts values between a combined instrument and its members. A member's channels take up a
 * shifted range of the low 32 bits of a source mask, and the mask functions move them there and
 * back, while higher bits keep their place. The other functions intersect resolution lists, place
 * a value in a table and count digits; none of them keeps state.
 */
#include "instruments/combi/CombiValues.h"

#include "instruments/valid/SampleClock.h"

#include <algorithm>

namespace kelvara::combi_values {

namespace {

constexpr std::uint64_t ChannelBits = 0xFFFFFFFFu;

std::uint64_t ShiftChannels(std::uint64_t value, std::int32_t shift) noexcept
{
    // Such a shift moves all 32 channel bits out; returning early also avoids shifts of 64 or
    // more, which are undefined.
    if (shift <= -32 || shift >= 32) {
        return 0;
    }
    const std::uint64_t channels = value & ChannelBits;
    return (shift >= 0 ? channels << shift : channels >> -shift) & ChannelBits;
}

} // namespace

std::vector<std::int64_t> SampleFrequencyTable(std::int64_t highest)
{
    // The steps of a single instrument's list, before any model adjusts them.
    return SampleFrequencySteps(highest);
}

// Keeps the order of the first list and drops zeros and repeats: {16, 14, 14, 0} with {12, 14, 16}
// gives {16, 14}.
std::vector<std::int64_t> CommonResolutions(std::span<const std::vector<std::int64_t>> lists)
{
    std::vector<std::int64_t> result;
    if (lists.empty()) {
        return result;
    }
    for (const std::int64_t r : lists.front()) {
        if (r == 0 || std::find(result.begin(), result.end(), r) != result.end()) {
            continue;
        }
        const bool everywhere = std::all_of(lists.begin() + 1, lists.end(), [r](const auto &list) {
            return std::find(list.begin(), list.end(), r) != list.end();
        });
        if (everywhere) {
            result.push_back(r);
        }
    }
    return result;
}

// Needs a descending table. A match gives an even number, a gap an odd one: in {100, 50, 20}, 50
// gives 2, 70 gives 1, 200 gives -1 and 10 gives 5.
std::int64_t TablePosition(std::span<const std::int64_t> table, std::int64_t value)
{
    std::size_t i = 0;
    while (i < table.size() && value < table[i]) {
        ++i;
    }
    const auto position = static_cast<std::int64_t>(i);
    return i < table.size() && value == table[i] ? 2 * position : 2 * position - 1;
}

std::uint64_t MemberSourceMask(std::uint64_t sources, std::int32_t shift, bool keepExternal)
{
    return ShiftChannels(sources, shift) | (keepExternal ? sources & ExternalSources : 0);
}

// The way back from combined to member numbering: with shift 4 and mask 0xF0, 0x30 becomes 0x3,
// and CouplingSource is added in every case.
std::uint64_t MemberSourcePart(std::uint64_t value, std::uint64_t memberMask, std::int32_t shift)
{
    const std::uint64_t part = value & memberMask;
    return ShiftChannels(part, -shift) | (part & ~ChannelBits) | CouplingSource;
}

std::uint64_t AddMemberSources(std::uint64_t combined, std::uint64_t memberValue, std::int32_t shift)
{
    combined |= ShiftChannels(memberValue, shift);
    // External sources come from the first member that has some; those of later members are
    // ignored.
    if ((combined & ExternalSources) == 0) {
        combined |= memberValue & ExternalSources;
    }
    return combined;
}

std::int32_t DecimalDigits(std::int32_t value)
{
    std::int32_t digits = 1;
    // 0 and 9 give 1, 10 gives 2.
    for (std::int64_t v = value; v >= 10; v /= 10) {
        ++digits;
    }
    return digits;
}

} // namespace kelvara::combi_values
