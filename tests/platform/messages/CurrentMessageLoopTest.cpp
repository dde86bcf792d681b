/*
 * Checks that the current message loop is the very object installed, and that asking without one
 * raises.
 */
#include "platform/messages/CurrentMessageLoop.h"

#include "platform/messages/TManualMessageLoop.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(CurrentMessageLoopTest, AnswersTheInstalledLoopAndRaisesWithoutOne)
{
    EXPECT_FALSE(HasCurrentMessageLoop());
    EXPECT_THROW(CurrentMessageLoop(), EArgumentException);
    TManualMessageLoop loop;
    SetCurrentMessageLoop(&loop);
    EXPECT_EQ(&CurrentMessageLoop(), &loop);
    // Uninstalled before `loop` goes out of scope, so no pointer to it remains.
    SetCurrentMessageLoop(nullptr);
    EXPECT_FALSE(HasCurrentMessageLoop());
}

} // namespace
} // namespace kelvara
