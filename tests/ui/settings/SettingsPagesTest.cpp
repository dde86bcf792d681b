#include "ui/settings/SettingsPages.h"

#include "platform/rtl/Exception.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvara {
namespace {

// The page tree as "class(sub, sub)" text, grouping pages as "-".
std::string Shape(const TSettingsPage &page)
{
    std::string text = page.FrameClass().empty() ? "-" : page.FrameClass();
    if (page.Count() > 0) {
        text += "(";
        for (std::int32_t i = 0; i < page.Count(); ++i) {
            text += (i > 0 ? " " : "") + Shape(page.Items(i));
        }
        text += ")";
    }
    return text;
}

std::unique_ptr<TSettingsPage> Build(const std::vector<TSettingsPageRow> &rows,
                                     std::set<std::string> registered)
{
    return BuildSettingsPages(rows, u"Settings", [registered](std::string_view name) {
        return registered.count(std::string(name)) > 0;
    });
}

TEST(SettingsPagesTest, TreesShowOnlyRegisteredPagesAndNonEmptyGroups)
{
    struct TCase
    {
        std::set<std::string> Registered;
        const char *Main;
    };
    const TCase cases[] = {
        {{}, "-"},
        {{"TAppGeneralFrame", "TAppUpdatesFrame"}, "-(TAppGeneralFrame TAppUpdatesFrame)"},
        // A page that is not there groups its sub-pages that are.
        {{"TAnswersFrame", "TAppUpdatesFrame"}, "-(-(TAnswersFrame) TAppUpdatesFrame)"},
        // A grouping page is shown once one of its pages exists, nested ones too.
        {{"TSetGraphGeneral", "TCursorWindowFrame"}, "-(TSetGraphGeneral(-(TCursorWindowFrame)))"},
        {{"TMeterStdMeasurementsFrame", "TGeneratorSweepFrame"},
         "-(-(TMeterStdMeasurementsFrame) -(TGeneratorSweepFrame))"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(Shape(*Build(MainSettingsTree(), c.Registered)), c.Main);
    }

    const std::set<std::string> generator{"TGeneratorLoadingFrame", "TToolbarSizeGeneratorFrame",
                                          "TToolbarFrameGeneratorTop", "TToolbarFrameGeneratorBottom",
                                          "TGeneratorSweepFrame", "TGeneratorAppearanceFrame"};
    EXPECT_EQ(Shape(*Build(GeneratorSettingsTree(), generator)),
              "-(TGeneratorLoadingFrame TGeneratorAppearanceFrame "
              "TToolbarSizeGeneratorFrame(TToolbarFrameGeneratorTop TToolbarFrameGeneratorBottom) "
              "TGeneratorSweepFrame)");
    auto root = Build(MainSettingsTree(), {"TAppUpdatesFrame"});
    EXPECT_EQ(root->Caption(), u"Settings");
    EXPECT_THROW(root->Items(1), Exception);
}

TEST(SettingsPagesTest, ButtonStates)
{
    using enum TFrameSaveMode;
    // Two frames in fsAll: the first turns invalid, then valid again while the other is valid.
    bool ok = true;
    ok = OkEnabledAfterValidChange(fsAll, ok, true, false, false, false);
    EXPECT_FALSE(ok);
    ok = OkEnabledAfterValidChange(fsAll, ok, true, true, true, true);
    EXPECT_TRUE(ok);
    // Both invalid, one turns valid: OK stays off until every frame is valid.
    EXPECT_FALSE(OkEnabledAfterValidChange(fsAll, false, true, true, true, false));
    EXPECT_FALSE(OkEnabledAfterValidChange(fsActive, true, false, true, true, true));
    EXPECT_TRUE(OkEnabledAfterValidChange(fsActive, false, true, true, false, false));

    EXPECT_TRUE(ApplyEnabledAfterCanApplyChange(fsAll, true, false, true, true));
    EXPECT_TRUE(ApplyEnabledAfterCanApplyChange(fsAll, true, false, false, true));
    EXPECT_FALSE(ApplyEnabledAfterCanApplyChange(fsAll, true, false, false, false));
    EXPECT_FALSE(ApplyEnabledAfterCanApplyChange(fsActive, true, false, true, true));
    EXPECT_TRUE(ApplyEnabledAfterCanApplyChange(fsActive, true, true, false, true));
}

TEST(SettingsPagesTest, FrameNamesAndLinkPlaces)
{
    EXPECT_EQ(SettingsFrameName("TLinkedSettingsFrame", true, 0, 0), "TLinkedSettingsFrame_root");
    EXPECT_EQ(SettingsFrameName("TLinkedSettingsFrame", false, 1, 0), "TLinkedSettingsFrame_Level1Index0");
    EXPECT_NE(SettingsFrameName("F", false, 0, 5), SettingsFrameName("F", false, 1, 5));
    EXPECT_EQ(LinkedLabelTop(0, 13), 10);
    EXPECT_EQ(LinkedLabelTop(2, 13), 46);
}

} // namespace
} // namespace kelvara
