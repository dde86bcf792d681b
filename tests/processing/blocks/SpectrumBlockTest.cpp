/*
 * Tests a block that turns a record of samples into a spectrum with half as many bins, each
 * holding an amplitude. The path runs from the choice of samples before or after the trigger
 * point, through the length rule and the window, to the output's data, bins per hertz and change
 * flags. The inputs are sines with a whole number of periods in the record, so the whole amplitude
 * falls into one known bin. The last test edits the saved fields by hand to see how missing and
 * unknown values load.
 */
#include "processing/blocks/TIOFFT.h"

#include "BlockTestSupport.h"
#include "common/TUsageStatistics.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace kelvara {
namespace {

using block_test::Input;
using block_test::NewBlock;
using block_test::TMemoryChunks;
using block_test::TRecordingSink;
using block_test::TSampleSource;
using block_test::TUnlink;

// Puts the given number of periods into the samples starting at from, and fills those before it
// with 1e6, so that one of them slipping into a transform would swamp the sine. With from at or
// beyond count the loop does not run and the result is 1e6 throughout.
std::vector<double> Sine(std::size_t count, double amplitude, double cycles, std::size_t from = 0)
{
    std::vector<double> samples(count, 1e6);
    for (std::size_t i = from; i < count; ++i) {
        samples[i] = amplitude
                   * std::sin(2 * std::numbers::pi * cycles * static_cast<double>(i - from)
                              / static_cast<double>(count - from));
    }
    return samples;
}

TEST(SpectrumBlockTest, LengthRule)
{
    struct TCase
    {
        std::int64_t Wanted;
        bool Limit;
        std::int64_t Length;
        bool Warn;
    };
    // The limit rounds down to a power of two, 1000 to 512, without a warning, and leaves 8 and
    // 4096 alone. Negative wishes give 0. The ceiling of 134217728, which is 2 to the 27th, holds
    // with and without the limit, and only being cut to it warns.
    const TCase cases[] = {
        {1000, false, 1000, false},    {1000, true, 512, false},
        {4096, true, 4096, false},     {8, true, 8, false},
        {0, false, 0, false},          {-5, true, 0, false},
        {134217729, false, 134217728, true}, {std::int64_t{1} << 40, true, 134217728, true},
    };
    for (const TCase &c : cases) {
        const TSpectrumLength length = SpectrumLength(c.Wanted, c.Limit);
        EXPECT_EQ(length.nLength, c.Length) << c.Wanted;
        EXPECT_EQ(length.bWarn, c.Warn) << c.Wanted;
    }
}

TEST(SpectrumBlockTest, AmplitudesPerBin)
{
    TComPtr<TIOFFT> block = NewBlock<TIOFFT>();
    TComPtr<TSampleSource> input = Input(Sine(1000, 2, 50), 0, -3, 2);
    TComPtr<TRecordingSink> sink(CreateObject<TRecordingSink>());
    const TUnlink unlink{block.Get(), sink.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    ASSERT_EQ(0, sink->ConnectSource(block->GetOutput(0).Get()));
    // Kept for the whole test; the same output object has to show the new size and scale after the
    // length changes below.
    const TComPtr<ISource> output = block->GetOutput(0);
    ASSERT_EQ(output->GetDataSize(), 500);
    EXPECT_EQ(output->GetDomain(), TDomain::dmFrequency);
    EXPECT_DOUBLE_EQ(output->GetBinsPerHz(), 1.0);
    // 50 periods in the record fall exactly on bin 50, which shows the sine's amplitude of 2,
    // while its neighbour stays at 0.
    EXPECT_NEAR(block->Data()[50], 2, 1e-6);
    EXPECT_NEAR(block->Data()[49], 0, 1e-6);
    EXPECT_DOUBLE_EQ(output->GetMinVal(), 0);
    EXPECT_DOUBLE_EQ(output->GetMaxVal(), 4.5);

    // The samples are replaced directly in the member, so the block learns of them only through
    // Announce. A constant -3 appears in bin 0 as 3: the bins hold magnitudes, and the sign is
    // lost.
    input->Samples.assign(1000, -3);
    input->Announce(ChangeNewData);
    EXPECT_NEAR(block->Data()[0], 3, 1e-6);
    ASSERT_FALSE(sink->Flags.empty());
    // The input announced new data only; the block adds ChangeStreamEnds itself, so a sink does
    // not treat successive spectra as one continuing stream.
    EXPECT_EQ(sink->Flags.back() & (ChangeNewData | ChangeStreamEnds),
              ChangeNewData | ChangeStreamEnds);

    block->SetLimitTo2Powers(true);
    // 1000 samples shrink to 512, giving 256 bins, and the bins per hertz shrink in proportion,
    // from 1 to 0.512.
    EXPECT_EQ(block->SrcDataLength(), 512);
    EXPECT_EQ(output->GetDataSize(), 256);
    EXPECT_DOUBLE_EQ(output->GetBinsPerHz(), 0.512);
}

TEST(SpectrumBlockTest, ThePartOfTheRecordTransformed)
{
    TComPtr<TIOFFT> block = NewBlock<TIOFFT>();
    // 100 pre-samples of garbage before 1000 samples of a sine.
    TComPtr<TSampleSource> input = Input(Sine(1100, 2, 50, 100));
    input->SetPreSamples(100);
    const TUnlink unlink{block.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    // By default only the samples after the 100 pre-samples are transformed, so the sine again has
    // 50 whole periods and lands in bin 50.
    EXPECT_EQ(block->SrcDataLength(), 1000);
    EXPECT_NEAR(block->Data()[50], 2, 1e-6);
    block->SetMeasurementDataRange(TMeasurementDataRange::mdrPreSamplesOnly);
    EXPECT_EQ(block->SrcDataLength(), 100);
    // The 100 pre-samples are all 1e6, a constant that ends up in bin 0; the tolerance of 1 is
    // small against that size.
    EXPECT_NEAR(block->Data()[0], 1e6, 1);
    block->SetMeasurementDataRange(TMeasurementDataRange::mdrAllSamples);
    EXPECT_EQ(block->SrcDataLength(), 1100);

    // No samples in the chosen part: no spectrum.
    input->SetPreSamples(0);
    block->SetMeasurementDataRange(TMeasurementDataRange::mdrPreSamplesOnly);
    EXPECT_EQ(block->SrcDataLength(), 0);
    EXPECT_EQ(block->GetOutput(0)->GetDataSize(), 0);

    TComPtr<TIOFFT> other = NewBlock<TIOFFT>();
    TComPtr<TSampleSource> spectrum = Input({1, 2});
    spectrum->SetDomain(TDomain::dmFrequency);
    // A frequency-domain input is refused at connection, reported by a non-zero result.
    EXPECT_NE(0, other->ConnectSource(spectrum.Get()));
}

TEST(SpectrumBlockTest, TheWindowIsTracedAndAnEqualOneComputesNothing)
{
    CreateUsageStatistics(u"test");
    struct TFree
    {
        // Being a destructor, this also runs when an ASSERT leaves the test early. The object is
        // declared before the block, so the statistics outlive it.
        ~TFree() { FreeUsageStatistics(); }
    } free;
    TComPtr<TIOFFT> block = NewBlock<TIOFFT>();
    TComPtr<TSampleSource> input = Input(Sine(1000, 2, 50));
    TComPtr<TRecordingSink> sink(CreateObject<TRecordingSink>());
    const TUnlink unlink{block.Get(), sink.Get()};
    ASSERT_EQ(0, block->ConnectSource(input.Get()));
    ASSERT_EQ(0, sink->ConnectSource(block->GetOutput(0).Get()));
    sink->Flags.clear();
    // The rectangle is already the block's window. The call is still traced, but it must not
    // compute or notify.
    block->SetWindowType(TWindowType::wtRectangle);
    EXPECT_TRUE(sink->Flags.empty());
    const std::vector<WideString> &traces = GlobalUsageStatistics().Traces();
    ASSERT_FALSE(traces.empty());
    EXPECT_TRUE(traces.back().ends_with(u"IOFFT.WindowType = Rectangle"));

    block->SetWindowType(TWindowType::wtHanning);
    ASSERT_EQ(sink->Flags.size(), 1u);
    // The Hanning window spreads a sine over neighbouring bins. The result is scaled so that the
    // peak stays near 2, while bin 49 rises from 0 to about half of that.
    EXPECT_NEAR(block->Data()[50], 2, 1e-2);
    EXPECT_GT(block->Data()[49], 0.5);
}

TEST(SpectrumBlockTest, SettingsFields)
{
    TComPtr<TIOFFT> block = NewBlock<TIOFFT>();
    TMemoryChunks chunks;
    PChunkItem chunk = chunks.Save(block.Get());
    // The default window is not written, so a chunk without this field stands for the rectangle.
    EXPECT_FALSE(chunks.Has(chunk, "FWND"));
    EXPECT_EQ(chunks.Field(chunk, "LTTP"), (std::vector<std::uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(chunks.Field(chunk, "MDR "), (std::vector<std::uint8_t>{1, 0, 0, 0}));

    // A chunk without "LTTP" loads with the limit on; a stored range outside 0 … 2 as the
    // default.
    TIFFHelper fields(chunks.IFF, chunk);
    fields.Remove(TFourChars::FromText("LTTP"));
    (void)fields.WriteLongInt(TFourChars::FromText("MDR "), 7, true);
    (void)fields.WriteLongInt(TFourChars::FromText("FWND"), 8, true);
    TComPtr<TIOFFT> loaded = NewBlock<TIOFFT>();
    // Set to something other than the default first, so that the check below shows the load
    // restoring the default and not merely leaving the value alone.
    loaded->SetMeasurementDataRange(TMeasurementDataRange::mdrAllSamples);
    (void)chunks.IFF->TakeShortRecordNote();
    (void)loaded->LoadFromIFFStream(chunks.IFF, chunk, 0);
    EXPECT_TRUE(loaded->GetLimitTo2Powers());
    EXPECT_EQ(loaded->GetMeasurementDataRange(), TMeasurementDataRange::mdrPostSamplesOnly);
    EXPECT_EQ(loaded->GetWindowType(), TWindowType::wtFlatTop);
    // The load names a range or window the block does not know as damaged; one it knows
    // loads without a word.
    EXPECT_TRUE(chunks.IFF->TakeShortRecordNote());
    struct TCase
    {
        std::int32_t Range, Window;
        bool Noted;
    };
    // Every row has a valid range, so a note can come only from the window. The values 0x7FFFFFFF
    // and -1 lie on either side of the known ones.
    for (const TCase c :
         {TCase{0, 0x7FFFFFFF, true}, {2, -1, true}, {0, 0, false}, {2, 8, false}}) {
        SCOPED_TRACE(::testing::Message() << c.Range << " " << c.Window);
        (void)fields.WriteLongInt(TFourChars::FromText("MDR "), c.Range, true);
        (void)fields.WriteLongInt(TFourChars::FromText("FWND"), c.Window, true);
        TComPtr<TIOFFT> again = NewBlock<TIOFFT>();
        (void)again->LoadFromIFFStream(chunks.IFF, chunk, 0);
        EXPECT_EQ(chunks.IFF->TakeShortRecordNote(), c.Noted);
        EXPECT_EQ(again->GetMeasurementDataRange(), static_cast<TMeasurementDataRange>(c.Range));
        // An unknown window falls back to the rectangle, while the valid range stored beside it is
        // still loaded.
        EXPECT_EQ(again->GetWindowType(),
                  c.Noted ? TWindowType::wtRectangle : static_cast<TWindowType>(c.Window));
    }
}

} // namespace
} // namespace kelvara
