/*
 * Checks a signal generator that computes its samples from its own settings instead of an input. A
 * table of cases covers waveforms, limits and value range, and separate tests cover noise seeds,
 * held changes and the saved record. Many expected indexes rest on the defaults: 10000 samples,
 * 100 per period, amplitude 10 and phase 0, so a sine peaks at sample 25 and has its trough at 75.
 * Setters recompute the data, which the checks then read through Data().
 */
#include "processing/blocks/TSourceSignalGenerator.h"

#include "BlockTestSupport.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "signals/SignalFlags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace kelvara {
namespace {

using block_test::TMemoryChunks;
using block_test::TRecordingSink;

TComPtr<TSourceSignalGenerator> NewSource()
{
    return block_test::NewBlock<TSourceSignalGenerator>();
}

bool Enabled(TSourceSignalGenerator &source, const char *item)
{
    // The item found is used without a check, so the name has to be one that the generator offers.
    return source.InterfaceItems().InterfaceItemOf(item)->GetEnabled();
}

TEST(SoftwareSourceTest, WaveformsAndSettings)
{
    // Set runs first and Check second on the same new generator. A Check may go on changing
    // settings, since nothing carries over to the next case.
    struct TCase
    {
        const char *Name;
        std::function<void(TSourceSignalGenerator &)> Set;
        std::function<void(TSourceSignalGenerator &)> Check;
    };
    const TCase cases[] = {
        {"defaults: 100 samples per period of a sine",
         [](TSourceSignalGenerator &) {},
         [](TSourceSignalGenerator &s) {
             ASSERT_EQ(s.GetDataSize(), 10000);
             EXPECT_EQ(s.Data().size(), 10000u);
             EXPECT_NEAR(s.Data()[0], 0, 1e-12);
             // Sample 25 is a quarter period, where the sine is exactly 1. The later peaks are
             // compared with a tolerance for rounding in the angle.
             EXPECT_EQ(s.Data()[25], 10);
             EXPECT_NEAR(s.Data()[75], -10, 1e-12);
             EXPECT_NEAR(s.Data()[125], 10, 1e-12);
             EXPECT_EQ(s.GetDataTypeSI(), 0x80000u);
         }},
        {"symmetry 0.25: a fall of 75 samples, a rise of 25",
         [](TSourceSignalGenerator &s) { s.SetSymmetry(0.25); },
         [](TSourceSignalGenerator &s) {
             // Half of the 25-sample rise is 12.5, so the peak falls on sample 13. The trough
             // follows 75 samples later at 88 and the next peak at 113, while sample 87 must still
             // lie above -10.
             EXPECT_EQ(s.Data()[13], 10);
             EXPECT_EQ(s.Data()[13 + 75], -10);
             EXPECT_EQ(s.Data()[13 + 100], 10);
             EXPECT_GT(s.Data()[13 + 74], -10);
         }},
        {"a symmetry outside 0 … 1 is ignored",
         [](TSourceSignalGenerator &s) {
             // Both calls leave the default 0.5 in place; the values are not clamped to 0 or 1.
             s.SetSymmetry(-0.1);
             s.SetSymmetry(1.5);
         },
         [](TSourceSignalGenerator &s) { EXPECT_EQ(s.GetSymmetry(), 0.5); }},
        {"triangle: a straight fall from the peak",
         [](TSourceSignalGenerator &s) { s.SetSignalType(TSignalTypeSoft::ssTriangle); },
         [](TSourceSignalGenerator &s) {
             EXPECT_EQ(s.Data()[25], 10);
             // From 10 at sample 25 to -10 at sample 75 the line falls 0.4 per sample, so it
             // crosses 0 halfway, at 50.
             EXPECT_DOUBLE_EQ(s.Data()[50], 0);
             EXPECT_DOUBLE_EQ(s.Data()[75], -10);
         }},
        {"square at phase 0.25: 25 high, then 50 low and 50 high",
         [](TSourceSignalGenerator &s) {
             s.SetSignalType(TSignalTypeSoft::ssBlock);
             s.SetPhase(0.25);
         },
         [](TSourceSignalGenerator &s) {
             const std::vector<double> &d = s.Data();
             // A quarter period of 100 samples is 25, so half of the 50-sample high part has
             // already passed at sample 0. The level then changes at 25, 75 and 125.
             EXPECT_EQ(d[0], 10);
             EXPECT_EQ(d[24], 10);
             EXPECT_EQ(d[25], -10);
             EXPECT_EQ(d[74], -10);
             EXPECT_EQ(d[75], 10);
             EXPECT_EQ(d[124], 10);
             EXPECT_EQ(d[125], -10);
         }},
        {"phase is the fraction of a period",
         [](TSourceSignalGenerator &s) { s.SetPhase(1.25); },
         [](TSourceSignalGenerator &s) {
             // Phase wraps around instead of being refused: 1.25 becomes 0.25, and -0.25 becomes
             // 0.75.
             EXPECT_EQ(s.GetPhase(), 0.25);
             s.SetPhase(-0.25);
             EXPECT_EQ(s.GetPhase(), 0.75);
         }},
        {"data length 1 gives 2 samples, and the base's size follows",
         [](TSourceSignalGenerator &s) { s.SetDataLength(1); },
         [](TSourceSignalGenerator &s) {
             EXPECT_EQ(s.GetDataLength(), 2);
             EXPECT_EQ(s.GetDataSize(), 2);
             // A size set through the base class obeys the same lower limit of 2 as the data
             // length.
             s.SetDataSize(-5);
             EXPECT_EQ(s.GetDataSize(), 2);
         }},
        {"limits of frequency, amplitude and resolution",
         [](TSourceSignalGenerator &s) {
             // Values beyond a limit are moved to it, unlike a bad symmetry, which is dropped. The
             // amplitude limit applies to the magnitude, so -5000 keeps its sign and becomes
             // -1000. A sample frequency of 0 becomes 1e-6, which keeps the rate positive.
             s.SetFrequency(1e12);
             s.SetAmplitude(-5000);
             s.SetResolution(1);
             s.SetSampleFrequency(0);
         },
         [](TSourceSignalGenerator &s) {
             EXPECT_EQ(s.GetFrequency(), 5e8);
             EXPECT_EQ(s.GetAmplitude(), -1000);
             EXPECT_EQ(s.GetResolution(), 4);
             EXPECT_EQ(s.GetSampleFrequency(), 1e-6);
         }},
        {"amplitude 10 about 0: the range 20 % wider",
         [](TSourceSignalGenerator &s) {
             // The amplitude is already 10 at the start, so 5 is set first to make the second call
             // a real change.
             s.SetAmplitude(5);
             s.SetAmplitude(10);
         },
         [](TSourceSignalGenerator &s) {
             EXPECT_DOUBLE_EQ(s.BoundsOriginal().rLow, -12);
             EXPECT_DOUBLE_EQ(s.BoundsOriginal().rHigh, 12);
             s.SetFixedRange(true);
             // The signal now lies between 99 and 101, wholly outside -12 … 12, yet the fixed
             // range must not follow it.
             s.SetAmplitude(1);
             s.SetOffset(100);
             EXPECT_DOUBLE_EQ(s.BoundsOriginal().rLow, -12);
             EXPECT_DOUBLE_EQ(s.BoundsOriginal().rHigh, 12);
         }},
        {"noise disables frequency, phase and symmetry",
         [](TSourceSignalGenerator &s) { s.SetSignalType(TSignalTypeSoft::ssNoise); },
         [](TSourceSignalGenerator &s) {
             EXPECT_FALSE(Enabled(s, "Frequency"));
             EXPECT_FALSE(Enabled(s, "Phase"));
             EXPECT_FALSE(Enabled(s, "Symmetry"));
             EXPECT_TRUE(Enabled(s, "Amplitude"));
             for (const double value : s.Data()) {
                 ASSERT_GE(value, -10);
                 // The noise interval is half open: -10 can occur, 10 cannot.
                 ASSERT_LT(value, 10);
             }
         }},
        {"a period below one sample computes without hanging",
         [](TSourceSignalGenerator &s) {
             // A period is 1e-6 / 5e8 = 2e-15 samples long. Code that stepped through the periods
             // one by one would need about 5e14 steps per sample, so the position has to be found
             // directly.
             s.SetSampleFrequency(1e-6);
             s.SetFrequency(5e8);
             s.SetSignalType(TSignalTypeSoft::ssBlock);
         },
         [](TSourceSignalGenerator &s) {
             for (const double value : s.Data()) {
                 ASSERT_TRUE(value == 10 || value == -10);
             }
         }},
    };
    // A failed ASSERT inside a case's lambda returns from that lambda only, so the remaining cases
    // still run; the trace names the case that failed.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TComPtr<TSourceSignalGenerator> source = NewSource();
        c.Set(*source);
        c.Check(*source);
    }
}

TEST(SoftwareSourceTest, NoiseDrawsFromItsOwnSeeds)
{
    TComPtr<TSourceSignalGenerator> source = NewSource();
    std::uint32_t seed = 1;
    // The seed is captured by reference, so the assignments below take effect the next time the
    // generator asks for one.
    source->SetNoiseSeedSource([&seed] { return seed; });
    source->SetSignalType(TSignalTypeSoft::ssNoise);
    // This has to be a copy, because the generator's own data is computed again below.
    const std::vector<double> first = source->Data();
    seed = 2;
    // Moving the amplitude away and back forces a new computation with unchanged settings, so a
    // difference can come only from the seed.
    source->SetAmplitude(10.5);
    source->SetAmplitude(10);
    EXPECT_NE(first, source->Data());
    seed = 1;
    source->SetOffset(1);
    source->SetOffset(0);
    // Seed 1 with the original settings gives the first samples again, so the noise depends on
    // nothing else, such as how many values were drawn before.
    EXPECT_EQ(first, source->Data());
}

TEST(SoftwareSourceTest, HeldChangesComputeOnceAndReachTheSinksInOneNotification)
{
    TComPtr<TSourceSignalGenerator> source = NewSource();
    TComPtr<TRecordingSink> sink(CreateObject<TRecordingSink>());
    const block_test::TUnlink unlink{sink.Get()};
    ASSERT_EQ(0, sink->ConnectSource(source.Get()));
    sink->Flags.clear();
    sink->Seen.clear();
    // Holds nest: after two of them, the first release must deliver nothing and the second
    // everything at once.
    source->HoldChanges(false);
    source->HoldChanges(false);
    source->SetAmplitude(2);
    source->SetDataLength(400);
    source->ReleaseChanges();
    EXPECT_TRUE(sink->Flags.empty());
    source->ReleaseChanges();
    ASSERT_EQ(sink->Flags.size(), 1u);
    EXPECT_EQ(sink->Flags[0] & (ChangeNewData | ChangeDataSize),
              ChangeNewData | ChangeDataSize);
    ASSERT_EQ(sink->Seen[0].size(), 400u);
    // Sample 25 is the sine's peak, so the one notification already shows the new amplitude
    // together with the new length.
    EXPECT_EQ(sink->Seen[0][25], 2);
}

TEST(SoftwareSourceTest, SettingsRecord)
{
    TComPtr<TSourceSignalGenerator> source = NewSource();
    source->SetSignalType(TSignalTypeSoft::ssTriangle);
    source->SetPhase(0.5);
    source->SetFixedRange(true);
    TMemoryChunks chunks;
    const PChunkItem chunk = chunks.Save(source.Get());
    const std::vector<std::uint8_t> bytes = chunks.Field(chunk, "SOGE");
    ASSERT_EQ(bytes.size(), 56u);
    EXPECT_EQ(bytes[0], 1);
    double phase;
    // The record stores the phase in degrees, so half a period reads 180, and loading turns it
    // back into 0.5. Copying the bytes avoids reading a double through a byte pointer.
    std::memcpy(&phase, bytes.data() + 16, 8);
    EXPECT_EQ(phase, 180);
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin() + 52, bytes.end())),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_FALSE(TMemoryChunks::HasSamples(chunk));

    TComPtr<TSourceSignalGenerator> loaded = NewSource();
    (void)loaded->LoadFromIFFStream(chunks.IFF, chunk, 0);
    EXPECT_EQ(loaded->GetSignalType(), TSignalTypeSoft::ssTriangle);
    EXPECT_DOUBLE_EQ(loaded->GetPhase(), 0.5);
    EXPECT_TRUE(loaded->GetFixedRange());
    EXPECT_EQ(loaded->Data(), source->Data());

    // A record shorter than 56 bytes leaves every value.
    (void)TIFFHelper(chunks.IFF, chunk).Write(TFourChars::FromText("SOGE"), bytes.data(), 48, true);
    TComPtr<TSourceSignalGenerator> shorter = NewSource();
    (void)shorter->LoadFromIFFStream(chunks.IFF, chunk, 0);
    // The 48 bytes still contain the triangle's type at the front, but the generator stays a sine:
    // a short record is ignored as a whole, not read as far as it goes.
    EXPECT_EQ(shorter->GetSignalType(), TSignalTypeSoft::ssSine);
    EXPECT_FALSE(shorter->GetFixedRange());
}

} // namespace
} // namespace kelvara
