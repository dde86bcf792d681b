/*
 * Tests two event sinks: TBaseOneSink, which listens to one source at a time, and TBaseMultiSink,
 * which keeps a list of sources and counts the connections to each. The logging subclasses record
 * the hooks in the order they run, while Advised looks at the source's side and counts the sinks
 * registered there. Checking both shows that the sink's state and the source's connection point
 * agree. BuildArgIndexMap, which maps parameters to dispatch arguments, is tested on its own.
 */
#include "FoundationFakes.h"
#include "foundation/TBaseMultiSink.h"
#include "foundation/TBaseOneSink.h"
#include "platform/com/TConnectionPoints.h"
#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using test::gAlive;
using test::IProbe;
using test::TProbe;

using TLog = std::vector<std::string>;

class TLogOneSink final : public TInterfaced<TBaseOneSink, IHideEvents>
{
public:
    explicit TLogOneSink(TLog &log)
        : TInterfaced(IJXHideEvents::IID, IHideEvents::IID)
        , FLog(log)
    {}
    // Disconnects here and not in a base destructor, because by then the virtual hooks would no
    // longer reach this class and the log would miss them.
    ~TLogOneSink() override { Disconnect(); }
    HRESULT OnHiding(IInterface *) override { return S_OK; }

protected:
    void DoConnected() override { FLog.push_back("connected"); }
    void DoDisconnecting() override { FLog.push_back("disconnecting"); }
    void DoDisconnected() override { FLog.push_back("disconnected"); }
    HRESULT DoInvoke(DISPID,
                     const TGUID &,
                     LCID,
                     std::uint16_t,
                     TDispParams &,
                     std::span<const std::int32_t>,
                     Variant *,
                     void *,
                     std::uint32_t *) override
    {
        // Knows no DISPID, so this result from Invoke shows that a call got as far as DoInvoke.
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    // Only a reference, so the log must outlive the sink, whose destructor may still write to it.
    TLog &FLog;
};

class TLogMultiSink final : public TInterfaced<TBaseMultiSink, IHideEvents>
{
public:
    explicit TLogMultiSink(TLog &log)
        : TInterfaced(IJXHideEvents::IID, IHideEvents::IID)
        , FLog(log)
    {}
    // As in the single sink, the hooks must run while this class still exists.
    ~TLogMultiSink() override { DisconnectAll(); }
    HRESULT OnHiding(IInterface *) override { return S_OK; }

protected:
    void DoSourceAdded(IInterface *, std::int32_t i) override { Log("added", i); }
    void DoSourceRemoving(IInterface *, std::int32_t i) override { Log("removing", i); }
    void DoSourceRemoved(IInterface *, std::int32_t i) override { Log("removed", i); }
    void DoConnected(IInterface *, std::int32_t i) override { Log("connected", i); }
    void DoDisconnected(IInterface *, std::int32_t i) override { Log("disconnected", i); }
    HRESULT DoInvoke(DISPID,
                     const TGUID &,
                     LCID,
                     std::uint16_t,
                     TDispParams &,
                     std::span<const std::int32_t>,
                     Variant *,
                     void *,
                     std::uint32_t *) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    void Log(const char *what, std::int32_t index)
    {
        FLog.push_back(std::string(what) + " " + std::to_string(index));
    }
    TLog &FLog;
};

// Number of occupied slots of the probe's hide point of `iid`.
int Advised(TProbe &probe, const TGUID &iid)
{
    TComPtr<IConnectionPoint> found;
    EXPECT_EQ(probe.FindConnectionPoint(iid, found), S_OK);
    // The cast relies on the probe's points being TConnectionPoint objects, which expose their
    // slots.
    auto *point = static_cast<TConnectionPoint *>(found.Get());
    int count = 0;
    for (std::size_t i = 0; i < point->SinkCount(); ++i) {
        // A slot may be empty, so SinkCount alone would not do; the comparison adds 1 for an
        // occupied slot and 0 for an empty one.
        count += point->Sink(i) != nullptr;
    }
    return count;
}

class SinkTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The test's local sinks are already destroyed at this point, so dropping these holds must
        // free both probes. A reference that someone failed to release leaves gAlive above 0.
        HoldA = nullptr;
        HoldB = nullptr;
        EXPECT_EQ(gAlive, 0);
    }

    TLog Log;
    // Interface references keep the probes: the last release of an object destroys it.
    TProbe *A = CreateObject<TProbe>();
    TProbe *B = CreateObject<TProbe>();
    // Members are initialized in declaration order, so the holds must stay below A and B, whose
    // interfaces they take.
    TComPtr<IInterface> HoldA{A->Self()};
    TComPtr<IInterface> HoldB{B->Self()};
};

TEST_F(SinkTest, OneSinkConnectsReconnectsAndKeepsItsConnectionOnNil)
{
    TLogOneSink sink(Log);
    ASSERT_EQ(sink.TryConnect(A->Self()), S_OK);
    EXPECT_EQ(Identity(sink.Source()).Get(), A->Self());
    // Null is refused without giving up the existing connection, which the occupied slot on A
    // confirms.
    EXPECT_EQ(sink.TryConnect(nullptr), E_INVALIDARG);
    EXPECT_EQ(Advised(*A, IHideEvents::IID), 1);

    sink.Connect(B->Self());
    // The old connection is taken down completely before the new one is reported, so the two never
    // overlap in the log.
    EXPECT_EQ(Log, (TLog{"connected", "disconnecting", "disconnected", "connected"}));
    EXPECT_EQ(Advised(*A, IHideEvents::IID), 0);
    EXPECT_EQ(Advised(*B, IHideEvents::IID), 1);
    EXPECT_TRUE(sink.Disconnect());
    // The second call has nothing left to disconnect and says so by returning false.
    EXPECT_FALSE(sink.Disconnect());
    EXPECT_EQ(Advised(*B, IHideEvents::IID), 0);
}

// A source whose container offers only the dispatch point of the hide events.
class TDispOnlySource final : public TInterfaced<TOwnInterfacedObject, IConnectionPointContainer>
{
public:
    TDispOnlySource()
        : Points(Self())
    {
        // Only the dispatch interface gets a point. A lookup of IHideEvents::IID therefore finds
        // none, which forces the sink onto its second choice.
        Points.CreateConnectionPoint(IJXHideEvents::IID);
    }
    HRESULT EnumConnectionPoints(std::vector<TComPtr<IConnectionPoint>> &points) noexcept override
    {
        return Points.EnumConnectionPoints(points);
    }
    HRESULT FindConnectionPoint(const TGUID &iid,
                                TComPtr<IConnectionPoint> &point) noexcept override
    {
        return Points.FindConnectionPoint(iid, point);
    }
    TConnectionPoints Points;
};

TEST_F(SinkTest, OneSinkFallsBackToTheDispatchPoint)
{
    TComPtr<IInterface> source(CreateObject<TDispOnlySource>()->Self());
    TLogOneSink sink(Log);
    ASSERT_EQ(sink.TryConnect(source.Get()), S_OK);
    TComPtr<IConnectionPoint> point;
    ASSERT_EQ(
        Query<IConnectionPointContainer>(source)->FindConnectionPoint(IJXHideEvents::IID, point),
        S_OK);
    // The sink is advised with its IDispatch, which also answers the dispatch interface.
    IInterface *advised = static_cast<TConnectionPoint *>(point.Get())->Sink(0);
    EXPECT_EQ(advised, static_cast<IDispatch *>(&sink));
    EXPECT_TRUE(Query<IJXHideEvents>(advised));
}

TEST_F(SinkTest, ConnectFailureAndPropertyCallsRaiseWithTheClassName)
{
    TLogOneSink sink(Log);
    TComPtr<IInterface> plain(CreateObject<TOwnInterfacedObject>()->Self());
    // A plain object offers no connection points. TryConnect returns the code, while Connect
    // raises it as text: E_NOINTERFACE is 0x80004002.
    EXPECT_EQ(sink.TryConnect(plain.Get()), E_NOINTERFACE);
    try {
        sink.Connect(plain.Get());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "Unable to connect TLogOneSink.\rResult code 0x80004002");
    }

    TDispParams params;
    // A property read is rejected with an exception before DoInvoke, while the method call further
    // down is passed on and returns DoInvoke's own result.
    try {
        (void)sink.Invoke(1, GUID_NULL, 0, DISPATCH_PROPERTYGET, params, nullptr, nullptr, nullptr);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_STREQ(e.what(), "TLogOneSink only supports sinking of method calls!");
    }
    EXPECT_EQ(sink.Invoke(7, GUID_NULL, 0, DISPATCH_METHOD, params, nullptr, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
}

TEST(BuildArgIndexMapTest, PositionalAndNamedArguments)
{
    struct Case
    {
        std::uint32_t args;
        std::vector<DISPID> named;
        std::vector<std::int32_t> map;
    };
    // Entry i of the map is the position of parameter i in the argument array. Positional
    // arguments are stored last first, so with three of them parameter 0 is at position 2, giving
    // {2, 1, 0}. An argument named with DISPID 0 makes entry 0 point to position 0 instead.
    const Case cases[] = {
        {0, {}, {}},
        {2, {}, {1, 0}},
        {3, {}, {2, 1, 0}},
        {2, {0}, {0, 0}},
        // A named DISPID beyond the arguments is ignored.
        {2, {5}, {1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        // NamedArgs points into this vector, so it has to live until the map is built.
        std::vector<DISPID> named = c.named;
        TDispParams params;
        params.ArgCount = c.args;
        params.NamedArgs = named.data();
        params.NamedArgCount = static_cast<std::uint32_t>(named.size());
        EXPECT_EQ(BuildArgIndexMap(params), c.map);
    }
}

TEST_F(SinkTest, MultiSinkAdvisesEachSourceOnceAndCountsConnections)
{
    TLogMultiSink sink(Log);
    sink.Connect(A->Self());
    // Another interface of the same object counts as the same source: the log shows a second
    // "connected 0" but no second "added".
    sink.Connect(Query<IProbe>(A->Self()).Get());
    sink.Connect(B->Self());
    EXPECT_EQ(sink.SourceCount(), 2);
    EXPECT_EQ(Advised(*A, IHideEvents::IID), 1);
    EXPECT_EQ(sink.IndexOf(Query<IHide>(A->Self()).Get()), 0);
    EXPECT_EQ(sink.IndexOf(nullptr), -1);
    EXPECT_EQ(Log, (TLog{"added 0", "connected 0", "connected 0", "added 1", "connected 1"}));

    Log.clear();
    // A was connected twice, so the first Disconnect only lowers its count and the source stays
    // advised. The second one removes it.
    EXPECT_TRUE(sink.Disconnect(A->Self()));
    EXPECT_EQ(Log, (TLog{"disconnected 0"}));
    EXPECT_EQ(Advised(*A, IHideEvents::IID), 1);
    EXPECT_TRUE(sink.Disconnect(A->Self()));
    // "disconnected 0" still carries the index A had, although the source has already left the
    // list.
    EXPECT_EQ(Log, (TLog{"disconnected 0", "removing 0", "removed 0", "disconnected 0"}));
    EXPECT_EQ(Advised(*A, IHideEvents::IID), 0);
    EXPECT_FALSE(sink.Disconnect(A->Self()));
    // B was at index 1 and moves down once A is removed, so an index is not valid across a
    // removal.
    EXPECT_EQ(sink.IndexOf(B->Self()), 0);
}

TEST_F(SinkTest, DisconnectAllRemovesARepeatedSourceInOneStep)
{
    TLogMultiSink sink(Log);
    // Three connections to the same source make one list entry, so DisconnectAll logs a single
    // removal for A.
    for (int i = 0; i < 3; ++i) {
        sink.Connect(A->Self());
    }
    sink.Connect(B->Self());
    Log.clear();
    sink.DisconnectAll();
    // Sources go from the last to the first, so removing one does not shift the indices of those
    // still to come.
    EXPECT_EQ(Log,
              (TLog{"removing 1",
                    "removed 1",
                    "disconnected 1",
                    "removing 0",
                    "removed 0",
                    "disconnected 0"}));
    EXPECT_EQ(Advised(*A, IHideEvents::IID), 0);
    EXPECT_EQ(Advised(*B, IHideEvents::IID), 0);
}

} // namespace
} // namespace kelvara
