/*
 * Places a notification bar's parts from right to left.
 */
#include "app/services/ui/NotificationLayout.h"

#include <algorithm>

namespace kelvara {

TNotificationLayout LayOutNotification(std::int32_t barWidth,
                                       std::int32_t closeWidth,
                                       std::span<const std::int32_t> linkWidths)
{
    TNotificationLayout layout;
    layout.CloseLeft = barWidth - closeWidth - 2;
    std::int32_t left = layout.CloseLeft;
    for (const std::int32_t width : linkWidths) {
        // With a bar of 400, a close picture of 16 and one link of 50, CloseLeft is 382, the link
        // starts at 330 and the label gets 326.
        left -= width + 2;
        layout.LinkLefts.push_back(left);
    }
    layout.LabelWidth = std::max(0, left - 4);
    return layout;
}

} // namespace kelvara
