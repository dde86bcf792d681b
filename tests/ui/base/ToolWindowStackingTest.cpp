#include "ui/base/ToolWindowStacking.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(ToolWindowStackingTest, OnlyAWindowOnTopIsOwnedWithOrWithoutATaskBarButton)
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
        // A utility window would be kept above the program's windows even without an owner.
        {false, false, TToolWindowKind::Free},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "on top " << c.alwaysOnTop << ", task bar " << c.showOnTaskBar);
        EXPECT_EQ(ToolWindowKind(c.alwaysOnTop, c.showOnTaskBar), c.kind);
    }
}

} // namespace
} // namespace kelvara
