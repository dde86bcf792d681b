/*
 * Checks the quick function settings, a switch and a channel limit held between 1 and 16, as they
 * are read from an ini text, stored in the program's ini file and set directly. The program-wide
 * copy is filled by the ReadQuickFunctionSettings call without arguments.
 */
#include "ui/settings/QuickFunctionSettings.h"

#include "common/AppIni.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(QuickFunctionSettingsTest, StoredCountsAreClampedAndStartUpReadsThem)
{
    struct TCase
    {
        const char16_t *Text;
        bool OnlyEnabled;
        std::int32_t Channels;
    };
    // Without keys the limit is 8. Numbers outside the range move to its nearer end: 40 becomes 16
    // and 0 becomes 1.
    const TCase cases[] = {
        {u"", true, 8},
        {u"[Quick functions]\nOnly use enabled channels=0\nMax number of channels=3\n", false, 3},
        {u"[Quick functions]\nMax number of channels=40\n", true, 16},
        {u"[Quick functions]\nMax number of channels=0\n", true, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Text));
        TMemIniFile ini;
        ini.SetText(c.Text);
        EXPECT_EQ(ReadQuickFunctionSettings(ini),
                  (TQuickFunctionSettings{c.OnlyEnabled, c.Channels}));
    }

    testing::TTemporaryFolder folder;
    FinalizeAppIni();
    SetAppIniFileName((folder.Path() / "Kelvara.ini").u16string());
    {
        // The block ends this use of the ini before the settings are read back from it.
        TAppIniUse use;
        // 40 is beyond the limit on purpose; it must come back as 16.
        WriteQuickFunctionSettings(use.Ini(), {false, 40});
        use.Ini().UpdateFile();
    }
    ReadQuickFunctionSettings();
    EXPECT_EQ(QuickFunctionSettings(), (TQuickFunctionSettings{false, 16}));
    SetQuickFunctionSettings({true, -3});
    EXPECT_EQ(QuickFunctionSettings().MaxNumberOfChannels, 1);
    // Puts the defaults back, since the copy is shared with the tests that run later.
    SetQuickFunctionSettings({});
    FinalizeAppIni();
}

} // namespace
} // namespace kelvara
