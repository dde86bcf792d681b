/*
 * Checks how scope actions are made from a list of classes and how a made action follows the
 * settings groups it is bound to. The list tests pass TestClasses() or a single class to
 * CreateScopeActionsOf or CreateChannelActionsOf, then read names, short cuts and bindings back
 * from the action list. The binding tests use an action without a list and look at the change
 * masks it records, so an expected size is the sum of the notifications up to that point.
 */
#include "ui/instrument/ScopeActionClasses.h"

#include "ScopeActionFakes.h"
#include "common/TUsageStatistics.h"
#include "ui/base/TOwnActionManager.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::TFakeChannel;
using test::TRecordingAction;

constexpr TShortCut F5 = ShortCutOf(vkF1 + 4, 0);

// Two working classes around one that cannot be made and one that cannot be bound.
TScopeActionClassList TestClasses()
{
    return {
        ScopeActionClassOf<TRecordingAction>("TRecordingActionA"),
        ScopeActionClassOf<test::TFailingAction>("TFailingAction"),
        ScopeActionClassOf<test::TFailingBindAction>("TFailingBindAction"),
        ScopeActionClassOf<TRecordingAction>("TRecordingActionB"),
    };
}

// Gives the actions in the order they were added as children. TFailingBindAction derives from
// TRecordingAction, so one left behind after its failed binding would be counted here too.
std::vector<TRecordingAction *> ActionsOf(TOwnActionManager &list)
{
    std::vector<TRecordingAction *> actions;
    for (QObject *child : list.children()) {
        if (auto *action = dynamic_cast<TRecordingAction *>(child)) {
            actions.push_back(action);
        }
    }
    return actions;
}

class ScopeActionClassesTest : public ::testing::Test
{
protected:
    // Declared ahead of List, which takes it in its constructor and is destroyed before it.
    TOwnActionManagers Managers;
    TOwnActionManager List{nullptr, Managers};
};

TEST_F(ScopeActionClassesTest, WithoutInstrumentEveryClassThatWorksInOrderVisible)
{
    CreateScopeActionsOf(TestClasses(), List, nullptr);
    const std::vector<TRecordingAction *> actions = ActionsOf(List);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->objectName(), "TRecordingActionA");
    EXPECT_EQ(actions[1]->objectName(), "TRecordingActionB");
    for (TRecordingAction *action : actions) {
        EXPECT_TRUE(action->isVisible());
        EXPECT_TRUE(action->isEnabled());
        EXPECT_EQ(action->ScopeHW(), nullptr);
        EXPECT_TRUE(action->NextMasks.empty());
    }
    // The list runs them by their short cut, the first enabled one first.
    EXPECT_TRUE(Managers.IsShortCut(F5));
    // IsShortCut does more than ask: a match executes the action, here A alone although B has the
    // same F5.
    EXPECT_EQ(actions[0]->Executions, 1);
    actions[0]->SetEnabled(false);
    EXPECT_TRUE(Managers.IsShortCut(F5));
    EXPECT_EQ(actions[0]->Executions, 1);
    // With A disabled the same key reaches B, while A stays at one execution.
    EXPECT_EQ(actions[1]->Executions, 1);
}

TEST_F(ScopeActionClassesTest, ChannelActionsTakeThePositionInNameAndShortCut)
{
    struct TCase
    {
        std::int32_t Nr;
        const char *Name;
        TShortCut ShortCut;
    };
    // The expected short cuts read the position as bits: 1 adds Ctrl, 2 adds Shift, and 7 carries
    // all three modifiers. At 8 the combinations are used up, so the action gets its name prefix
    // but short cut 0.
    const TCase cases[] = {
        {0, "Ch0_TRecordingActionA", F5},
        {1, "Ch1_TRecordingActionA", ShortCutOf(vkF1 + 4, scCtrl)},
        {2, "Ch2_TRecordingActionA", ShortCutOf(vkF1 + 4, scShift)},
        {7, "Ch7_TRecordingActionA", ShortCutOf(vkF1 + 4, scCtrl | scShift | scAlt)},
        {8, "Ch8_TRecordingActionA", 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Nr);
        // Each case has its own managers, so an action of an earlier case cannot answer the F5
        // lookup below.
        TOwnActionManagers managers;
        TOwnActionManager list(nullptr, managers);
        TComPtr<TFakeChannel> channel(new TFakeChannel(c.Nr));
        CreateChannelActionsOf(
            {ScopeActionClassOf<TRecordingAction>("TRecordingActionA")}, list, channel.Get());
        const std::vector<TRecordingAction *> actions = ActionsOf(list);
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0]->objectName(), c.Name);
        EXPECT_EQ(actions[0]->ShortCut, c.ShortCut);
        EXPECT_EQ(actions[0]->ScopeHW(), channel.Get());
        if (c.ShortCut != F5) {
            EXPECT_FALSE(managers.IsShortCut(F5));
        }
        if (c.ShortCut != 0) {
            EXPECT_TRUE(managers.IsShortCut(c.ShortCut));
            EXPECT_EQ(actions[0]->Executions, 1);
        }
    }
}

TEST_F(ScopeActionClassesTest, NilChannelCountsAsTheFirst)
{
    CreateChannelActionsOf(TestClasses(), List, nullptr);
    const std::vector<TRecordingAction *> actions = ActionsOf(List);
    ASSERT_EQ(actions.size(), 2u);
    // A null channel still gives the prefix of position 0 and the unmodified F5, whereas
    // CreateScopeActionsOf with a null instrument leaves the names without a prefix.
    EXPECT_EQ(actions[1]->objectName(), "Ch0_TRecordingActionB");
    EXPECT_EQ(actions[1]->ShortCut, F5);
}

TEST(ScopeActionBinding, HandlersFollowTheBoundGroups)
{
    TComPtr<TFakeChannel> first(new TFakeChannel);
    TComPtr<TFakeChannel> second(new TFakeChannel);
    auto action = std::make_unique<TRecordingAction>();

    action->SetScopeHW(first.Get());
    // Binding announces all 64 settings of each group once, so that the action can take over the
    // present state.
    EXPECT_EQ(action->NextMasks, std::vector<std::uint64_t>{~0ull});
    EXPECT_EQ(action->CurrentMasks, std::vector<std::uint64_t>{~0ull});
    EXPECT_EQ(action->ScopeHWNext(), static_cast<IScopeHWSettings *>(first->Next.get()));

    action->SetScopeHW(first.Get());
    // Binding to the channel already bound must not repeat that announcement.
    EXPECT_EQ(action->NextMasks.size(), 1u);
    EXPECT_EQ(action->CurrentMasks.size(), 1u);

    // Changes held together arrive once, at the release.
    first->Next->HoldChanges();
    first->Next->Changed(TSettingMask{TSettingIndex::si3});
    first->Next->Changed(TSettingMask{TSettingIndex::si5});
    first->Next->ReleaseChanges();
    ASSERT_EQ(action->NextMasks.size(), 2u);
    // Bits 3 and 5 merged into one mask: 8 + 32 = 0x28.
    EXPECT_EQ(action->NextMasks[1], 0x28u);

    action->SetScopeHW(second.Get());
    // The full mask of the first channel, the released 0x28 and the full mask of the second
    // channel.
    EXPECT_EQ(action->NextMasks.size(), 3u);
    first->Next->Changed(TSettingMask{TSettingIndex::si3});
    first->Current->Changed(TSettingMask{TSettingIndex::si3});
    EXPECT_EQ(action->NextMasks.size(), 3u);
    EXPECT_EQ(action->CurrentMasks.size(), 2u);
    second->Current->Changed(TSettingMask{TSettingIndex::si4});
    EXPECT_EQ(action->CurrentMasks.back(), 0x10u);

    // Once the action is gone, a change reaches nothing.
    action.reset();
    // Nothing is left to assert: a handler still registered in either group would be called on the
    // destroyed action here.
    second->Next->Changed(TSettingMask{TSettingIndex::si3});
    second->Current->Changed(TSettingMask{TSettingIndex::si3});

    auto unbound = std::make_unique<TRecordingAction>();
    unbound->SetScopeHW(first.Get());
    unbound->SetScopeHW(nullptr);
    EXPECT_EQ(unbound->ScopeHWNext(), nullptr);
    first->Next->Changed(TSettingMask{TSettingIndex::si3});
    // The one mask comes from the binding; neither the unbinding nor the later change adds
    // another.
    EXPECT_EQ(unbound->NextMasks.size(), 1u);
}

TEST(ScopeActionBinding, ChangeHandlersAreNotCalledTwice)
{
    // The groups keep one entry per handler: an action bound to the same group through
    // another way in still hears each change once.
    TComPtr<TFakeChannel> channel(new TFakeChannel);
    TRecordingAction action;
    action.SetScopeHW(channel.Get());
    action.SetScopeHWNext(nullptr);
    action.SetScopeHWNext(channel->Next.get());
    channel->Next->Changed(TSettingMask{TSettingIndex::si7});
    // Two full masks from the two bindings and one for si7. Unbinding adds none, and a doubled
    // handler would make it four.
    EXPECT_EQ(action.NextMasks.size(), 3u);
    EXPECT_EQ(action.NextMasks.back(), 0x80u);
}

} // namespace
} // namespace kelvara
