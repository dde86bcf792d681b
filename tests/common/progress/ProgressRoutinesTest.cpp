/*
 * Checks the progress tree and the stack that links its nodes within a thread. A child fills the
 * current step of its parent by its own fraction, so the total of a root includes its running
 * children, and ProgressBarPosition scales that total to a bar range. BeginChildProgress makes a
 * new progress the child of the top stack entry; the stack does not keep entries alive, so
 * releasing a progress removes it.
 */
#include "common/progress/ProgressRoutines.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <thread>

namespace kelvara {
namespace {

struct TChildState
{
    double ParentStepSize;
    double Min;
    double Max;
    double Position;
};

struct TTotalCase
{
    const char *Name;
    TChildState Child;
    double Total;
    std::optional<std::int32_t> Bar;
};

// Root Max 4 after two steps, with one running child.
TEST(ProgressRoutinesTest, TotalsAddEachRunningChildsShareOfItsParentStep)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The share is the parent step size times (Position - Min) / (Max - Min), at most one step:
    // the weighted child adds 0.5 * (4 - 2) / (6 - 2) = 0.25. The bar value is rounded up: 2.3333
    // of 4 is 5833.3 in 10000 and becomes 5834.
    const TTotalCase cases[] = {
        {"half-way child", {1, 0, 10, 5}, 2.5, 6250},
        {"third of a child", {1, 0, 3, 1}, 2 + 1.0 / 3, 5834},
        {"child past its end adds its step only", {1, 0, 10, 25}, 3, 7500},
        {"child with step size 0 adds nothing", {0, 0, 10, 5}, 2, 5000},
        {"child with Max equal to Min adds nothing", {1, 5, 5, 5}, 2, 5000},
        {"child below its Min subtracts", {1, 0, 10, -10}, 1, 2500},
        {"weighted child", {0.5, 2, 6, 4}, 2.25, 5625},
        {"non-finite child keeps the bar", {1, 0, 10, inf}, 3, 7500},
        {"NaN child keeps the bar", {1, 0, 10, NAN}, NAN, std::nullopt},
    };
    for (const TTotalCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const TComPtr<IProgress> root = CreateChildProgress(nullptr);
        root->SetMax(4);
        root->StepIt();
        root->StepIt();
        const TComPtr<IProgress> child = CreateChildProgress(root.Get());
        child->SetParentStepSize(c.Child.ParentStepSize);
        child->SetMin(c.Child.Min);
        child->SetMax(c.Child.Max);
        child->SetPosition(c.Child.Position);
        const double total = GetTotalProgressPosition(root.Get());
        if (std::isnan(c.Total)) {
            EXPECT_TRUE(std::isnan(total));
        } else {
            EXPECT_DOUBLE_EQ(total, c.Total);
        }
        EXPECT_EQ(ProgressBarPosition(root.Get(), 10000), c.Bar);
    }
}

TEST(ProgressRoutinesTest, NestedChildrenAddUpThroughEveryLevel)
{
    const TComPtr<IProgress> root = CreateChildProgress(nullptr);
    root->SetMax(2);
    const TComPtr<IProgress> child = CreateChildProgress(root.Get());
    child->SetMax(4);
    child->StepIt();
    const TComPtr<IProgress> grandChild = CreateChildProgress(child.Get());
    grandChild->SetMax(2);
    grandChild->StepIt();
    // child: 1 + 0.5 of 4 -> 0.375 of the root's first step.
    EXPECT_DOUBLE_EQ(GetTotalProgressPosition(root.Get()), 0.375);
    EXPECT_EQ(GetTotalProgressPosition(nullptr), 0);
}

TEST(ProgressRoutinesTest, TheBarStaysWithinItsRangeOrKeepsItsPlace)
{
    const TComPtr<IProgress> root = CreateChildProgress(nullptr);
    root->SetMax(4);
    root->SetPosition(9);
    EXPECT_EQ(ProgressBarPosition(root.Get(), 10000), 10000);
    root->SetPosition(-1);
    EXPECT_EQ(ProgressBarPosition(root.Get(), 10000), 0);
    root->SetPosition(std::numeric_limits<double>::infinity());
    EXPECT_EQ(ProgressBarPosition(root.Get(), 10000), std::nullopt);
    root->SetPosition(1);
    // Min now equals Max, so the range is zero and there is no fraction to show.
    root->SetMin(4);
    EXPECT_EQ(ProgressBarPosition(root.Get(), 10000), std::nullopt);
    root->SetMax(NAN);
    EXPECT_EQ(ProgressBarPosition(root.Get(), 10000), std::nullopt);
    EXPECT_EQ(ProgressBarPosition(nullptr, 10000), std::nullopt);
}

class ProgressStackTest : public ::testing::Test
{
protected:
    ~ProgressStackTest() override
    {
        // BeginProgressStack is counted, so a test that failed midway may need several calls
        // before the thread has no stack.
        while (GetProgressStack()) {
            EndProgressStack();
        }
    }
};

TEST_F(ProgressStackTest, WithoutAStackNothingIsReported)
{
    // Starts with a real progress to show that the failed begin sets it to null. The calls after
    // it must accept that null.
    TComPtr<IProgress> progress = CreateChildProgress(nullptr);
    EXPECT_FALSE(BeginChildProgress(progress));
    EXPECT_EQ(progress, nullptr);
    ProgressStepIt(progress.Get());
    SetProgressCaption(progress.Get(), u"x");
    SetProgressMax(progress.Get(), 3);
    EndProgressStack();
    EXPECT_EQ(GetProgressStack(), nullptr);
}

TEST_F(ProgressStackTest, BeginAndEndAreCounted)
{
    BeginProgressStack();
    const TComPtr<IProgressStack> stack = GetProgressStack();
    BeginProgressStack();
    EXPECT_EQ(GetProgressStack(), stack);
    EndProgressStack();
    EXPECT_EQ(GetProgressStack(), stack);
    EndProgressStack();
    EXPECT_EQ(GetProgressStack(), nullptr);
    // One end too many must not be counted, or the next begin would not bring up a stack.
    EndProgressStack();
    BeginProgressStack();
    EXPECT_NE(GetProgressStack(), nullptr);
    // The old stack is still held here, so the new one cannot have the same address by chance.
    EXPECT_NE(GetProgressStack(), stack);
}

// Counts the child events of a parent.
class TChildEvents
{
public:
    void Extracted(IInterface *, IInterface *) { ++Extracts; }
    int Extracts = 0;
};

TEST_F(ProgressStackTest, ChildrenNestOnTheStackAndLeaveItWhenReleased)
{
    BeginProgressStack();
    TComPtr<IProgress> root;
    ASSERT_TRUE(BeginChildProgress(root));
    EXPECT_EQ(root->GetParent(), nullptr);
    root->SetStepSize(2);
    TChildEvents events;
    // The event refers to this counter by pointer, so the counter must live as long as root can
    // report a child leaving.
    root->RegisterOnExtractChildProgress(
        TINotifyInterfaceListEvent(&events, &TChildEvents::Extracted));
    {
        // The inner scope ends the reference held here; that alone takes the child off the stack
        // and out of root, and raises the event once.
        TComPtr<IProgress> child;
        ASSERT_TRUE(BeginChildProgress(child));
        EXPECT_EQ(child->GetParent(), root);
        EXPECT_EQ(child->GetParentStepSize(), 2);
        EXPECT_EQ(GetProgressStack()->Peek(), child);
        EXPECT_EQ(root->GetChildProgressCount(), 1);
    }
    EXPECT_EQ(events.Extracts, 1);
    EXPECT_EQ(root->GetChildProgressCount(), 0);
    EXPECT_EQ(GetProgressStack()->Peek(), root);
    root = nullptr;
    EXPECT_EQ(GetProgressStack()->Peek(), nullptr);
}

TEST_F(ProgressStackTest, AProgressMayStandTwiceAndLeavesWithAllItsEntries)
{
    BeginProgressStack();
    const TComPtr<IProgressStack> stack = GetProgressStack();
    TComPtr<IProgress> first = CreateChildProgress(nullptr);
    const TComPtr<IProgress> second = CreateChildProgress(nullptr);
    stack->Push(first.Get());
    stack->Push(second.Get());
    stack->Push(first.Get());
    EXPECT_EQ(stack->Pop(), first);
    EXPECT_EQ(stack->Pop(), second);
    // One entry of first is left below, so this makes two; the release must remove both, since Pop
    // then finds nothing as well.
    stack->Push(first.Get());
    first = nullptr;
    EXPECT_EQ(stack->Peek(), nullptr);
    EXPECT_EQ(stack->Pop(), nullptr);
}

TEST_F(ProgressStackTest, EntriesOutliveTheThreadsStackAndEachThreadHasItsOwn)
{
    BeginProgressStack();
    TComPtr<IProgress> root;
    ASSERT_TRUE(BeginChildProgress(root));
    EndProgressStack();
    EXPECT_EQ(GetProgressStack(), nullptr);
    // The orphaned stack still listens: releasing the entry ends it without a fault.
    root = nullptr;

    // This thread gets a stack first, so that the other thread's lack of one shows that stacks are
    // not shared. The flag starts as true, so the thread must really write false.
    BeginProgressStack();
    bool otherHasStack = true;
    std::thread([&otherHasStack] {
        TComPtr<IProgress> progress;
        otherHasStack = BeginChildProgress(progress) || GetProgressStack();
    }).join();
    EXPECT_FALSE(otherHasStack);
    EXPECT_NE(GetProgressStack(), nullptr);
}

} // namespace
} // namespace kelvara
