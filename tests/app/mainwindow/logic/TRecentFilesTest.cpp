/*
 * Exercises the recent files list, first its order, duplicates and size limits in memory, then a
 * round trip through an ini section.
 */
#include "app/mainwindow/logic/TRecentFiles.h"

#include "platform/rtl/TMemIniFile.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using TNames = std::vector<WideString>;

TEST(RecentFilesTest, TheNewestFileIsFirstOnceAndTheOldestGoBeyondTheMaximum)
{
    TRecentFiles files;
    files.SetMaxCount(3);
    // With a maximum of 3, the list grows to c, b, a with the empty name ignored; adding a again
    // moves it to the front, and d then pushes out b.
    for (const char16_t *name : {u"a", u"b", u"", u"c", u"a", u"d"}) {
        files.Add(name);
    }
    EXPECT_EQ(files.Items(), (TNames{u"d", u"a", u"c"}));
    files.SetMaxCount(1);
    EXPECT_EQ(files.Items(), TNames{u"d"});
    files.SetMaxCount(-4);
    EXPECT_EQ(files.MaxCount(), 0);
    files.Add(u"e");
    EXPECT_TRUE(files.Items().empty());
    files.SetMaxCount(99);
    EXPECT_EQ(files.MaxCount(), 20);
}

TEST(RecentFilesTest, TheListIsKeptInItsSectionOfTheSettingsFile)
{
    TMemIniFile ini;
    // Count=4 keeps File5 from being read; the empty File2 and the repeated File3 are skipped,
    // leaving two names.
    ini.SetText(u"[Recent files]\nCount=4\nEmbedded=0\nFile1=/x/b.jxs\nFile2=\nFile3=/x/b.jxs\n"
                u"File4=/x/c.jxs\nFile5=/x/beyond.jxs\n");
    TRecentFiles files;
    files.Read(ini, u"Recent files");
    EXPECT_EQ(files.MaxCount(), 4);
    EXPECT_EQ(files.Items(), (TNames{u"/x/b.jxs", u"/x/c.jxs"}));

    files.Add(u"/x/a.jxs");
    files.SetMaxCount(2);
    // Only two names remain, so the old File3 to File5 keys must disappear from the section.
    files.Write(ini, u"Recent files");
    EXPECT_EQ(ini.GetText(),
              u"[Recent files]\r\nCount=2\r\nEmbedded=0\r\nFile1=/x/a.jxs\r\nFile2=/x/b.jxs\r\n");
    TRecentFiles again;
    again.Read(ini, u"Recent files");
    EXPECT_EQ(again.Items(), files.Items());
}

} // namespace
} // namespace kelvara
