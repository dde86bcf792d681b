/*
 * Checks how a scale widget fed by several sources reports their changes and keeps its list of
 * them. The fixture builds one scale under a parent widget, hooks event counters to its begin, end
 * and cancel events, and makes two sample sources for the tests to add. The tests then hold,
 * announce and release changes on the sources, or add, remove and free them, and read the effect
 * back from the events and the scale. Two tests build scales of their own because those scales get
 * destroyed on the way.
 */
#include "display/lines/TSourceSinkScale.h"

#include "ScaleFixture.h"
#include "common/RangeVariant.h"
#include "display/lines/TSourceTimeScale.h"
#include "support/SignalGraphTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <functional>
#include <string>

namespace kelvara {
namespace {

using graph_test::TSampleSource;
using testing::TEventCounter;

class TSourceSinkScaleTest : public ::testing::Test
{
protected:
    TSourceSinkScaleTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Scale = new TSourceSinkScale(&Parent);
        Scale->OnBeginUpdate = Begin.Event();
        Scale->OnEndUpdate = End.Event();
        Scale->OnCancelUpdate = Cancel.Event();
        A = CreateObject<TSampleSource>();
        B = CreateObject<TSampleSource>();
    }

    QWidget Parent;
    // Not owned here: the scale is a Qt child of Parent and is deleted with it.
    TSourceSinkScale *Scale;
    TEventCounter Begin, End, Cancel;
    TComPtr<TSampleSource> A, B;
};

TEST_F(TSourceSinkScaleTest, SourceChangesBecomeOneUpdateBracket)
{
    Scale->Add(A.Get());
    Scale->Add(B.Get());
    EXPECT_EQ(2, Scale->SourceCount());
    EXPECT_EQ(0, Begin.Count);

    // The two holds overlap, B's starting before A's is released. Begin therefore stays at 1 for
    // the second hold, and End stays at 0 until the last held source lets go.
    A->HoldChanges(/*bFireChanging=*/true);
    B->HoldChanges(/*bFireChanging=*/true);
    EXPECT_EQ(1, Begin.Count);
    EXPECT_TRUE(Scale->Updating());
    A->Announce(0x80000000);
    A->ReleaseChanges();
    EXPECT_EQ(0, End.Count);
    B->Announce(0x80000000);
    B->ReleaseChanges();
    EXPECT_EQ(1, End.Count);
    EXPECT_FALSE(Scale->Updating());
}

// The bracket events in the order they came.
struct TBracketLog
{
    std::string Events;
    void Begin(TObject *) { Events += "begin "; }
    void Cancel(TObject *) { Events += "cancel "; }
    void End(TObject *) { Events += "end "; }
};

// A scale destroyed inside the bracket closes it once, with the cancel: disconnecting its
// sources afterwards ends nothing that the listener would close a second time.
TEST_F(TSourceSinkScaleTest, AScaleEndingInsideTheBracketCancelsIt)
{
    const std::function<TSourceSinkScale *()> makers[] = {
        [this] { return new TSourceSinkScale(&Parent); },
        [this] { return new TSourceTimeScale(&Parent); }};
    for (const auto &make : makers) {
        // Has to outlive the scale, since the events keep its address and the cancel arrives
        // during the delete.
        TBracketLog log;
        TSourceSinkScale *scale = make();
        scale->OnBeginUpdate = TNotifyEvent(&log, &TBracketLog::Begin);
        scale->OnCancelUpdate = TNotifyEvent(&log, &TBracketLog::Cancel);
        scale->OnEndUpdate = TNotifyEvent(&log, &TBracketLog::End);
        scale->Add(A.Get());
        scale->Add(B.Get());
        A->HoldChanges(/*bFireChanging=*/true);
        A->Announce(0x80000000);
        delete scale;
        EXPECT_EQ(log.Events, "begin cancel ");
        // Balances the hold, so that A enters the next round unheld, and shows that the deleted
        // scale no longer reports anything.
        A->ReleaseChanges();
        EXPECT_EQ(log.Events, "begin cancel ");
    }
}

TEST_F(TSourceSinkScaleTest, DateTimeIsThatOfAllSourcesOrNone)
{
    A->SetDateTime(45000.5);
    B->SetDateTime(45000.5);
    Scale->Add(A.Get());
    EXPECT_DOUBLE_EQ(45000.5, Scale->DateTime());
    Scale->Add(B.Get());
    EXPECT_DOUBLE_EQ(45000.5, Scale->DateTime());
    // B is taken out before its time changes, so the scale meets the new time in Add. With 45000.5
    // beside 45001 there is no common time and the result is 0.
    Scale->Remove(B.Get());
    B->SetDateTime(45001);
    Scale->Add(B.Get());
    EXPECT_DOUBLE_EQ(0, Scale->DateTime());
    Scale->Remove(B.Get());
    EXPECT_DOUBLE_EQ(45000.5, Scale->DateTime());
}

TEST_F(TSourceSinkScaleTest, ASourceThatGoesAwayLeavesTheScale)
{
    Scale->Add(A.Get());
    Scale->Add(B.Get());
    // The fixture still holds its pointer to A, so it is the Free call that must make the scale
    // drop it. B then moves down to index 0, and index 1, now past the end, gives an empty
    // pointer.
    A->Free();
    ASSERT_EQ(1, Scale->SourceCount());
    EXPECT_EQ(static_cast<ISource *>(B.Get()), Scale->GetSource(0).Get());
    EXPECT_FALSE(Scale->GetSource(1));
}

TEST_F(TSourceSinkScaleTest, RemovingTheLastSourceEndsTheScaleAfterTheCall)
{
    // A QPointer turns null once its object is deleted, which tells a pending deletion from a
    // finished one.
    QPointer<TSourceSinkScale> scale = new TSourceSinkScale(&Parent);
    scale->SetDestroyIfNoSources(true);
    scale->Add(A.Get());
    scale->Add(B.Get());
    scale->Remove(A.Get());
    EXPECT_FALSE(scale->Ended());
    scale->Remove(B.Get());
    // Still there for its caller, but out of its parent and deaf to further calls.
    ASSERT_TRUE(scale);
    EXPECT_TRUE(scale->Ended());
    EXPECT_EQ(nullptr, scale->parentWidget());
    scale->Add(A.Get());
    EXPECT_EQ(0, scale->SourceCount());
    // No event loop runs here, so the deferred deletion has to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(scale);

    // Without the flag the scale stays.
    Scale->Add(A.Get());
    Scale->Remove(A.Get());
    EXPECT_FALSE(Scale->Ended());
}

} // namespace
} // namespace kelvara
