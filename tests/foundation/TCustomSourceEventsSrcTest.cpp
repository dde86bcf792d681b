/*
 * Follows a source's change notices from TSourceEventsSrc, through the connection points of the
 * signal that owns it, to a single sink, a multi sink and a dispatch sink. The source side nests
 * holds and merges change flags. The multi sink either passes events on per source or, with
 * SetWaitOnAll, reports once for all its sources. The listener turns each callback into a line of
 * text in a shared log, so the tests compare both the content and the order of events.
 */
#include "FoundationFakes.h"
#include "foundation/ISignal.h"
#include "foundation/TCustomSourceEventsSrc.h"
#include "foundation/TSourceEventsMultiSink.h"
#include "foundation/TSourceEventsSingleSink.h"
#include "support/SoftCheckCapture.h"

#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

using test::gAlive;
using test::TDispatchLogSink;
using test::TProbe;
using TSourceEventLog = std::vector<std::string>;

// A signal with its change notification.
class TSignal final : public TInterfaced<TProbe, ISignal>
{
public:
    // The base part is complete before Events is built, so Self() and ConnectionPoints() can be
    // handed over here. The sinks connect to the signal, and the events made through Events reach
    // them by these points.
    TSignal()
        : Events(std::make_unique<TSourceEventsSrc>(Self(), ConnectionPoints()))
    {}
    bool GetIsChanging() override { return Events->IsChanging(); }
    // The rest of the signal interface is not used by the event sinks.
    TComPtr<IInterface> GetContainer() override { return nullptr; }
    void SetContainer(IInterface *) override {}
    std::uint32_t LoadFromIFFStream(TIFFStream *, TChunkItem *, std::uint32_t) override
    {
        return 0;
    }
    std::uint32_t SaveToIFFStream(TIFFStream *, TChunkItem *&, bool &, std::uint32_t) override
    {
        return 0;
    }
    void ReservedSignalHook() override {}
    TGUID GetClassGUID() const noexcept override { return TProbe::GetClassGUID(); }
    std::string GetTraceName() const override { return "Signal"; }
    TComPtr<ISignal> Clone(bool) override { return nullptr; }
    std::uint32_t GetPendingChanges() override { return Events->PendingChanges(); }
    void Changed(std::uint32_t dwChanges) override { Events->DoChanged(dwChanges); }
    void HoldChanges(bool bFireChanging) override { Events->HoldChanges(bFireChanging); }
    void ReleaseChanges() override { Events->ReleaseChanges(); }
    std::unique_ptr<TSourceEventsSrc> Events;
};

struct TSourceListener
{
    TSourceEventLog *Log;
    TSourceEventsMultiSink *Multi = nullptr;
    IInterface *A = nullptr;
    IInterface *B = nullptr;

    // Compares raw pointers with the identities stored in SetUp. A sink that passed on some other
    // interface of the source would show up as "?" in the log.
    std::string Name(IInterface *source) const
    {
        return source == A ? "A" : source == B ? "B" : "?";
    }
    void Changing(TObject *, IInterface *source) { Log->push_back(Name(source) + " changing"); }
    void Changed(TObject *, IInterface *source, std::uint32_t changes)
    {
        Log->push_back(Name(source) + " changed " + std::to_string(changes));
    }
    void SourcesChanging(TObject *) { Log->push_back("sources changing"); }
    void SourcesChanged(TObject *)
    {
        // The sink is asked during its own callback, because WasChanging holds just for that time:
        // a test below finds it false again afterwards. The suffix " closing" therefore marks a
        // report that ends an announced change.
        Log->push_back("sources changed " + std::to_string(Multi->GetORedChanges())
                       + (Multi->WasChanging() ? " closing" : ""));
    }
};

class SourceEventsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Listener.A = A->Self();
        Listener.B = B->Self();
        Listener.Multi = &Multi;
        Single.OnSourceChanging = TChangingEvent(&Listener, &TSourceListener::Changing);
        Single.OnSourceChanged = TChangedEvent(&Listener, &TSourceListener::Changed);
        Multi.OnSourceChanging = TChangingEvent(&Listener, &TSourceListener::Changing);
        Multi.OnSourceChanged = TChangedEvent(&Listener, &TSourceListener::Changed);
        Multi.OnSourcesChanging = TNotifyEvent(&Listener, &TSourceListener::SourcesChanging);
        Multi.OnSourcesChanged = TNotifyEvent(&Listener, &TSourceListener::SourcesChanged);
    }
    void TearDown() override
    {
        // The sinks let go before the sources do, so that the release of HoldA and HoldB below is
        // the last one and gAlive can reach 0.
        Single.Disconnect();
        Multi.DisconnectAll();
        HoldA = nullptr;
        HoldB = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    TSourceEventLog Log;
    TSourceListener Listener{&Log};
    // New objects start without a reference. HoldA and HoldB, declared later and so initialised
    // later, take the references that keep these raw pointers valid for the whole test.
    TSignal *A = CreateObject<TSignal>();
    TSignal *B = CreateObject<TSignal>();
    TComPtr<IInterface> HoldA{A->Self()};
    TComPtr<IInterface> HoldB{B->Self()};
    TSourceEventsSingleSink Single;
    TSourceEventsMultiSink Multi;
};

TEST_F(SourceEventsTest, HeldChangesAreDeliveredOnceWithTheirFlagsORed)
{
    Single.Connect(A->Self());
    TDispatchLogSink dispatch(IJXSourceEvents::IID, Log);
    dispatch.Connect(A->Self());
    TSourceEventsSrc &events = *A->Events;

    // Holds nest: two of them need two releases. The flags gather meanwhile as 1 | 4 = 5, and the
    // first release only lowers the count, so the log is still empty after it.
    events.HoldChanges(false);
    events.DoChanged(1);
    events.HoldChanges(false);
    events.DoChanged(4);
    events.ReleaseChanges();
    EXPECT_EQ(events.PendingChanges(), 5u);
    EXPECT_TRUE(Log.empty());
    events.ReleaseChanges();
    // Dispatch arguments: the identity, then the flags as VT_I4 (3).
    EXPECT_EQ(Log, (TSourceEventLog{"A changed 5", "dispatch 302 identity 3:5"}));
    EXPECT_EQ(events.PendingChanges(), 0u);
}

TEST_F(SourceEventsTest, AnnouncedChangeIsClosedOnceAndQuietChangesFireNothing)
{
    Single.Connect(A->Self());
    TSourceEventsSrc &events = *A->Events;
    // Flags of 0 with no announced change carry no news, so nothing is fired. After an
    // announcement the same 0 is delivered, as the end of this test shows.
    events.DoChanged(0);
    EXPECT_TRUE(Log.empty());

    // Three announcements come in, two from the holds and one direct, but the sinks hear of the
    // first alone. The one closing event waits for the second release.
    events.HoldChanges(true);
    events.HoldChanges(true);
    events.DoChanging();
    EXPECT_TRUE(A->GetIsChanging());
    events.ReleaseChanges();
    EXPECT_EQ(Log, (TSourceEventLog{"A changing"}));
    events.ReleaseChanges();
    EXPECT_EQ(Log, (TSourceEventLog{"A changing", "A changed 0"}));
    EXPECT_FALSE(events.IsChanging());
}

TEST_F(SourceEventsTest, ReleaseWithoutHoldIsIgnored)
{
    Single.Connect(A->Self());
    TSourceEventsSrc &events = *A->Events;
    // Captures the soft check's message so that the test can compare it.
    test::TSoftCheckCapture softChecks;
    events.ReleaseChanges();
    EXPECT_EQ(softChecks.Messages(),
              std::vector<std::string>{"ReleaseChanges without HoldChanges ignored"});
    // The count must stay at 0. If it fell to -1, the next hold would bring it to 0 and its change
    // would not be held.
    EXPECT_EQ(events.HoldCount(), 0);
    // Later changes are delivered as before.
    events.DoChanged(2);
    events.HoldChanges(false);
    events.DoChanged(8);
    events.ReleaseChanges();
    EXPECT_EQ(Log, (TSourceEventLog{"A changed 2", "A changed 8"}));
}

TEST_F(SourceEventsTest, WaitOnAllReportsOnceWhenTheLastChangingSourceFinishes)
{
    Multi.SetWaitOnAll(true);
    Multi.Connect(A->Self());
    // The second connection to the same source is kept as a separate one, so the sink must count
    // two starts and two ends for A.
    Multi.Connect(A->Self());
    Multi.Connect(B->Self());
    // The first start puts the whole sink into its changing state and is reported; B's start finds
    // it there already and adds no line.
    A->Events->DoChanging();
    B->Events->DoChanging();
    // A counts twice: its one change must close both of its connections.
    A->Events->DoChanged(1);
    // A has finished but B has not, so the flag 1 is kept back. B then adds 4, and the single
    // report carries 1 | 4 = 5.
    EXPECT_TRUE(Multi.IsChanging());
    B->Events->DoChanged(4);
    EXPECT_FALSE(Multi.IsChanging());
    EXPECT_EQ(Log, (TSourceEventLog{"sources changing", "sources changed 5 closing"}));
    // The collected flags outlive the report and stay until ClearChanges takes them away.
    EXPECT_EQ(Multi.GetORedChanges(), 5u);
    EXPECT_FALSE(Multi.WasChanging());

    // Clears just the given bits: 5 without 4 leaves 1.
    Multi.ClearChanges(4);
    EXPECT_EQ(Multi.GetORedChanges(), 1u);
    Multi.ClearChanges();
    // A change that was not announced is reported at once.
    B->Events->DoChanged(2);
    // Reports a change for A that its source did not fire. The 2 from B was not cleared, so the
    // report shows 2 | 8 = 10.
    Multi.PretendChanges(A->Self(), 8);
    EXPECT_EQ(Log,
              (TSourceEventLog{"sources changing",
                               "sources changed 5 closing",
                               "sources changed 2",
                               "sources changed 10"}));
}

TEST_F(SourceEventsTest, PerSourceModePassesEveryEventOn)
{
    Multi.Connect(A->Self());
    Multi.Connect(B->Self());
    A->Events->DoChanging();
    B->Events->DoChanged(4);
    A->Events->DoChanged(1);
    Multi.PretendChanges(B->Self(), 2);
    EXPECT_EQ(Log, (TSourceEventLog{"A changing", "B changed 4", "A changed 1", "B changed 2"}));
    // Without SetWaitOnAll the flags go out with each event and are not collected.
    EXPECT_EQ(Multi.GetORedChanges(), 0u);
}

TEST_F(SourceEventsTest, ConnectingAndRemovingSourcesInTheMiddleOfAChange)
{
    A->Events->DoChanging();
    Multi.SetWaitOnAll(true);
    Multi.Connect(A->Self());
    // A was announced before the sink connected, so connecting has to report the start that the
    // sink missed.
    EXPECT_EQ(Log, (TSourceEventLog{"sources changing"}));
    Multi.Disconnect(A->Self());
    // No end can arrive from a source that is gone. Removing the last changing one closes the
    // change itself, with flags 0 as none were collected.
    EXPECT_EQ(Log, (TSourceEventLog{"sources changing", "sources changed 0 closing"}));

    Log.clear();
    Multi.SetWaitOnAll(false);
    Multi.Connect(A->Self());
    Multi.Disconnect(A->Self());
    EXPECT_EQ(Log, (TSourceEventLog{"A changing", "A changing"}));
    EXPECT_FALSE(Multi.IsChanging());
}

TEST_F(SourceEventsTest, ASourceIsFoundByItsIdentityAndByItsOtherInterfaces)
{
    Multi.Connect(A->Self());
    const TComPtr<ISignal> signal = Query<ISignal>(A->Self());
    // Makes sure that the two pointers differ; otherwise the lookups below would pass by plain
    // pointer comparison and prove nothing.
    ASSERT_NE(static_cast<IInterface *>(signal.Get()), A->Self());
    EXPECT_EQ(Multi.IndexOf(A->Self()), 0);
    EXPECT_EQ(Multi.IndexOf(signal.Get()), 0);
    EXPECT_TRUE(Multi.Disconnect(signal.Get()));
    EXPECT_EQ(Multi.SourceCount(), 0);
    EXPECT_EQ(Multi.IndexOf(A->Self()), -1);
}

TEST_F(SourceEventsTest, MultiSinkTakesSignalsOnly)
{
    // The pointer passed in need not be an ISignal: the sink asks the object for it. A plain probe
    // cannot answer, so it is refused and the source count stays at 1.
    EXPECT_EQ(Multi.TryConnect(Query<IHide>(A->Self()).Get()), S_OK);
    TComPtr<IInterface> plain(CreateObject<TProbe>()->Self());
    EXPECT_EQ(Multi.TryConnect(plain.Get()), E_NOINTERFACE);
    EXPECT_EQ(Multi.SourceCount(), 1);
}

} // namespace
} // namespace kelvara
