/*
 * Connects scaling, clipping and differentiating blocks to sources with known samples and checks
 * the samples, range, unit and time axis at their outputs. A test usually connects a source,
 * changes a setting or announces new data with change flags, and then reads the result from the
 * block. Saved chunks are loaded into fresh blocks to show which settings survive. The last tests
 * compare the older source interface with the newer data objects, which have to describe the same
 * samples at the same times. Guards declared after the blocks and sources are destroyed before
 * those pointers let go of their objects.
 */
#include "BlockTestSupport.h"
#include "common/UnitTexts.h"
#include "data/objects/JXDataQueries.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/TIOClipper.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/workers/FloatValuePrompt.h"
#include "processing/workers/TIOClipper2.h"
#include "processing/workers/TIOGainOffset2.h"
#include "signals/ISource2.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"
#include "support/CatalogueTexts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::TMemoryChunks;
using block_test::TSampleSource;
using block_test::TUnlink;

// The output is (x + input offset) * gain + output offset. For 0.5 that is 1.5 * -2 + 3 = 0, and
// for -1 it is 0 * -2 + 3 = 3.
TEST(GainClipDerivativeTest, GainAndOffsetsScaleTheSamplesAndTheRange)
{
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TComPtr<TSampleSource> input = Input({0.5, -1, 1});
    const TUnlink unlink{block.Get()};
    // Snapping to standard ranges would replace the computed limits that are compared below.
    block->Output()->SetOutputRangeSnapToStd(false);
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    EXPECT_EQ((std::vector<double>{0.5, -1, 1}), block->Data());
    block->SetInputOffset(1);
    block->SetGain(-2);
    block->SetOutputOffset(3);
    EXPECT_EQ((std::vector<double>{0, 3, -1}), block->Data());
    // The negative gain turns the range round: -1 maps to 3 and 1 maps to -1. The limits have to
    // be put back in order so that the minimum stays the lower one.
    EXPECT_DOUBLE_EQ(-1, block->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(3, block->GetOutput(0)->GetMaxVal());
}

TEST(GainClipDerivativeTest, TheDefaultRecordIsWrittenInFull)
{
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TMemoryChunks chunks;
    // The record has 36 bytes: three doubles and three 32-bit values, low byte first. That order
    // puts the 0xF0, 0x3F of 1.0 at the end of its eight bytes.
    const std::vector<std::uint8_t> expected{
        0, 0, 0, 0, 0, 0, 0,    0,    // input offset 0.0
        0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // gain 1.0
        0, 0, 0, 0, 0, 0, 0,    0,    // output offset 0.0
        0, 0, 0, 0,                   // automatic gain off
        0, 0, 0, 0,                   // reserved
        0, 0, 0, 0};                  // neutralisation count
    EXPECT_EQ(expected, chunks.Field(chunks.Save(block.Get()), "GAOF"));
}

TEST(GainClipDerivativeTest, AutomaticNeutralisationOutputsTheNextBlockWithoutItsMean)
{
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TComPtr<TSampleSource> input = Input({1, 2, 3});
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // Switched on after connecting, so the block 1, 2, 3 is not the one whose mean is taken.
    block->SetAutoNeutralizeInputOffset(true);
    input->SetBlock({4, 6, 8});
    input->Announce(ChangeNewData);
    // The mean of 4, 6 and 8 is 6, and its negative becomes the input offset. The same block
    // already comes out shifted, to -2, 0 and 2.
    EXPECT_DOUBLE_EQ(-6, block->GetInputOffset());
    EXPECT_EQ((std::vector<double>{-2, 0, 2}), block->Data());
    // The setting works once and switches itself off; otherwise later blocks would keep moving the
    // offset.
    EXPECT_FALSE(block->GetAutoNeutralizeInputOffset());
}

TEST(GainClipDerivativeTest, SpectralDensityFollowsTheBinsPerHertz)
{
    test::FillTextTablesFromCatalogue();
    InitUnitTexts();
    TComPtr<TIOGainOffset> block = NewBlock<TIOGainOffset>();
    TComPtr<TIOGainOffset> timeBlock = NewBlock<TIOGainOffset>();
    TComPtr<TSampleSource> spectrum = Input({1, 2});
    TComPtr<TSampleSource> signal = Input({1, 2});
    spectrum->SetDomain(TDomain::dmFrequency);
    spectrum->SetBinsPerHz(4);
    spectrum->SetUnit(u"V");
    const TUnlink unlink{block.Get(), timeBlock.Get()};
    ASSERT_EQ(0, block->ConnectSource(spectrum.Get()));
    // With 4 bins per hertz the gain becomes 4, so 1 and 2 come out as 4 and 8, and the unit is
    // divided by the frequency unit.
    block->SetAutoGain(TAutoGainSetting::agSpec2Dens);
    EXPECT_DOUBLE_EQ(4, block->GetGain());
    EXPECT_EQ((std::vector<double>{4, 8}), block->Data());
    EXPECT_EQ(u"V/" + UnitFrequency, block->GetOutput(0)->GetUnit());
    // While the gain is computed, its item is disabled so that it cannot be edited by hand.
    EXPECT_FALSE(block->InterfaceItems().InterfaceItemOf("Gain")->GetEnabled());
    spectrum->SetBinsPerHz(2);
    // The announcement carries no new data flag; the change of bins alone has to bring the gain up
    // to date.
    spectrum->Announce(ChangeBinsPerHz);
    EXPECT_DOUBLE_EQ(2, block->GetGain());
    block->SetAutoGain(TAutoGainSetting::agOff);
    // Switching the automatic off keeps the last computed gain and does not return to the 1 from
    // before.
    EXPECT_DOUBLE_EQ(2, block->GetGain());

    ASSERT_EQ(0, timeBlock->ConnectSource(signal.Get()));
    timeBlock->SetAutoGain(TAutoGainSetting::agSpec2Dens);
    // A signal over time has no bins per hertz, so the setting is refused and reads as off.
    EXPECT_EQ(TAutoGainSetting::agOff, timeBlock->GetAutoGain());
    DoneUnitTexts();
}

// Answers every value prompt with 75.
bool AnswerSeventyFive(const WideString &, double, double, double &value)
{
    value = 75;
    return true;
}

// Both loads pass the flag that allows the question. Without a prompt installed the saved gain of
// 3 stays, and with one the answer of 75 replaces it.
TEST(GainClipDerivativeTest, LoadingAForceSetupAsksForTheMass)
{
    InitUnitTexts();
    TComPtr<TIOGainOffset> saved = NewBlock<TIOGainOffset>();
    saved->SetGain(3);
    saved->Output()->SetUnit(GlobalUnitText(0x100125));
    TMemoryChunks chunks;
    const PChunkItem chunk = chunks.Save(saved.Get());
    TComPtr<TIOGainOffset> headless = NewBlock<TIOGainOffset>();
    (void)headless->LoadFromIFFStream(chunks.IFF, chunk, LoadSaveAskMass);
    EXPECT_EQ(3, headless->GetGain());
    SetFloatValuePrompt(&AnswerSeventyFive);
    TComPtr<TIOGainOffset> asked = NewBlock<TIOGainOffset>();
    (void)asked->LoadFromIFFStream(chunks.IFF, chunk, LoadSaveAskMass);
    // The prompt is set for the whole program, not for one block, so it has to be removed before
    // other tests load anything.
    SetFloatValuePrompt(nullptr);
    EXPECT_EQ(75, asked->GetGain());
    DoneUnitTexts();
}

TEST(GainClipDerivativeTest, ClipperLimitsSamplesAndRange)
{
    TComPtr<TIOClipper> block = NewBlock<TIOClipper>();
    TComPtr<TSampleSource> input = Input({2, -3, 0.5}, 0, -10, 10);
    const TUnlink unlink{block.Get()};
    block->Output()->SetOutputRangeSnapToStd(false);
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // A new clipper limits to -1 and 1, which changes 2 and -3 and lets 0.5 through.
    EXPECT_EQ((std::vector<double>{1, -1, 0.5}), block->Data());
    EXPECT_DOUBLE_EQ(-1, block->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(1, block->GetOutput(0)->GetMaxVal());
    // The range 2 to 5 lies wholly outside the limits. Clipping both ends would leave a range of
    // no width, so the output takes over the input's range unchanged.
    input->SetMinMaxVal(2, 5, true);
    input->Announce(ChangeOutputRange);
    EXPECT_DOUBLE_EQ(2, block->GetOutput(0)->GetMinVal());
    EXPECT_DOUBLE_EQ(5, block->GetOutput(0)->GetMaxVal());

    // Bounds that are equal or in the wrong order are ignored without an error, and the previous
    // limits stay.
    block->SetClipBounds(1, 1);
    block->SetClipBounds(2, 1);
    EXPECT_EQ(-1, block->GetMinLimit());
    block->SetLimits(Variant(WideString(u"0..5")));
    EXPECT_EQ(0, block->GetMinLimit());
    EXPECT_EQ(5, block->GetMaxLimit());
    // The text sets both limits and the samples are computed again at once: -3 now rises to 0, and
    // 2 passes.
    EXPECT_EQ((std::vector<double>{2, 0, 0.5}), block->Data());
    // A text with a single number is an error, and the limits must not be left half changed by it.
    EXPECT_ANY_THROW(block->SetLimits(Variant(WideString(u"5"))));
    EXPECT_EQ(0, block->GetMinLimit());
    EXPECT_EQ(5, block->GetMaxLimit());
}

TEST(GainClipDerivativeTest, SavedScalingBlocksComputeTheSameAfterLoading)
{
    TComPtr<TSampleSource> input = Input({0.5, 2, 8, -1}, 0, -10, 10);
    TComPtr<TIOClipper> clipper = NewBlock<TIOClipper>();
    TComPtr<TIOClipper> clipperCopy = NewBlock<TIOClipper>();
    TComPtr<TIOGainOffset> gain = NewBlock<TIOGainOffset>();
    TComPtr<TIOGainOffset> gainCopy = NewBlock<TIOGainOffset>();
    const TUnlink unlink{clipper.Get(), clipperCopy.Get(), gain.Get(), gainCopy.Get()};
    clipper->SetClipBounds(0, 3);
    gain->SetGain(-2);
    gain->SetOutputOffset(1);
    ASSERT_EQ(0, clipper->ConnectSource(input.Get()));
    ASSERT_EQ(0, gain->ConnectSource(input.Get()));
    TMemoryChunks chunks;
    const PChunkItem clipperChunk = chunks.Save(clipper.Get(), LoadSaveInputsInside);
    EXPECT_TRUE(chunks.Has(clipperChunk, "BNDS"));
    // The samples are not stored, because the block can compute them from its input. The copies
    // therefore need the same source before their data can be compared.
    EXPECT_FALSE(TMemoryChunks::HasSamples(clipperChunk));
    TMemoryChunks gainChunks;
    const PChunkItem gainChunk = gainChunks.Save(gain.Get(), LoadSaveInputsInside);
    EXPECT_FALSE(TMemoryChunks::HasSamples(gainChunk));
    (void)clipperCopy->LoadFromIFFStream(chunks.IFF, clipperChunk, 0);
    (void)gainCopy->LoadFromIFFStream(gainChunks.IFF, gainChunk, 0);
    ASSERT_EQ(0, clipperCopy->ConnectSource(input.Get()));
    ASSERT_EQ(0, gainCopy->ConnectSource(input.Get()));
    EXPECT_EQ(clipper->Data(), clipperCopy->Data());
    EXPECT_EQ(gain->Data(), gainCopy->Data());
}

TEST(GainClipDerivativeTest, DerivativeOfARampContinuesWithoutASeam)
{
    TComPtr<TIODifferentiate> block = NewBlock<TIODifferentiate>();
    TComPtr<TSampleSource> input = Input({0, 1, 2, 3, 4});
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // The block at connecting ends its stream; a stream starts with the next one.
    input->Announce(ChangeNewData);
    input->HoldChanges(false);
    input->SetBlock({5, 6, 7});
    input->Announce(ChangeNewData | ChangeStreamContinues);
    input->ReleaseChanges();
    const TComPtr<ISource> out = block->GetOutput(0);
    // Three samples give three differences, because the first one uses the 4 that ended the
    // previous block. Without the continuing flag there would be one fewer.
    ASSERT_EQ(3, out->GetDataSize());
    const auto *values = static_cast<const double *>(out->GetDataPointer());
    ASSERT_NE(nullptr, values);
    for (int i = 0; i < 3; ++i) {
        // The size of the slope depends on the source's sample rate, so the values are compared
        // with the first one and then checked for their sign.
        EXPECT_DOUBLE_EQ(values[0], values[i]) << i;
    }
    EXPECT_GT(values[0], 0);
}

// A block as the demonstration scope's channel 1 measures it: 2 V at 100 kHz, sampled at
// 200 MHz, 4,000 samples of which 800 lie before the trigger point.
constexpr double ChannelRate = 200e6;
// Sample 800 is at time 0, which puts the first sample at -4 us and the last, number 3999, at 3199
// / 200e6 = 15.995 us.
constexpr std::int64_t ChannelPreSamples = 800;

TComPtr<TSampleSource> ChannelBlock()
{
    // A period takes 200e6 / 1e5 = 2000 samples, so the block holds two. The phase of 0.3 keeps
    // the signal away from a zero crossing at the trigger point.
    std::vector<double> samples(4000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = (static_cast<double>(i) - ChannelPreSamples) / ChannelRate;
        samples[i] = 2 * std::sin(2 * std::numbers::pi * 1e5 * t + 0.3);
    }
    TComPtr<TSampleSource> input = Input(std::move(samples), 0, -2, 2, ChannelRate);
    input->SetPreSamples(ChannelPreSamples);
    input->SetUnit(u"V");
    return input;
}

// The time of sample j of a source, as its description places it.
double SampleTime(ISource &source, std::int64_t j)
{
    // For the channel block, j = 0 gives the start value minus 800 / 200e6, or 4 us before it.
    return source.GetStartVal()
           + static_cast<double>(j - source.GetPreSamples()) / source.GetSampleFrequency();
}

// The output's samples read through the older interface, as graphs and exporters read them.
std::vector<double> OldSamples(ISource &output)
{
    // The interface hands out an untyped pointer, so this holds for outputs of doubles. Without
    // data the result is empty, and the callers' size checks fail before a sample is read.
    const auto *values = static_cast<const double *>(output.GetDataPointer());
    return values == nullptr ? std::vector<double>()
                             : std::vector<double>(values, values + output.GetDataSize());
}

TEST(GainClipDerivativeTest, TheDerivativeOfAChannelIsThePlainDifferenceAtTheLaterSampleTime)
{
    const signal_test::TUnitTextsScope units;
    TComPtr<TIODifferentiate> block = NewBlock<TIODifferentiate>();
    TComPtr<TSampleSource> input = ChannelBlock();
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    const TComPtr<ISource> out = block->GetOutput(0);
    const std::vector<double> values = OldSamples(*out);
    const std::vector<double> &x = input->Samples;
    // d[i] = (x[i + 1] - x[i]) * fs at the time of x[i + 1]: one sample fewer than the input.
    ASSERT_EQ(values.size(), x.size() - 1);
    EXPECT_EQ(out->GetSampleFrequency(), ChannelRate);
    // Output sample 0 stands at the time of input sample 1. With one pre-sample fewer, (0 - 799) /
    // fs equals (1 - 800) / fs, and no start value has to be shifted.
    EXPECT_EQ(out->GetPreSamples(), ChannelPreSamples - 1);
    // The steepest slope of the sine, amplitude * 2 * pi * f, about 1.26e6 V/s. The tolerance is
    // tied to it because near the crests the differences themselves approach 0.
    const double peak = 2 * 2 * std::numbers::pi * 1e5;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const auto j = static_cast<std::int64_t>(i);
        ASSERT_NEAR(values[i], (x[i + 1] - x[i]) * ChannelRate, peak * 1e-9) << "sample " << i;
        // The tolerance is a thousandth of the sample interval, 5 ps, so an output shifted by one
        // sample fails clearly.
        ASSERT_NEAR(SampleTime(*out, j), SampleTime(*input, j + 1), 1e-3 / ChannelRate)
            << "sample " << i;
    }
    EXPECT_NEAR(SampleTime(*out, out->GetDataSize() - 1), 15.995e-6, 1e-12);
}

// The worker blocks that the older readers see through their outputs: every sample of the
// output's description is a sample of its data, at the time of its index, from the data's
// first sample to its last.
TEST(GainClipDerivativeTest, WorkerBlocksDescribeTheirDataAtTheTimesOfItsIndices)
{
    const signal_test::TUnitTextsScope units;
    struct TCase
    {
        const char *Name;
        // A function makes the block, so that each case starts with a fresh one and the different
        // types are handled through their common base.
        std::function<TComPtr<TCustomWorkerSISO>()> Make;
    };
    const TCase cases[] = {
        {"derivative", [] { return TComPtr<TCustomWorkerSISO>(NewBlock<TIODifferentiate>()); }},
        {"gain and offset", [] { return TComPtr<TCustomWorkerSISO>(NewBlock<TIOGainOffset2>()); }},
        {"clipper", [] { return TComPtr<TCustomWorkerSISO>(NewBlock<TIOClipper2>()); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<TCustomWorkerSISO> block = c.Make();
        TComPtr<TSampleSource> input = ChannelBlock();
        const TUnlink unlink{block.Get()};
        ASSERT_EQ(0, block->ConnectSource(input.Get()));
        const TComPtr<ISource> out = block->GetOutput(0);
        const TComPtr<ISource2> output = Query<ISource2>(out.Get());
        ASSERT_TRUE(output);
        const TComPtr<IJXData> data = output->GetData();
        const TComPtr<IJXDataNumeric> numeric = Query<IJXDataNumeric>(data);
        TComPtr<IJXDataLinear> axis;
        // The numeric interface gives the values and the linear one the time axis. Both are
        // asserted because the loop below uses them without further checks.
        ASSERT_TRUE(numeric && SupportsInBase<IJXDataLinear>(data.Get(), axis));
        const TComPtr<IArrayNew> array = data->GetArray();
        const std::vector<double> values = OldSamples(*out);
        ASSERT_EQ(static_cast<std::int64_t>(values.size()), array->GetLength());
        for (std::int64_t j = 0; j < array->GetLength(); ++j) {
            // The array may start at an index other than 0, while the older interface counts from
            // 0. Its axis is defined on the array's own index, so k and not j goes into the time
            // and the value.
            const std::int64_t k = array->GetLow() + j;
            ASSERT_NEAR(SampleTime(*out, j), axis->GetStart() + k * axis->GetDelta(), 1e-15)
                << "sample " << j;
            ASSERT_DOUBLE_EQ(values[static_cast<std::size_t>(j)], numeric->GetValue(k))
                << "sample " << j;
        }
    }
}

} // namespace
} // namespace kelvara
