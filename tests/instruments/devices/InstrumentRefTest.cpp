/*
 * Checks how instrument and channel references behave when their target hides, is replaced or
 * lacks the interface asked for. Two of the tests let a TEvents object log a reference's three
 * notifications as words, so that their number and their order can both be compared.
 */
#include "common/RangeVariant.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/devices/TChannelRef.h"
#include "instruments/devices/TInstrumentRef.h"
#include "instruments/hw/TestInstrument.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::test {
namespace {

class InstrumentRefTest : public TextTablesFixture
{
protected:
    InstrumentRefTest() { RegisterRangeVariantType(); }

    // Logs the events of a reference.
    struct TEvents : TObject
    {
        std::vector<std::string> Log;
        void Hiding(TObject *) { Log.push_back("hiding"); }
        void Removing(TObject *) { Log.push_back("removing"); }
        void Removed(TObject *) { Log.push_back("removed"); }
        // The handlers point at this object, so it must outlive the reference. The tests declare
        // it first, which makes it the later one to be destroyed.
        void Watch(TObjectRef &ref)
        {
            ref.OnObjectHiding = TNotifyEvent(this, &TEvents::Hiding);
            ref.OnObjectRemoving = TNotifyEvent(this, &TEvents::Removing);
            ref.OnObjectRemoved = TNotifyEvent(this, &TEvents::Removed);
        }
    };
};

TEST_F(InstrumentRefTest, AnInstrumentThatHidesLeavesTheReferenceEmpty)
{
    auto instrument = MakeHeld<TTestInstrument>(2);
    const TComPtr<IInstrument> ins = Query<IInstrument>(instrument->Self());
    TEvents events;
    auto ref = CreateOwned<TInstrumentRef>();
    events.Watch(*ref);
    ref->SetInstrument(ins.Get());
    EXPECT_EQ(ref->GetInstrument(), ins);
    // Filling an empty reference logs nothing, so the three entries below come from the hiding
    // alone.
    EXPECT_TRUE(events.Log.empty());

    instrument->HideNotify();
    EXPECT_FALSE(ref->GetInstrument());
    EXPECT_FALSE(ref->HasRef());
    EXPECT_EQ(events.Log, (std::vector<std::string>{"hiding", "removing", "removed"}));
}

TEST_F(InstrumentRefTest, TargetsWithoutTheInterfaceReadAsNil)
{
    auto instrument = MakeHeld<TTestInstrument>(2);
    const TComPtr<IChannel> channel = Query<IInstrument>(instrument->Self())->GetChannel(1);
    auto instrumentRef = CreateOwned<TInstrumentRef>(channel.Get());
    // HasRef tells only that there is a target; a target of the wrong kind shows up as null in the
    // typed getter.
    EXPECT_TRUE(instrumentRef->HasRef());
    EXPECT_FALSE(instrumentRef->GetInstrument());
    auto channelRef = CreateOwned<TChannelRef>(instrument->Self());
    EXPECT_FALSE(channelRef->GetChannel());
    channelRef->SetChannel(nullptr);
    EXPECT_FALSE(channelRef->HasRef());
}

TEST_F(InstrumentRefTest, SettingTheSameChannelAgainDropsAndReconnectsIt)
{
    auto instrument = MakeHeld<TTestInstrument>(2);
    const TComPtr<IInstrument> ins = Query<IInstrument>(instrument->Self());
    TEvents events;
    auto ref = CreateOwned<TChannelRef>();
    events.Watch(*ref);
    ref->SetChannel(ins->GetChannel(0).Get());
    ref->SetChannel(ins->GetChannel(0).Get());
    // The first call had nothing to drop. The second logs the pair although the target is the
    // same, and without "hiding", since the channel itself stays.
    EXPECT_EQ(events.Log, (std::vector<std::string>{"removing", "removed"}));
    EXPECT_EQ(ref->GetChannel(), ins->GetChannel(0));
    // A new target drops the previous one first.
    ref->SetChannel(ins->GetChannel(1).Get());
    // Two entries from before plus another "removing" and "removed" pair.
    EXPECT_EQ(events.Log.size(), 4u);
    EXPECT_EQ(ref->GetChannel(), ins->GetChannel(1));
}

} // namespace
} // namespace kelvara::test
