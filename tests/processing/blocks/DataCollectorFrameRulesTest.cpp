#include "processing/blocks/DataCollectorFrameRules.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

// Apply has something to do only when the page shows other sound settings than it loaded:
// a page that was only visited offers nothing.
TEST(DataCollectorFrameRulesTest, ModifiedAndCanApplyFollowTheControls)
{
    struct TCase
    {
        TDataCollectorFrameSettings Shown;
        bool FolderExists;
        bool Modified;
        bool CanApply;
    };
    const TDataCollectorFrameSettings current{false, u"/a"};
    const TDataCollectorFrameSettings loaded{false, u"/a"};
    const TCase cases[] = {
        {{false, u"/a"}, false, false, false},
        {{false, u"/b"}, false, false, false},
        {{true, u""}, false, true, false},
        {{true, u"/missing"}, false, true, false},
        {{true, u"/there"}, true, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Shown.UserFolder));
        const TDataCollectorFrameStates states =
            DataCollectorFrameStates(c.Shown, current, loaded, c.FolderExists);
        EXPECT_EQ(c.Modified, states.Modified);
        EXPECT_EQ(c.CanApply, states.CanApply);
    }
    EXPECT_TRUE(DataCollectorFrameStates({true, u"/b"}, {true, u"/a"}, loaded, true).Modified);
    // Back to the standard folder after a user's folder was loaded: something to apply.
    EXPECT_TRUE(
        DataCollectorFrameStates({false, u"/a"}, {false, u"/a"}, {true, u"/a"}, false).CanApply);
    // The user's folder chosen again after a radio click, as loaded: nothing.
    EXPECT_FALSE(
        DataCollectorFrameStates({true, u"/a"}, {true, u"/a"}, {true, u"/a"}, true).CanApply);
}

TEST(DataCollectorFrameRulesTest, SettingsReadTheirDefaultsAndWriteBothKeys)
{
    TMemIniFile ini;
    EXPECT_EQ((TDataCollectorFrameSettings{false, u""}), ReadDataCollectorFrameSettings(ini));
    WriteDataCollectorFrameSettings(ini, {true, u"/data/series"});
    EXPECT_EQ((TDataCollectorFrameSettings{true, u"/data/series"}),
              ReadDataCollectorFrameSettings(ini));
}

} // namespace
} // namespace kelvara
