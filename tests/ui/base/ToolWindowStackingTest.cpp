#include "ui/base/ToolWindowStacking.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ToolWindowStackingTest, OnlyAWindowOnTopIsOwnedAndEachGoesWithoutAButtonWhenAsked)
{
    struct TCase
    {
        bool alwaysOnTop;
        bool showOnTaskBar;
        TToolWindowKind kind;
    };
    const TCase cases[] = {
        {true, true, TToolWindowKind::OwnedWithButton},
        {true, false, TToolWindowKind::OwnedTool},
        {false, true, TToolWindowKind::Free},
        // Not a utility window, which would be kept above the program's windows even without
        // an owner.
        {false, false, TToolWindowKind::FreeWithoutButton},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "on top " << c.alwaysOnTop << ", task bar " << c.showOnTaskBar);
        EXPECT_EQ(ToolWindowKind(c.alwaysOnTop, c.showOnTaskBar), c.kind);
    }
}

} // namespace
} // namespace kelvara
