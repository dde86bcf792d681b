/*
 * Feeds synthetic pulse trains to the duty cycle and speed blocks and compares their outputs with
 * values worked out from the pulse lengths. Samples arrive either when a source is connected or
 * through SendBlock, whose last argument tells whether the block continues the stream. Both kinds
 * of block carry an unfinished period from one block to the next, so several tests cut a signal in
 * awkward places and compare it with the uncut one. The remaining tests cover stopped signals,
 * levels and the saved records, including short and unusable ones.
 */
#include "processing/blocks/TIODutyCycle.h"
#include "processing/blocks/TIORPM.h"

#include "BlockTestSupport.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::SendBlock;
using block_test::TMemoryChunks;
using block_test::TSampleSource;
using block_test::TUnlink;

// `periods` periods of `active` samples at `high` followed by `inactive` at `low`.
std::vector<double> Pulses(int periods, int active, int inactive, double high = 1, double low = 0)
{
    // Pulses(20, 3, 7) gives 200 samples that are active for 3 of every 10, a duty of 30 percent.
    std::vector<double> samples;
    for (int p = 0; p < periods; ++p) {
        samples.insert(samples.end(), active, high);
        samples.insert(samples.end(), inactive, low);
    }
    return samples;
}

// Stops at the first sample that is off and reports its index, so one wrong block does not give
// hundreds of messages. An empty range passes.
bool AllEqual(const std::vector<double> &values, double expected, std::size_t from = 0)
{
    for (std::size_t i = from; i < values.size(); ++i) {
        if (std::fabs(values[i] - expected) > 1e-9) {
            ADD_FAILURE() << "sample " << i << " reads " << values[i] << ", not " << expected;
            return false;
        }
    }
    return true;
}

// Makes a copy, because the block's own data is replaced when it computes again.
std::vector<double> DataOf(const TCustomFloatBlock &block)
{
    return {block.Data().begin(), block.Data().end()};
}

TEST(DutyCycleTest, SquareWaveReadsItsDutyForBothTypes)
{
    TComPtr<TIODutyCycle> block = NewBlock<TIODutyCycle>();
    TComPtr<TSampleSource> input = Input(Pulses(20, 3, 7), 0, 0, 1);
    const TUnlink unlink{block.Get()};
    // Setting a level by hand also switches the automatic level off, as the next line checks.
    block->SetMidLevel(0.5);
    EXPECT_FALSE(block->GetAutoMidLevel());
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    EXPECT_TRUE(AllEqual(DataOf(*block), 30));
    // The change of type computes the output again from the connected input, with no new
    // announcement.
    block->SetDutyType(TDutyType::dtInverted);
    EXPECT_TRUE(AllEqual(DataOf(*block), 70));
    // The output keeps its percent range whatever the input's.
    EXPECT_DOUBLE_EQ(100, block->Output()->GetMaxVal());
    EXPECT_DOUBLE_EQ(0, block->Output()->GetMinVal());
}

TEST(DutyCycleTest, SamplesAtTheMidLevelAreActiveForBothTypes)
{
    TComPtr<TIODutyCycle> block = NewBlock<TIODutyCycle>();
    // Two samples at the level, three above, five below: 5 of 10 active for dtNormal,
    // 7 of 10 for dtInverted.
    std::vector<double> period{0.5, 0.5, 1, 1, 1, 0, 0, 0, 0, 0};
    std::vector<double> samples;
    for (int i = 0; i < 10; ++i) {
        samples.insert(samples.end(), period.begin(), period.end());
    }
    TComPtr<TSampleSource> input = Input(samples, 0, 0, 1);
    const TUnlink unlink{block.Get()};
    block->SetMidLevel(0.5);
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    EXPECT_TRUE(AllEqual(DataOf(*block), 50));
    block->SetDutyType(TDutyType::dtInverted);
    // The two types add up to 120 percent here, not 100, because the two samples at the level
    // count for both.
    EXPECT_TRUE(AllEqual(DataOf(*block), 70));
}

TEST(DutyCycleTest, AutomaticLevelTakesTheMiddleThenMovesFivePercent)
{
    TComPtr<TIODutyCycle> block = NewBlock<TIODutyCycle>();
    TComPtr<TSampleSource> input = Input(Pulses(10, 3, 7, 4, 0), 0, 0, 4);
    const TUnlink unlink{block.Get()};
    ASSERT_TRUE(block->GetAutoMidLevel());
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // The first block runs from 0 to 4, so its middle is 2.
    EXPECT_DOUBLE_EQ(2, block->GetMidLevel());
    EXPECT_TRUE(AllEqual(DataOf(*block), 30));
    SendBlock(*input, Pulses(10, 3, 7, 6, 2), true);
    // The new block's middle is 4, but within a stream the level moves by a twentieth of the way,
    // to 2.1. That is still just above the low samples at 2, so the duty stays at 30.
    EXPECT_DOUBLE_EQ(0.95 * 2 + 0.05 * 4, block->GetMidLevel());
    EXPECT_TRUE(AllEqual(DataOf(*block), 30));
    // A block that does not continue the stream takes its own middle again.
    SendBlock(*input, Pulses(10, 3, 7, 6, 2), false);
    EXPECT_DOUBLE_EQ(4, block->GetMidLevel());
}

TEST(DutyCycleTest, SignalThatStopsSwitchingReadsFullOrEmpty)
{
    struct TCase
    {
        double stuck;
        double reads;
    };
    for (const TCase c : {TCase{1, 100}, TCase{0, 0}}) {
        SCOPED_TRACE(c.stuck);
        TComPtr<TIODutyCycle> block = NewBlock<TIODutyCycle>();
        std::vector<double> samples = Pulses(5, 3, 7);
        const std::size_t stop = samples.size();
        // Forty samples are four periods without a switch, enough for the block to stop waiting
        // for the next edge.
        samples.insert(samples.end(), 40, c.stuck);
        TComPtr<TSampleSource> input = Input(samples, 0, 0, 1);
        const TUnlink unlink{block.Get()};
        block->SetMidLevel(0.5);
        ASSERT_EQ(0, block->ConnectSource(input.Get()));
        // The first 50 samples keep the measured 30 percent. The 40 after them read 100 or 0, so
        // the stop must not reach back into finished periods.
        const std::vector<double> out = DataOf(*block);
        // Stuck active: from where it stopped switching; stuck inactive: from the expected
        // end of the last period, which here is where the samples stop switching too.
        EXPECT_TRUE(AllEqual({out.begin(), out.begin() + static_cast<long>(stop)}, 30));
        EXPECT_TRUE(AllEqual({out.begin() + static_cast<long>(stop), out.end()}, c.reads));
    }
}

TEST(DutyCycleTest, PeriodInProgressContinuesAcrossBlocksOfAStream)
{
    TComPtr<TIODutyCycle> whole = NewBlock<TIODutyCycle>();
    TComPtr<TIODutyCycle> split = NewBlock<TIODutyCycle>();
    const std::vector<double> samples = Pulses(30, 4, 6);
    TComPtr<TSampleSource> wholeInput = Input(samples, 0, 0, 1);
    // The single 0 is there to make the connection. The first block sent does not continue it, so
    // it has no part in the result.
    TComPtr<TSampleSource> splitInput = Input({0}, 0, 0, 1);
    const TUnlink unlink{whole.Get(), split.Get()};
    whole->SetMidLevel(0.5);
    split->SetMidLevel(0.5);
    ASSERT_EQ(0, whole->ConnectSource(wholeInput.Get()));
    ASSERT_EQ(0, split->ConnectSource(splitInput.Get()));
    std::vector<double> joined;
    bool continues = false;
    // 37 is no multiple of the period of 10, so the cuts fall at changing places within a period.
    // The last block has 300 - 8 * 37 = 4 samples, less than one period.
    for (std::size_t from = 0; from < samples.size(); from += 37) {
        const std::size_t to = std::min(samples.size(), from + 37);
        SendBlock(*splitInput, {samples.begin() + static_cast<long>(from),
                                samples.begin() + static_cast<long>(to)},
                  continues);
        continues = true;
        const std::vector<double> out = DataOf(*split);
        joined.insert(joined.end(), out.begin(), out.end());
    }
    const std::vector<double> reference = DataOf(*whole);
    // Past the first two periods both read 40 everywhere.
    EXPECT_TRUE(AllEqual({reference.begin() + 20, reference.end()}, 40));
    // The first 20 samples are left out because the block has no earlier period to go by there.
    // From then on 4 of 10 active samples read 40, cut or not.
    EXPECT_TRUE(AllEqual({joined.begin() + 20, joined.end()}, 40));
}

TEST(DutyCycleTest, MidLevelSwitchesAutomaticOffAndRecomputesOnce)
{
    TComPtr<TIODutyCycle> block = NewBlock<TIODutyCycle>();
    TComPtr<TSampleSource> input = Input(Pulses(10, 3, 7), 0, 0, 1);
    TComPtr<block_test::TRecordingSink> sink = CreateObject<block_test::TRecordingSink>();
    const TUnlink unlink{block.Get(), sink.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    ASSERT_EQ(0, sink->ConnectSource(block->GetOutput(0).Get()));
    // Forgets what connecting announced, so that the count below belongs to the level alone.
    sink->Flags.clear();
    block->SetMidLevel(0.8);
    EXPECT_FALSE(block->GetAutoMidLevel());
    EXPECT_DOUBLE_EQ(0.8, block->GetMidLevel());
    // Two settings change, the level and the automatic, yet the sink must hear of it once. Two
    // announcements would make everything connected behind the block compute twice.
    EXPECT_EQ(1u, sink->Flags.size());
}

TEST(DutyCycleTest, ChunksHoldTheInvertedTypeAndTheFixedLevelOnly)
{
    TComPtr<TIODutyCycle> block = NewBlock<TIODutyCycle>();
    TMemoryChunks chunks;
    PChunkItem saved = chunks.Save(block.Get());
    // Default settings leave no fields behind; their absence stands for the normal type and the
    // automatic level.
    EXPECT_FALSE(chunks.Has(saved, "DUTY"));
    EXPECT_FALSE(chunks.Has(saved, "DUML"));

    block->SetDutyType(TDutyType::dtInverted);
    block->SetAutoMidLevel(false); // the construction level 2 stays
    TMemoryChunks again;
    saved = again.Save(block.Get());
    // The type is a 32-bit value, low byte first, and the level beside it is a double of 8 bytes.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 0, 0}), again.Field(saved, "DUTY"));
    ASSERT_EQ(8u, again.Field(saved, "DUML").size());

    TComPtr<TIODutyCycle> loaded = NewBlock<TIODutyCycle>();
    // A block saved without input has no samples, so the bit that reports missing data is masked
    // out. Any other bit fails the test.
    ASSERT_EQ(0u, loaded->LoadFromIFFStream(again.IFF, saved, 0) & ~LoadSaveResultNoData);
    EXPECT_EQ(TDutyType::dtInverted, loaded->GetDutyType());
    EXPECT_FALSE(loaded->GetAutoMidLevel());
    EXPECT_DOUBLE_EQ(2, loaded->GetMidLevel());
}

// RPM

constexpr double PulseSampleRate = 1000;

TComPtr<TIORPM> NewRPM(double mid = 0.5, double hysteresis = 0.2)
{
    TComPtr<TIORPM> block = NewBlock<TIORPM>();
    // The pulses run from 0 to 1, so the default level lies halfway and the default hysteresis is
    // well inside their height.
    block->SetMidLevel(mid);
    block->SetHysteresis(hysteresis);
    return block;
}

TEST(RPMTest, SquareWaveLocksAndReadsFromTheFirstSample)
{
    struct TCase
    {
        double maxRPM;
        double reads;
    };
    // A pulse every 20 samples at 1 kHz gives 50 pulses per second. With 60 pulses per revolution
    // that is 50 RPM, which is above the limit of 40 in the second case, so there the block reads
    // 0 and does not lock.
    for (const TCase c : {TCase{8000, 50}, TCase{40, 0}}) {
        SCOPED_TRACE(c.maxRPM);
        TComPtr<TIORPM> block = NewRPM();
        block->SetMaxRPM(c.maxRPM);
        TComPtr<TSampleSource> input = Input(Pulses(20, 10, 10), 0, 0, 1, PulseSampleRate);
        const TUnlink unlink{block.Get()};
        ASSERT_EQ(0, block->ConnectSource(input.Get()));
        // Compared from sample 0 on: once locked, the block also fills in the samples before the
        // speed was known.
        EXPECT_TRUE(AllEqual(DataOf(*block), c.reads));
        EXPECT_EQ(c.reads != 0, block->Locked());
        EXPECT_DOUBLE_EQ(c.maxRPM, block->Output()->GetMaxVal());
    }
}

// A wheel of 60 positions with two teeth missing: 58 pulses of `tooth` samples and a gap
// of three tooth periods, repeated.
std::vector<double> Wheel(int revolutions, int tooth)
{
    std::vector<double> samples;
    for (int r = 0; r < revolutions; ++r) {
        for (int t = 0; t < 58; ++t) {
            samples.insert(samples.end(), tooth / 2, 1.0);
            // The low part takes what the halving left over, so an odd length keeps its period: 7
            // samples become 3 high and 4 low.
            samples.insert(samples.end(), tooth - tooth / 2, 0.0);
        }
        samples.insert(samples.end(), tooth / 2, 1.0);
        samples.insert(samples.end(), 3 * tooth - tooth / 2, 0.0);
    }
    return samples;
}

TEST(RPMTest, WheelWithMissingTeethRampsAcrossTheGap)
{
    TComPtr<TIORPM> block = NewRPM();
    // 20 samples per tooth at 1 kHz and 60 pulses per revolution: 50 RPM.
    TComPtr<TSampleSource> input = Input(Wheel(3, 20), 0, 0, 1, PulseSampleRate);
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    EXPECT_TRUE(block->Locked());
    const std::vector<double> out = DataOf(*block);
    // Past the first revolution nothing drops to 0; the gap stays near the tooth rate.
    double lowest = 1e9;
    // The start, where the block is still locking, and the last 200 samples are left out. Adding
    // to i instead of subtracting from the size avoids wrapping round below zero.
    for (std::size_t i = 60 * 20; i + 200 < out.size(); ++i) {
        lowest = std::min(lowest, out[i]);
    }
    // Taken as one slow period, the gap of three teeth would read 50 / 3, about 16.7 RPM. A lowest
    // value above 20 shows that it is not read that way.
    EXPECT_GT(lowest, 20);
    // The middle of the output lies among the regular teeth of the second revolution, away from
    // both gaps.
    EXPECT_NEAR(50, out[out.size() / 2], 1e-9);
}

TEST(RPMTest, StopForMoreThanFivePeriodsDropsToZeroAndUnlocks)
{
    TComPtr<TIORPM> block = NewRPM();
    std::vector<double> samples = Pulses(20, 10, 10);
    // With the 10 low samples of the last pulse the signal rests for 210 samples, more than ten
    // periods of 20 and so well past the limit of five.
    samples.insert(samples.end(), 200, 0.0);
    TComPtr<TSampleSource> input = Input(samples, 0, 0, 1, PulseSampleRate);
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    EXPECT_FALSE(block->Locked());
    EXPECT_DOUBLE_EQ(0, block->Data().back());
    // The stop affects the samples after it; the speed measured earlier stays in the same block.
    EXPECT_DOUBLE_EQ(50, block->Data()[100]);
}

TEST(RPMTest, StreamSplitInsideATransitionFindsTheSamePositions)
{
    // Sloped edges so that transitions span several samples.
    std::vector<double> samples;
    for (int p = 0; p < 12; ++p) {
        for (const double v : {0.0, 0.0, 0.0, 0.1, 0.35, 0.6, 0.85, 1.0, 1.0, 1.0, 1.0, 1.0,
                               1.0, 0.9, 0.65, 0.4, 0.15, 0.0, 0.0, 0.0}) {
            samples.push_back(v);
        }
    }
    TComPtr<TIORPM> whole = NewRPM();
    TComPtr<TIORPM> split = NewRPM();
    TComPtr<TSampleSource> wholeInput = Input(samples, 0, 0, 1, PulseSampleRate);
    TComPtr<TSampleSource> splitInput = Input({0}, 0, 0, 1, PulseSampleRate);
    const TUnlink unlink{whole.Get(), split.Get()};
    ASSERT_EQ(0, whole->ConnectSource(wholeInput.Get()));
    ASSERT_EQ(0, split->ConnectSource(splitInput.Get()));
    bool continues = false;
    // Cuts inside a rising edge (125: 0.35 | 0.6) and a falling one (134: 0.65 | 0.4).
    std::size_t from = 0;
    // These are the end positions of three blocks. A period has 20 samples, so position 125 is the
    // sixth sample of the seventh period, in the middle of its rising edge.
    for (const std::size_t to : {std::size_t{125}, std::size_t{134}, samples.size()}) {
        SendBlock(*splitInput, {samples.begin() + static_cast<long>(from),
                                samples.begin() + static_cast<long>(to)},
                  continues);
        continues = true;
        from = to;
    }
    // A cut inside an edge must neither lose that edge nor count it twice.
    ASSERT_EQ(whole->SlopeCount(), split->SlopeCount());
    for (std::int32_t l = whole->SlopeCount() - 16; l < whole->SlopeCount(); ++l) {
        // The positions agree although the last block sent starts at sample 134, so they do not
        // depend on where a block begins.
        EXPECT_NEAR(whole->SlopePosition(l), split->SlopePosition(l), 1e-9) << l;
    }
}

TEST(RPMTest, RecordLoadsInItsThreeLengths)
{
    struct TCase
    {
        std::uint32_t size;
        double pulses;
        double mid;
        double hysteresis;
        std::int32_t before;
    };
    // The shortest record has no level, hysteresis or fractional pulse count: the integer 18 is
    // used, with level 0 and hysteresis 2. The 40-byte record lacks just the gap counts, so that
    // count is 0.
    const TCase cases[] = {
        {48, 36.5, 1.5, 0.25, 3},
        {40, 36.5, 1.5, 0.25, 0},
        {16, 18, 0, 2, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.size);
        std::uint8_t record[48]{};
        const double maxRPM = 3000;
        const std::int32_t integer = 18;
        // In the short case 99 is placed beyond the record's end and must not turn up in the
        // result. In the longer ones 36.5 takes precedence over the integer 18.
        const double values[] = {c.pulses == 18 ? 99.0 : 36.5, 1.5, 0.25};
        const std::int32_t counts[] = {3, 4};
        std::memcpy(record, &maxRPM, 8);
        std::memcpy(record + 8, &integer, 4);
        std::memcpy(record + 16, values, 24);
        std::memcpy(record + 40, counts, 8);
        // These settings differ from the expected ones, so a value left from the first saving
        // would be noticed after the record is replaced.
        TComPtr<TIORPM> block = NewRPM(7, 7);
        block->SetIgnoreBeforeGapPeriodCount(5);
        TMemoryChunks chunks;
        PChunkItem saved = chunks.Save(block.Get());
        (void)TIFFHelper(chunks.IFF, saved)
            .Write(TFourChars::FromText("RPM "), record, c.size, true);
        TComPtr<TIORPM> loaded = NewBlock<TIORPM>();
        (void)loaded->LoadFromIFFStream(chunks.IFF, saved, 0);
        EXPECT_DOUBLE_EQ(3000, loaded->GetMaxRPM());
        EXPECT_DOUBLE_EQ(c.pulses, loaded->GetPulsesPerRev());
        EXPECT_DOUBLE_EQ(c.mid, loaded->GetMidLevel());
        EXPECT_DOUBLE_EQ(c.hysteresis, loaded->GetHysteresis());
        EXPECT_EQ(c.before, loaded->GetIgnoreBeforeGapPeriodCount());
    }
}

TEST(RPMTest, SavesTheFullRecordAndAShortOneChangesNothing)
{
    TComPtr<TIORPM> block = NewRPM(1, 0.5);
    block->SetPulsesPerRev(2.5);
    TMemoryChunks chunks;
    PChunkItem saved = chunks.Save(block.Get());
    const std::vector<std::uint8_t> record = chunks.Field(saved, "RPM ");
    ASSERT_EQ(48u, record.size());
    std::int32_t integer = 0;
    std::memcpy(&integer, record.data() + 8, 4);
    // The integer field holds the rounded count, 2 for 2.5, while the exact value has its own
    // double further on in the record.
    EXPECT_EQ(2, integer); // ties to even

    // One byte less than the shortest record that loads. It is ignored as a whole, so the new
    // block keeps its defaults of 8000 RPM and 60 pulses.
    const std::uint8_t shortRecord[15]{};
    (void)TIFFHelper(chunks.IFF, saved)
        .Write(TFourChars::FromText("RPM "), shortRecord, sizeof shortRecord, true);
    TComPtr<TIORPM> loaded = NewBlock<TIORPM>();
    (void)loaded->LoadFromIFFStream(chunks.IFF, saved, 0);
    EXPECT_DOUBLE_EQ(8000, loaded->GetMaxRPM());
    EXPECT_DOUBLE_EQ(60, loaded->GetPulsesPerRev());
    // Values outside the items' ranges, or not numbers, do not load as they stand.
    std::uint8_t odd[48]{};
    const double nan = std::nan("");
    const double zero = 0;
    const std::int32_t many = 1 << 30;
    // The offsets are those of the full record: maximum speed at 0, pulses at 16, level at 24 and
    // the count before the gap at 40. The hysteresis at 32 stays 0.
    std::memcpy(odd, &nan, 8);
    std::memcpy(odd + 16, &zero, 8);
    std::memcpy(odd + 24, &nan, 8);
    std::memcpy(odd + 40, &many, 4);
    (void)TIFFHelper(chunks.IFF, saved).Write(TFourChars::FromText("RPM "), odd, 48, true);
    TComPtr<TIORPM> odds = NewBlock<TIORPM>();
    (void)odds->LoadFromIFFStream(chunks.IFF, saved, 0);
    EXPECT_DOUBLE_EQ(8000, odds->GetMaxRPM());
    // A number outside its range moves to the nearest limit: 0 pulses become 0.01, and 2^30
    // periods become 10. A pulse count of 0 would otherwise end up as a divisor in the speed.
    EXPECT_DOUBLE_EQ(0.01, odds->GetPulsesPerRev());
    EXPECT_DOUBLE_EQ(0, odds->GetMidLevel());
    EXPECT_EQ(10, odds->GetIgnoreBeforeGapPeriodCount());
}

} // namespace
} // namespace kelvara
