/*
 * Checks the routines that judge or expand lists of signals: equal timing, what a selection
 * consists of, outputs in place of containers, and whether a source is a sink's only input. The
 * fixture hands out raw pointers for the calls and keeps one reference to each object in Keep, so
 * the pointers stay good for the whole test. The lists hold IInterface references, so Id turns
 * each object into its identity before it goes into a list or a comparison.
 */
#include "signals/SignalListRoutines.h"

#include "ProcessingTestSupport.h"
#include "signals/SignalFlags.h"
#include "signals/TObjectDrag.h"

#include <cmath>
#include <gtest/gtest.h>

namespace kelvara::signal_test {
namespace {

class SignalListRoutinesTest : public ::testing::Test
{
protected:
    ~SignalListRoutinesTest() override
    {
        // Members are destroyed only after this body has run, so without the explicit clear the
        // count below would still include the objects held in Keep.
        Keep.clear();
        EXPECT_EQ(gAlive, 0);
    }

    TTestSource *Source()
    {
        TTestSource *source = nullptr;
        // The reference answered by Make ends with this statement; the one stored in Keep is what
        // lets the raw pointer outlive the call.
        Keep.push_back(TComPtr<IInterface>(Make<TTestSource, ISource>(source).Get()));
        return source;
    }
    TTestMIMO *MIMO(int outputs, bool variable = false)
    {
        TTestMIMO *mimo = nullptr;
        Keep.push_back(TComPtr<IInterface>(
            Make<TTestMIMO, IMIMO>(mimo, outputs, TMimoMode::mmAllToAll, variable).Get()));
        return mimo;
    }
    static TComPtr<IInterface> Id(IInterface *object) { return Query<IInterface>(object); }
    static TComPtr<IInterface> Id(TTestSource *source)
    {
        // The cast selects the IInterface overload. A plain Id(source) would pick this same
        // overload again and recurse without end.
        return Id(static_cast<ISource *>(source));
    }
    static TComPtr<IInterface> Id(TTestMIMO *mimo) { return Id(static_cast<IMIMO *>(mimo)); }

    TInterfaceList Keep;
};

TEST_F(SignalListRoutinesTest, TimingComparesTheAxisOfTheDomain)
{
    // Change alters only the second of two fresh sources, so Equal tells whether that one property
    // counts in the given domain. Pre-samples count in time but not in frequency, and bins per Hz
    // the other way round.
    const struct
    {
        const char *Name;
        TDomain Domain;
        void (*Change)(TTestSource *);
        bool Equal;
    } cases[] = {
        {"same", TDomain::dmTime, [](TTestSource *) {}, true},
        {"time, bins per Hz", TDomain::dmTime, [](TTestSource *s) { s->SetBinsPerHz(3); }, true},
        {"time, pre-samples", TDomain::dmTime, [](TTestSource *s) { s->SetPreSamples(1); }, false},
        {"time, frequency",
         TDomain::dmTime,
         [](TTestSource *s) { s->SetSampleFrequency(5); },
         false},
        {"frequency, pre-samples",
         TDomain::dmFrequency,
         [](TTestSource *s) { s->SetPreSamples(1); },
         true},
        {"frequency, bins per Hz",
         TDomain::dmFrequency,
         [](TTestSource *s) { s->SetBinsPerHz(3); },
         false},
        {"size", TDomain::dmTime, [](TTestSource *s) { s->SetDataSize(9); }, false},
        {"domain",
         TDomain::dmTime,
         [](TTestSource *s) { s->SetDomain(TDomain::dmFrequency); },
         false},
        {"NaN start", TDomain::dmTime, [](TTestSource *s) { s->SetStartVal(NAN); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestSource *a = Source();
        TTestSource *b = Source();
        a->SetDomain(c.Domain);
        b->SetDomain(c.Domain);
        c.Change(b);
        // In the NaN case both sources get the same start, so the expected false comes from NaN
        // being unequal to itself and not from differing settings.
        if (std::isnan(b->GetStartVal())) {
            a->SetStartVal(NAN);
        }
        EXPECT_EQ(SourcesHaveEqualTiming({Id(a), Id(b)}), c.Equal);
        EXPECT_EQ(SourcesMatch(a, b), c.Equal);
        // This holds in the NaN case too, so a source has to match itself without its values being
        // compared.
        EXPECT_TRUE(SourcesMatch(b, b));
    }
    // An empty list has no equal timing, a single source does, and a container in the list makes
    // the answer false even if it has one output.
    EXPECT_FALSE(SourcesHaveEqualTiming({}));
    EXPECT_TRUE(SourcesHaveEqualTiming({Id(Source())}));
    EXPECT_FALSE(SourcesHaveEqualTiming({Id(Source()), Id(MIMO(1))}));
}

TEST_F(SignalListRoutinesTest, SelectionsAreClassified)
{
    TTestSource *source = Source();
    TTestMIMO *mimo = MIMO(2);
    TTestMIMO *empty = MIMO(0);
    // An output is a source but belongs to its container, which is what makes the top-level check
    // below fail.
    const TComPtr<IInterface> output = Id(mimo->GetOutput(0).Get());
    const TComPtr<IInterface> anything(CreateObject<TInterfacedHideObject>()->Self());

    // The container without outputs is the only difference between the two routines: it passes
    // here, fails on the next line, and the same list without it passes again.
    EXPECT_TRUE(AreAllSourcesOrSourceContainers({Id(source), Id(mimo), Id(empty)}));
    EXPECT_FALSE(AreAllSourcesOrNonEmptyContainers({Id(source), Id(mimo), Id(empty)}));
    EXPECT_TRUE(AreAllSourcesOrNonEmptyContainers({Id(source), Id(mimo)}));
    EXPECT_FALSE(AreAllSourcesOrSourceContainers({Id(source), anything}));
    EXPECT_TRUE(AreAllSignalsOfOneClass({Id(source), Id(Source())}));
    EXPECT_FALSE(AreAllSignalsOfOneClass({Id(source), Id(mimo)}));
    EXPECT_TRUE(AreAllTopLevelSignals({Id(source), Id(mimo)}));
    EXPECT_FALSE(AreAllTopLevelSignals({Id(source), output}));
    // Neither an empty list nor one holding only a null may count as "all of them match".
    for (const auto routine : {&AreAllSourcesOrSourceContainers,
                               &AreAllSourcesOrNonEmptyContainers,
                               &AreAllSignalsOfOneClass,
                               &AreAllTopLevelSignals}) {
        EXPECT_FALSE(routine({}));
        EXPECT_FALSE(routine({nullptr}));
    }
}

TEST_F(SignalListRoutinesTest, ContainersExpandIntoTheirOutputs)
{
    TTestMIMO *mimo = MIMO(2);
    TTestSource *source = Source();
    TTestMIMO *other = MIMO(3);
    const TComPtr<IInterface> single = Id(other->GetOutput(2).Get());
    // The list starts with one entry to show that expanding appends and does not clear.
    TInterfaceList expanded{Id(source)};
    // The container gives outputs 0 and 1, the null is dropped, and the source and the single
    // output pass as they are. With the first entry that makes five, the source twice, so
    // duplicates stay.
    ExpandSources({Id(mimo), nullptr, Id(source), single}, expanded);
    EXPECT_EQ(expanded,
              (TInterfaceList{Id(source),
                              Id(mimo->GetOutput(0).Get()),
                              Id(mimo->GetOutput(1).Get()),
                              Id(source),
                              single}));

    TObjectDrag drag;
    drag.AddObject(nullptr);
    EXPECT_EQ(drag.GetObjectCount(), 0);
    drag.AddObject(Id(mimo).Get());
    // A null within a list is kept, unlike the single null above: 1 + 2 + 1 gives four objects,
    // with the null at index 1.
    drag.AddObjects({nullptr, Id(source)});
    drag.AddObject(Id(source).Get());
    EXPECT_EQ(drag.GetObjectCount(), 4);
    EXPECT_EQ(drag.GetObject(1).Get(), nullptr);
    EXPECT_EQ(drag.GetObject(3), Id(source));
    EXPECT_EQ(drag.GetObject(-1).Get(), nullptr);
    EXPECT_EQ(drag.GetObject(4).Get(), nullptr);
    TInterfaceList sources;
    GetObjectDragSources(drag, sources);
    EXPECT_EQ(
        sources,
        (TInterfaceList{
            Id(mimo->GetOutput(0).Get()), Id(mimo->GetOutput(1).Get()), Id(source), Id(source)}));
    drag.Clear();
    EXPECT_EQ(drag.GetObjectCount(), 0);
}

TEST_F(SignalListRoutinesTest, OnlyAutoCreatedProcessingObjectsPassTheSoleInputOn)
{
    TTestSource *source = Source();
    TTestSource *second = Source();
    TTestMIMO *mimo = MIMO(1);
    TTestSink *sink = nullptr;
    Keep.push_back(TComPtr<IInterface>(Make<TTestSink, ISink>(sink).Get()));
    sink->SetMultiConnect(true);
    // Two sources connect to this sink in the course of the test, so a maximum of 0 does not mean
    // that none may.
    sink->SetMaxSourceCount(0);
    ASSERT_EQ(mimo->ConnectSource(source), ConnectDone);
    ASSERT_EQ(sink->ConnectSource(mimo->GetOutput(0).Get()), ConnectDone);
    ISink *sinkI = static_cast<ISink *>(sink);

    EXPECT_TRUE(IsOnlyInputOf(source, static_cast<IMIMO *>(mimo), false));
    EXPECT_FALSE(IsOnlyInputOf(source, sinkI, false));
    // The same path from source through container to sink counts only once the container is marked
    // as created automatically.
    mimo->SetAutoCreated(true);
    EXPECT_TRUE(IsOnlyInputOf(source, sinkI, false));
    ASSERT_EQ(sink->ConnectSource(second), ConnectDone);
    EXPECT_FALSE(IsOnlyInputOf(source, sinkI, false));
    // With true as the last argument, being one of several inputs is enough.
    EXPECT_TRUE(IsOnlyInputOf(source, sinkI, true));

    const TInterfaceList inputs{Id(second)};
    EXPECT_TRUE(IsAnyInput(&inputs, sinkI, true));
    EXPECT_FALSE(IsAnyInput(&inputs, static_cast<IMIMO *>(mimo), false));
    EXPECT_FALSE(IsAnyInput(nullptr, sinkI, false));
    (void)sink->DisconnectSources();
    (void)mimo->DisconnectSources();
}

TEST_F(SignalListRoutinesTest, LogarithmicSourcesAndMultiOutputContainers)
{
    TTestSource *source = Source();
    source->SetUnit(u"V");
    EXPECT_FALSE(IsLogarithmicSource(source));
    source->SetDataDistribution(2);
    EXPECT_TRUE(IsLogarithmicSource(source));
    // Set back to 0 so that the unit alone has to make the source logarithmic.
    source->SetDataDistribution(0);
    source->SetUnit(u"log(V)");
    EXPECT_TRUE(IsLogarithmicSource(source));

    EXPECT_FALSE(IsMultiOutputContainer(MIMO(1)));
    EXPECT_FALSE(IsMultiOutputContainer(MIMO(0)));
    EXPECT_TRUE(IsMultiOutputContainer(MIMO(2)));
    // A container with a variable number of outputs counts as multi-output even while it has just
    // one.
    EXPECT_TRUE(IsMultiOutputContainer(MIMO(1, /*variable=*/true)));
    EXPECT_FALSE(IsMultiOutputContainer(nullptr));
}

} // namespace
} // namespace kelvara::signal_test
