/*
 * Reads and writes the [AutoSetup] section, in which a switch per kind of setup is packed into one
 * bit mask beside two time limits. The tables check the defaults, the effect of single keys and
 * the section boundary. The second test writes settings, reads them back, and then converts times
 * to and from texts with unit prefixes.
 */
#include "ui/settings/AutoSetupSettings.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(AutoSetupSettingsTest, KindsAndTimesComeFromSectionAutoSetup)
{
    struct TCase
    {
        const char16_t *Text;
        std::uint8_t Kinds;
        double Once;
        double Continuous;
    };
    // Without keys all six bits are set, 0x3F, and a key set to 0 clears its own bit. TrigHyst=0
    // takes away 0x20 and leaves 0x1F; SampleFrequency and Range together take away 0x05 and leave
    // 0x3A. TrigTimeOut=1 only confirms its default.
    const TCase cases[] = {
        {u"", 0x3F, 2, 0.5},
        {u"[AutoSetup]\nTrigHyst=0\nMeasureTimeMaxOnce=3\n", 0x1F, 3, 0.5},
        {u"[AutoSetup]\nSampleFrequency=0\nRange=0\nTrigTimeOut=1\n", 0x3A, 2, 0.5},
        {u"[AutoSetup]\nRecordLength=0\nTrigLevel=0\nMeasureTimeMaxContinuous=0.125\n",
         0x2D,
         2,
         0.125},
        // Another section's keys do not count.
        {u"[Instrument]\nRange=0\nMeasureTimeMaxOnce=9\n", 0x3F, 2, 0.5},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(&c - cases);
        TMemIniFile ini;
        ini.SetText(c.Text);
        const TAutoSetupSettings settings = ReadAutoSetupSettings(ini);
        EXPECT_EQ(settings.SetupKinds, c.Kinds);
        EXPECT_EQ(settings.MeasureTimeMaxOnce, c.Once);
        EXPECT_EQ(settings.MeasureTimeMaxContinuous, c.Continuous);
    }
}

TEST(AutoSetupSettingsTest, WrittenSettingsReadBackAndTimesShowWithPrefixes)
{
    TMemIniFile ini;
    // 0x25 mixes set and cleared bits, so a write that stored all switches alike would fail.
    const TAutoSetupSettings settings{0x25, 0.25, 7.5};
    WriteAutoSetupSettings(ini, settings);
    EXPECT_EQ(ReadAutoSetupSettings(ini), settings);
    // The fallback is the opposite of the expected value, so a key that was never written fails
    // the check.
    EXPECT_FALSE(ini.ReadBool(u"AutoSetup", u"RecordLength", true));
    EXPECT_TRUE(ini.ReadBool(u"AutoSetup", u"TrigHyst", false));

    EXPECT_EQ(MeasureTimeText(0.5), u"500 m");
    // The space stays even without a prefix, so a unit can be put directly behind the text.
    EXPECT_EQ(MeasureTimeText(2), u"2 ");
    struct TCase
    {
        const char16_t *Text;
        bool Parses;
        double Seconds;
    };
    // A prefix inside the number takes the place of the decimal point: "1k5" is 1.5 times 1000.
    const TCase cases[] = {{u"500 m", true, 0.5},
                           {u"2", true, 2},
                           {u"1k5", true, 1500},
                           {u"soon", false, 0},
                           {u"", false, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        // No case expects -1, so finding it afterwards proves that a failed parse leaves the
        // caller's value alone.
        double seconds = -1;
        EXPECT_EQ(TryParseMeasureTime(c.Text, seconds), c.Parses);
        EXPECT_DOUBLE_EQ(seconds, c.Parses ? c.Seconds : -1);
    }
}

} // namespace
} // namespace kelvara
