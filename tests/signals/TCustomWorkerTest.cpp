/*
 * Runs small processing blocks built around the gain, sum and split workers and checks when a
 * block runs its worker and what its outputs and sinks then see. Data enters through a test
 * source: SetBlock stores samples, Announce sends change bits, the block runs its worker and the
 * result appears at its outputs. The tests observe this from three sides: the data object at an
 * output, the worker's record of its runs, and the calls counted by a sink or listener. The blocks
 * share the counter gAlive, so references and connections have to be gone by the time the fixture
 * is destroyed.
 */
#include "SourceDataTestSupport.h"
#include "data/objects/JXDataCreation.h"
#include "signals/TCustomWorkerMISO.h"
#include "signals/TCustomWorkerSIMO.h"
#include "signals/TCustomWorkerSISO.h"
#include "signals/TJXDataOutputDual.h"
#include "support/SignalGraphTestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace kelvara::signal_test {
namespace {

using signal_test::Make;
using graph_test::TGainWorker;
using graph_test::TSampleSource;
using graph_test::TSplitWorker;
using graph_test::TSumWorker;

// Sets the flag in its constructor because a block can ask for the empty result while it is being
// created, before a test could reach the worker.
class TGainWorkerWithEmptyResult : public TGainWorker
{
public:
    TGainWorkerWithEmptyResult() { OffersEmptyResult = true; }
};

// The worker class is a parameter so that a test can put a derived gain worker into the same
// block.
class TGainBlock : public TCustomWorkerSISO
{
public:
    explicit TGainBlock(
        TJXDataWorkerSISOClass workerClass = &NewWorker<TGainWorker, TJXDataWorkerSISO>)
        : TCustomWorkerSISO(workerClass)
    {
        ++gAlive;
    }
    ~TGainBlock() override { --gAlive; }
    // The cast holds as long as the worker class creates a TGainWorker or a class derived from it,
    // as both classes used here do.
    TGainWorker *Worker() const { return static_cast<TGainWorker *>(FWorker.Get()); }

protected:
    // Passes the block's own worker class on. With the default argument, a block built on the
    // empty-result worker would produce one with the plain gain worker.
    TCustomSignal *NewInstance() const override { return CreateObject<TGainBlock>(FWorkerClass); }
};

class TSumBlock : public TCustomWorkerMISO
{
public:
    TSumBlock()
        : TCustomWorkerMISO(&NewWorker<TSumWorker, TJXDataWorkerMISO>)
    {
        ++gAlive;
        // A maximum of 0 does not forbid sources: the many-input test connects two to this block.
        SetMaxSourceCount(0);
    }
    ~TSumBlock() override { --gAlive; }
    TSumWorker *Worker() const { return static_cast<TSumWorker *>(FWorker.Get()); }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TSumBlock>(); }
};

class TSplitBlock : public TCustomWorkerSIMO
{
public:
    TSplitBlock()
        : TCustomWorkerSIMO(&NewWorker<TSplitWorker, TJXDataWorkerSIMO>)
    {
        ++gAlive;
    }
    ~TSplitBlock() override { --gAlive; }
    TSplitWorker *Worker() const { return static_cast<TSplitWorker *>(FWorker.Get()); }
    // The new output goes behind the existing ones: after one call, outputs 0 and 1 keep their
    // places and the new one is number 2.
    void AddOutputDuringChange()
    {
        BeginOutputsChange();
        (void)AddOutputOfClass(FOutputClass, -1);
        EndOutputsChange();
    }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TSplitBlock>(); }
    // Creates two outputs after the base class has done its part, so a new block starts with
    // outputs 0 and 1 and one later addition makes three.
    void CreateSubObjects() override
    {
        TCustomWorkerSIMO::CreateSubObjects();
        (void)AddOutputOfClass(FOutputClass, -1);
        (void)AddOutputOfClass(FOutputClass, -1);
    }
};

// Returns a counted reference, null if the output holds no data. Tests compare these references to
// see whether the very same data object is still there, which equal values would not prove.
TComPtr<IJXData> DataOf(TCustomMIMO *block, std::int32_t output = 0)
{
    return static_cast<TJXDataOutputBase *>(block->GetOutputObj(output))->GetData();
}

// Gives an empty vector both for missing data and for data without samples. A test that must tell
// them apart has to check DataOf first.
std::vector<double> ValuesAt(TCustomMIMO *block, std::int32_t output = 0)
{
    TComPtr<IJXData> data = DataOf(block, output);
    return data ? data_test::ValuesOf(data.Get()) : std::vector<double>{};
}

// Connects source -> block -> sink for one test and takes the chain apart again.
class TChainScope
{
public:
    // Keeps references to the block and the sink for the destructor. The body uses FBlock and
    // FSink because the parameters have already been moved from. The obj argument is the same
    // block as a class pointer, needed to reach its output.
    TChainScope(TComPtr<ISource> source,
                TComPtr<IMIMO> block,
                TComPtr<ISink> sink,
                TCustomMIMO *obj)
        : FBlock(std::move(block))
        , FSink(std::move(sink))
    {
        // EXPECT and not ASSERT, since the fatal form returns from the function and cannot be used
        // in a constructor.
        EXPECT_EQ(FBlock->ConnectSource(source.Get()), 0);
        EXPECT_EQ(FSink->ConnectSource(obj->GetOutput(0).Get()), 0);
    }
    // Works from the far end: the sink lets go first, so it is no longer attached to the output
    // when the block loses its source.
    ~TChainScope()
    {
        (void)FSink->DisconnectSources();
        (void)FBlock->DisconnectSources();
    }
    // A copy would disconnect the same chain a second time.
    TChainScope(const TChainScope &) = delete;
    TChainScope &operator=(const TChainScope &) = delete;

private:
    TComPtr<IMIMO> FBlock;
    TComPtr<ISink> FSink;
};

class TCustomWorkerTest : public ::testing::Test
{
protected:
    // Runs after the locals of the test body are destroyed, so a count above zero means something
    // still holds a block, for example a connection that was not undone.
    ~TCustomWorkerTest() override { EXPECT_EQ(gAlive, 0); }

    // The returned reference keeps the source alive; the pointer handed out through the parameter
    // is a plain view of the same object and must not outlive it.
    TComPtr<ISource> NewSource(TSampleSource *&source, std::vector<double> samples)
    {
        RegisterRangeVariantType();
        source = CreateObject<TSampleSource>();
        TComPtr<ISource> reference(source);
        source->SetBlock(std::move(samples));
        return reference;
    }

    TUnitTextsScope Units;
};

// Sends one stream of four blocks: start, two continuations and an end. Each must reach the sink
// exactly once, and a gain set between blocks must cause no extra run.
TEST_F(TCustomWorkerTest, AChainCarriesEveryStreamBlockToTheSinkOnce)
{
    TSampleSource *source = nullptr;
    TComPtr<ISource> sourceRef = NewSource(source, {1, 2, 3});
    TGainBlock *block = nullptr;
    TComPtr<IMIMO> blockRef = Make<TGainBlock, IMIMO>(block);
    TTestSink *sink = nullptr;
    TComPtr<ISink> sinkRef = Make<TTestSink, ISink>(sink);
    TChainScope chain(sourceRef, blockRef, sinkRef, block);
    EXPECT_EQ(ValuesAt(block), (std::vector<double>{2, 4, 6})) << "the trial result is shown";
    // Forgets the runs made while connecting, so that the list compared at the end holds the
    // stream's runs alone.
    block->Worker()->InputFlags.clear();
    const int callsBefore = sink->ChangedCalls;

    // The change bits mirror the stream flags: 0x40000000 goes with flag 2 (continues) and
    // 0x20000000 with flag 4 (ends), so 6 pairs with 0xE0000000. Flags itself just labels a
    // failure.
    const struct
    {
        std::uint32_t Changes;
        std::uint32_t Flags;
        std::vector<double> Samples;
    } blocks[] = {{0x80000000, 0, {1, 2}},
                  {0xC0000000, 2, {3}},
                  {0xC0000000, 2, {4, 5}},
                  {0xE0000000, 6, {6}}};
    int expectedCalls = callsBefore;
    for (const auto &b : blocks) {
        SCOPED_TRACE(b.Flags);
        source->SetBlock(b.Samples);
        source->Announce(b.Changes);
        ++expectedCalls;
        EXPECT_EQ(sink->ChangedCalls, expectedCalls);
        // The mask keeps the new-data, continues and ends bits; lower change bits are not
        // compared.
        EXPECT_EQ(sink->LastChanges & 0xE0000000, b.Changes);
        std::vector<double> doubled;
        for (double value : b.Samples) {
            doubled.push_back(2 * value);
        }
        EXPECT_EQ(ValuesAt(block), doubled);
        // Data of a running stream is never reprocessed.
        block->Worker()->SetGain(2);
    }
    // Four entries for four blocks prove that the SetGain calls added no run, not even after the
    // last block: its flags are 6, the end of a stream and not a complete block.
    std::vector<std::uint32_t> blockTypes;
    for (std::uint32_t flags : block->Worker()->InputFlags) {
        blockTypes.push_back(flags & 6);
    }
    EXPECT_EQ(blockTypes, (std::vector<std::uint32_t>{0, 2, 2, 6}));
    EXPECT_EQ(sink->ChangedCalls, expectedCalls);
}

// 0xA0000000 announces new data that ends without continuing anything, a complete block, so the
// block can process it again when a setting changes.
TEST_F(TCustomWorkerTest, SettingsChangesRerunACompleteBlockOnce)
{
    TSampleSource *source = nullptr;
    TComPtr<ISource> sourceRef = NewSource(source, {1, 2});
    TGainBlock *block = nullptr;
    TComPtr<IMIMO> blockRef = Make<TGainBlock, IMIMO>(block);
    TTestSink *sink = nullptr;
    TComPtr<ISink> sinkRef = Make<TTestSink, ISink>(sink);
    TChainScope chain(sourceRef, blockRef, sinkRef, block);
    source->Announce(0xA0000000);
    TGainWorker *worker = block->Worker();
    // The worker records one entry of input flags per run, so the length of that list is the run
    // count.
    auto runs = [&] { return worker->InputFlags.size(); };
    std::size_t before = runs();

    worker->SetGain(3);
    EXPECT_EQ(runs(), before + 1);
    // The repeated run sees flag 4 again: the same complete block, not a continuation.
    EXPECT_EQ(worker->InputFlags.back() & 6, 4u);
    EXPECT_EQ(ValuesAt(block), (std::vector<double>{3, 6}));

    before = runs();
    // Changes made while held are gathered into one run on release. It uses the last gain, so {1,
    // 2} becomes {5, 10} and the gain of 4 never shows.
    block->HoldSettingsChanges();
    worker->SetGain(4);
    worker->SetGain(5);
    EXPECT_EQ(runs(), before);
    block->ReleaseSettingsChanges();
    EXPECT_EQ(runs(), before + 1);
    EXPECT_EQ(ValuesAt(block), (std::vector<double>{5, 10}));

    before = runs();
    // Makes the worker announce a settings change from inside its own run. Answering that with
    // another run would announce yet another change.
    worker->ChangeWhileRunning = true;
    source->Announce(0xA0000000);
    EXPECT_EQ(runs(), before + 1) << "a change announced by the run itself";
    worker->ChangeWhileRunning = false;

    before = runs();
    // The new-data bit 0x80000000 is not set here, so there is nothing to process.
    source->Announce(0x08000000);
    EXPECT_EQ(runs(), before) << "a colour change";
}

// Tries both ways to start a run, new data and a changed setting. Neither may let the worker's
// exception out to the caller, as that would fail the test.
TEST_F(TCustomWorkerTest, AFailingRunLeavesTheOutputAndItsSinksAlone)
{
    TSampleSource *source = nullptr;
    TComPtr<ISource> sourceRef = NewSource(source, {1});
    TGainBlock *block = nullptr;
    TComPtr<IMIMO> blockRef = Make<TGainBlock, IMIMO>(block);
    TTestSink *sink = nullptr;
    TComPtr<ISink> sinkRef = Make<TTestSink, ISink>(sink);
    TChainScope chain(sourceRef, blockRef, sinkRef, block);
    source->Announce(0xA0000000);
    // Holding the reference keeps the old object alive, so a new object cannot appear at the same
    // address and pass the comparison.
    const TComPtr<IJXData> previous = DataOf(block);
    const int calls = sink->ChangedCalls;

    block->Worker()->Raise = true;
    source->SetBlock({7});
    source->Announce(0xA0000000);
    block->Worker()->SetGain(9);
    EXPECT_EQ(DataOf(block), previous);
    EXPECT_EQ(sink->ChangedCalls, calls);
}

TEST_F(TCustomWorkerTest, TheEmptyResultIsTheOutputsFirstData)
{
    TGainBlock *plain = nullptr;
    TComPtr<IMIMO> plainRef = Make<TGainBlock, IMIMO>(plain);
    EXPECT_FALSE(DataOf(plain));
    TGainBlock *block = nullptr;
    TComPtr<IMIMO> blockRef =
        Make<TGainBlock, IMIMO>(block, &NewWorker<TGainWorkerWithEmptyResult, TJXDataWorkerSISO>);
    // Has to come before the check for no values, because ValuesAt is also empty when there is no
    // data at all.
    ASSERT_TRUE(DataOf(block));
    EXPECT_TRUE(ValuesAt(block).empty());
}

// Follows the worker's run count: 1 after two checks of one data object, 2 after a check of
// another, still 2 after the connect, and 3 once the source is checked again.
TEST_F(TCustomWorkerTest, TheTrialIsRememberedForTheSameDataObjectUntilAConnect)
{
    TDataSource *source = nullptr;
    TComPtr<ISource> sourceRef = Make<TDataSource, ISource>(source);
    // Each call makes a new data object marked as a complete block. The trial is remembered per
    // object, so a new object forces a new run.
    auto block4 = [](std::vector<double> values) {
        auto data = data_test::Numeric(data_test::Make<double>(std::move(values)));
        data->SetFlags(DataFlagEnds);
        return TComPtr<IJXData>(data);
    };
    source->Data = block4({1, 2});
    TGainBlock *block = nullptr;
    TComPtr<IMIMO> blockRef = Make<TGainBlock, IMIMO>(block);
    TGainWorker *worker = block->Worker();

    EXPECT_TRUE(blockRef->Compatible(sourceRef.Get()));
    EXPECT_TRUE(blockRef->Compatible(sourceRef.Get()));
    EXPECT_EQ(worker->InputFlags.size(), 1u);
    source->Data = block4({3});
    EXPECT_TRUE(blockRef->Compatible(sourceRef.Get()));
    EXPECT_EQ(worker->InputFlags.size(), 2u) << "another data object is tried";

    ASSERT_EQ(blockRef->ConnectSource(sourceRef.Get()), 0);
    EXPECT_EQ(worker->InputFlags.size(), 2u) << "the connect uses the trial";
    EXPECT_EQ(ValuesAt(block), (std::vector<double>{6}));
    (void)blockRef->DisconnectSources();
    // The source still offers the object tried before the connect, so a third run shows that its
    // trial was dropped.
    EXPECT_TRUE(blockRef->Compatible(sourceRef.Get()));
    EXPECT_EQ(worker->InputFlags.size(), 3u) << "a connect forgets the trial";

    worker->Raise = true;
    // Needs a fresh object: the trial of the previous one succeeded just above and could be reused
    // without reaching the worker that now raises.
    source->Data = block4({4});
    EXPECT_NE(blockRef->ConnectSource(sourceRef.Get()), 0);
    EXPECT_EQ(blockRef->GetSourceCount(), 0);
    // Still 2 * 3 from the earlier connect; the refused source left the output untouched.
    EXPECT_EQ(ValuesAt(block), (std::vector<double>{6}));
}

// Two sources are connected, yet a run is given the one that changed.
TEST_F(TCustomWorkerTest, AManyInputBlockRunsOncePerChangedSource)
{
    TSampleSource *first = nullptr;
    TComPtr<ISource> firstRef = NewSource(first, {1});
    TSampleSource *second = nullptr;
    TComPtr<ISource> secondRef = NewSource(second, {10});
    TSumBlock *block = nullptr;
    TComPtr<IMIMO> blockRef = Make<TSumBlock, IMIMO>(block);
    TSumWorker *worker = block->Worker();
    ASSERT_EQ(blockRef->ConnectSource(firstRef.Get()), 0);
    // With two sources the worker would now refuse the input count. That alone must not make the
    // connect fail.
    worker->MaxInputs = 1;
    ASSERT_EQ(blockRef->ConnectSource(secondRef.Get()), 0) << "only the input count was refused";
    worker->MaxInputs = 8;
    first->Announce(0xA0000000);
    second->Announce(0xA0000000);
    // The last run got the second source alone, so the result is 10 and not 1 + 10.
    EXPECT_EQ(ValuesAt(block), (std::vector<double>{10}));

    worker->GivenInputs.clear();
    // Both sources last announced complete blocks, so a settings change reruns each of them, with
    // one input per run.
    block->SettingsChanged(nullptr);
    EXPECT_EQ(worker->GivenInputs, (std::vector<std::int32_t>{1, 1}));

    worker->GivenInputs.clear();
    // The single entry is the run for this stream block. The settings change adds none, although
    // the second source still holds a complete block.
    first->Announce(0xC0000000);
    block->SettingsChanged(nullptr);
    EXPECT_EQ(worker->GivenInputs, (std::vector<std::int32_t>{1})) << "one input streams";

    (void)blockRef->DisconnectSources();
}

// The split worker adds the output's index to the value: 5 gives 6 at output 1, and 7 gives 9 at
// output 2.
TEST_F(TCustomWorkerTest, OutputsAddedDuringAnOutputChangeGetDataAtOnce)
{
    TSampleSource *source = nullptr;
    TComPtr<ISource> sourceRef = NewSource(source, {5});
    TSplitBlock *block = nullptr;
    TComPtr<IMIMO> blockRef = Make<TSplitBlock, IMIMO>(block);
    ASSERT_EQ(blockRef->ConnectSource(sourceRef.Get()), 0);
    EXPECT_EQ(ValuesAt(block, 1), (std::vector<double>{6}));
    TLog log;
    TChangeLog listener(block->GetOutput(0).Get(), log);
    source->Announce(0xA0000000);
    // Counts log entries whose hexadecimal change bits include 0x80000000. The 8 is the length of
    // "changed ", and the test for npos must come first because substr would otherwise start at a
    // wrong position.
    auto newDataHeard = [&] {
        return std::count_if(log.begin(), log.end(), [](const std::string &entry) {
            const auto at = entry.find("changed ");
            return at != std::string::npos
                   && (std::stoul(entry.substr(at + 8), nullptr, 16) & 0x80000000) != 0;
        });
    };
    const auto heard = newDataHeard();
    ASSERT_EQ(heard, 1);
    const TComPtr<IJXData> first = DataOf(block, 0);

    // Changes the samples without announcing them. The added output then shows 7 + 2 while output
    // 0 keeps its object made from 5, which proves that a run took place and left the old outputs
    // alone.
    source->SetBlock({7});
    block->AddOutputDuringChange();
    ASSERT_EQ(block->GetOutputCount(), 3);
    EXPECT_EQ(ValuesAt(block, 2), (std::vector<double>{9}));
    EXPECT_EQ(DataOf(block, 0), first);
    EXPECT_EQ(newDataHeard(), heard) << "no new data for an old output";

    // The two runs are the first added output, after a complete block, and the announced stream
    // block. The output added after that causes none.
    const int runs = block->Worker()->Runs;
    block->AddOutputDuringChange();
    source->Announce(0xC0000000);
    block->AddOutputDuringChange();
    EXPECT_EQ(block->Worker()->Runs, runs + 2) << "no run for outputs added during a stream";

    (void)blockRef->DisconnectSources();
}

} // namespace
} // namespace kelvara::signal_test
