/*
 * Converts between stored counts and list entries by plain arithmetic, without any state.
 */
#include "ui/settings/DeviceLoadingSettings.h"

#include "platform/rtl/NumberFormat.h"

#include <algorithm>

namespace kelvara {

std::int32_t AutoOpenCountEntry(std::int32_t count) noexcept
{
    if (count < 0) {
        return 0;
    }
    // Entry 0 is "All", so a count of 10 gives entry 11, while 11 gives -1.
    return count <= AutoOpenCountListed ? count + 1 : -1;
}

std::int32_t AutoOpenCountOfText(std::u16string_view text) noexcept
{
    std::int32_t count = -1;
    return TryStrToInt(text, count) ? count : -1;
}

std::int32_t InstrumentsInGraphEntry(std::int32_t count) noexcept
{
    return std::clamp(count, 0, 10);
}

std::int32_t ChannelsInGraphEntry(std::int32_t count) noexcept
{
    // Entries start at count 1: 16 gives entry 15, and 0 is raised to 1, entry 0.
    return std::clamp(count, 1, 16) - 1;
}

} // namespace kelvara
