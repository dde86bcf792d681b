#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kelvara {

// Where the parts of a notification bar stand, in pixels from its left edge: the close
// picture at the right, the links leftwards from it (the first added rightmost, 2 pixels
// apart) and the text in the rest.
struct TNotificationLayout
{
    std::int32_t CloseLeft = 0;
    // One per link, in the order the links were added.
    std::vector<std::int32_t> LinkLefts;
    // Never negative.
    std::int32_t LabelWidth = 0;
};

TNotificationLayout LayOutNotification(std::int32_t barWidth,
                                       std::int32_t closeWidth,
                                       std::span<const std::int32_t> linkWidths);

// The bar's height for the text's height: a margin of 2 above and below.
constexpr std::int32_t NotificationHeight(std::int32_t labelHeight) noexcept
{
    return labelHeight + 4;
}

} // namespace kelvara
