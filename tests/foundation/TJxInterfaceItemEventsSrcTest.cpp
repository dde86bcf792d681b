/*
 * Fires the change, enabled and visible events of a fake item and compares the text that connected
 * sinks append to one shared log. Both event sources register in the item's connection-point
 * container, so a sink attached to the item's Self() is reached when a Do... method runs. Typed
 * sinks forward to a TItemListener handler, while dispatch sinks log the dispatch id and arguments
 * themselves. Since they all write to the same vector, its order is the order of delivery. The
 * fixture holds a reference to each item during a test and drops it in TearDown, where the
 * live-object count must be back at zero.
 */
#include "FoundationFakes.h"
#include "foundation/TJxChangedEventSinkMulti.h"
#include "foundation/TJxChangedEventSinkSingle.h"
#include "foundation/TJxChangedEventSrc.h"
#include "foundation/TJxInterfaceItemEventsSinkMulti.h"
#include "foundation/TJxInterfaceItemEventsSinkSingle.h"
#include "foundation/TJxInterfaceItemEventsSrc.h"

#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace kelvara {
namespace {

using test::gAlive;
using test::TDispatchLogSink;
using test::TProbe;
using TItemEventLog = std::vector<std::string>;

// An item with the changed and interface-item events in its connection-point container.
class TItem final : public TProbe
{
public:
    TItem()
        : Changed(std::make_unique<TJxChangedEventSrc>(Self(), ConnectionPoints()))
        , Events(std::make_unique<TJxInterfaceItemEventsSrc>(Self(), ConnectionPoints()))
    {}
    std::unique_ptr<TJxChangedEventSrc> Changed;
    std::unique_ptr<TJxInterfaceItemEventsSrc> Events;
};

// Turns each event into one line of text, so a single vector comparison checks arguments and order
// together.
struct TItemListener
{
    TItemEventLog *Log;
    bool Raise = false;
    void Changed(TObject *)
    {
        Log->push_back("changed");
        // The entry is written before the throw, so a failing handler still shows up in the log.
        if (Raise) {
            throw std::runtime_error("handler fails");
        }
    }
    void ChangedItem(TObject *, IInterface *item) { Log->push_back(Name(item) + " changed"); }
    void Enabled(TObject *, bool b) { Log->push_back(std::string("enabled ") + (b ? "1" : "0")); }
    void Visible(TObject *, bool b) { Log->push_back(std::string("visible ") + (b ? "1" : "0")); }
    void EnabledItem(TObject *, IInterface *item, bool b)
    {
        Log->push_back(Name(item) + " enabled " + (b ? "1" : "0"));
    }
    // Items are told apart by pointer, so A and B must hold the same Self() pointers that the
    // sinks pass on; anything else logs as "?".
    std::string Name(IInterface *item) const { return item == A ? "A" : item == B ? "B" : "?"; }
    IInterface *A = nullptr;
    IInterface *B = nullptr;
};

class ItemEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Listener.A = ItemA->Self();
        Listener.B = ItemB->Self();
    }
    void TearDown() override
    {
        // Sinks are locals of the test bodies and are already destroyed here, so dropping these
        // references must bring the live count to zero.
        HoldA = nullptr;
        HoldB = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    TItemEventLog Log;
    TItemListener Listener{&Log};
    TItem *ItemA = CreateObject<TItem>();
    TItem *ItemB = CreateObject<TItem>();
    // Declared after the items because members are initialised in declaration order and these read
    // ItemA and ItemB.
    TComPtr<IInterface> HoldA{ItemA->Self()};
    TComPtr<IInterface> HoldB{ItemB->Self()};
};

TEST_F(ItemEventsTest, ChangeReachesVTableSinksFirstThenDispatchSinks)
{
    // Connected before the typed sinks, yet expected last in the log: the kind of sink decides the
    // order, not the time of connection.
    TDispatchLogSink dispatch(IJXChangedEvent::IID, Log);
    dispatch.Connect(ItemA->Self());
    TJxChangedEventSinkSingle raising(ItemA->Self());
    TItemListener failing{&Log, /*Raise=*/true};
    raising.SetOnChanged(TNotifyEvent(&failing, &TItemListener::Changed));
    TJxChangedEventSinkSingle single(ItemA->Self());
    single.SetOnChanged(TNotifyEvent(&Listener, &TItemListener::Changed));

    ItemA->Changed->DoChanged();
    // The first "changed" comes from the throwing handler, the second from Listener: an exception
    // in one sink neither stops the later ones nor reaches the caller of DoChanged.
    EXPECT_EQ(Log, (TItemEventLog{"changed", "changed", "dispatch 501 identity"}));
    // A direct call shows what the source gets from the failing sink: an HRESULT instead of the
    // exception.
    EXPECT_EQ(raising.OnChanged(ItemA->Self()), E_UNEXPECTED);
}

TEST_F(ItemEventsTest, MultiSinkNamesTheChangedItem)
{
    TJxChangedEventSinkMulti multi;
    multi.SetOnChanged(TNotifyIUnknown(&Listener, &TItemListener::ChangedItem));
    multi.Connect(ItemA->Self());
    multi.Connect(ItemB->Self());
    // B fires before A, the reverse of the connection order, so the names in the log must come
    // from the firing item.
    ItemB->Changed->DoChanged();
    ItemA->Changed->DoChanged();
    EXPECT_EQ(Log, (TItemEventLog{"B changed", "A changed"}));

    TDispParams params;
    // The changed event arrives under id 501, as the dispatch log above shows; the neighbouring id
    // is refused.
    EXPECT_EQ(multi.Invoke(502, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST_F(ItemEventsTest, EnabledAndVisibleStatesReachEverySink)
{
    TJxInterfaceItemEventsSinkSingle single(ItemA->Self());
    single.OnInterfaceItemEnabledChanged = TNotifyBool(&Listener, &TItemListener::Enabled);
    single.OnInterfaceItemVisibleChanged = TNotifyBool(&Listener, &TItemListener::Visible);
    TJxInterfaceItemEventsSinkMulti multi;
    // The visible handler stays unset on this sink, so DoVisibleChanged adds no "A visible" line
    // to the expected log.
    multi.OnInterfaceItemEnabledChanged = TNotifyIUnknownBool(&Listener, &TItemListener::EnabledItem);
    multi.Connect(ItemA->Self());
    TDispatchLogSink dispatch(IJXInterfaceItemEvents::IID, Log);
    dispatch.Connect(ItemA->Self());

    ItemA->Events->DoEnabledChanged(false);
    ItemA->Events->DoEnabledChanged(true);
    ItemA->Events->DoVisibleChanged(true);
    // Dispatch arguments: the identity, then the state as VT_BOOL (11), -1 for true.
    EXPECT_EQ(Log,
              (TItemEventLog{"enabled 0",
                             "A enabled 0",
                             "dispatch 201 identity 11:0",
                             "enabled 1",
                             "A enabled 1",
                             "dispatch 201 identity 11:-1",
                             "visible 1",
                             "dispatch 202 identity 11:-1"}));
}

TEST_F(ItemEventsTest, DispatchCallsReachTheItemSinks)
{
    TJxInterfaceItemEventsSinkSingle single(ItemA->Self());
    single.OnInterfaceItemVisibleChanged = TNotifyBool(&Listener, &TItemListener::Visible);
    // Dispatch arguments are stored last first: the state sits at index 0 and the item, the first
    // parameter, at index 1.
    Variant args[] = {Variant(true), Variant(TComPtr<IInterface>(ItemA->Self()))};
    TDispParams params{args, nullptr, 2, 0};
    EXPECT_EQ(single.Invoke(202, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr),
              S_OK);
    // Id 203 belongs to neither event, so the call fails and leaves the log with the one entry
    // from 202.
    EXPECT_EQ(single.Invoke(203, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Log, (TItemEventLog{"visible 1"}));
}

} // namespace
} // namespace kelvara
