/*
 * Checks that control settings survive a trip through ini text and that only usable frame rates
 * are parsed. One test writes a settings object, looks at the stored hex text and reads it into a
 * fresh object, then swaps in a broken value. The other runs a table of texts through the parser
 * and formats two rates back to text.
 */
#include "ui/settings/ScopeControlSettings.h"

#include "instruments/settings/TControlDefaultSettings.h"
#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

TEST(ScopeControlSettingsTest, StoredAsHexTextOfThePublishedProperties)
{
    TMemIniFile ini;
    TControlDefaultSettings settings;
    // With nothing stored the read returns false and the object keeps its own default of 30.
    EXPECT_FALSE(ReadControlDefaults(settings, ini));
    EXPECT_EQ(settings.GetMaxFrameRate(), 30.0);

    settings.SetMaxFrameRate(40);
    WriteControlDefaults(ini, settings);
    const WideString hex = ini.ReadString(u"Instrument", u"Control settings", u"");
    EXPECT_EQ(hex.substr(0, 8), u"4B565053") << "the signature KVPS";
    TControlDefaultSettings read;
    EXPECT_TRUE(ReadControlDefaults(read, ini));
    EXPECT_EQ(read.GetMaxFrameRate(), 40.0);

    // A damaged value leaves the defaults and does not raise.
    ini.WriteString(u"Instrument", u"Control settings", u"00FF");
    TControlDefaultSettings damaged;
    EXPECT_FALSE(ReadControlDefaults(damaged, ini));
    EXPECT_EQ(damaged.GetMaxFrameRate(), 30.0);
}

TEST(ScopeControlSettingsTest, OnlyPositiveFiniteRatesParse)
{
    struct TCase
    {
        const char16_t *Text;
        bool Parses;
        double Rate;
    };
    const TCase cases[] = {
        {u"40", true, 40},
        {u" 12.5 ", true, 12.5},
        {u"1E2", true, 100},
        {u"0", false, 0},
        {u"-5", false, 0},
        {u"INF", false, 0},
        {u"NAN", false, 0},
        {u"12,5", false, 0},
        {u"fast", false, 0},
        {u"", false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        // The -1 start value shows that a refused text leaves the caller's variable untouched, so
        // "0" must end with -1 and not 0.
        double rate = -1;
        EXPECT_EQ(TryParseMaxFrameRate(c.Text, rate), c.Parses);
        EXPECT_EQ(rate, c.Parses ? c.Rate : -1);
    }
    EXPECT_EQ(MaxFrameRateText(30), u"30");
    EXPECT_EQ(MaxFrameRateText(12.5), u"12.5");
}

} // namespace
} // namespace kelvara
