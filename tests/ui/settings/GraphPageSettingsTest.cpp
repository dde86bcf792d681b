/*
 * Reads, writes and compares the general graph settings: an icon size and two switches that ignore
 * reference ranges. The size is passed to the writer and to the comparison as an optional number,
 * because the field on the page may hold no number; the size inside the struct is then left out of
 * account. The switches fall back to values supplied by the caller, the size to a fixed one.
 */
#include "ui/settings/GraphPageSettings.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(GraphPageSettingsTest, ReadsTheGeneralGraphSectionWithItsDefaults)
{
    struct TCase
    {
        const char16_t *Text;
        TGraphGeneralSettings Defaults;
        TGraphGeneralSettings Expected;
    };
    // A size of 0, one of 5000 and a word all give 24, the same as a missing key. In the third
    // case the stored keys win over the defaults passed in, in both directions: one switch goes
    // on, the other off.
    const TCase cases[] = {
        {u"", {24, false, false}, {24, false, false}},
        // The switches default to the values in force, the icon size never does.
        {u"", {40, true, true}, {24, true, true}},
        {u"[GraphGeneral]\nIconSize=40\nIgnoreRefDataRange=1\nIgnoreRefBaseRange=0\n",
         {24, false, true},
         {40, true, false}},
        {u"[GraphGeneral]\nIconSize=0\n", {24, false, false}, {24, false, false}},
        {u"[GraphGeneral]\nIconSize=5000\n", {24, false, false}, {24, false, false}},
        {u"[GraphGeneral]\nIconSize=size\n", {24, false, false}, {24, false, false}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::u16string(c.Text)));
        TMemIniFile ini;
        ini.SetText(c.Text);
        EXPECT_EQ(ReadGraphGeneralSettings(ini, c.Defaults), c.Expected);
    }
}

TEST(GraphPageSettingsTest, WritesTheIconSizeOnlyWhenThereIsOne)
{
    TMemIniFile ini;
    ini.SetText(u"[GraphGeneral]\nIconSize=32\n");
    // The 99 in the struct must not reach the file. Only the last argument is written as the size,
    // and without one the stored 32 stays.
    WriteGraphGeneralSettings(ini, {99, true, false}, std::nullopt);
    EXPECT_EQ(ini.ReadInteger(u"GraphGeneral", u"IconSize", 0), 32);
    EXPECT_TRUE(ini.ReadBool(u"GraphGeneral", u"IgnoreRefDataRange", false));
    EXPECT_FALSE(ini.ReadBool(u"GraphGeneral", u"IgnoreRefBaseRange", true));
    WriteGraphGeneralSettings(ini, {99, true, false}, 48);
    EXPECT_EQ(ReadGraphGeneralSettings(ini, {}), (TGraphGeneralSettings{48, true, false}));

    WriteCursorAutoDigitCount(ini, false);
    EXPECT_FALSE(ReadCursorAutoDigitCount(ini, true));
    // An ini without the key returns the default that was passed, just as the line above shows a
    // stored value overriding it.
    EXPECT_TRUE(ReadCursorAutoDigitCount(TMemIniFile(), true));
}

TEST(GraphPageSettingsTest, AnIconSizeThatIsNoNumberCountsAsUnchanged)
{
    const TGraphGeneralSettings reference{24, false, true};
    // The 7 differs from 24 but is ignored, since only the optional size is compared and there is
    // none. With 40 in its place the settings differ, and a changed switch counts even without a
    // size.
    EXPECT_FALSE(GraphGeneralDiffers(reference, {7, false, true}, std::nullopt));
    EXPECT_FALSE(GraphGeneralDiffers(reference, {7, false, true}, 24));
    EXPECT_TRUE(GraphGeneralDiffers(reference, {7, false, true}, 40));
    EXPECT_TRUE(GraphGeneralDiffers(reference, {24, true, true}, std::nullopt));
    EXPECT_TRUE(GraphGeneralDiffers(reference, {24, false, false}, 24));
}

} // namespace
} // namespace kelvara
