#include "app/startup/CommandLineSwitches.h"
#include "app/startup/ParamStringsTestSupport.h"
#include "common/TextTable.h"

#include <gtest/gtest.h>
#include <set>

namespace kelvara {
namespace {

using test::Rest;

TEST(FileSwitchCheckTest, TellsFileSwitchesFromOthers)
{
    for (const char16_t *item : {u"-d", u"/L", u"-sa", u"-GA", u"-s0", u"/g12", u"-x7"}) {
        EXPECT_TRUE(IsFileSwitch(item)) << WideToUtf8(item);
    }
    for (const char16_t *item :
         {u"d", u"-", u"-s", u"-g", u"-sb", u"-s1a", u"-1", u"-Description", u"-dd", u"-CC"}) {
        EXPECT_FALSE(IsFileSwitch(item)) << WideToUtf8(item);
    }
}

TEST(FileSwitchCheckTest, KeepsTheFirstDesktopAndRemovesMissingFiles)
{
    UITexts.AddItem(MissingFilesTextID, u"Missing:");
    const std::set<WideString> files{u"a.jxs", u"b.jxs", u"s.jxi"};
    const auto exists = [&files](const WideString &name) { return files.contains(name); };
    struct TCase
    {
        std::vector<WideString> Items;
        std::vector<WideString> Remaining;
        WideString Text;
        WideString MissingDesktop;
    };
    const TCase cases[] = {
        {{u"-d", u"a.jxs", u"-d", u"b.jxs"}, {u"-d", u"a.jxs"}, WideString(ExtraDesktopsText), u""},
        // Other switches beside one desktop say nothing.
        {{u"-Description", u"x", u"-DeleteRef", u"1,1", u"-d", u"a.jxs"},
         {u"-Description", u"x", u"-DeleteRef", u"1,1", u"-d", u"a.jxs"},
         u"",
         u""},
        // Every file switch whose value names no file goes, with the value listed.
        {{u"-l", u"gone.jxo", u"-s1", u"s.jxi", u"-ga", u"my file.jxi", u"-s", u"any"},
         {u"-s1", u"s.jxi", u"-s", u"any"},
         u"Missing: \"gone.jxo\" \"my file.jxi\"",
         u""},
        // The later desktop is removed first, so only a missing first one is listed.
        {{u"/D", u"none.jxs", u"-d", u"a.jxs", u"-l", u"x"},
         {},
         WideString(ExtraDesktopsText) + u"\r\nMissing: \"none.jxs\" \"x\"",
         u"none.jxs"},
        // The last item has no value and is not checked.
        {{u"-x", u"-l"}, {u"-x", u"-l"}, u"", u""},
    };
    for (const TCase &c : cases) {
        TParamStrings params;
        params.Add(u"/opt/kelvara");
        for (const WideString &item : c.Items) {
            params.Add(item);
        }
        const TFileSwitchCheck check = CheckFileSwitchItems(params, exists);
        EXPECT_EQ(Rest(params), c.Remaining) << WideToUtf8(c.Text);
        EXPECT_EQ(FileSwitchCheckText(check), c.Text);
        EXPECT_EQ(check.MissingDesktop, c.MissingDesktop) << WideToUtf8(c.Text);
    }
}

// A value that is more than missing (a folder, say) is named with its own message, after
// the list of those that are just missing; it is removed all the same.
TEST(FileSwitchCheckTest, NamesTheCauseOfAValueThatIsMoreThanMissing)
{
    UITexts.AddItem(MissingFilesTextID, u"Missing:");
    TParamStrings params;
    for (const char16_t *item : {u"/opt/kelvara", u"-d", u"dir", u"-l", u"gone.jxo"}) {
        params.Add(item);
    }
    const TFileSwitchCheck check =
        CheckFileSwitchItems(params, [](const WideString &) { return false; });
    EXPECT_EQ(check.MissingDesktop, u"dir");
    const auto causeOf = [](const WideString &value) {
        return value == u"dir" ? WideString(u"\"dir\" is a folder.") : WideString();
    };
    EXPECT_EQ(FileSwitchCheckText(check, causeOf),
              u"Missing: \"gone.jxo\"\r\n\"dir\" is a folder.");
    EXPECT_EQ(FileSwitchCheckText(check), u"Missing: \"dir\" \"gone.jxo\"");
}

TEST(FileSwitchCheckTest, InsertsIdentifiers)
{
    std::vector<std::uint32_t> list{2, 3};
    InsertCardinal(list, 1, 0);
    InsertCardinal(list, 4, -1);
    InsertCardinal(list, 9, 2);
    InsertCardinal(list, 5, 99);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 2, 9, 3, 4, 5}));
}

TEST(FileSwitchCheckTest, MakesHandedOverNamesFull)
{
    const std::set<WideString> files{u"/b/a.jxs", u"/b/s.jxs", u"/abs/x.jxo", u"/b/my,file.jxs"};
    const auto exists = [&files](const WideString &name) { return files.contains(name); };
    struct TCase
    {
        std::vector<WideString> Items;
        std::vector<WideString> Resolved;
        std::vector<WideString> Missing;
        std::vector<WideString> Files;
    };
    const TCase cases[] = {
        // File switches and the plain settings switches, also by the settings extension; the
        // files of the file switches are listed as given.
        {{u"-d", u"a.jxs", u"-s", u"s", u"/G", u"s.jxs", u"-l", u"/abs/x.jxo", u"-s1", u"s"},
         {u"-d",
          u"/b/a.jxs",
          u"-s",
          u"/b/s",
          u"/G",
          u"/b/s.jxs",
          u"-l",
          u"/abs/x.jxo",
          u"-s1",
          u"/b/s"},
         {},
         {u"a.jxs", u"/abs/x.jxo", u"s.jxs"}},
        // A plain s naming nothing here stays for the instance's own search; a file switch
        // naming nothing is listed and made full.
        {{u"-s", u"other", u"-s0", u"gone.jxi"},
         {u"-s", u"other", u"-s0", u"/b/gone.jxi"},
         {u"gone.jxi"},
         {}},
        // A save switch's file is always made full; a comma in the path gets quotes.
        {{u"-SaveImg", u"rel.png,Index=1", u"/saveall", u"\"my,file.jxs\",NoData"},
         {u"-SaveImg", u"/b/rel.png,Index=1", u"/saveall", u"\"/b/my,file.jxs\",NoData"},
         {},
         {}},
        {{u"-SaveScp", u"/abs/s.jxs", u"-SaveObj", u",NoData", u"-title", u"a.jxs"},
         {u"-SaveScp", u"/abs/s.jxs", u"-SaveObj", u",NoData", u"-title", u"a.jxs"},
         {},
         {}},
        // A last switch has no value.
        {{u"-x", u"y", u"-SaveImg"}, {u"-x", u"y", u"-SaveImg"}, {}, {}},
    };
    for (const TCase &c : cases) {
        const THandOverParameters result = ResolveHandOverParameters(c.Items, u"/b", u"jxs", exists);
        EXPECT_EQ(result.Items, c.Resolved) << WideToUtf8(c.Items.front());
        EXPECT_EQ(result.Missing, c.Missing) << WideToUtf8(c.Items.front());
        EXPECT_EQ(result.Files, c.Files) << WideToUtf8(c.Items.front());
    }
}

} // namespace
} // namespace kelvara
