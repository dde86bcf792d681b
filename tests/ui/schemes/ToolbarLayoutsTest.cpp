/*
 * Tests how toolbar layouts, which are comma-separated item names, are registered, stored, looked
 * up and compared. Built-in layouts go into a global registry and user layouts into an ini file
 * held in memory; a read asks the registry first, then the ini file, then the registry's Default
 * scheme. The remaining tests cover the text rules for separators and the toolbar's font size.
 */
#include "ui/schemes/ToolbarLayouts.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using TNames = std::vector<WideString>;

class ToolbarLayoutsTest : public ::testing::Test
{
protected:
    // The registry is global, so each test has to leave it empty or its schemes would show up in
    // the next one.
    ~ToolbarLayoutsTest() override { FreeToolbarLayouts(); }

    TMemIniFile Ini;
};

TEST_F(ToolbarLayoutsTest, SchemesAreListedPerToolbarInRegistrationOrderWhateverTheCase)
{
    RegisterToolbarLayout(u"Instrument", u"Default", u"A,B");
    RegisterToolbarLayout(u"Channel", u"Default", u"C");
    RegisterToolbarLayout(u"Instrument", u"Advanced", u"B");
    RegisterToolbarLayout(u"InstrumentX", u"Other", u"B");
    RegisterToolbarLayout(u"instrument", u"default", u"A"); // replaces, keeps its place
    RegisterToolbarLayout(u"Channel", u"Default", u"");     // removes

    TNames schemes{u"kept"};
    EXPECT_EQ(GetToolbarSchemes(u"Instrument", schemes), 2);
    // Names are appended and the result counts just the added ones. InstrumentX does not match,
    // although it begins with the same letters.
    EXPECT_EQ(schemes, (TNames{u"kept", u"Default", u"Advanced"}));
    TNames channel;
    EXPECT_EQ(GetToolbarSchemes(u"Channel", channel), 0);
    EXPECT_EQ(ReadToolbarLayout(Ini, u"INSTRUMENT", u"DEFAULT"), u"A");
}

TEST_F(ToolbarLayoutsTest, BuiltInLayoutsWinAndUnknownSchemesFallBackToTheDefault)
{
    RegisterToolbarLayout(u"Instrument", u"Default", u"A,B");
    RegisterToolbarLayout(u"Instrument", u"Single", u"A");
    WriteToolbarLayout(Ini, u"Instrument", u"Single", u"Z");
    WriteToolbarLayout(Ini, u"Instrument", u"Mine", u"B,A");
    WriteToolbarLayout(Ini, u"Generator", u"Mine", u"G");

    struct TCase
    {
        std::u16string_view Toolbar;
        std::u16string_view Scheme;
        std::u16string_view Layout;
    };
    const TCase cases[] = {
        {u"Instrument", u"Single", u"A"}, // a user layout of a built-in name is never read
        {u"Instrument", u"Mine", u"B,A"},
        {u"Instrument", u"Unknown", u"A,B"},
        {u"Generator", u"Mine", u"G"},
        {u"Generator", u"Unknown", u""}, // no built-in default: empty, which hides the toolbar
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Scheme));
        EXPECT_EQ(ReadToolbarLayout(Ini, c.Toolbar, c.Scheme), c.Layout);
    }

    TNames users{u"dropped"};
    EXPECT_EQ(ReadUserToolbarSchemes(Ini, u"Instrument", users), 2);
    // Unlike GetToolbarSchemes, this call replaces the vector's contents. It lists what is stored,
    // so Single appears even though its built-in layout wins.
    EXPECT_EQ(users, (TNames{u"Single", u"Mine"}));
    DeleteToolbarLayout(Ini, u"Instrument", u"Mine");
    // Each toolbar has a section of its own with one key per scheme; the chosen scheme is kept
    // apart, in the section Toolbars under the toolbar's name.
    EXPECT_FALSE(Ini.ValueExists(u"Toolbar.Instrument", u"Mine"));

    EXPECT_EQ(ReadToolbarScheme(Ini, u"Instrument"), u"Default");
    WriteToolbarScheme(Ini, u"Instrument", u"Single");
    EXPECT_EQ(Ini.ReadString(u"Toolbars", u"Instrument", u""), u"Single");
    EXPECT_EQ(ReadToolbarScheme(Ini, u"Instrument"), u"Single");
}

TEST_F(ToolbarLayoutsTest, LayoutsCompareByTheirItemsAndTrimTheirSeparators)
{
    const std::u16string_view sep1 = u"CustomizerUniqueSeparator1019971616";
    const std::u16string_view sep2 = u"CustomizerUniqueSeparator77";
    const std::u16string_view blank = u"CustomizerUniqueBlankSeparator5";
    const auto join = [](std::initializer_list<std::u16string_view> tokens) {
        WideString text;
        for (const std::u16string_view token : tokens) {
            if (!text.empty()) {
                text += u',';
            }
            text += token;
        }
        return text;
    };

    EXPECT_EQ(NormalizeToolbarLayout(join({u"A", sep1, blank})),
              u"A,CustomizerUniqueSeparator,CustomizerUniqueBlankSeparator");
    // Separators count as equal whatever digits end their names, and item names ignore case, but a
    // blank separator differs from a plain one.
    EXPECT_TRUE(SameToolbarLayout(join({u"TItemA", sep1, u"B"}), join({u"titema", sep2, u"b"})));
    EXPECT_FALSE(SameToolbarLayout(join({u"A", sep1, u"B"}), join({u"A", blank, u"B"})));
    EXPECT_FALSE(SameToolbarLayout(u"A", u""));
    EXPECT_TRUE(SameToolbarLayout(u"", u""));

    EXPECT_TRUE(IsEmptyToolbarLayout(u""));
    EXPECT_TRUE(IsEmptyToolbarLayout(join({sep1, blank, sep2})));
    EXPECT_FALSE(IsEmptyToolbarLayout(join({sep1, u"A"})));

    struct TCase
    {
        WideString Layout;
        WideString Trimmed;
    };
    // Separators at either end go, and of a run in the middle the last one stays with its digits:
    // sep2, blank leaves blank, while blank, sep1, sep2 leaves sep2.
    const TCase cases[] = {
        {join({sep1, u"A", sep2, blank, u"B", sep1}), join({u"A", blank, u"B"})},
        {join({sep1, blank}), u""},
        {u"", u""},
        {join({u"A", blank, sep1, sep2, u"B", u"C"}), join({u"A", sep2, u"B", u"C"})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Layout));
        EXPECT_EQ(TrimToolbarLayout(c.Layout), c.Trimmed);
    }
}

TEST(ToolbarTextPointSizeTest, RoundsEightPointsPerHundredPercentHalvesToEven)
{
    // Points are 8 x percent / 100: 110 gives 8.8 and so 9, 131 gives 10.48 and so 10, 44 gives
    // 3.52 and so 4.
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {100, 8}, {110, 9}, {75, 6}, {125, 10}, {131, 10}, {44, 4}, {0, 0}};
    for (const auto &[percent, points] : cases) {
        EXPECT_EQ(ToolbarTextPointSize(percent), points) << percent;
    }
}

} // namespace
} // namespace kelvara
