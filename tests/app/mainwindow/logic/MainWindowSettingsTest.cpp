#include "app/mainwindow/logic/MainWindowSettings.h"

#include <gtest/gtest.h>
#include <string>

namespace kelvara {

inline void PrintTo(const TRect &r, std::ostream *out)
{
    *out << "(" << r.Left << "," << r.Top << ")-(" << r.Right << "," << r.Bottom << ")";
}

namespace {

TEST(MainWindowSettingsTest, WindowPlacementSwitch)
{
    const TRect bounds{100, 50, 900, 650};
    const TRect workArea{0, 0, 1920, 1040};
    const TRect desktop{0, 0, 1920, 1080};
    struct TCase
    {
        const char16_t *Value;
        TRect Expected;
    };
    const TCase cases[] = {
        {u"FULL", workArea},
        {u"full", workArea},
        {u"50%,50%", {480, 260, 1440, 780}},
        {u"800,600", {560, 220, 1360, 820}},
        {u"-100,10,400,300", {0, 10, 300, 310}},
        {u"0,0,100,100", {0, 0, 100, 100}},
        {u"1800,900,400,400", {1620, 880, 1920, 1080}},
        {u"10%,10%,50%,50%", {192, 104, 1152, 624}},
        {u"10,20,abc,300", bounds},
        {u"10,20,30", bounds},
        {u"", bounds},
        {u"50,%", bounds},
        {u"5%0,50", bounds},
        {u"99999999999,10", bounds},
        {u"10,,30,40", bounds},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(ApplyWindowPlacement(c.Value, bounds, workArea, desktop), c.Expected);
        // Exactly the values that keep the bounds are malformed here.
        EXPECT_EQ(IsWindowPlacementValue(c.Value), !(c.Expected == bounds));
    }
    // A work area that does not start at the origin (a panel on the left).
    EXPECT_EQ(ApplyWindowPlacement(u"50%,50%", bounds, {40, 0, 1960, 1040}, {0, 0, 2000, 1080}),
              (TRect{520, 260, 1480, 780}));
}

TEST(MainWindowSettingsTest, ObjectTreeWidthKeptWithinTheWindow)
{
    struct TCase
    {
        std::int32_t Stored;
        std::int32_t WindowWidth;
        std::int32_t Expected;
    };
    const TCase cases[] = {
        {0, 1024, 200},    // none kept
        {-40, 1024, 200},  // nonsense
        {29, 1024, 200},   // narrower than a panel can be dragged
        {30, 1024, 30},    // the narrowest
        {350, 1024, 350},  // as it was left
        {2000, 1024, 994}, // the graph area keeps its least width
        {500, 40, 30},     // a window too small for both
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Stored) + " in " + std::to_string(c.WindowWidth));
        EXPECT_EQ(ObjectTreePanelWidth(c.Stored, c.WindowWidth), c.Expected);
    }
}

TEST(MainWindowSettingsTest, NewerFileVersionIgnoresTheBuild)
{
    const auto version = [](std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) {
        return a << 48 | b << 32 | c << 16 | d;
    };
    EXPECT_TRUE(IsNewerFileVersion(version(2, 1, 0, 5), version(2, 0, 9, 9)));
    EXPECT_FALSE(IsNewerFileVersion(version(2, 0, 9, 20), version(2, 0, 9, 5)));
    EXPECT_FALSE(IsNewerFileVersion(version(2, 0, 9, 9), version(2, 1, 0, 5)));
    EXPECT_FALSE(IsNewerFileVersion(0, version(2, 0, 9, 9)));
    // Compared as signed numbers: a major part of 0x8000 or more reads as older.
    EXPECT_FALSE(IsNewerFileVersion(version(0x8000, 0, 0, 0), version(1, 0, 0, 0)));
}

TEST(MainWindowSettingsTest, DemonstrationMasks)
{
    ComputeSupportedDemoTypes();
    // CS11 1, CS21 4, CS21D 6, CP11 10, CS61 11, CS31 12, CS41D 15.
    EXPECT_EQ(SupportedDemoScopeTypes(), 0x9C52u);
    // The generators of CS11 (1) and CS31 (6).
    EXPECT_EQ(SupportedDemoGeneratorTypes(), 0x42u);
}

} // namespace
} // namespace kelvara
