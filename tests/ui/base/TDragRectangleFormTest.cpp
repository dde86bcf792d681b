/*
 * Checks that a drag rectangle covers the same area whichever pair of opposite corners spans it.
 */
#include "ui/base/TDragRectangleForm.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(TDragRectangleFormTest, TheWindowSpansBothCornersGivenInAnyOrder)
{
    const struct
    {
        TPoint Corner1;
        TPoint Corner2;
    } cases[] = {
        {{10, 20}, {40, 60}},
        {{40, 60}, {10, 20}},
        {{40, 20}, {10, 60}},
        {{10, 60}, {40, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Corner1.X << "," << c.Corner1.Y);
        TDragRectangleForm form(nullptr);
        form.SetCorners(c.Corner1, c.Corner2);
        // Right and Bottom are the far corner itself, but QRect takes a size that counts both end
        // pixels: 40 - 10 + 1 = 31 wide and 60 - 20 + 1 = 41 high.
        const TRect r = form.BoundsRect();
        EXPECT_EQ(r.Left, 10);
        EXPECT_EQ(r.Top, 20);
        EXPECT_EQ(r.Right, 40);
        EXPECT_EQ(r.Bottom, 60);
        // Both corners lie inside the window.
        EXPECT_EQ(form.geometry(), QRect(10, 20, 31, 41));
    }
}

} // namespace
} // namespace kelvara
