/*
 * Checks the page with the switches for update checks and usage statistics. The page loads its
 * ticks from the program's settings file, which the fixture places in a temporary folder, and
 * saves into the ini it is given. Apply and Cancel also act on the global statistics object,
 * creating or freeing it to match the tick. Its state is process-wide, so the fixture resets it
 * after each test.
 */
#include "ui/settings/ui/TAppUpdatesFrame.h"

#include "common/AppIni.h"
#include "common/TUsageStatistics.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"
#include "ui/settings/SettingsReaders.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kelvara {
namespace {

class TAppUpdatesFrameTest : public ::testing::Test
{
protected:
    TAppUpdatesFrameTest()
    {
        UITexts = TJXIDWideStrings();
        test::AddEnglishCatalogueTexts(UITexts);
        FinalizeAppIni();
        SetAppIniFileName((Folder.Path() / "Kelvara.ini").u16string());
        // The function holds a pointer to this fixture, so the destructor has to take it back
        // before the fixture is gone.
        SetUsageStatisticsCacheFile([this] { return WideString(Cache().u16string()); });
    }
    ~TAppUpdatesFrameTest() override
    {
        // Statistics are freed while the cache function is still set and the temporary folder
        // still exists.
        FreeUsageStatistics();
        SetUsageStatisticsCacheFile(nullptr);
        FinalizeAppIni();
        UITexts = TJXIDWideStrings();
    }
    std::filesystem::path Cache() const { return Folder.Path() / "statistics.cache"; }
    // Replaces the whole content of the program's settings file, so settings from an earlier case
    // do not linger.
    void Store(const char16_t *text)
    {
        TAppIniUse use;
        use.Ini().SetText(text);
        use.Ini().UpdateFile();
    }

    testing::TTemporaryFolder Folder;
};

TEST_F(TAppUpdatesFrameTest, OnlyAStoredYesTicksABox)
{
    struct TCase
    {
        const char16_t *Stored;
        bool Updates;
        bool Statistics;
    };
    const TCase cases[] = {
        {u"", false, false},
        {u"[CheckForUpdates]\nEnabled=1\n", true, false},
        {u"[CheckForUpdates]\nEnabled=0\n[UsageStatistics]\nEnabled=1\n", false, true},
    };
    for (const TCase &c : cases) {
        Store(c.Stored);
        TAppUpdatesFrame frame;
        // The page reads the stored values whatever ini it is handed.
        TMemIniFile other;
        // A decoy: if the page read this ini, the cases that expect no tick for updates would
        // fail.
        other.WriteBool(u"CheckForUpdates", u"Enabled", true);
        frame.Load(&other);
        EXPECT_EQ(frame.chkCheckForUpdates->isChecked(), c.Updates);
        EXPECT_EQ(frame.chkUsageStatistics->isChecked(), c.Statistics);
        EXPECT_EQ(frame.GetHelpContext(), 901);
    }
}

TEST_F(TAppUpdatesFrameTest, SaveWritesBothSwitchesApplyStartsAndStopsStatistics)
{
    Store(u"");
    TAppUpdatesFrame frame;
    frame.Load(nullptr);
    TMemIniFile ini;
    frame.Save(&ini);
    EXPECT_TRUE(ini.ValueExists(u"CheckForUpdates", u"Enabled"));
    EXPECT_FALSE(ini.ReadBool(u"UsageStatistics", u"Enabled", true));

    frame.chkUsageStatistics->setChecked(true);
    frame.Apply();
    ASSERT_FALSE(GlobalUsageStatistics().IsNull());
    const WideString id = GetUsageStatisticsId();
    EXPECT_EQ(id.size(), 36U);
    // Creates the cache by hand, so that its removal on switching statistics off can be seen.
    std::ofstream(Cache()) << "trace\n";

    frame.chkUsageStatistics->setChecked(false);
    frame.Apply();
    EXPECT_TRUE(GlobalUsageStatistics().IsNull());
    EXPECT_FALSE(std::filesystem::exists(Cache()));
    EXPECT_FALSE(frame.GetModified());
    EXPECT_FALSE(frame.GetCanApply());

    // Ticked again: statistics with the same identifier. Cancel goes back to the loaded
    // state, which had them off.
    frame.chkUsageStatistics->setChecked(true);
    frame.Apply();
    // Switching off deletes the cache but keeps the identifier, so switching on again must not
    // make a new one.
    EXPECT_EQ(GetUsageStatisticsId(), id);
    frame.Cancel();
    EXPECT_FALSE(frame.chkUsageStatistics->isChecked());
    EXPECT_TRUE(GlobalUsageStatistics().IsNull());
}

} // namespace
} // namespace kelvara
