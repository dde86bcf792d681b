/*
 * Checks how ini text reaches the global graph options: each case parses a text, calls
 * LoadGraphOptions and compares five globals with the expected values. A missing section, a
 * missing key or an unusable value gives the default.
 */
#include "display/lines/GraphOptions.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(GraphOptionsTest, ReadFromSectionGraphGeneralWithDefaultsForMissingKeys)
{
    struct Case
    {
        const char16_t *text;
        std::int32_t iconSize;
        bool onlyOnPaint, xorPen, refData, refBase;
    };
    // An icon size of 0 or 5000 gives the default 24, while 256 is accepted. A bad icon size does
    // not keep the flag after it from being read.
    const Case cases[] = {
        {u"", 24, true, true, false, false},
        {u"[Other]\nIconSize=16\nDrawXOR=0\n", 24, true, true, false, false},
        {u"[GraphGeneral]\nIconSize=16\nDrawOnlyOnPaint=0\nDrawXOR=0\n"
         u"IgnoreRefDataRange=1\nIgnoreRefBaseRange=1\n",
         16,
         false,
         false,
         true,
         true},
        {u"[GraphGeneral]\nIconSize=big\nIgnoreRefBaseRange=1\n", 24, true, true, false, true},
        {u"[GraphGeneral]\nIconSize=0\n", 24, true, true, false, false},
        {u"[GraphGeneral]\nIconSize=5000\n", 24, true, true, false, false},
        {u"[GraphGeneral]\nIconSize=256\n", 256, true, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::u16string(c.text).size());
        // Every global starts at a value the case does not expect, so a load that leaves it
        // untouched fails.
        GraphIconSize = -1;
        GraphDrawOnlyOnPaint = !c.onlyOnPaint;
        GraphDrawXOR = !c.xorPen;
        IgnoreRefDataRange = !c.refData;
        IgnoreRefBaseRange = !c.refBase;
        TMemIniFile ini;
        ini.SetText(c.text);
        LoadGraphOptions(ini);
        EXPECT_EQ(c.iconSize, GraphIconSize);
        EXPECT_EQ(c.onlyOnPaint, GraphDrawOnlyOnPaint);
        EXPECT_EQ(c.xorPen, GraphDrawXOR);
        EXPECT_EQ(c.refData, IgnoreRefDataRange);
        EXPECT_EQ(c.refBase, IgnoreRefBaseRange);
    }
    // The globals outlive this test, so they go back to the values an empty ini gives.
    GraphIconSize = 24;
    GraphDrawOnlyOnPaint = GraphDrawXOR = true;
    IgnoreRefDataRange = IgnoreRefBaseRange = false;
}

} // namespace
} // namespace kelvara
