/*
 * Feeds one rendered CAN signal through level detection, section splitting and bit sampling, and
 * compares the resulting frame groups with known ranges and bit strings. RunReference builds a new
 * chain per call, so no worker state passes from one run to the next. The one-block run is the
 * yardstick: the tests that cut the signal into blocks or distort it compare their groups with
 * such a run instead of repeating expected values.
 */
#include "support/BlockSplitter.h"
#include "protocols/decoders/CanReferenceSignal.h"
#include "protocols/decoders/DecoderTestChain.h"
#include "support/SignalRenderer.h"

#include <gtest/gtest.h>

namespace kelvara::test {
namespace {

TChainRun RunReference(const std::vector<TComPtr<IJXData>> &blocks)
{
    // A bit is 20 samples, so the minimum distance is 160. It must exceed the longest idle stretch
    // inside a frame, where stuffing allows five equal bits, and stay below the pause between
    // frames: the first ends at sample 1479 and the next starts at 1800, 320 samples apart.
    TDecoderChain chain(0.7, 8 * BitTime, BitTime);
    return chain.Run(blocks);
}

// 50 bits from start of frame to the end of the CRC, plus stuff bits at index 17 and 40, each a 1
// after five 0s.
const std::string FirstFrame = "0001001000110000011000010001001000100000110010110111";

TEST(CanReferenceSignal, EncoderGivesTheStuffedFrame)
{
    TBits stuffed = CanStuff(CanFrameDestuffed({0x123, false, false, 2, {0x11, 0x22}, true}));
    std::string text;
    for (const bool b : stuffed) {
        text += b ? '1' : '0';
    }
    EXPECT_EQ(text, FirstFrame);
    EXPECT_EQ(ReferenceVolts().size(), 10500u);
}

TEST(CanReferenceSignal, OneBlockGivesSixFramesWithTheirIdleTail)
{
    for (const bool codes : {false, true}) {
        SCOPED_TRACE(codes ? "int8 codes" : "float64 volts");
        const TComPtr<IJXData> record = codes ? CodeRecord<std::int8_t>(ReferenceVolts(), SampleRate, 5, 0.02)
                                              : Float64Record(ReferenceVolts(), SampleRate, 5);
        const TChainRun run = RunReference({record});
        ASSERT_EQ(run.groups.size(), 6u);
        // The last dominant sample is 1479; the minimum distance of 160 extends the range to 1639.
        // Its 1240 samples are 62 bits: the 52 stuffed ones and ten more.
        EXPECT_EQ(run.groups[0].range, (TIndexRange{400, 1639}));
        EXPECT_EQ(run.groups[0].bits, FirstFrame + "1011111111");
        // The mask ignores bit 1: bit 4 must be set and bit 2 clear.
        EXPECT_EQ(run.groups[0].nGroupFlags & 6u, 4u);
        EXPECT_EQ(run.groups[1].range, (TIndexRange{1800, 4559}));
        EXPECT_EQ(run.groups[1].bits.size(), 138u);
        for (std::size_t i = 0; i < run.groups.size(); ++i) {
            EXPECT_EQ(run.groups[i].nElement, static_cast<std::int64_t>(i));
        }
    }
}

TEST(CanReferenceSignal, WithoutContinuityTheFrameEndsAtItsLastDominantSample)
{
    const TChainRun run = RunReference({Float64Record(ReferenceVolts(), SampleRate, 4)});
    ASSERT_EQ(run.groups.size(), 6u);
    EXPECT_EQ(run.groups[0].range, (TIndexRange{400, 1479}));
    EXPECT_EQ(run.groups[0].bits, FirstFrame + "10");
}

TEST(CanReferenceSignal, StreamsGiveTheGroupsBitsAndNumbersOfOneBlock)
{
    const std::vector<double> volts = ReferenceVolts();
    const TChainRun whole = RunReference({Float64Record(volts, SampleRate, 5)});
    const TComPtr<IJXData> codes = CodeRecord<std::int8_t>(volts, SampleRate, 5, 0.02);
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        // Seed 1 gives 7919 % 49 = 30, so 32 blocks; the 40 seeds give 40 different counts.
        const int blocks = 2 + static_cast<int>(seed * 7919 % 49);
        SCOPED_TRACE(::testing::Message() << "seed " << seed << ", " << blocks << " blocks");
        const std::vector<std::int64_t> cuts = RandomCuts(seed, 10500, blocks);
        const TComPtr<IJXData> record = seed % 2 == 0 ? codes : Float64Record(volts, SampleRate, 5);
        const TChainRun streamed = RunReference(SplitBlocks(record.Get(), cuts));
        EXPECT_EQ(streamed.groups, whole.groups);
        EXPECT_EQ(streamed.sections, whole.sections);
    }
}

TEST(CanReferenceSignal, ResynchronisingKeepsTheBitsOfAnOffClockNoisySignal)
{
    const TChainRun clean = RunReference({Float64Record(ReferenceVolts(), SampleRate, 5)});
    TRenderSettings rough;
    rough.dClockError = 0.02; // a plain grid would be a bit off after 50 bits
    rough.dPhase = 0.3 * BitTime;
    rough.nRiseSamples = 4;
    rough.dNoise = 0.05;
    rough.nSeed = 7;
    // The slower clock pushes the last frame towards the record's end: idle bits after it
    // show that it is complete.
    TBits bits = ReferenceBits();
    bits.insert(bits.end(), 20, true);
    const TChainRun run = RunReference({Float32Record(RenderLevels(bits, rough), SampleRate, 5)});
    ASSERT_EQ(run.groups.size(), clean.groups.size());
    for (std::size_t i = 0; i < run.groups.size(); ++i) {
        SCOPED_TRACE(i);
        // The frame's active bits; the idle tail's length follows the slower clock.
        const std::size_t frame = clean.groups[i].bits.find_last_of('0') + 1;
        // In the first frame the last 0 is at index 53, so 54 characters are compared.
        EXPECT_EQ(run.groups[i].bits.substr(0, frame), clean.groups[i].bits.substr(0, frame));
    }
}

TEST(CanReferenceSignal, ABlockInsideADominantRunGivesNoSections)
{
    const std::vector<double> volts = ReferenceVolts();
    // The start of frame and the identifier's first two bits: samples 400 .. 459 dominant.
    const TChainRun streamed =
        RunReference(SplitBlocks(Float64Record(volts, SampleRate, 5).Get(), {410, 420, 5000}));
    // Samples 410 .. 419 hold neither the start nor the end of the run.
    EXPECT_EQ(streamed.detected, (std::vector<bool>{true, false, true, true}));
    const TChainRun whole = RunReference({Float64Record(volts, SampleRate, 5)});
    EXPECT_EQ(streamed.groups, whole.groups);
}

} // namespace
} // namespace kelvara::test
