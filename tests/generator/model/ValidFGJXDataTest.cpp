/*
 * Follows waveform data through a generator: data handed in is kept as the arbitrary data, and
 * while the signal type is arbitrary a prepared copy is made from it, scaled to its peak and
 * fitted to the allowed lengths and element types. The same data can be reached as raw samples
 * through a lock and unlock pair, and it can be lost on purpose by loading a container saved
 * without samples. The fixture logs the change masks of the settings, and tests clear that log
 * just before the step they want to observe. The last test loads data into generators that offer
 * different interfaces.
 */
#include "data/arrays/TArrayNew.h"
#include "data/objects/JXDataQueries.h"
#include "data/objects/TJXDataLinear.h"
#include "data/objects/TJXDataNumeric.h"
#include "generator/model/GeneratorFakes.h"
#include "generator/model/TValidFGJXData.h"
#include "instruments/SettingsFakes.h"
#include "instruments/TextTablesFixture.h"
#include "instruments/valid/InstrumentDescription.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"

#include <algorithm>
#include <cmath>

namespace kelvara::test {
namespace {

namespace idx = fg_index;
// These two bits of a change mask are told apart throughout the tests: bit 62 is expected when the
// prepared data changes, bit 63 when the arbitrary data does.
constexpr std::uint64_t PreparedBit = std::uint64_t{1} << 62;
constexpr std::uint64_t ArbitraryBit = std::uint64_t{1} << 63;

// Numeric data over values, standing on the sample index.
TComPtr<IJXData> Samples(std::vector<double> values)
{
    // An empty vector gives a data object with an empty array, not a null pointer; the first test
    // depends on that difference.
    auto data = NewData<TJXDataNumeric>();
    data->SetArray(TArrayNew<double>::Create(NewDynArray(values), 0));
    data->SetUnit(u"V");
    auto axis = NewData<TJXDataLinear>(true);
    axis->SetDelta(1e-6);
    data->SetBase(axis);
    return data;
}

std::vector<double> SampleValues(IJXData *data)
{
    std::vector<double> values;
    auto numeric = Query<IJXDataNumeric>(data);
    // GetHigh is the index of the last sample, so the loop includes it. The data is dereferenced
    // at once and must not be null.
    for (std::int64_t i = data->GetArray()->GetLow(); i <= data->GetArray()->GetHigh(); ++i) {
        values.push_back(numeric->GetValue(i));
    }
    return values;
}

struct ValidFGJXDataTest : TextTablesFixture
{
    TManualMessageLoop Loop;
    TValidFGJXData *Generator = nullptr;
    TComPtr<IInterface> Hold;
    TComPtr<IFGSettings> Settings;
    TChangeLog Changes;

    ValidFGJXDataTest()
    {
        // The loop is made current before the generator exists, so that anything the generator
        // asks of it from construction on reaches the manual loop.
        SetCurrentMessageLoop(&Loop);
        Generator = CreateObject<TValidFGJXData>(
            WideString(ScopeTypeShortName(ScopeTypeOf(TGeneratorType::gtCS31))));
        Hold = Generator->Self();
        Generator->GetCurrent(Settings);
        Settings->AddChangeHandler(Changes.Handler());
    }
    ~ValidFGJXDataTest() override
    {
        // Both references go while the loop is still current, so whatever the generator does on
        // its release still finds it. Loop itself is a member and outlives this body.
        Settings = nullptr;
        Hold = nullptr;
        SetCurrentMessageLoop(nullptr);
    }
    bool Reported(std::uint64_t bits) const
    {
        // One single mask must hold all the requested bits; bits spread over several reports do
        // not count.
        return std::any_of(Changes.Masks.begin(), Changes.Masks.end(), [&](std::uint64_t m) {
            return (m & bits) == bits;
        });
    }
};

TEST_F(ValidFGJXDataTest, ArbitraryDataIsPreparedOnlyWhileTheSignalTypeIsArbitrary)
{
    TComPtr<IJXData> data = Samples({0.5, -2, 1, 0});
    Generator->SetDataArbitrary(data.Get());
    TComPtr<IJXData> held;
    Generator->GetDataArbitrary(held);
    // The object handed in is itself kept, not a copy, and its samples are left unscaled; scaling
    // happens only in the prepared data.
    EXPECT_EQ(held, data);
    EXPECT_EQ(Settings->GetDataSizeArbitrary(), 4u);
    EXPECT_TRUE(Reported(ArbitraryBit));
    EXPECT_FALSE(Reported(PreparedBit));
    EXPECT_FALSE(Generator->Data());

    Changes.Masks.clear();
    Generator->SetDataArbitrary(data.Get());
    // Handing in the object that is already held reports no change.
    EXPECT_TRUE(Changes.Masks.empty());

    Settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    EXPECT_TRUE(Reported(PreparedBit));
    ASSERT_TRUE(Generator->Data());
    EXPECT_EQ(Generator->Data()->GetArray()->GetElementType(), vtFloat32);
    // The largest magnitude is 2, so every sample is divided by 2: 0.5 becomes 0.25 and -2 becomes
    // -1.
    EXPECT_EQ(SampleValues(Generator->Data().Get()), (std::vector<double>{0.25, -1, 0.5, 0}));

    // New data while arbitrary is prepared at once; an empty object keeps the length.
    Generator->SetDataArbitrary(Samples({3, 6}).Get());
    // The peak is 6 here, which turns 3 into 0.5 and 6 into 1.
    EXPECT_EQ(SampleValues(Generator->Data().Get()), (std::vector<double>{0.5, 1}));
    Generator->SetDataArbitrary(Samples({}).Get());
    EXPECT_EQ(Settings->GetDataSizeArbitrary(), 2u);
}

// A generator whose waveform memory takes 16-bit codes.
class TCodesFG : public TValidFGJXData
{
public:
    explicit TCodesFG(const WideString &wsText)
        : TValidFGJXData(wsText)
    {
        // Set after the base constructor, so it replaces whatever list that constructor left.
        // Preparation reads it later, when data arrives.
        FDataTypesAllowed = {vtInt16, vtFloat32};
    }
};

TEST_F(ValidFGJXDataTest, IntegerMemoriesGetThePeakAtTheTopCode)
{
    TCodesFG *generator =
        CreateObject<TCodesFG>(WideString(ScopeTypeShortName(ScopeTypeOf(TGeneratorType::gtCS31))));
    const TComPtr<IInterface> hold = generator->Self();
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    generator->SetDataArbitrary(Samples({2, -2, 0}).Get());
    ASSERT_TRUE(generator->Data());
    TComPtr<IArrayNew> codes = generator->Data()->GetArray();
    ASSERT_EQ(codes->GetElementType(), vtInt16);
    std::vector<std::int16_t> values;
    for (std::int64_t i = codes->GetLow(); i <= codes->GetHigh(); ++i) {
        std::int16_t code = 0;
        codes->GetItemRaw(i, &code);
        values.push_back(code);
    }
    // The peak 2 maps to 32767 and -2 to -32767, so the scale is symmetrical and the code -32768
    // is not reached.
    EXPECT_EQ(values, (std::vector<std::int16_t>{32767, -32767, 0}));
}

TEST_F(ValidFGJXDataTest, LengthsOutsideTheRulesAreResampledBySampleAndHold)
{
    std::vector<double> ramp(5001);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<double>(i) / 5000;
    }
    Settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    Generator->SetDataArbitrary(Samples(ramp).Get());
    // 5001 samples are not an allowed length, so the data is brought down to 5000.
    EXPECT_EQ(Generator->DataSize(), 5000);
    std::vector<double> prepared = SampleValues(Generator->Data().Get());
    ASSERT_EQ(prepared.size(), 5000u);
    EXPECT_EQ(prepared.front(), 0);
    // The last prepared sample is element 4999 of the ramp, unchanged. The peak was therefore
    // taken from the whole ramp, whose top is 1; a peak taken after resampling would have scaled
    // this sample to 1.
    EXPECT_FLOAT_EQ(static_cast<float>(prepared.back()), 4999.0f / 5000);
}

TEST_F(ValidFGJXDataTest, DataHandedInWhileNotArbitraryIsKeptForTheNextSwitchOnce)
{
    Generator->SetDataArbitrary(Samples({1, 1, 1, 1}).Get());
    TComPtr<IJXData> sweep = Samples({1, 0, -1, 0});
    // Unlike SetDataArbitrary, this does not replace the stored arbitrary data. It waits for the
    // next switch to arbitrary and is used up by it, so the second switch below falls back to the
    // four ones.
    Generator->SetData(sweep.Get());
    Settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    EXPECT_EQ(SampleValues(Generator->Data().Get()), (std::vector<double>{1, 0, -1, 0}));

    Settings->SetSignalType(TGeneratorSignalType::gstSine);
    Settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
    EXPECT_EQ(SampleValues(Generator->Data().Get()), (std::vector<double>{1, 1, 1, 1}));
}

TEST_F(ValidFGJXDataTest, WorkingCopyGivesZerosOrTheDataAndTakesWrittenSamples)
{
    // A length written without any data is enough for LockData to give out a buffer of that many
    // zeros.
    EXPECT_EQ(Settings->Put(idx::DataSizeArbitrary, 100), S_OK);
    std::int32_t count = 0;
    float *samples = Generator->LockData(count);
    ASSERT_TRUE(samples);
    ASSERT_EQ(count, 100);
    EXPECT_TRUE(std::all_of(samples, samples + count, [](float s) { return s == 0; }));
    samples[0] = 2;
    samples[1] = -4;
    // Passing true stores the edited buffer as the arbitrary data; passing false, as further down,
    // ends the access without handing in changes. Each lock is closed before the next call that
    // changes the length.
    Generator->UnlockData(true);
    TComPtr<IJXData> stored;
    Generator->GetDataArbitrary(stored);
    ASSERT_TRUE(stored);
    std::vector<double> values = SampleValues(stored.Get());
    ASSERT_EQ(values.size(), 100u);
    // The stored samples are scaled by the largest magnitude written, 4: 2 becomes 0.5 and -4
    // becomes -1.
    EXPECT_EQ(values[0], 0.5);
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], 0);

    // A lower length cuts the working copy to its first samples.
    std::vector<double> ramp(1000);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<double>(i + 1) / 1000;
    }
    Generator->SetDataArbitrary(Samples(ramp).Get());
    samples = Generator->LockData(count);
    ASSERT_EQ(count, 1000);
    Generator->UnlockData(false);
    EXPECT_EQ(Settings->Put(idx::DataSizeArbitrary, 500), S_OK);
    samples = Generator->LockData(count);
    ASSERT_EQ(count, 500);
    // Element 499 of the ramp is 500/1000. Resampling the ramp to 500 points would have put a
    // value near 1 here instead.
    EXPECT_FLOAT_EQ(samples[499], 0.5f);
    Generator->UnlockData(false);
}

TEST_F(ValidFGJXDataTest, AContainerSavedWithoutSamplesLoadsAsNoData)
{
    ASSERT_EQ(Settings->Put(idx::DataSizeArbitrary, 100), S_OK);
    std::int32_t count = 0;
    float *samples = Generator->LockData(count);
    ASSERT_EQ(count, 100);
    std::fill(samples, samples + count, 0.5f);
    Generator->UnlockData(true);

    TContainer saved;
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    // The option 0x1000 leaves the samples out, and the same bit in the result confirms it.
    EXPECT_EQ(Generator->SaveToIFFStream(saved.IFF, chunk, parent, 0x1000) & 0x1000, 0x1000u);
    (void)Generator->LoadFromIFFStream(saved.IFF, saved.Chunk, 0);
    EXPECT_EQ(Settings->GetDataSizeArbitrary(), 0u);
    samples = Generator->LockData(count);
    EXPECT_EQ(count, 0);
    Generator->UnlockData(false);

    // Only the load writes 0: from anyone else it is refused and the length stays.
    ASSERT_EQ(Settings->Put(idx::DataSizeArbitrary, 8), S_OK);
    EXPECT_EQ(Settings->Put(idx::DataSizeArbitrary, 0), E_INVALIDARG);
    EXPECT_EQ(Settings->GetDataSizeArbitrary(), 8u);
}

// A waveform of 100 samples taken from a wave container, saved without samples and loaded
// back: no store of the generator keeps it, whatever the signal type was at saving.
TEST_F(ValidFGJXDataTest, LoadingASettingFileWithoutSamplesDropsTheWholeWaveform)
{
    // Both rounds use the same generator, so the second starts from the empty state the first one
    // left.
    for (const bool sineWhenSaved : {false, true}) {
        SCOPED_TRACE(sineWhenSaved ? "sine when saved" : "arbitrary when saved");
        TContainer wave("WAVE");
        // Mono, 16-bit PCM.
        wave.Write(
            "fmt ",
            std::string("\x01\x00\x01\x00\xE8\x03\x00\x00\xD0\x07\x00\x00\x02\x00\x10\x00", 16));
        std::string pcm;
        for (int i = 0; i < 100; ++i) {
            // The values run from -15000 to 14700 and fit 16 bits. Going through the unsigned type
            // gives plain byte values to split, low byte first: -15000 is 0xC568 and is stored as
            // 68 C5.
            const auto sample =
                static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 300 - 15000));
            pcm += static_cast<char>(sample & 0xFF);
            pcm += static_cast<char>(sample >> 8);
        }
        wave.Write("data", pcm);
        (void)Generator->LoadFromIFFStream(wave.IFF, wave.Chunk, 0);
        // Loading the wave has switched the signal type by itself, which is why the sine case has
        // to switch it back.
        ASSERT_EQ(Settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
        ASSERT_EQ(Generator->DataSize(), 100);
        if (sineWhenSaved) {
            Settings->SetSignalType(TGeneratorSignalType::gstSine);
        }

        TContainer saved;
        PChunkItem chunk = saved.Chunk;
        bool parent = false;
        (void)Generator->SaveToIFFStream(saved.IFF, chunk, parent, 0x1000);
        // Cleared so that the report checked below can only come from the second load.
        Changes.Masks.clear();
        (void)Generator->LoadFromIFFStream(saved.IFF, saved.Chunk, 0);

        EXPECT_EQ(Settings->GetDataSizeArbitrary(), 0u);
        EXPECT_TRUE(Reported(ArbitraryBit));
        TComPtr<IJXData> held;
        Generator->GetDataArbitrary(held);
        EXPECT_FALSE(held);
        // Starts at -1 so that the 0 expected afterwards shows that LockData wrote the count even
        // though it returned no buffer.
        std::int32_t count = -1;
        EXPECT_FALSE(Generator->LockData(count));
        EXPECT_EQ(count, 0);
        Generator->UnlockData(false);
        // Switching to arbitrary afterwards prepares nothing either.
        Settings->SetSignalType(TGeneratorSignalType::gstArbitrary);
        EXPECT_EQ(Generator->DataSize(), 0);
        EXPECT_FALSE(Generator->Data());
    }
}

// A generator that offers only the raw sample access.
class TOldFG : public TTestFG
{
protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        // The cast selects the IAwgOld part of the object, whose address may differ from that of
        // the object. Other interfaces are left to the base, which does not answer for this one.
        if (iid == IAwgOld::IID) {
            *obj = static_cast<IAwgOld *>(this);
            return true;
        }
        return TTestFG::GetInterface(iid, obj);
    }
};

TEST_F(ValidFGJXDataTest, LoadingDataGoesThroughEitherInterface)
{
    TComPtr<IJXData> data = Samples({1, -1, 0.5, 0});
    EXPECT_TRUE(LoadDataIntoGenerator(Generator, data.Get()));
    TComPtr<IJXData> held;
    Generator->GetDataArbitrary(held);
    EXPECT_EQ(held, data);

    TOldFG *old = CreateObject<TOldFG>();
    TComPtr<IInterface> holdOld = old->Self();
    // Written straight into the store, so it leaves no entry in the log.
    old->Values[static_cast<std::size_t>(idx::Resolution)] = 2;
    EXPECT_TRUE(LoadDataIntoGenerator(old, data.Get()));
    ASSERT_EQ(old->Samples.size(), 4u);
    // Peak at two bits of resolution: 3/4.
    EXPECT_EQ(old->Samples, (std::vector<float>{0.75f, -0.75f, 0.375f, 0}));
    // The switch to arbitrary is the last call, after the samples are in place. The signal type is
    // written as a mask with one bit set, not as the plain enum value.
    EXPECT_EQ(old->Log.back(),
              "put 8=" + std::to_string(1 << static_cast<int>(TGeneratorSignalType::gstArbitrary)));

    TTestFG *plain = CreateObject<TTestFG>();
    TComPtr<IInterface> holdPlain = plain->Self();
    plain->Log.clear();
    // With neither interface on offer the load fails before it locks or writes anything, so the
    // generator stays as it was.
    EXPECT_FALSE(LoadDataIntoGenerator(plain, data.Get()));
    EXPECT_TRUE(plain->Log.empty());

    EXPECT_TRUE(CanLoadGenerator(Generator));
    // This is true although loading into the same object just failed: the check does not cover the
    // sample interfaces.
    EXPECT_TRUE(CanLoadGenerator(plain));
    TTestFG *fixed = CreateObject<TTestFG>();
    TComPtr<IInterface> holdFixed = fixed->Self();
    fixed->Values[static_cast<std::size_t>(idx::CanWrite)] = ~std::int64_t{0x25500};
    // The mask was changed behind the settings' back, so a cached copy has to be dropped before
    // the next read can see it.
    fixed->CurrentSettings().Invalidate(TSettingMask{idx::CanWrite});
    EXPECT_FALSE(CanLoadGenerator(fixed));
}

} // namespace
} // namespace kelvara::test
