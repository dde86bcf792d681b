/*
 * Feeds short hand-made sample vectors into signal blocks with one input and compares the computed
 * samples, value ranges, names and notifications with numbers worked out by hand. In the tests a
 * block is connected to a TSampleSource, which computes a first result, and later changes come
 * from the block's setters or from the input's Announce with change flags. The flags decide what
 * the block does: new data alone starts afresh, while ChangeStreamContinues carries the stored
 * state on. A template at the end repeats the comparison between a block and a copy loaded from
 * its saved chunk.
 */
#include "processing/blocks/TIOSingleInput.h"

#include "BlockTestSupport.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::TSampleSource;
using block_test::TUnlink;

// Used as a mask: both bits have to be present, and further flags in the same notification are
// allowed.
constexpr std::uint32_t NewBlockFlags = ChangeNewData | ChangeDataSize;

TEST(SingleInputBlocksTest, OutputFollowsTheInputsLengthAndNotifiesOnceWithItsSamples)
{
    TComPtr<TIOABS> block = NewBlock<TIOABS>();
    TComPtr<TSampleSource> input = Input({-1, 2, -3});
    TComPtr<block_test::TRecordingSink> sink = CreateObject<block_test::TRecordingSink>();
    // Holds raw pointers, so it is declared after the owners; destruction in reverse order ends it
    // while they still exist.
    const TUnlink unlink{block.Get(), sink.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    ASSERT_EQ(0, sink->ConnectSource(block->GetOutput(0).Get()));
    // The lengths run 3, 5, 2, so the output has to grow once and shrink once.
    for (const std::vector<double> &samples :
         {std::vector<double>{-5, 4, -3, 2, -1}, std::vector<double>{7, -8}}) {
        // Connecting may already have left records in the sink, and so has the previous pass; the
        // count below needs an empty start.
        sink->Flags.clear();
        sink->Seen.clear();
        // The hold spans both the new samples and the announcement, so the sink sees them as one
        // change on release.
        input->HoldChanges(false);
        input->SetBlock(samples);
        input->Announce(ChangeNewData);
        input->ReleaseChanges();
        ASSERT_EQ(1u, sink->Flags.size());
        EXPECT_EQ(NewBlockFlags, sink->Flags[0] & NewBlockFlags);
        std::vector<double> expected;
        for (const double x : samples) {
            expected.push_back(std::fabs(x));
        }
        EXPECT_EQ(expected, sink->Seen[0]);
    }
}

TEST(SingleInputBlocksTest, AFaultEndsOnlyTheBlocksHandling)
{
    TComPtr<TIOLowPass> lowPass = NewBlock<TIOLowPass>();
    TComPtr<TIOIntegrate> integrate = NewBlock<TIOIntegrate>();
    TComPtr<TSampleSource> input = Input({1, 1});
    // With these arguments each sample counts in full. The first sum is 1e308, the second would be
    // 2e308, above the largest double of about 1.8e308, so that slot and the next stay 0.
    TComPtr<TSampleSource> huge = Input({1e308, 1e308, 1e308}, 0, -1, 1, 1);
    const TUnlink unlink{lowPass.Get(), integrate.Get()};
    ASSERT_EQ(0, lowPass->ConnectSource(input.Get()));
    ASSERT_EQ(0, integrate->ConnectSource(huge.Get()));
    // The running sum leaves the double range at the second sample.
    EXPECT_EQ((std::vector<double>{1e308, 0, 0}), integrate->Data());
    // The output's change must be closed even when the computation breaks off, or its sinks would
    // wait for an end that does not come.
    EXPECT_FALSE(integrate->GetOutput(0)->GetIsChanging());

    // A sample frequency of 0 makes the filter's computation fail. The announcement must still
    // return normally, and the block keeps the {1, 1} it computed on connecting.
    input->SetSampleFrequency(0);
    input->SetBlock({3, 3});
    EXPECT_NO_THROW(input->Announce(ChangeNewData));
    EXPECT_FALSE(lowPass->GetOutput(0)->GetIsChanging());
    EXPECT_EQ((std::vector<double>{1, 1}), lowPass->Data());
}

TEST(SingleInputBlocksTest, ValuesAndRangesOfTheStatelessBlocks)
{
    TComPtr<TIOSqrt> root = NewBlock<TIOSqrt>();
    TComPtr<TIOABS> abs = NewBlock<TIOABS>();
    TComPtr<TSampleSource> input = Input({-4, 0, 9}, 0, -10, 5);
    const TUnlink unlink{root.Get(), abs.Get()};
    // Without snapping the blocks report their computed bounds, so a value such as sqrt(5), about
    // 2.236, can be compared directly.
    root->Output()->SetOutputRangeSnapToStd(false);
    abs->Output()->SetOutputRangeSnapToStd(false);
    ASSERT_EQ(0, root->ConnectSource(input.Get()));
    ASSERT_EQ(0, abs->ConnectSource(input.Get()));
    // The root of -4 is replaced by 0. A NaN would fail this comparison, since NaN is unequal to
    // itself.
    EXPECT_EQ((std::vector<double>{0, 0, 3}), root->Data());
    EXPECT_EQ((std::vector<double>{4, 0, 9}), abs->Data());
    EXPECT_DOUBLE_EQ(0, abs->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(5, abs->GetOutput(0)->GetMaxVal());
    EXPECT_DOUBLE_EQ(std::sqrt(5.0), root->GetOutput(0)->GetMaxVal());
    input->SetMinMaxVal(-10, 0, true);
    input->Announce(ChangeOutputRange);
    // The root of the new upper bound 0 is 0, which would leave no span above zero; the block
    // reports 1 instead.
    EXPECT_DOUBLE_EQ(1, root->GetOutput(0)->GetMaxVal());
}

TEST(SingleInputBlocksTest, IntegratorContinuesAStreamWithoutASeam)
{
    TComPtr<TIOIntegrate> block = NewBlock<TIOIntegrate>();
    TComPtr<TSampleSource> input = Input(std::vector<double>(1000, 1.0));
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // Each sample of 1.0 adds 0.001, so 1000 of them add up to 1. The last value is compared with
    // a tolerance because 0.001 has no exact binary form and the rounding errors accumulate.
    EXPECT_DOUBLE_EQ(0.001, block->Data().front());
    EXPECT_NEAR(1.0, block->Data().back(), 1e-12);
    // Continuing adds the second block to the first, 1 + 1 = 2; the announcement without that flag
    // further down restarts the sum and ends at 1 again.
    input->Announce(ChangeNewData | ChangeStreamContinues);
    EXPECT_NEAR(2.0, block->Data().back(), 1e-12);
    input->Announce(ChangeNewData);
    EXPECT_NEAR(1.0, block->Data().back(), 1e-12);
}

TEST(SingleInputBlocksTest, IntegratorOfASpectrumHasNoPole)
{
    TComPtr<TIOIntegrate> block = NewBlock<TIOIntegrate>();
    TComPtr<TSampleSource> spectrum = Input({1, 1});
    spectrum->SetDomain(TDomain::dmFrequency);
    spectrum->SetBinsPerHz(1);
    const TUnlink unlink{block.Get()};
    // Set once before and once after connecting: a spectrum at the input has to clear a pole
    // already held and also refuse a later one.
    block->SetPoleFrequency(1);
    ASSERT_EQ(0, block->ConnectSource(spectrum.Get()));
    EXPECT_EQ(0, block->GetPoleFrequency());
    block->SetPoleFrequency(1);
    EXPECT_EQ(0, block->GetPoleFrequency());
    // At one bin per hertz each bin adds its full value, giving 1 and then 1 + 1 = 2.
    EXPECT_EQ((std::vector<double>{1, 2}), block->Data());
}

TEST(SingleInputBlocksTest, LowPassStartsSettledAndFlipsItsRangeWithANegativeGain)
{
    TComPtr<TIOLowPass> block = NewBlock<TIOLowPass>();
    TComPtr<TSampleSource> input = Input({1, 1, 1}, 0, 0, 10);
    const TUnlink unlink{block.Get()};
    block->Output()->SetOutputRangeSnapToStd(false);
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // The filter starts as if the first sample had been present for long, so a constant input
    // shows no rise from 0.
    EXPECT_EQ((std::vector<double>{1, 1, 1}), block->Data());
    block->SetGain(-2);
    // The input range 0 … 10 times -2 gives 0 and -20; the bounds have to change places so that
    // the minimum stays below the maximum.
    EXPECT_DOUBLE_EQ(-20, block->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(0, block->GetOutput(0)->GetMaxVal());
    EXPECT_EQ((std::vector<double>{-2, -2, -2}), block->Data());
    // A continued block starts from the stored state.
    input->SetBlock({0, 0, 0});
    input->Announce(ChangeNewData | ChangeStreamContinues);
    // The output decays from -2 towards 0, so its first sample lies strictly between them. A fresh
    // start would settle on the input at once and give 0.
    EXPECT_GT(block->Data()[0], -2.0);
    EXPECT_LT(block->Data()[0], 0.0);
}

TEST(SingleInputBlocksTest, LogarithmValuesAndName)
{
    TComPtr<TIOLog> block = NewBlock<TIOLog>();
    TComPtr<TSampleSource> input = Input({10, 0, -1, 100});
    const TUnlink unlink{block.Get()};
    EXPECT_EQ(u"20*", block->GetName().substr(0, 3));
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // 20 * log10(10) = 20 and 20 * log10(100) = 40. Zero and negative samples have no logarithm
    // and get -1000, a floor that the smaller gain below does not scale.
    EXPECT_EQ((std::vector<double>{20, -1000, -1000, 40}), block->Data());
    block->SetGain(10);
    EXPECT_EQ(u"10*", block->GetName().substr(0, 3));
    EXPECT_EQ((std::vector<double>{10, -1000, -1000, 20}), block->Data());
}

// Each block saved with its input beside it stores no samples, loads its settings and
// computes the same output once its input is connected again.
template <class T>
void ExpectSameAfterLoading(void (*configure)(T &))
{
    TComPtr<T> block = NewBlock<T>();
    TComPtr<T> copy = NewBlock<T>();
    // The -1 takes the blocks through their handling of negative samples as well.
    TComPtr<TSampleSource> input = Input({0.5, 2, 8, -1}, 0, -10, 10);
    const TUnlink unlink{block.Get(), copy.Get()};
    // Only the original is configured. The copy can get these settings solely from the chunk, so
    // equal data shows that they were stored and read back.
    configure(*block);
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    block_test::TMemoryChunks chunks;
    const PChunkItem chunk = chunks.Save(block.Get(), LoadSaveInputsInside);
    EXPECT_FALSE(block_test::TMemoryChunks::HasSamples(chunk));
    (void)copy->LoadFromIFFStream(chunks.IFF, chunk, 0);
    ASSERT_EQ(0, copy->ConnectSource(input.Get()));
    EXPECT_EQ(block->Data(), copy->Data());
}

TEST(SingleInputBlocksTest, SavedBlocksComputeTheSameAfterLoading)
{
    ExpectSameAfterLoading<TIOABS>([](TIOABS &) {});
    ExpectSameAfterLoading<TIOSqrt>([](TIOSqrt &) {});
    ExpectSameAfterLoading<TIOIntegrate>([](TIOIntegrate &b) { b.SetPoleFrequency(0.1); });
    // Gain 3 here, and gain 10 with base 2 for the logarithm, differ from what a new block uses
    // (1, and 20 with base 10), so a setting lost on the way would change the data.
    ExpectSameAfterLoading<TIOLowPass>([](TIOLowPass &b) {
        b.SetFilterFrequency(50);
        b.SetGain(3);
    });
    ExpectSameAfterLoading<TIOLog>([](TIOLog &b) {
        b.SetGain(10);
        b.SetBase(2);
    });
}

} // namespace
} // namespace kelvara
