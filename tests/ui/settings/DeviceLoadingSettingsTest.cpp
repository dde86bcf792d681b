/*
 * Maps stored counts to entries of three selection lists, and the text of an entry back to a
 * count. The same stored number goes through all three mappings, which differ in their offset and
 * in how they treat numbers beyond the list.
 */
#include "ui/settings/DeviceLoadingSettings.h"

#include <gtest/gtest.h>
#include <limits>

namespace kelvara {
namespace {

TEST(DeviceLoadingSettingsTest, StoredCountsChooseTheirEntries)
{
    constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
    struct TCase
    {
        std::int32_t Stored;
        std::int32_t AutoOpen;
        std::int32_t Instruments;
        std::int32_t Channels;
    };
    // The auto-open list has an entry for negative counts in front, so 4 is entry 5, while the
    // instruments use the count itself and the channels start at one, giving 3. For 16 the
    // auto-open list has no entry, -1; instruments stop at 10 and channels at 15.
    const TCase cases[] = {
        {Min, 0, 0, 0},
        {-1, 0, 0, 0},
        {0, 1, 0, 0},
        {4, 5, 4, 3},
        {10, 11, 10, 9},
        {16, -1, 10, 15},
        {25, -1, 10, 15},
        {Max, -1, 10, 15},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Stored);
        EXPECT_EQ(AutoOpenCountEntry(c.Stored), c.AutoOpen);
        EXPECT_EQ(InstrumentsInGraphEntry(c.Stored), c.Instruments);
        EXPECT_EQ(ChannelsInGraphEntry(c.Stored), c.Channels);
    }
    EXPECT_EQ(AutoOpenCountOfText(u"25"), 25);
    EXPECT_EQ(AutoOpenCountOfText(u"0"), 0);
    // Text that is no number gives -1, which the table above maps back to entry 0.
    EXPECT_EQ(AutoOpenCountOfText(u"All"), -1);
    EXPECT_EQ(AutoOpenCountOfText(u""), -1);
}

} // namespace
} // namespace kelvara
