/*
 * Checks which sources a graph accepts, and which source it puts on a line in place of the one
 * given: the source itself, the output of a spectrum block, or the output of a data collector. The
 * base fixture fills the global tables before it makes the graph and, once everything is released,
 * expects that no test signal is alive. The collector fixture adds a line that already shows a
 * collected signal and answers the graph's questions from a queue. Tests therefore queue an answer
 * before the call that asks, and disconnect what the graph has connected before they end.
 */
#include "GraphTestSignals.h"
#include "common/RangeVariant.h"
#include "common/SampleRoutines.h"
#include "display/graph/TDXGraph.h"
#include "display/lines/TSinkLine.h"
#include "foundation/InterfaceRoutines.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/ProcessingTestSupport.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/ScriptedDialogs.h"
#include "ui/base/MessageDialogs.h"
#include "ui/base/TJxImageList.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TBufferSource;
using signal_test::TTestMIMO;

using testing::TFakeFFT;

// An output whose record size the test sets.
class TSizedOutput : public signal_test::TTestOutput
{
public:
    using TTestOutput::TTestOutput;
    std::int64_t GetDataSize() override { return Size; }
    std::int64_t Size = 0;
};

// A data collector with one output of a set record size.
class TFakeCollector : public TInterfaced<TTestMIMO, IDataCollector>
{
public:
    TFakeCollector()
        : TInterfaced(0)
    {}
    // The cast relies on CreateSubObjects having made output 0 a TSizedOutput.
    TSizedOutput *Output() const { return static_cast<TSizedOutput *>(Out(0)); }
    // A record of `size` samples at `frequency`.
    void SetRecord(std::int64_t size, double frequency)
    {
        Output()->Size = size;
        Output()->SetSampleFrequency(frequency);
    }

protected:
    // A copy made through this method is again a TFakeCollector, so it supports IDataCollector,
    // which the clone test asks of the new block.
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeCollector>(); }
    void CreateSubObjects() override
    {
        TTestMIMO::CreateSubObjects();
        AddOutputForTest(&NewCustomOutput<TSizedOutput>);
    }
};

template <class T>
TComPtr<T> Make()
{
    return TComPtr<T>(CreateObject<T>());
}

// The sink side of a processing object.
template <class T>
ISink *SinkOf(const TComPtr<T> &block)
{
    // The step through IMIMO settles which ISink base is returned: the one IMIMO itself derives
    // from.
    return static_cast<IMIMO *>(block.Get());
}

// Every entry holds a reference of its own, and a source named twice gives two entries.
std::vector<TComPtr<IInterface>> List(std::initializer_list<ISource *> sources)
{
    std::vector<TComPtr<IInterface>> list;
    for (ISource *s : sources) {
        list.emplace_back(s);
    }
    return list;
}

TComPtr<TBufferSource> BareSource(TDomain domain = TDomain::dmTime)
{
    TComPtr<TBufferSource> source = Make<TBufferSource>();
    source->SetDataTypeSI(dtFloat64);
    source->SetDomain(domain);
    return source;
}

class DXGraphAddTest : public ::testing::Test
{
protected:
    DXGraphAddTest()
    {
        // The graph is made last because it is built on these global tables; the destructor takes
        // the registrations down in the opposite order.
        test::FillTextTablesFromCatalogue();
        RegisterRangeVariantType();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        testing::RegisterFakeFFTBlock();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
    }
    ~DXGraphAddTest() override
    {
        Graph.reset();
        // Blocks that the graph created are also listed in the active signals, so the list must be
        // emptied before the count of living signals below.
        GetActiveSignals().Clear();
        FreeAvailableSignals();
        // An answer remembered in one test would otherwise suppress the question in the next.
        ClearRememberedAnswers();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        UnregisterRangeVariantType();
        EXPECT_EQ(signal_test::gAlive, 0);
    }

    // A line of the graph showing `source`.
    TSinkLine *ShowOnLine(ISource *source)
    {
        // This reference ends on return. Afterwards the connection to the source keeps the line
        // alive, so the returned pointer is good only until the source is disconnected.
        const TComPtr<ISink> line = Graph->NewLine();
        EXPECT_EQ(source->ConnectSink(line.Get()), 0);
        return static_cast<TSinkLine *>(line.Get());
    }

    std::unique_ptr<TDXGraph> Graph;
};

TEST_F(DXGraphAddTest, LinesByIndexAndSourcesTheGraphCanShow)
{
    EXPECT_EQ(Graph->GetLine(0), nullptr);
    const TComPtr<TBufferSource> time = BareSource(), spectrum = BareSource(TDomain::dmFrequency);
    EXPECT_TRUE(Graph->CanAddRemove(spectrum.Get())); // an empty graph takes any domain
    TSinkLine *line = ShowOnLine(time.Get());
    EXPECT_EQ(Graph->GetLine(0), line);
    EXPECT_EQ(Graph->GetLine(-1), nullptr);
    // One line is shown, so this asks for index 1, the first one past the end.
    EXPECT_EQ(Graph->GetLine(Graph->LineCount()), nullptr);
    EXPECT_FALSE(Graph->CanAddRemove(spectrum.Get()));
    EXPECT_TRUE(Graph->CanAddRemoveMultiple(List({time.Get(), time.Get()})));
    EXPECT_FALSE(Graph->CanAddRemoveMultiple(List({time.Get(), spectrum.Get()})));
    // An empty list and a null source are refused, although the graph itself could take more
    // lines.
    EXPECT_FALSE(Graph->CanAddRemoveMultiple({}));
    EXPECT_FALSE(Graph->CanAddRemove(nullptr));
}

TEST_F(DXGraphAddTest, TimeSourceOnASpectrumGraphGoesThroughAnUntouchedSpectrumBlock)
{
    Graph->SetGraphType(gtFrequency);
    const TComPtr<TBufferSource> time = BareSource(), spectrum = BareSource(TDomain::dmFrequency);
    EXPECT_EQ(Graph->DisplaySourceFor(spectrum.Get()).Get(), spectrum.Get());

    // A new block, marked auto-created, fed by the source and in the active signals.
    const TComPtr<ISource> shown = Graph->DisplaySourceFor(time.Get());
    ASSERT_TRUE(shown);
    const TComPtr<IInterface> block = SourceBlock(shown.Get());
    ASSERT_TRUE(Supports<IFFT>(block.Get()));
    EXPECT_TRUE(Query<IJXObject>(block.Get())->GetAutoCreated());
    // The block is the source's one sink here; the second block made below raises the count to 2.
    EXPECT_EQ(time->GetSinkCount(), 1);
    EXPECT_EQ(GetActiveSignals().GetCount(), 1);
    // It is reused while its window is the default; a block with another window is not.
    EXPECT_EQ(Graph->DisplaySourceFor(time.Get()).Get(), shown.Get());
    // With another window type the block no longer counts as untouched, so the graph has to make a
    // second one.
    Query<IFFT>(block.Get())->SetWindowType(TWindowType::wtHanning);
    const TComPtr<ISource> other = Graph->DisplaySourceFor(time.Get());
    EXPECT_NE(other.Get(), shown.Get());
    EXPECT_EQ(time->GetSinkCount(), 2);
    time->DisconnectSinks();
}

class DXGraphCollectorTest : public DXGraphAddTest
{
protected:
    DXGraphCollectorTest()
    {
        // The graph shows a signal collected for 10 s: 1000 samples at 100 Hz.
        Collector = Make<TFakeCollector>();
        Fed = BareSource();
        EXPECT_EQ(Fed->ConnectSink(SinkOf(Collector)), 0);
        Collector->SetRecord(1000, 100);
        Line = ShowOnLine(Collector->Output());
    }
    ~DXGraphCollectorTest() override
    {
        // The chain runs from Fed through the collector to the line. Both connections are cut here
        // so that the objects do not keep each other alive.
        Fed->DisconnectSinks();
        Collector->DisconnectSinks();
    }

    // These references go after this class's destructor body but before the base destructor runs,
    // in time for its count of living signals.
    TComPtr<TFakeCollector> Collector;
    TComPtr<TBufferSource> Fed;
    TSinkLine *Line = nullptr;
    testing::TScriptedDialogs Dialogs;
};

TEST_F(DXGraphCollectorTest, NoKeepsThePlainSourceYesReusesACollectorOfTheSameDuration)
{
    const TComPtr<TBufferSource> added = BareSource();
    Dialogs.Answers.push_back({mrNo});
    EXPECT_EQ(Graph->DisplaySourceFor(added.Get()).Get(), added.Get());
    ASSERT_EQ(Dialogs.Messages.size(), 1u);
    EXPECT_NE(Dialogs.Messages[0].Text.find(UITexts.GetItem(0x1002C6)), WideString::npos);

    // A collector of 20 s among the sinks does not match; one of 10.04 s does.
    const TComPtr<TFakeCollector> longer = Make<TFakeCollector>(), near = Make<TFakeCollector>();
    // The collector that does not match is connected first, so taking simply the first collector
    // among the sinks would fail. At 100 Hz, 2000 samples last 20 s and 1004 samples 10.04 s,
    // against the 10 s shown.
    for (const auto &[c, size] : {std::pair{longer, 2000}, std::pair{near, 1004}}) {
        ASSERT_EQ(added->ConnectSink(SinkOf(c)), 0);
        c->SetRecord(size, 100);
    }
    Dialogs.Answers.push_back({mrYes});
    EXPECT_EQ(Graph->DisplaySourceFor(added.Get()).Get(), near->Output());
    added->DisconnectSinks();
}

TEST_F(DXGraphCollectorTest, YesWithoutAMatchClonesTheLinesCollectorWithoutData)
{
    const TComPtr<TBufferSource> added = BareSource();
    Dialogs.Answers.push_back({mrYes});
    const TComPtr<ISource> shown = Graph->DisplaySourceFor(added.Get());
    ASSERT_TRUE(shown);
    const TComPtr<IInterface> clone = SourceBlock(shown.Get());
    EXPECT_TRUE(Supports<IDataCollector>(clone.Get()));
    EXPECT_FALSE(SameInterfaceObject(clone.Get(), SinkOf(Collector)));
    EXPECT_TRUE(Query<IJXObject>(clone.Get())->GetAutoCreated());
    EXPECT_EQ(added->GetSinkCount(), 1);
    // A source fed by a collector already is shown as it is, without a question.
    EXPECT_EQ(Graph->DisplaySourceFor(shown.Get()).Get(), shown.Get());
    // Still the one message from the first call, so the second call asked nothing.
    EXPECT_EQ(Dialogs.Messages.size(), 1u);
    added->DisconnectSinks();
}

TEST_F(DXGraphCollectorTest, ACollectorWithoutDurationAsksNothing)
{
    // With a frequency of 0 no duration follows from the 1000 samples, so there is nothing to
    // match. No answer is queued either, as no question may come.
    Collector->SetRecord(1000, 0);
    const TComPtr<TBufferSource> added = BareSource();
    EXPECT_EQ(Graph->DisplaySourceFor(added.Get()).Get(), added.Get());
    EXPECT_TRUE(Dialogs.Messages.empty());
}

} // namespace
} // namespace kelvara
