/*
 * Tests where a collector puts the samples of a stream, and how its time axis, settings and saved
 * form follow. Most tests build a TCollectorFixture with a fill mode and a full option and send it
 * blocks of 3000 samples into a buffer of 10000. The value of each sample is its position in the
 * stream, so Place shows which sample lies at a buffer place, and XOf shows the time the output
 * gives to that place. A fourth block is the first that does not fit, which is where the options
 * part ways. The later tests cover the setters, changes of the source, saving and loading, and
 * direct loading of an array.
 */
#include "processing/blocks/TIODataCollector.h"

#include "BlockTestSupport.h"
#include "common/AppIni.h"
#include "signals/SignalFlags.h"
#include "signals/TPositionOutput.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::SendBlock;
using block_test::TMemoryChunks;
using block_test::TSampleSource;
using block_test::TUnlink;

// At 1000 Hz a shift by 2000 places is 2.0 on the time axis, which keeps the expected x values
// easy to read.
constexpr double Rate = 1000;

// Samples first .. first + count - 1, so that each sample names its place in the stream.
std::vector<double> SamplesFrom(double first, std::size_t count)
{
    std::vector<double> samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

double Place(const TIODataCollector &block, std::int64_t place)
{
    double value = 0;
    // Samples lie in the buffer as Float64, 8 bytes each. The place counts from the left edge in
    // both fill modes, and the caller must keep it inside the buffer.
    std::memcpy(&value, block.Buffer().data() + place * 8, 8);
    return value;
}

// x of a buffer place on the output's time axis.
double XOf(const TIODataCollector &block, std::int64_t place)
{
    // The start value belongs to the place after the pre-samples, and places before it get smaller
    // x values. With start 5.0 and no pre-samples, place 2000 is at 7.0.
    TPositionOutput &output = *block.Output();
    return output.GetStartVal()
           + static_cast<double>(place - output.GetPreSamples()) / output.GetSampleFrequency();
}

// Collectors read the series folder from the settings file: each test has one of its own,
// without a [DataCollector] section.
class DataCollectorTest : public ::testing::Test
{
protected:
    DataCollectorTest()
    {
        // Closes the settings in use before another file is named, and the destructor does the
        // same before the temporary folder goes.
        FinalizeAppIni();
        const auto ini = FFolder / "Kelvara.ini";
        testing::TTemporaryFolder::WriteFile(ini, "");
        SetAppIniFileName(Utf8ToWide(ini.string()));
    }
    ~DataCollectorTest() override { FinalizeAppIni(); }

    testing::TTemporaryFolder FFolder;
};

// A collector joined to a source whose time starts at 5.0, not at 0, so that a lost start value
// shows up in the x checks.
struct TCollectorFixture
{
    explicit TCollectorFixture(TDataCollectorFillMode mode, TDataCollectorFullOption option)
        : Block(NewBlock<TIODataCollector>())
        , Source(Input({}, 5.0, -1, 1, Rate))
        , Unlink{Block.Get()}
    {
        // The mode goes first because switching to fmRightToLeft can replace the option:
        // overwriting becomes stopping.
        Block->SetFillMode(mode);
        Block->SetFullOption(option);
        EXPECT_EQ(0, Block->ConnectSource(Source.Get()));
    }
    // Block b (0-based) of 3000 samples of the stream.
    void Block3000(int b) { SendBlock(*Source, SamplesFrom(3000.0 * b, 3000), b > 0); }

    TComPtr<TIODataCollector> Block;
    TComPtr<TSampleSource> Source;
    // Declared last so that it is destroyed first: it keeps plain pointers and must disconnect
    // while Block still exists.
    TUnlink Unlink;
};

TEST_F(DataCollectorTest, ANewBlockHasItsConstructionSettings)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TComPtr<TIODataCollector> block = NewBlock<TIODataCollector>();
    EXPECT_EQ(10000, block->GetDataSize());
    EXPECT_EQ(fmLeftToRight, block->GetFillMode());
    EXPECT_EQ(foStop, block->GetFullOption());
    EXPECT_TRUE(block->IsEmpty());
    EXPECT_TRUE(Supports<IDataCollector>(block->Self()));
    EXPECT_TRUE(Supports<ILoadable>(block->Self()));
}

// Of block 3, with samples 9000 to 11999, just the first 1000 fit. Block 4 continues the same
// stream and changes nothing, as a full buffer waits for a new stream.
TEST_F(DataCollectorTest, LeftToRightStopFillsStopsAndRestartsWithTheNextStream)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TCollectorFixture f(fmLeftToRight, foStop);
    for (int b = 0; b < 3; ++b) {
        f.Block3000(b);
    }
    EXPECT_EQ(9000, f.Block->SamplesInBuffer());
    f.Block3000(3);
    EXPECT_EQ(10000, f.Block->SamplesInBuffer());
    EXPECT_EQ(9999, Place(*f.Block, 9999));
    EXPECT_FALSE(f.Block->AcceptsData());
    f.Block3000(4);
    EXPECT_EQ(9999, Place(*f.Block, 9999));
    EXPECT_EQ(0, Place(*f.Block, 0));
    // The first block of the next stream clears the buffer and lands at place 0.
    SendBlock(*f.Source, SamplesFrom(50000, 3000), false);
    EXPECT_EQ(3000, f.Block->SamplesInBuffer());
    EXPECT_EQ(50000, Place(*f.Block, 0));
    // Sample 3000 lay here before. The zero shows that the restart cleared the whole buffer and
    // not just the places the new block covers.
    EXPECT_EQ(0, Place(*f.Block, 3000));
    EXPECT_DOUBLE_EQ(5.0, XOf(*f.Block, 0));
}

TEST_F(DataCollectorTest, PlacingOfTheFourthBlockByModeAndOption)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    struct TCase
    {
        TDataCollectorFillMode Mode;
        TDataCollectorFullOption Option;
        // What SamplesInBuffer returns. When overwriting, it goes back to 2000 after the wrap
        // although the older samples behind that place are still there.
        std::int64_t Fill;
        double Place0;
        double Place9999;
        double XOfPlace0;
    };
    // Four blocks bring 12000 samples, 2000 more than fit. When overwriting, samples 9000 to 9999
    // fill the right end and 10000 to 11999 go to places 0 to 1999, so place 9999 keeps 9999.
    // After a flush that place is 0. Stopping drops the last 2000 samples.
    const TCase cases[] = {
        // Scrolls: the content moves left by 2000, and so does the time origin.
        {fmLeftToRight, foContinue, 10000, 2000, 11999, 5.0 + 2.0},
        // Wraps round: the write position is 2000.
        {fmLeftToRight, foOverwrite, 2000, 10000, 9999, 5.0},
        // Empties and keeps the block's last 2000 samples.
        {fmLeftToRight, foFlush, 2000, 10000, 0, 5.0 + 10.0},
        {fmRightToLeft, foContinue, 10000, 2000, 11999, 5.0 + 2.0},
        {fmRightToLeft, foStop, 10000, 0, 9999, 5.0},
    };
    for (const TCase &c : cases) {
        // Mode and option in one number, with the mode in the tens, to tell which case failed.
        SCOPED_TRACE(static_cast<int>(c.Option) + 10 * static_cast<int>(c.Mode));
        TCollectorFixture f(c.Mode, c.Option);
        for (int b = 0; b < 4; ++b) {
            f.Block3000(b);
        }
        EXPECT_EQ(c.Fill, f.Block->SamplesInBuffer());
        EXPECT_EQ(c.Place0, Place(*f.Block, 0));
        EXPECT_EQ(c.Place9999, Place(*f.Block, 9999));
        EXPECT_DOUBLE_EQ(c.XOfPlace0, XOf(*f.Block, 0));
    }
}

TEST_F(DataCollectorTest, RightToLeftPlacesTheFirstBlockAtTheRightEdge)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TCollectorFixture f(fmRightToLeft, foContinue);
    f.Block3000(0);
    // Sample 0 has the same value as an empty place, so this line alone proves little. The 2999 at
    // the right edge and the x of place 7000 fix where the block lies.
    EXPECT_EQ(0, Place(*f.Block, 7000));
    EXPECT_EQ(2999, Place(*f.Block, 9999));
    EXPECT_EQ(0, Place(*f.Block, 6999));
    EXPECT_DOUBLE_EQ(5.0, XOf(*f.Block, 7000));
    // The current position lies just after the newest sample.
    EXPECT_DOUBLE_EQ(5.0 + 3.0, f.Block->Output()->GetPosition());
}

TEST_F(DataCollectorTest, BlocksAtLeastAsLongAsTheBufferKeepTheirLastSamples)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    // The options agree here because one block alone overfills the buffer: of 2500 samples the
    // last 1000 stay, from sample 1500 on. The time of place 0 moves with them, by 1500 samples or
    // 1.5, even when the option is to stop.
    for (const TDataCollectorFullOption option : {foContinue, foStop, foFlush, foOverwrite}) {
        SCOPED_TRACE(static_cast<int>(option));
        TCollectorFixture f(fmLeftToRight, option);
        f.Block->SetDataSize(1000);
        SendBlock(*f.Source, SamplesFrom(0, 2500), false);
        EXPECT_EQ(1500, Place(*f.Block, 0));
        EXPECT_EQ(2499, Place(*f.Block, 999));
        EXPECT_DOUBLE_EQ(5.0 + 1.5, XOf(*f.Block, 0));
    }
}

// Size, option and mode limit one another, and the setter called last wins. The steps build on
// each other, so their order matters.
TEST_F(DataCollectorTest, SettersKeepSizesAndOptionsConsistent)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TComPtr<TIODataCollector> block = NewBlock<TIODataCollector>();
    block->SetFullOption(foContinue);
    // Scrolling limits the buffer to 1000000 samples. With foStop the same size is accepted, but
    // foContinue then disappears from the offered options. Choosing it all the same cuts the size
    // back to the limit.
    block->SetDataSize(2000000);
    EXPECT_EQ(1000000, block->GetDataSize());
    block->SetFullOption(foStop);
    block->SetDataSize(2000000);
    EXPECT_EQ(2000000, block->GetDataSize());
    EXPECT_EQ(0u, block->GetFullOptions() & FullOptionBit(foContinue));
    block->SetFullOption(foContinue);
    EXPECT_EQ(1000000, block->GetDataSize());
    // foGrow is not taken over, and the option in force stays.
    block->SetFullOption(foGrow);
    EXPECT_EQ(foContinue, block->GetFullOption());
    block->SetDataSize(-5);
    EXPECT_EQ(1, block->GetDataSize());
    EXPECT_EQ(10u, block->GetDataSizes().size());

    block->SetFullOption(foOverwrite);
    // Filling from the right leaves no room for overwriting: the option falls back to foStop, and
    // neither overwriting nor save-and-flush is offered.
    block->SetFillMode(fmRightToLeft);
    EXPECT_EQ(foStop, block->GetFullOption());
    EXPECT_EQ(
        0u, block->GetFullOptions() & (FullOptionBit(foOverwrite) | FullOptionBit(foSaveAndFlush)));
}

TEST_F(DataCollectorTest, ShrinkingAndSwitchingSidesKeepTheNewestSamplesInTime)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TCollectorFixture f(fmLeftToRight, foContinue);
    f.Block3000(0);
    // Sample 2999 lies at 5.0 + 2.999 = 7.999. It moves from place 2999 to 9999 and then to 1999,
    // and must keep this time throughout, so the time origin has to move against the places.
    const double xNewest = XOf(*f.Block, 2999);
    f.Block->SetFillMode(fmRightToLeft);
    EXPECT_EQ(2999, Place(*f.Block, 9999));
    EXPECT_DOUBLE_EQ(xNewest, XOf(*f.Block, 9999));
    f.Block->SetDataSize(2000);
    EXPECT_EQ(2999, Place(*f.Block, 1999));
    EXPECT_DOUBLE_EQ(xNewest, XOf(*f.Block, 1999));
    EXPECT_EQ(2000, f.Block->SamplesInBuffer());
}

TEST_F(DataCollectorTest, SourceChangesResetOrWidenTheBuffer)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TCollectorFixture f(fmLeftToRight, foContinue);
    f.Block3000(0);
    f.Block3000(1);
    // A range change of float samples widens the output's range and keeps the samples.
    f.Source->SetMinMaxVal(-4, 2, true);
    f.Block3000(2);
    EXPECT_EQ(9000, f.Block->SamplesInBuffer());
    EXPECT_DOUBLE_EQ(-4, f.Block->Output()->GetMinVal());
    EXPECT_DOUBLE_EQ(2, f.Block->Output()->GetMaxVal());
    // A change of the sample frequency starts over.
    f.Source->SetSampleFrequency(2000);
    // The block is announced as a continuation, yet the buffer starts over, since one time axis
    // cannot hold samples of two rates. Sample 9000 therefore lands at place 0.
    f.Block3000(3);
    EXPECT_EQ(3000, f.Block->SamplesInBuffer());
    EXPECT_EQ(9000, Place(*f.Block, 0));
}

TEST_F(DataCollectorTest, RefusesFrequencyDomainSources)
{
    TComPtr<TIODataCollector> block = NewBlock<TIODataCollector>();
    TComPtr<TSampleSource> spectrum = Input({1, 2, 3});
    spectrum->SetDomain(TDomain::dmFrequency);
    EXPECT_FALSE(block->Compatible(spectrum.Get()));
}

// The options are stored as two little-endian 32-bit numbers, the fill mode and then the full
// option: 0 is fmLeftToRight and 3 is foOverwrite.
TEST_F(DataCollectorTest, SavesAndLoadsItsOptionsAndSamples)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TCollectorFixture f(fmLeftToRight, foOverwrite);
    f.Block->SetDataSize(4000);
    f.Block3000(0);
    TMemoryChunks chunks;
    PChunkItem saved = chunks.Save(f.Block.Get());
    EXPECT_EQ((std::vector<std::uint8_t>{0, 0, 0, 0, 3, 0, 0, 0}), chunks.Field(saved, "DCOO"));

    TComPtr<TIODataCollector> loaded = NewBlock<TIODataCollector>();
    (void)loaded->LoadFromIFFStream(chunks.IFF, saved, 0);
    EXPECT_EQ(4000, loaded->GetDataSize());
    EXPECT_EQ(foOverwrite, loaded->GetFullOption());
    EXPECT_FALSE(loaded->IsEmpty());
    // A loaded block shows its saved samples and takes no data at first, although overwriting
    // would otherwise go on without end.
    EXPECT_FALSE(loaded->AcceptsData());
    EXPECT_EQ(2999, Place(*loaded, 2999));
    // The output spans the whole buffer of 4000 places, not just the 3000 collected samples.
    EXPECT_EQ(4000, loaded->GetOutput(0)->GetDataSize());
    // Collected samples cannot be made again from the source: a desktop save keeps them too.
    TMemoryChunks desktop;
    EXPECT_TRUE(TMemoryChunks::HasSamples(desktop.Save(f.Block.Get(), LoadSaveInputsInside)));

    struct TCase
    {
        std::vector<std::uint8_t> Record;
        TDataCollectorFillMode Mode;
        TDataCollectorFullOption Option;
    };
    // A missing record, one of 7 bytes and one with unknown numbers all give fmRightToLeft with
    // foContinue, which differs from the settings of a new block. The short record is ignored as a
    // whole: its first number alone would have meant fmLeftToRight.
    const TCase cases[] = {
        {{}, fmRightToLeft, foContinue},
        {{0, 0, 0, 0, 5, 0, 0}, fmRightToLeft, foContinue},
        {{0, 0, 0, 0, 5, 0, 0, 0}, fmLeftToRight, foStop},
        {{0, 0, 0, 0, 1, 0, 0, 0}, fmLeftToRight, foStop},
        {{0, 0, 0, 0, 2, 0, 0, 0}, fmLeftToRight, foFlush},
        {{9, 0, 0, 0, 77, 0, 0, 0}, fmRightToLeft, foContinue},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Record.size());
        // Each case changes the options in the same saved chunk and loads it into a new block, so
        // no setting carries over from the case before.
        TIFFHelper fields(chunks.IFF, saved);
        if (c.Record.empty()) {
            fields.Remove(TFourChars::FromText("DCOO"));
        } else {
            (void)fields.Write(TFourChars::FromText("DCOO"),
                               c.Record.data(),
                               static_cast<std::uint32_t>(c.Record.size()),
                               true);
        }
        TComPtr<TIODataCollector> again = NewBlock<TIODataCollector>();
        (void)again->LoadFromIFFStream(chunks.IFF, saved, 0);
        EXPECT_EQ(c.Mode, again->GetFillMode());
        // Save-and-flush is offered only when the series folder exists; the setter takes
        // it regardless.
        EXPECT_EQ(c.Option == foStop && c.Record.size() == 8 && c.Record[4] == 5 ? foSaveAndFlush
                                                                                 : c.Option,
                  again->GetFullOption());
    }
}

TEST_F(DataCollectorTest, LoadDataArrayConvertsIntoTheBuffer)
{
    using enum TDataCollectorFillMode;
    using enum TDataCollectorFullOption;
    TCollectorFixture f(fmLeftToRight, foStop);
    const std::int16_t codes[] = {0, 16384, -32768};
    // Three codes start at place 9998, so two fit and -32768 is dropped. The range -1 to 1 scales
    // the codes: 16384 is half of 32768 and becomes about 0.5.
    f.Block->LoadDataArray(codes, dtInt16, 3, 9998, -1, 1);
    EXPECT_EQ(10000, f.Block->SamplesInBuffer());
    EXPECT_DOUBLE_EQ(0, Place(*f.Block, 9998));
    EXPECT_NEAR(0.5, Place(*f.Block, 9999), 1e-3);
    // Place 10000 is just past the end, so no code fits. The call must leave the samples already
    // there alone.
    f.Block->LoadDataArray(codes, dtInt16, 3, 10000, -1, 1);
    EXPECT_FALSE(f.Block->IsEmpty());
}

} // namespace
} // namespace kelvara
