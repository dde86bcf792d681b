#include "ui/settings/SettingsPages.h"

#include "common/TextTable.h"
#include "platform/rtl/Exception.h"
#include "support/CatalogueTexts.h"

#include <gmock/gmock.h>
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

// Every page of both trees reads with a capital first letter, as the program's texts give
// them: the channel toolbar page too, whose text also stands inside sentences ("1 channel").
TEST(SettingsPagesTest, EveryPageCaptionStartsWithACapital)
{
    const TJXIDWideStrings savedUI = UITexts;
    const TJXIDWideStrings savedEnglish = EnglishTexts;
    test::FillTextTablesFromCatalogue();
    std::vector<std::string> captions;
    for (const auto *rows : {&MainSettingsTree(), &GeneratorSettingsTree()}) {
        const auto root =
            BuildSettingsPages(*rows, u"Settings", [](std::string_view) { return true; });
        std::vector<const TSettingsPage *> pending{root.get()};
        while (!pending.empty()) {
            const TSettingsPage *page = pending.back();
            pending.pop_back();
            captions.push_back(WideToUtf8(page->Caption()));
            for (std::int32_t i = 0; i < page->Count(); ++i) {
                pending.push_back(&page->Items(i));
            }
        }
    }
    UITexts = savedUI;
    EnglishTexts = savedEnglish;
    EXPECT_GT(captions.size(), 30u);
    for (const std::string &caption : captions) {
        ASSERT_FALSE(caption.empty());
        EXPECT_FALSE(caption[0] >= 'a' && caption[0] <= 'z') << caption;
    }
    EXPECT_THAT(captions, ::testing::Contains("Channel"));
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

// The first size grows from 700 x 630 to what the tree's captions and the largest page
// need; a window of one page fits that page and its buttons; the screen bounds both.
TEST(SettingsPagesTest, TheFirstSizeFitsTheTreeAndTheLargestPage)
{
    struct TCase
    {
        const char *Name;
        TSettingsWindowSizeParts Parts;
        TSettingsWindowSize Expected;
    };
    const TCase cases[] = {
        {"small pages", {120, 300, true, 300, 200, 250, 0, 0}, {700, 630, 180}},
        {"wide captions", {230, 300, true, 480, 200, 250, 0, 0}, {6 + 230 + 6 + 480 + 6, 630, 230}},
        {"tall page", {150, 300, true, 400, 640, 250, 0, 0}, {700, 6 + 640 + 6 + 30, 180}},
        {"long tree", {150, 700, true, 400, 640, 250, 0, 0}, {700, 6 + 700 + 6 + 30, 180}},
        {"one page", {0, 0, false, 330, 80, 120, 0, 0}, {6 + 330 + 6, 6 + 80 + 6 + 30, 0}},
        {"one narrow page", {0, 0, false, 60, 80, 120, 0, 0}, {120, 6 + 80 + 6 + 30, 0}},
        {"small screen", {230, 700, true, 480, 640, 250, 600, 500}, {600, 500, 230}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SettingsWindowSize(c.Parts), c.Expected);
    }
}

// The window opens centred on its owner, moved back onto the screen with the room of its
// frame where it would pass an edge; larger than the screen, its title bar stays on it.
TEST(SettingsPagesTest, TheWindowOpensOverItsOwnerOnTheScreen)
{
    const TRect screen{0, 0, 1280, 1024};
    struct TCase
    {
        const char *Name;
        TRect Owner;
        TPoint Size;
        TPoint Expected;
    };
    const TCase cases[] = {
        {"centred", {100, 100, 900, 700}, {400, 300}, {300, 250}},
        {"past the right edge", {700, 100, 1260, 600}, {880, 630}, {1280 - 16 - 880, 35}},
        {"past the bottom edge", {100, 700, 500, 1020}, {300, 500}, {150, 1024 - 40 - 500}},
        {"past the left and top edges", {-300, -200, 100, 100}, {500, 400}, {0, 0}},
        {"larger than the screen", {0, 0, 1280, 1024}, {1400, 1100}, {0, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(SettingsWindowPlace(c.Owner, c.Size, screen), c.Expected);
    }
}

} // namespace
} // namespace kelvara
