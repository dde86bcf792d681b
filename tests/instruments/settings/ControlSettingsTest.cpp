/*
 * Checks that the control settings turn their accessors into reads and writes of fixed indices of
 * a fake instrument, and that a maximum frame rate becomes an update interval in milliseconds. The
 * fixture shares one device, one settings object and one change log within a test. Tests that
 * change the device's table directly bypass the settings, so they do it before the value is first
 * read through them.
 */
#include "instruments/SettingsFakes.h"
#include "instruments/settings/TControlDefaultSettings.h"
#include "instruments/settings/TControlSettings.h"
#include "platform/rtl/TPublishedObject.h"
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kelvara::test {
namespace {

// Control settings over a fake instrument that makes indices 0 to 5 cachable.
class ControlSettingsTest : public ::testing::Test
{
protected:
    ControlSettingsTest()
    {
        // 0x7F makes indices 0 to 6 readable, while the cachable mask 0x3F leaves out index 6, the
        // one Initialize writes.
        Device.Values[0] = 0x7F;
        Device.Values[2] = 50;
        Settings = Device.MakeSettings<TControlSettings>();
        Settings->SetCachable(TSettingMask::FromBits(0x3F));
        Settings->AddChangeHandler(Changes.Handler());
    }

    TFakeDevice Device;
    TOwned<TControlSettings> Settings;
    TChangeLog Changes;
};

TEST_F(ControlSettingsTest, FrameRateGivesTheIntervalInOneNotification)
{
    struct TCase
    {
        double MaxFrameRate;
        std::int64_t Interval;
    };
    // The interval is 1000 / rate, rounded: 15 gives 66.7 and so 67, and 2000 gives 0.5 and so 0.
    // 1e-9 would need 1e12 ms. The starting 50 doubles as the mark for no write, in which case no
    // notification is expected either.
    const TCase cases[] = {
        {30, 33}, {15, 67}, {100, 10}, {1, 1000}, {2000, 0},
        // Not a positive number, or too slow for 32 bits: the interval stays.
        {0, 50}, {-5, 50}, {std::nan(""), 50}, {1e-9, 50},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.MaxFrameRate);
        Device.Values[2] = 50;
        Changes.Masks.clear();
        TControlDefaultSettings defaults;
        defaults.SetMaxFrameRate(c.MaxFrameRate);
        ApplyControlDefaults(Settings.get(), defaults);
        EXPECT_EQ(Device.Values[2], c.Interval);
        EXPECT_EQ(Changes.Masks.size(), c.Interval == 50 ? 0u : 1u);
    }
}

TEST_F(ControlSettingsTest, DefaultFrameRateIsPublished)
{
    TControlDefaultSettings defaults;
    EXPECT_EQ(ReadPublishedProperty(defaults, "MaxFrameRate").AsDouble(), 30.0);
    IControlSettings *control = Settings.get();
    ApplyControlDefaults(control, defaults);
    EXPECT_EQ(control->GetInterval(), 33u);
}

TEST_F(ControlSettingsTest, AccessorsUseTheirIndices)
{
    Device.Values[3] = 0x100000004; // the low 32 bits count
    Device.Values[4] = 2;
    Device.Values[5] = 8;
    EXPECT_EQ(Settings->GetBufferCount(), 4u);
    EXPECT_EQ(Settings->GetUserCount(), 2u);
    EXPECT_EQ(Settings->GetMaxUserCount(), 8u);
    Settings->SetBufferCount(6);
    Settings->SetMaxUserCount(9);
    EXPECT_EQ(Device.Values[3], 6);
    EXPECT_EQ(Device.Values[5], 9);
}

TEST_F(ControlSettingsTest, InitializeAlwaysReachesTheInstrument)
{
    // This read fills the cache, so the later one adds no "get" to the cleared log. Both puts
    // appear there, and neither drops the cached interval.
    EXPECT_EQ(Settings->GetInterval(), 50u);
    Device.Log.clear();
    Settings->Initialize(1);
    Settings->Initialize(0);
    EXPECT_EQ(Settings->GetInterval(), 50u);
    EXPECT_EQ(Device.Log, (std::vector<std::string>{"put 6=1", "put 6=0"}));
    EXPECT_TRUE(Query<IControlSettings>(Settings->Self()));
}

} // namespace
} // namespace kelvara::test
