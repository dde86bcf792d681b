/*
 * Covers the general settings page: reading and writing its ini section, parsing the icon size,
 * deciding whether the page is modified or can be applied, and building a command line from a file
 * name. The icon size travels apart from the other settings as an optional number, because the
 * text typed for it may not be one. An empty optional therefore has its own meaning in writing,
 * comparing and applying.
 */
#include "ui/settings/AppGeneralSettings.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(AppGeneralSettingsTest, ReadsDefaultsAndWritesEveryKey)
{
    using enum TShowObjectTree;
    TMemIniFile empty;
    // With no keys present, reading must give the same values as a default-constructed struct, so
    // the two sets of defaults have to change together.
    EXPECT_EQ(ReadAppGeneralSettings(empty), TAppGeneralSettings{});

    TAppGeneralSettings settings;
    settings.bAllowMultipleInstances = true;
    settings.bAppendCommandLine = true;
    // The inner quotes and the space must survive the trip through the ini file unchanged.
    settings.sCommandLine = u"-l \"a b.jxs\"";
    settings.ShowObjectTree = sotAlways;
    settings.bAutoSaveDesktop = true;
    settings.bAutoLoadLastAutoSavedDesktop = true;
    TMemIniFile ini;
    // The seeded values show which keys the write touches: IconSize has to keep its 32, while the
    // number under the object tree key is replaced by the word Always.
    ini.SetText(u"[ApplicationGeneral]\nIconSize=32\nShow object tree=1\n");
    WriteAppGeneralSettings(ini, settings, std::nullopt);
    EXPECT_EQ(ini.ReadInteger(u"ApplicationGeneral", u"IconSize", 0), 32) << "no size, no write";
    EXPECT_EQ(ini.ReadString(u"ApplicationGeneral", u"Show object tree", u""), u"Always");
    WriteAppGeneralSettings(ini, settings, 40);
    // The size was passed as an argument and not taken from the struct, so the struct needs the
    // same 40 before the two can be equal.
    settings.nIconSize = 40;
    EXPECT_EQ(ReadAppGeneralSettings(ini), settings);
}

TEST(AppGeneralSettingsTest, IconSizeTexts)
{
    struct TCase
    {
        const char16_t *Text;
        std::optional<std::int32_t> Size;
    };
    // Sizes from 8 to 256 are accepted, both ends included. A leading space is allowed, but text
    // after the number makes the whole entry invalid.
    const TCase cases[] = {
        {u"40", 40},
        {u" 8", 8},
        {u"256", 256},
        {u"7", std::nullopt},
        {u"257", std::nullopt},
        {u"0", std::nullopt},
        {u"-24", std::nullopt},
        {u"24 px", std::nullopt},
        {u"", std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        EXPECT_EQ(IconSizeFromText(c.Text), c.Size);
    }
}

TEST(AppGeneralSettingsTest, ModifiedAndCanApply)
{
    using enum TShowObjectTree;
    const TAppGeneralSettings loaded;
    TAppGeneralSettings shown = loaded;
    // A size of 24 equals the default held in loaded, so nothing differs yet.
    EXPECT_FALSE(IsGeneralModified(loaded, shown, 24));
    EXPECT_FALSE(IsGeneralModified(loaded, shown, std::nullopt)) << "a non-number does not count";
    EXPECT_TRUE(IsGeneralModified(loaded, shown, 40));
    shown.sCommandLine = u"-x";
    EXPECT_TRUE(IsGeneralModified(loaded, shown, 24));
    // Starts again from the loaded values, so the next check depends on the one switch alone.
    shown = loaded;
    shown.bAutoLoadLastAutoSavedDesktop = true;
    EXPECT_TRUE(IsGeneralModified(loaded, shown, 24));

    // Apply only changes the icon size and the object tree, and needs a size.
    TAppGeneralSettings current;
    current.nIconSize = 40;
    current.ShowObjectTree = sotNever;
    EXPECT_FALSE(GeneralCanApply(current, 40, sotNever));
    EXPECT_TRUE(GeneralCanApply(current, 32, sotNever));
    EXPECT_TRUE(GeneralCanApply(current, 40, sotAlways));
    // The object tree differs here, yet the missing size alone prevents applying.
    EXPECT_FALSE(GeneralCanApply(current, std::nullopt, sotAlways));
}

TEST(AppGeneralSettingsTest, CommandLineOfAChosenFile)
{
    // Quotes are removed only as a pair around the whole text. An opening quote alone stays, and
    // so does a text that is a single quote, which must not count as both ends of a pair.
    EXPECT_EQ(CommandLineFileName(u"\"/data/a b.jxs\""), u"/data/a b.jxs");
    EXPECT_EQ(CommandLineFileName(u"\"/data/a.jxs"), u"\"/data/a.jxs");
    EXPECT_EQ(CommandLineFileName(u"\""), u"\"");
    EXPECT_EQ(CommandLineFileName(u"\"\"x\"\""), u"\"x\"") << "one pair only";
    EXPECT_EQ(LoadFileCommandLine(u"/data/a b.jxs"), u"-l \"/data/a b.jxs\"");
}

} // namespace
} // namespace kelvara
