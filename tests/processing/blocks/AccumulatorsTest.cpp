/*
 * Feeds short blocks of samples through the averaging and minimum-maximum blocks and checks the
 * accumulated trace, the count and what reaches a sink. A fixture links a source, the block under
 * test and a recording sink; feeding replaces the source's samples and announces them, after which
 * the result can be read at once. The tests build on this to check stopping, changes of record
 * length and range, and saving. Many expected values depend on the number of blocks fed before, so
 * the order of the calls matters.
 */
#include "processing/blocks/TIOAccumulators.h"

#include "BlockTestSupport.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::TMemoryChunks;
using block_test::TRecordingSink;
using block_test::TSampleSource;
using block_test::TUnlink;

// A block of class T fed by an input of three samples, with a sink on its output.
template <class T>
class TAccumulation
{
public:
    // The source is connected before the sink, with three zero samples already in place, so the
    // block has a record length before the first feed.
    TAccumulation()
        : Block(NewBlock<T>())
        , Source(Input({0, 0, 0}, 0, -100, 100))
        , Sink(CreateObject<TRecordingSink>())
    {
        EXPECT_EQ(0, Block->ConnectSource(Source.Get()));
        EXPECT_EQ(0, Sink->ConnectSource(Block->GetOutput(0).Get()));
    }
    // Links are undone from the sink upwards while all three objects are still held by the
    // members.
    ~TAccumulation()
    {
        (void)Sink->DisconnectSources();
        (void)Block->DisconnectSources();
    }
    // A new block of the source.
    void Feed(std::vector<double> samples)
    {
        // The samples are replaced before the announcement, because that is what makes the block
        // read them.
        Source->Samples = std::move(samples);
        Source->Announce(ChangeNewData);
    }

    TComPtr<T> Block;
    TComPtr<TSampleSource> Source;
    TComPtr<TRecordingSink> Sink;
};

TEST(AccumulatorsTest, BlockAndRunningAverage)
{
    TAccumulation<TIOAverage> a;
    a.Block->SetCount(4);
    a.Block->SetRunningAverage(false);
    a.Feed({100, 100, 100}); // replaced by the first block after the connection
    EXPECT_EQ(a.Block->GetCurrentCount(), 1u);
    // Drops the block of hundreds, which would otherwise count as the first of the four.
    a.Block->Clear();
    // Block i starts with 1 + 2i, so the mean of its first sample after i + 1 blocks is 1 + i; for
    // i = 2 that is (1 + 3 + 5) / 3 = 3.
    const std::vector<std::vector<double>> means{{1, 2, 3}, {2, 3, 4}, {3, 4, 5}, {4, 5, 6}};
    for (int i = 0; i < 4; ++i) {
        a.Feed({1.0 + 2 * i, 2.0 + 2 * i, 3.0 + 2 * i});
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_NEAR(a.Block->Data()[k], means[i][k], 1e-12) << i;
        }
        EXPECT_EQ(a.Block->GetCurrentCount(), static_cast<std::uint32_t>(i + 1));
    }
    a.Feed({10, 20, 30}); // the fifth block starts a new average
    EXPECT_EQ(a.Block->Data(), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(a.Block->GetCurrentCount(), 1u);

    // This block keeps its initial averaging mode, which carries on past the count instead of
    // starting anew.
    TAccumulation<TIOAverage> r;
    r.Block->SetCount(4);
    for (int i = 0; i < 4; ++i) {
        r.Feed({4, 8, 0});
    }
    r.Feed({8, 0, 4});
    // The fifth block enters with a weight of one quarter: (3 * 4 + 8) / 4 = 5, (3 * 8 + 0) / 4 =
    // 6 and (3 * 0 + 4) / 4 = 1. The count stays at its limit of 4.
    EXPECT_EQ(r.Block->Data(), (std::vector<double>{5, 6, 1}));
    EXPECT_EQ(r.Block->GetCurrentCount(), 4u);
}

TEST(AccumulatorsTest, StopAfterCountKeepsChangesForLater)
{
    TAccumulation<TIOAverage> a;
    a.Block->SetCount(4);
    a.Block->SetStopAfterCount(true);
    for (int i = 0; i < 4; ++i) {
        a.Feed({2, 2, 2});
    }
    EXPECT_FALSE(a.Block->AcceptsData());
    // Clearing the record limits the flag check below to announcements made after the stop.
    a.Sink->Flags.clear();
    a.Feed({9, 9, 9});
    a.Source->SetUnit(u"A");
    a.Source->SetColor(0x123456);
    EXPECT_EQ(a.Block->Data(), (std::vector<double>{2, 2, 2}));
    for (const std::uint32_t flags : a.Sink->Flags) {
        EXPECT_EQ(flags & ChangeNewData, 0u);
    }
    EXPECT_NE(a.Block->GetOutput(0)->GetUnit(), u"A");
    a.Block->SetStopAfterCount(false);
    a.Feed({5, 6, 7});
    // The unit set during the stop has arrived by now. The block fed after the stop starts a new
    // average, so neither the held 2s nor the ignored 9s show in it.
    EXPECT_EQ(a.Block->GetOutput(0)->GetUnit(), u"A");
    EXPECT_EQ(a.Block->Data(), (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(a.Block->GetCurrentCount(), 1u);
}

TEST(AccumulatorsTest, HoldsAndRanges)
{
    TAccumulation<TIOMinimumMaximum> m;
    m.Block->SetFallOffFactor(0.5);
    m.Feed({10, 10, -3});
    m.Feed({4, 12, -3});
    // The first sample falls halfway from the held 10 to the new 4, giving 7. The second rises to
    // 12 at once, and the third is unchanged.
    EXPECT_EQ(m.Block->Data(), (std::vector<double>{7, 12, -3}));

    // A source range that would leave held samples outside keeps the output's range.
    const double low = m.Block->GetOutput(0)->GetMinVal();
    const double high = m.Block->GetOutput(0)->GetMaxVal();
    m.Source->SetMinMaxVal(-1, 1, true);
    EXPECT_EQ(m.Block->GetOutput(0)->GetMinVal(), low);
    EXPECT_EQ(m.Block->GetOutput(0)->GetMaxVal(), high);

    // A different record length starts afresh; the mode change clears.
    m.Source->SetBlock({1, 2, 3, 4});
    m.Source->Announce(ChangeNewData);
    EXPECT_EQ(m.Block->Data(), (std::vector<double>{1, 2, 3, 4}));
    m.Block->SetMode(TMinimumMaximum::mmMin);
    EXPECT_EQ(m.Block->Data(), (std::vector<double>{0, 0, 0, 0}));
    EXPECT_EQ(m.Block->GetCurrentCount(), 0u);
}

TEST(AccumulatorsTest, OnlyExpandExtendsTheHeldTrace)
{
    TAccumulation<TIOMinimumMaximum> m;
    m.Block->SetOnlyExpand(true);
    m.Feed({1, 1, 1});
    m.Feed({2, 2, 2});
    m.Source->SetBlock({5, 5, 5, 5, 5});
    m.Source->Announce(ChangeNewData | ChangeDataSize);
    EXPECT_EQ(m.Block->Data(), (std::vector<double>{5, 5, 5, 5, 5}));
    m.Source->SetBlock({0, 0});
    m.Source->Announce(ChangeNewData | ChangeDataSize);
    // The shorter record of two samples must not shrink the trace; only its length is checked
    // here.
    EXPECT_EQ(m.Block->Data().size(), 5u);
}

TEST(AccumulatorsTest, RecordsAndSavedSamples)
{
    TComPtr<TIOAverage> block = NewBlock<TIOAverage>();
    block->SetCount(4);
    block->SetRunningAverage(false);
    TMemoryChunks chunks;
    PChunkItem chunk = chunks.Save(block.Get());
    // "SAIO": only expand off, count 4, current count 0, no stop; then "AVG ".
    EXPECT_EQ(chunks.Field(chunk, "SAIO"),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(chunks.Field(chunk, "AVG "),
              (std::vector<std::uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    PChunkItem saio = nullptr;
    PChunkItem avg = nullptr;
    // Goes through the saved record's children in order. "AVG " is accepted only once "SAIO" has
    // been found, so the wrong order leaves avg null.
    for (PChunkItem child = chunk->pDeeper; child != nullptr; child = child->pLower) {
        if (child->sID == TFourChars::FromText("SAIO")) {
            saio = child;
        } else if (child->sID == TFourChars::FromText("AVG ") && saio != nullptr) {
            avg = child;
        }
    }
    EXPECT_NE(avg, nullptr) << "\"AVG \" follows \"SAIO\"";

    // "AVG " wins over "SAIO" on loading.
    TComPtr<TIOAverage> loaded = NewBlock<TIOAverage>();
    (void)loaded->LoadFromIFFStream(chunks.IFF, chunk, 0);
    EXPECT_EQ(loaded->CountValue(), 4u);
    // A new block starts with running average on, so the false can only come from the record.
    EXPECT_FALSE(loaded->GetRunningAverage());

    // A whole-setup save keeps two accumulated blocks and leaves one out.
    TAccumulation<TIOAverage> a;
    a.Feed({1, 2, 3});
    TMemoryChunks one;
    // A single block is no more than the source's latest samples, and the save leaves it out.
    EXPECT_FALSE(TMemoryChunks::HasSamples(one.Save(a.Block.Get(), LoadSaveInputsInside)));
    a.Feed({3, 4, 5});
    TMemoryChunks two;
    const PChunkItem saved = two.Save(a.Block.Get(), LoadSaveInputsInside);
    EXPECT_TRUE(TMemoryChunks::HasSamples(saved));
    TComPtr<TIOAverage> restored = NewBlock<TIOAverage>();
    (void)restored->LoadFromIFFStream(two.IFF, saved, 0);
    // No source is connected to the restored block, so the mean of {1, 2, 3} and {3, 4, 5} must
    // come from the record.
    EXPECT_EQ(restored->Data(), (std::vector<double>{2, 3, 4}));
    EXPECT_TRUE(restored->DataLoaded());
}

} // namespace
} // namespace kelvara
