/*
 * Checks the typed accessors of the instrument and channel settings: how numbers, enumerations and
 * sets are scaled into 64-bit values and back, and which selector a list read passes to the
 * device. Further tests cover objects that work without an instrument, the limits derived for the
 * measurement time, immediate change reports during a hold, and the choice of values restored from
 * a saved instrument. Most cases set or inspect a fake device's table by index, so the expected
 * numbers are the raw stored form.
 */
#include "chunkfiles/ChunkTestSupport.h"
#include "instruments/InstrumentTestValues.h"
#include "instruments/SettingsFakes.h"
#include "instruments/settings/TChannelSettings.h"
#include "instruments/settings/TInstrumentSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace kelvara::test {
namespace {

using values::Largest;
constexpr std::int64_t Smallest = std::numeric_limits<std::int64_t>::min();
using values::NaN;

// A device whose every value is readable and writable.
class TypedSettingsTest : public ::testing::Test
{
protected:
    // Both objects share the one device. The masks are set to -1 before use, so that no accessor
    // is turned away for lack of support.
    TypedSettingsTest()
    {
        Device.Values[0] = -1;
        Device.Values[1] = -1;
        Instrument = Device.MakeSettings<TInstrumentSettings>();
        Channel = Device.MakeSettings<TChannelSettings>();
    }

    TFakeDevice Device;
    TOwned<TInstrumentSettings> Instrument;
    TOwned<TChannelSettings> Channel;
};

TEST_F(TypedSettingsTest, SettersStoreScaledValues)
{
    // A value that no case expects from a real conversion. Finding it afterwards means that the
    // setter did not write, as is required for NaN.
    constexpr std::int64_t Unwritten = 0x5A5A;
    struct TCase
    {
        const char *Name;
        std::function<void(TInstrumentSettings &, TChannelSettings &)> Set;
        int Index;
        std::int64_t Stored;
    };
    // Frequencies are scaled by 2^24, the range by 2^32, the measurement time by 2^40 and the safe
    // ground threshold by 2^52. Results beyond 64 bits stop at the limit: 2^39 Hz x 2^24 is 2^63,
    // one more than the largest value. A sample frequency of 0 or less is stored as 1, the
    // smallest positive step. Enumerations are stored as single bits, sets as their bits, and
    // booleans as -1 or 0.
    const TCase cases[] = {
        {"sample frequency 1 MHz",
         [](auto &i, auto &) { i.SetSampleFrequency(1e6); },
         12,
         16777216000000},
        {"sample frequency 1 THz", [](auto &i, auto &) { i.SetSampleFrequency(1e12); }, 12, Largest},
        {"sample frequency 0", [](auto &i, auto &) { i.SetSampleFrequency(0); }, 12, 1},
        {"sample frequency -5", [](auto &i, auto &) { i.SetSampleFrequency(-5); }, 12, 1},
        {"sample frequency NaN", [](auto &i, auto &) { i.SetSampleFrequency(NaN); }, 12, Unwritten},
        {"clock source frequency 10 MHz",
         [](auto &i, auto &) { i.SetClockSourceFrequency(1e7); },
         26,
         167772160000000},
        {"clock output frequency 2^39",
         [](auto &i, auto &) { i.SetClockOutputFrequency(549755813888.0); },
         27,
         Largest},
        {"bandwidth 0.5 Hz", [](auto &, auto &c) { c.SetBandwidth(0.5); }, 28, 8388608},
        {"safe ground 1 mA",
         [](auto &, auto &c) { c.SetSafeGroundThreshold(0.001); },
         30,
         4503599627370},
        {"safe ground 2048 A", [](auto &, auto &c) { c.SetSafeGroundThreshold(2048); }, 30, Largest},
        {"safe ground NaN", [](auto &, auto &c) { c.SetSafeGroundThreshold(NaN); }, 30, Unwritten},
        {"measurement time 2.5 x 2^-40 s, halves to even",
         [](auto &i, auto &) { i.SetMeasurementTime(2.5 / 1099511627776.0); },
         25,
         2},
        {"measurement time 1e300 s", [](auto &i, auto &) { i.SetMeasurementTime(1e300); }, 25, Largest},
        {"measurement time -1e300 s",
         [](auto &i, auto &) { i.SetMeasurementTime(-1e300); },
         25,
         Smallest},
        {"measurement time NaN", [](auto &i, auto &) { i.SetMeasurementTime(NaN); }, 25, Unwritten},
        {"range 0.16 V", [](auto &, auto &c) { c.SetRange(0.16); }, 8, 687194767},
        {"range infinite", [](auto &, auto &c) { c.SetRange(INFINITY); }, 8, Largest},
        {"range NaN", [](auto &, auto &c) { c.SetRange(NaN); }, 8, Unwritten},
        {"mode block", [](auto &i, auto &) { i.SetMode(TMeasuringMode::mmBlock); }, 5, 2},
        {"resolution mode auto all",
         [](auto &i, auto &) { i.SetResolutionMode(TResolutionMode::rmAutoAll); },
         22,
         4},
        {"clock source internal",
         [](auto &i, auto &) { i.SetClockSource(TClockSource::csInternal); },
         20,
         2},
        {"clock output fixed", [](auto &i, auto &) { i.SetClockOutput(TClockOutput::coFixed); }, 23, 4},
        {"coupling ohm", [](auto &, auto &c) { c.SetCoupling(TCoupling::clOhm); }, 7, 16},
        {"fixed base settings",
         [](auto &i, auto &) { i.SetFixedBaseSettings({TFixedBaseSetting::fbDataSize}); },
         24,
         2},
        {"enabled", [](auto &, auto &c) { c.SetEnabled(true); }, 6, -1},
        {"auto ranging off", [](auto &, auto &c) { c.SetAutoRanging(false); }, 11, 0},
        {"safe ground enabled", [](auto &, auto &c) { c.SetSafeGroundEnabled(true); }, 29, -1},
        {"data size", [](auto &i, auto &) { i.SetDataSize(5000); }, 15, 5000},
        {"resolution", [](auto &i, auto &) { i.SetResolution(12); }, 17, 12},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Reset for each case, because several cases share an index and a skipped write would
        // otherwise leave the previous result.
        Device.Values[static_cast<std::size_t>(c.Index)] = Unwritten;
        c.Set(*Instrument, *Channel);
        EXPECT_EQ(Device.Values[static_cast<std::size_t>(c.Index)], c.Stored);
    }
}

TEST_F(TypedSettingsTest, GettersConvertStoredValues)
{
    struct TCase
    {
        const char *Name;
        int Index;
        std::int64_t Stored;
        std::function<double(TInstrumentSettings &, TChannelSettings &)> Get;
        double Expected;
    };
    // Stored values without a matching enumerator fall back to a default: mode 3 reads as block,
    // couplings 0 and 3 as clACV, clock source 0 as internal. The resolution mode is the position
    // of the lowest set bit, so 6, binary 110, gives 1 and 0 gives -1. Fields narrower than 64
    // bits drop the rest: 0x100000007 is read as 7.
    const TCase cases[] = {
        {"range rounded to 1e-9", 8, 0x28F5C28F, [](auto &, auto &c) { return c.GetRange(); }, 0.16},
        {"sample frequency", 12, 16777216000000, [](auto &i, auto &) { return i.GetSampleFrequency(); }, 1e6},
        {"measurement time", 25, 1099511627776 / 4, [](auto &i, auto &) { return i.GetMeasurementTime(); }, 0.25},
        {"safe ground threshold", 30, 4503599627370496 / 8, [](auto &, auto &c) { return c.GetSafeGroundThreshold(); }, 0.125},
        {"stream mode", 5, 1, [](auto &i, auto &) { return double(i.GetMode()); }, double(TMeasuringMode::mmStream)},
        {"mode 3 is block", 5, 3, [](auto &i, auto &) { return double(i.GetMode()); }, double(TMeasuringMode::mmBlock)},
        {"coupling 0", 7, 0, [](auto &, auto &c) { return double(c.GetCoupling()); }, double(TCoupling::clACV)},
        {"coupling 3", 7, 3, [](auto &, auto &c) { return double(c.GetCoupling()); }, double(TCoupling::clACV)},
        {"coupling 8", 7, 8, [](auto &, auto &c) { return double(c.GetCoupling()); }, double(TCoupling::clACA)},
        {"clock source 0", 20, 0, [](auto &i, auto &) { return double(i.GetClockSource()); }, double(TClockSource::csInternal)},
        {"clock source 1", 20, 1, [](auto &i, auto &) { return double(i.GetClockSource()); }, double(TClockSource::csExternal)},
        {"clock source 4", 20, 4, [](auto &i, auto &) { return double(i.GetClockSource()); }, double(TClockSource::csExternalDifferential)},
        {"clock output 0", 23, 0, [](auto &i, auto &) { return double(i.GetClockOutput()); }, double(TClockOutput::coDisabled)},
        {"clock output 2", 23, 2, [](auto &i, auto &) { return double(i.GetClockOutput()); }, double(TClockOutput::coSample)},
        {"resolution mode of 6", 22, 6, [](auto &i, auto &) { return double(i.GetResolutionMode()); }, 1},
        {"resolution mode of 0", 22, 0, [](auto &i, auto &) { return double(i.GetResolutionMode()); }, -1},
        {"fixed base drops high bits", 24, 7, [](auto &i, auto &) { return double(i.GetFixedBaseSettings().Bits()); }, 3},
        {"enabled reads the low 32 bits", 6, 0x100000000, [](auto &, auto &c) { return double(c.GetEnabled()); }, 0},
        {"range count reads the low 32 bits", 10, 0x100000007, [](auto &, auto &c) { return double(c.GetRangeCount()); }, 7},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Device.Values[static_cast<std::size_t>(c.Index)] = c.Stored;
        EXPECT_DOUBLE_EQ(c.Get(*Instrument, *Channel), c.Expected);
    }
}

TEST_F(TypedSettingsTest, ListReadsPassTheirSelector)
{
    // Hides nothing of the base class but adds a read function that echoes its selector, so a test
    // can see from the result which selector an accessor passed.
    struct TListDevice : TFakeDevice
    {
        // Answers the selector on entry, scaled as a frequency for the frequency indices.
        HRESULT GetList(TSettingIndex s, std::int64_t &v)
        {
            Log.push_back(std::to_string(int(s)) + ":" + std::to_string(v));
            // Index 0 answers -1 so that each index counts as readable. The factor 2^24 cancels
            // the getter's scaling, which makes a frequency come back as the selector itself;
            // index 18 holds resolutions, which are not scaled.
            v = (s == TSettingIndex::si0) ? -1 : v * (int(s) == 18 ? 1 : 16777216);
            return S_OK;
        }
    } device;
    TFakeDevice *base = &device;
    auto instrument = CreateOwned<TInstrumentSettings>(nullptr,
                                                        TPutFunction(base, &TFakeDevice::Put),
                                                        TGetFunction(&device, &TListDevice::GetList),
                                                        TGetSupports(base, &TFakeDevice::Supports));
    // Sample frequencies pass their position unchanged, and the maximum is entry 0. Clock source
    // frequencies pass the position plus one, so 0 becomes 1. Counts ask with -1 and are not
    // scaled back, hence the raw -16777216.
    EXPECT_EQ(instrument->GetSampleFrequencies(3), 3);
    EXPECT_EQ(instrument->SampleFrequencyMax(), 0);
    EXPECT_EQ(instrument->GetClockSourceFrequencies(0), 1);
    EXPECT_EQ(instrument->GetClockOutputFrequencyCount(), -16777216);
    EXPECT_EQ(instrument->GetResolutions(4), 4u);
    (void)instrument->GetClockSources();
    // Reads of the can-read mask are left out, since how often they occur depends on caching and
    // not on the selectors under test.
    std::erase(device.Log, "0:0");
    EXPECT_EQ(device.Log,
              (std::vector<std::string>{"13:3", "13:0", "26:1", "27:-1", "18:4", "20:-1"}));
}

TEST_F(TypedSettingsTest, FailedListQueriesGiveEmptySets)
{
    Device.RefuseGet = {21, 22};
    EXPECT_TRUE(Channel->GetCouplings().Empty());
    EXPECT_TRUE(Instrument->GetResolutionModes().Empty());
    Device.ListIndices = {21};
    Device.ListBase = 0x40 - 21; // answers 0x40 + 0 for index 21
    Device.RefuseGet.clear();
    // Drops what the refused queries may have left behind, so that the next query asks the device
    // again.
    Channel->Invalidate(TSettingMask::All());
    EXPECT_EQ(Channel->GetCouplings().Bits(), 0u); // bit 6 lies outside the couplings
}

TEST(FreeStandingSettings, AnswerEveryReadAndDeriveTheMeasurementTimeLimits)
{
    TOwned<TInstrumentSettingsVirtual> settings = CreateOwned<TInstrumentSettingsVirtual>();
    std::int64_t value = 99;
    EXPECT_EQ(settings->Get(TSettingIndex::si40, value), S_OK);
    EXPECT_EQ(value, 0);
    // With a maximum sample frequency of 0 the shortest time cannot be computed as a quotient, and
    // the answer is 0.
    EXPECT_EQ(settings->GetMeasurementTimeMin(), 0);
    EXPECT_EQ(settings->GetNativeSupportsSet(), TSettingMask::All());

    // Index 13 holds the highest sample frequency, 1e8 Hz in steps of 2^-24 Hz, and index 16 the
    // largest data size. The shortest time is one sample at that rate, 1 / 1e8 s. The longest is
    // 1000 samples at the smallest storable frequency, 2^-24 Hz, which gives 1000 x 2^24 s.
    ASSERT_EQ(settings->Put(TSettingIndex::si13, 100000000 * std::int64_t{16777216}), S_OK);
    ASSERT_EQ(settings->Put(TSettingIndex::si16, 1000), S_OK);
    EXPECT_DOUBLE_EQ(settings->GetMeasurementTimeMin(), 1e-8);
    EXPECT_DOUBLE_EQ(settings->GetMeasurementTimeMax(), 1000.0 * 16777216);
}

TEST(FreeStandingSettings, ReadASavedChannelWithoutItsInstrument)
{
    using namespace chunk_test;
    TFakeDevice device;
    device.Values[0] = 0x1C0; // indices 6, 7, 8 readable
    device.Values[1] = 0x40;
    device.Values[6] = -1;
    device.Values[7] = 4;
    device.Values[8] = 0x28F5C28F;
    device.Values[9] = 77; // not readable: not saved
    auto channel = device.MakeSettings<TChannelSettings>();
    TOpenIFF file(Chunk("RIFF", "TEST"));
    channel->SaveToIFFStream(file.IFF, file.IFF->Root()->pDeeper, /*parentChunk=*/true, ID("SANE"));

    // The loading object has no device behind it: values and support masks both come from the
    // chunk, so its can-read mask is 0x1C0 and not the full mask of a new object.
    auto saved = CreateOwned<TChannelSettingsVirtual>();
    PChunkItem chunk = file.IFF->Root()->pDeeper->pDeeper;
    EXPECT_EQ(saved->LoadFromIFFStream(file.IFF, chunk, TSettingMask::All()).Bits(), 0u);
    EXPECT_TRUE(saved->GetEnabled());
    EXPECT_EQ(saved->GetCoupling(), TCoupling::clDCA);
    EXPECT_DOUBLE_EQ(saved->GetRange(), 0.16);
    EXPECT_EQ(saved->GetSupportsGet().Bits(), 0x1C0u); // the saved can-read mask
    EXPECT_EQ(saved->GetSupportsSet().Bits(), 0x40u);
    std::int64_t value = 5;
    // Index 9 was not saved and lies outside the restored mask, yet the read succeeds with 0,
    // because a free-standing object does not refuse reads by its mask.
    EXPECT_EQ(saved->Get(TSettingIndex::si9, value), S_OK);
    EXPECT_EQ(value, 0);
}

TEST(FreeStandingSettings, VerifyFunctionBoundsTheMeasurementTime)
{
    TFakeDevice device;
    device.Values[0] = -1;
    device.Values[13] = 1000 * std::int64_t{16777216};
    device.Values[16] = 4000;
    struct TVerify
    {
        // Answers with the nearest value the device would accept: at least 10 samples for index
        // 15, and 2 Hz in scaled form for the sample frequency.
        HRESULT Verify(TSettingIndex s, std::int64_t &v)
        {
            v = s == TSettingIndex::si15 ? 10 : 2 * std::int64_t{16777216};
            return S_OK;
        }
    } verify;
    auto settings = CreateOwned<TInstrumentSettings>(nullptr,
                                                      TPutFunction(&device, &TFakeDevice::Put),
                                                      TGetFunction(&device, &TFakeDevice::Get),
                                                      TGetSupports(&device, &TFakeDevice::Supports),
                                                      TGetFunction(&verify, &TVerify::Verify));
    // The verified bounds replace the defaults of one sample and 2^-24 Hz: 10 samples at 1000 Hz
    // take 0.01 s, and 4000 samples at 2 Hz take 2000 s.
    EXPECT_DOUBLE_EQ(settings->GetMeasurementTimeMin(), 0.01);
    EXPECT_DOUBLE_EQ(settings->GetMeasurementTimeMax(), 2000);
}

TEST(ChannelSettingsEx, ReportsEveryChangeAtOnceAlsoWhileHeld)
{
    TFakeDevice device;
    device.Values[0] = -1;
    device.Values[7] = 4;
    auto settings = device.MakeSettings<TChannelSettingsEx>();
    settings->SetCachable(TSettingMask::All());
    // Puts the coupling into the cache. Without this read, the later one would reach the device
    // anyway and prove nothing about dropping cached values.
    EXPECT_EQ(settings->GetCoupling(), TCoupling::clDCA);
    std::vector<std::uint64_t> calls;
    struct TRecorder
    {
        std::vector<std::uint64_t> *Calls;
        void OnChangedCalled(TObject *, TSettingMask s) { Calls->push_back(s.Bits()); }
    } recorder{&calls};
    TChangeLog changes;
    settings->SetOnChangedCalled({&recorder, &TRecorder::OnChangedCalled});
    settings->AddChangeHandler(changes.Handler());
    settings->HoldChanges();
    device.Values[7] = 16;
    // The report to OnChangedCalled and the dropping of the cached coupling both happen at once,
    // despite the hold. Only the change handlers wait for the release. The empty change that
    // follows is not reported.
    settings->Changed(TSettingMask{TSettingIndex::si7});
    settings->Changed(TSettingMask{});
    EXPECT_EQ(calls, (std::vector<std::uint64_t>{0x80}));
    EXPECT_EQ(settings->GetCoupling(), TCoupling::clOhm);
    settings->ReleaseChanges();
    EXPECT_EQ(changes.Masks, (std::vector<std::uint64_t>{0x80}));
}

// Writes a settings chunk of the instrument indices 0 .. 30 with the given values, everything
// readable, and loads it into an instrument whose fixed base settings count.
class LoadInstrumentSettingsTest : public ::testing::Test
{
protected:
    static std::string Word(std::uint64_t v)
    {
        using namespace chunk_test;
        // Splits the value into two 32-bit halves, low half first, which gives the 8 little-endian
        // bytes of one saved word.
        return LE(static_cast<std::uint32_t>(v)) + LE(static_cast<std::uint32_t>(v >> 32));
    }
    static std::string SavedChunk(std::uint64_t fixedBase)
    {
        using namespace chunk_test;
        // 0x7FFFFFFF names indices 0 to 30. After the four mask words the values must therefore
        // follow for 2 to 30 without a gap, or the chunk's size would not match its mask.
        std::string data = Word(0) + Word(0) + Word(0x7FFFFFFF) + Word(0x7FFFFFFF);
        for (int i = 2; i <= 30; ++i) {
            // Each value is 100 plus its index, so a restored 112 can only have come from index
            // 12. Index 24 carries the fixed base settings of the case instead.
            data += Word(i == 24 ? fixedBase : static_cast<std::uint64_t>(100 + i));
        }
        return Chunk("RIFF", "TEST" + Chunk("SANE", data));
    }
};

TEST_F(LoadInstrumentSettingsTest, FixedBaseSettingsDecideWhatIsRestored)
{
    using namespace chunk_test;
    struct TCase
    {
        const char *Name;
        std::uint64_t FixedBase;
        bool SampleFrequency, DataSize, MeasurementTime;
    };
    // Bit 0 fixes the sample frequency and bit 1 the data size. A fixed quantity is restored, and
    // the measurement time is restored unless both are fixed, since it then follows from the other
    // two. With 1, for example, indices 12 and 25 are written and 15 keeps its 0.
    const TCase cases[] = {
        {"both fixed", 3, true, true, false},
        {"sample frequency fixed", 1, true, false, true},
        {"record length fixed", 2, false, true, true},
        {"nothing fixed", 0, false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TFakeDevice device;
        device.Values[0] = 0x7FFFFFFF;
        auto settings = device.MakeSettings<TInstrumentSettings>();
        TOpenIFF file(SavedChunk(c.FixedBase));
        // Indices left out on purpose do not count as failures, so the result is 0 in each case.
        EXPECT_EQ(settings->LoadInstrumentSettings(file.IFF, file.IFF->Root()->pDeeper->pDeeper)
                      .Bits(),
                  0u);
        EXPECT_EQ(device.Values[24], static_cast<std::int64_t>(c.FixedBase));
        EXPECT_EQ(device.Values[12], c.SampleFrequency ? 112 : 0);
        EXPECT_EQ(device.Values[15], c.DataSize ? 115 : 0);
        EXPECT_EQ(device.Values[25], c.MeasurementTime ? 125 : 0);
        // Indices 3 and 4 are skipped whatever is fixed, while 5 and 16 are restored in all four
        // cases.
        EXPECT_EQ(device.Values[3], 0);
        EXPECT_EQ(device.Values[4], 0);
        EXPECT_EQ(device.Values[5], 105);
        EXPECT_EQ(device.Values[16], 116);
    }
}

} // namespace
} // namespace kelvara::test
