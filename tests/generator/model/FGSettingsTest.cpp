/*
 * Checks the typed settings layer that turns doubles, enums and commands into 64-bit integers
 * stored under setting indices, and turns them back. The settings object reaches the fake device
 * through put and get callbacks and asks the fixture for its support masks. Setter tests look at
 * the device's Values and Log afterwards, while getter tests fill Values first. The settings cache
 * what they have read, so a value changed directly in the device needs an Invalidate before it is
 * read again.
 */
#include "generator/model/TFGSettings.h"
#include "instruments/SettingsFakes.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/Variant.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace kelvara::test {
namespace {

namespace idx = fg_index;

struct FGSettingsTest : ::testing::Test
{
    // Must stay above Settings, which is built from the device's address and callbacks. Members
    // are destroyed in reverse order, so the settings go first and the device outlives them.
    TFakeDevice Device;
    std::vector<std::uint32_t> SupportOptions;
    TOwned<TFGSettings> Settings =
        CreateOwned<TFGSettings>(Device.Owner.Get(),
                                 TPutFunction(&Device, &TFakeDevice::Put),
                                 TGetFunction(&Device, &TFakeDevice::Get),
                                 TGetSupports(this, &FGSettingsTest::Supports));

    // -1 sets all 64 bits of value 0. The setter test overwrites the whole array with 7 and
    // therefore has to put this value back in each pass.
    FGSettingsTest() { Device.Values[0] = -1; }

    // Echoes the requested options as the mask, so a test can read from the result which option
    // bits the settings passed in.
    TSettingMask Supports(std::uint32_t options)
    {
        SupportOptions.push_back(options);
        return TSettingMask::FromBits(options);
    }
    std::int64_t Value(TSettingIndex index) const
    {
        return Device.Values[static_cast<std::size_t>(index)];
    }
};

TEST_F(FGSettingsTest, TypedSettersWriteScaledValues)
{
    struct TCase
    {
        const char *Name;
        void (*Write)(TFGSettings &);
        TSettingIndex Index;
        std::int64_t Expected;
    };
    // The scales can be read off the expected numbers. Frequency has 24 fraction bits: 1000 * 2^24
    // = 0x3E8000000, and a period of 0.001 s is turned into the same 1000 Hz first. Amplitude,
    // offset and phase have 32 bits, so -0.5 becomes -0x80000000. Symmetry and times have 52 bits:
    // 8e-9 * 2^52 is about 36028797.02 and is stored as 36028797. Symmetry is limited to 1 and
    // phase to -1 before scaling, and enums are stored as one bit, so gstPulse (6) becomes 0x40.
    const TCase cases[] = {
        {"frequency", [](TFGSettings &s) { s.SetFrequency(1000); }, idx::Frequency, 0x3E8000000},
        {"period", [](TFGSettings &s) { s.SetPeriod(0.001); }, idx::Frequency, 0x3E8000000},
        {"amplitude", [](TFGSettings &s) { s.SetAmplitude(1); }, idx::Amplitude, 0x100000000},
        {"offset", [](TFGSettings &s) { s.SetOffset(-0.5); }, idx::Offset, -0x80000000LL},
        {"symmetry", [](TFGSettings &s) { s.SetSymmetry(0.5); }, idx::Symmetry, 0x8000000000000},
        {"symmetry above 1",
         [](TFGSettings &s) { s.SetSymmetry(1.5); },
         idx::Symmetry,
         std::int64_t{1} << 52},
        {"phase below -1",
         [](TFGSettings &s) { s.SetPhase(-3); },
         idx::Phase,
         -(std::int64_t{1} << 32)},
        {"width", [](TFGSettings &s) { s.SetWidth(1e-6); }, idx::Width, 0x10C6F7A0B},
        {"leading edge",
         [](TFGSettings &s) { s.SetLeadingEdgeTime(8e-9); },
         idx::LeadingEdgeTime,
         36028797},
        {"huge frequency saturates",
         [](TFGSettings &s) { s.SetFrequency(std::numeric_limits<double>::infinity()); },
         idx::Frequency,
         std::numeric_limits<std::int64_t>::max()},
        {"start", [](TFGSettings &s) { s.Start(); }, idx::Running, -1},
        {"counted start", [](TFGSettings &s) { s.StartCount(3); }, idx::Running, 3},
        {"burst count", [](TFGSettings &s) { s.SetBurstCount(-1); }, idx::BurstCount, -1},
        {"burst sample count",
         [](TFGSettings &s) { s.SetBurstSampleCount(0xFFFFFFFF); },
         idx::BurstSampleCount,
         0xFFFFFFFF},
        {"signal type",
         [](TFGSettings &s) { s.SetSignalType(TGeneratorSignalType::gstPulse); },
         idx::SignalType,
         0x40},
        {"burst mode",
         [](TFGSettings &s) { s.SetBurstMode(TBurstMode::bmSampleCountOutput); },
         idx::BurstMode,
         0x200},
        {"output on", [](TFGSettings &s) { s.SetOutputOn(true); }, idx::OutputOn, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // None of the rows expects 7, so a setter that writes nothing, or writes to another index,
        // fails. The period row also shows that a value equal to the one written just before still
        // reaches the device.
        Device.Values.fill(7);
        Device.Values[0] = -1;
        c.Write(*Settings);
        EXPECT_EQ(Value(c.Index), c.Expected);
    }
}

TEST_F(FGSettingsTest, StopWritesTheStopCommandOnly)
{
    // Stopping goes through its own index 4. The running value at index 3 keeps its 5, because the
    // settings do not overwrite it themselves.
    Device.Values[3] = 5;
    Settings->Stop();
    EXPECT_EQ(Device.Log, (std::vector<std::string>{"put 4=0"}));
    EXPECT_EQ(Value(idx::Running), 5);
}

TEST_F(FGSettingsTest, ImpossibleValuesWriteNothing)
{
    // A period of 0 has no frequency, and NaN has no fixed-point value and slips through plain
    // range comparisons. Infinity is different: the setter test above expects it to saturate.
    Settings->SetPeriod(0);
    Settings->SetFrequency(std::nan(""));
    Settings->SetWidth(std::nan(""));
    Settings->SetSymmetry(std::nan(""));
    Settings->SetPhase(std::nan(""));
    EXPECT_TRUE(Device.Log.empty());
}

TEST_F(FGSettingsTest, GettersDecodeTheStoredValues)
{
    Device.Values[static_cast<std::size_t>(idx::SignalType)] = 0x20;
    EXPECT_EQ(Settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
    Device.Values[static_cast<std::size_t>(idx::SignalType)] = 0;
    // Drops the cached 0x20; otherwise the next read would still give gstArbitrary. With no bit
    // set there is no signal type, and the getter returns 255, which is -1 cut to an unsigned byte
    // and not a member of the enum.
    Settings->Invalidate(TSettingMask::All());
    EXPECT_EQ(static_cast<int>(Settings->GetSignalType()), 255);
    // The stored 2 would decode to the sample-frequency mode, but the device refuses the read, so
    // the getter falls back to gmSignalFrequency.
    Device.RefuseGet.insert(static_cast<int>(idx::Mode));
    Device.Values[static_cast<std::size_t>(idx::Mode)] = 2;
    EXPECT_EQ(Settings->GetMode(), TGeneratorMode::gmSignalFrequency);

    // A zero frequency gives period 0 instead of a division by zero.
    EXPECT_EQ(Settings->GetPeriod(), 0); // frequency 0
    Device.Values[static_cast<std::size_t>(idx::Frequency)] = 0x3E8000000;
    Settings->Invalidate(TSettingMask::All());
    EXPECT_DOUBLE_EQ(Settings->GetPeriod(), 0.001);

    // A counted start leaves a positive number here, and that counts as enabled just as the -1 of
    // a continuous start does.
    Device.Values[static_cast<std::size_t>(idx::Running)] = 3;
    EXPECT_TRUE(Settings->GetEnabled());
    Device.Values[static_cast<std::size_t>(idx::SignalTypes)] = 0xFFFF;
    // Bits beyond the seven known signal types are cut off: 0xFFFF becomes 0x7F, bits 0 to 6.
    EXPECT_EQ(Settings->GetSignalTypes().Bits(), 0x7Fu);
    Device.ListIndices.insert(static_cast<int>(idx::BurstMode));
    Device.ListBase = 0xFFFF - 24;
    EXPECT_EQ(Settings->GetBurstModes().Bits(), 0x3FFu);
}

TEST_F(FGSettingsTest, AmplitudeMinimumFollowsTheRangeSymmetry)
{
    Device.Values[static_cast<std::size_t>(idx::AmplitudeMax)] = std::int64_t{12} << 32;
    EXPECT_EQ(Settings->GetAmplitudeMin(), 0);
    // The minimum is worked out from this flag at the time of the call: it changes from 0 to the
    // negated maximum without an Invalidate.
    Settings->FHasSymmetricalAmplitudeRange = true;
    EXPECT_EQ(Settings->GetAmplitudeMin(), -12);
    EXPECT_EQ(ReadPublishedProperty(*Settings, "AmplitudeMin").AsDouble(), -12);
}

TEST_F(FGSettingsTest, NativeSupportsUseTheGeneratorSelector)
{
    // The fixture's Supports returns the options it was given, so these numbers are the request
    // itself: 0x800 selects the generator and bit 0 separates set from get.
    EXPECT_EQ(Settings->GetNativeSupportsGet().Bits(), 0x800u);
    EXPECT_EQ(Settings->GetNativeSupportsSet().Bits(), 0x801u);
}

TEST_F(FGSettingsTest, NoQueryHandsOutTheTypedInterface)
{
    void *obj = nullptr;
    // The typed interface cannot be obtained by a query, although the same object does answer for
    // ISettings.
    EXPECT_EQ(Settings->QueryInterface(IFGSettings::IID, &obj), E_NOINTERFACE);
    TComPtr<ISettings> settings = Query<ISettings>(Settings->Self());
    EXPECT_TRUE(settings);
}

TEST_F(FGSettingsTest, VirtualSettingsKeepEveryValue)
{
    auto *virtualSettings = CreateObject<TFGSettingsVirtual>();
    TComPtr<IInterface> hold(virtualSettings->Self());
    // Covers the 64 indices that a 64-bit setting mask can name. The stored i + 5 is never 0, the
    // value each read starts from, so a Get that leaves its output untouched is noticed.
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(virtualSettings->Put(static_cast<TSettingIndex>(i), i + 5), S_OK);
        std::int64_t value = 0;
        EXPECT_EQ(virtualSettings->Get(static_cast<TSettingIndex>(i), value), S_OK);
        EXPECT_EQ(value, i + 5);
    }
}

} // namespace
} // namespace kelvara::test
