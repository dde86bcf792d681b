/*
 * Runs GetDataCollectorSavePath over a table of settings texts and home folders, each parsed into
 * a fresh in-memory settings file, and compares the folder it returns.
 */
#include "processing/blocks/DataCollectorFolder.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(DataCollectorFolderTest, TheUserFolderCountsOnlyWhenItIsSwitchedOn)
{
    struct TCase
    {
        const char *Ini;
        const char16_t *Home;
        const char16_t *Expected;
    };
    // The user's path needs both keys: the path without the switch, or the switch without a path,
    // gives the standard folder below the home. With no home and no settings the result is empty.
    const TCase cases[] = {
        {"", u"/home/a/Documents", u"/home/a/Documents/Velmor/Kelvara"},
        {"", u"", u""},
        {"[DataCollector]\nUserAutoSavePath=/data/series\n",
         u"/home/a/Documents",
         u"/home/a/Documents/Velmor/Kelvara"},
        {"[DataCollector]\nUseUserAutoSavePath=1\nUserAutoSavePath=/data/series\n",
         u"/home/a/Documents",
         u"/data/series"},
        {"[DataCollector]\nUseUserAutoSavePath=1\n",
         u"/home/a/Documents",
         u"/home/a/Documents/Velmor/Kelvara"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ini);
        TMemIniFile ini;
        ini.SetText(Utf8ToWide(c.Ini));
        EXPECT_EQ(GetDataCollectorSavePath(ini, c.Home), c.Expected);
    }
}

} // namespace
} // namespace kelvara
