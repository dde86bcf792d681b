/*
 * Checks the status stack: the last push decides the status, and Pop on an empty stack changes
 * nothing.
 */
#include "ui/base/AppStatus.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(AppStatusTest, TopOfTheStackIsTheStatusAndAnEmptyStackIsNormal)
{
    TAppStatusStack stack;
    stack.Pop();
    EXPECT_EQ(TApplicationStatus::asNormal, stack.Status());
    stack.Push(TApplicationStatus::asLoading);
    EXPECT_EQ(TApplicationStatus::asLoading, stack.Status());
    // Pushing normal covers the loading status without ending it; the next Pop brings loading
    // back.
    stack.Push(TApplicationStatus::asNormal);
    EXPECT_EQ(TApplicationStatus::asNormal, stack.Status());
    stack.Pop();
    EXPECT_EQ(TApplicationStatus::asLoading, stack.Status());
    stack.Pop();
    stack.Pop();
    EXPECT_EQ(TApplicationStatus::asNormal, stack.Status());
}

} // namespace
} // namespace kelvara
