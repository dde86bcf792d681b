#include "processing/blocks/DataCollectorFrameRules.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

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
    const TCase cases[] = {
        {{false, u"/a"}, false, false, true},
        {{false, u"/b"}, false, false, true},
        {{true, u""}, false, true, false},
        {{true, u"/missing"}, false, true, false},
        {{true, u"/there"}, true, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Shown.UserFolder));
        const TDataCollectorFrameStates states =
            DataCollectorFrameStates(c.Shown, current, c.FolderExists);
        EXPECT_EQ(c.Modified, states.Modified);
        EXPECT_EQ(c.CanApply, states.CanApply);
    }
    EXPECT_TRUE(DataCollectorFrameStates({true, u"/b"}, {true, u"/a"}, true).Modified);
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
