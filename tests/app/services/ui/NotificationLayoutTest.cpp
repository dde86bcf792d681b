/*
 * Checks the pure arithmetic that places a notification bar's parts from right to left, given
 * nothing but widths, so no widget is needed.
 */
#include "app/services/ui/NotificationLayout.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(NotificationLayoutTest, LinksStandRightAlignedBeforeTheClosePictureAndTheTextTakesTheRest)
{
    struct TCase
    {
        std::int32_t BarWidth;
        std::int32_t CloseWidth;
        std::vector<std::int32_t> LinkWidths;
        std::int32_t CloseLeft;
        std::vector<std::int32_t> LinkLefts;
        std::int32_t LabelWidth;
    };
    // First row: 600 - 16 - 2 = 582 for the close picture, 582 - 60 - 2 = 520 and 520 - 80 - 2 =
    // 438 for the links, then 438 - 4 = 434 for the text.
    const TCase cases[] = {
        {600, 16, {60, 80}, 582, {520, 438}, 434},
        {600, 16, {}, 582, {}, 578},
        // Too narrow for the links: the text gets no room, never a negative width.
        {100, 16, {60, 80}, 82, {20, -62}, 0},
        {0, 16, {}, -18, {}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.BarWidth);
        const TNotificationLayout layout =
            LayOutNotification(c.BarWidth, c.CloseWidth, c.LinkWidths);
        EXPECT_EQ(layout.CloseLeft, c.CloseLeft);
        EXPECT_EQ(layout.LinkLefts, c.LinkLefts);
        EXPECT_EQ(layout.LabelWidth, c.LabelWidth);
    }
    EXPECT_EQ(NotificationHeight(17), 21);
}

} // namespace
} // namespace kelvara
