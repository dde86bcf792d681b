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

} // namespace
} // namespace kelvara
