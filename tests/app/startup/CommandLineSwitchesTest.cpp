#include "app/startup/CommandLineSwitches.h"

#include "app/startup/ParamStringsTestSupport.h"
#include "common/TextTable.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace kelvara {
namespace {

// Files by name: the root form of a chunk file ("" for another existing file) and whether
// the program loads it. Full paths are the names under "/cwd/"; resolving finds a name, or
// the name with ".jxi" added.
class TTableProbe final : public TSwitchFileProbe
{
public:
    struct TFile
    {
        std::string Form;
        bool Loadable = true;
    };
    std::map<WideString, TFile> Files;

    WideString FullPath(const WideString &name) const override
    {
        return name.starts_with(u'/') ? name : u"/cwd/" + name;
    }
    WideString Resolve(const WideString &name) const override
    {
        for (const WideString &candidate : {FullPath(name), FullPath(name + u".jxi")}) {
            if (Files.contains(candidate)) {
                return candidate;
            }
        }
        return {};
    }
    bool HasRootForm(const WideString &fileName, std::string_view formType) const override
    {
        const auto found = Files.find(fileName);
        return found != Files.end() && found->second.Form == formType;
    }
    bool IsObjectFile(const WideString &fileName) const override
    {
        return HasRootForm(fileName, "SRC ") || HasRootForm(fileName, "OBGP");
    }
    bool IsLoadable(const WideString &fileName) const override
    {
        const auto found = Files.find(fileName);
        return found != Files.end() && found->second.Loadable;
    }
};

TTableProbe StandardProbe()
{
    TTableProbe probe;
    probe.Files = {{u"/cwd/a.jxi", {"INST"}},
                   {u"/cwd/b.jxi", {"INST"}},
                   {u"/cwd/gen.jxi", {"AWG "}},
                   {u"/cwd/obj.jxo", {"SRC "}},
                   {u"/cwd/grp.jxo", {"OBGP"}},
                   {u"/cwd/notes.txt", {"", false}},
                   {u"/cwd/old.jxs", {"DESK"}}};
    return probe;
}

void FillCommandLine(TParamStrings &params, std::initializer_list<const char16_t *> items)
{
    params.Clear();
    params.Add(u"/opt/kelvara");
    for (const char16_t *item : items) {
        params.Add(item);
    }
}

using test::Rest;

TEST(CommandLineSwitchesTest, ChoosesTheSettingsFileOfEachInstrument)
{
    const TTableProbe probe = StandardProbe();
    // One round over the instruments of a kind: the files they get, in order, and what the
    // store keeps afterwards.
    struct TCase
    {
        std::initializer_list<const char16_t *> Items;
        std::int32_t Kind;
        std::int32_t Instruments;
        std::vector<WideString> Files;
        std::vector<WideString> Remaining;
    };
    const TCase cases[] = {
        // The specific switch wins, unchanged; the one for all kinds stays for the others.
        {{u"-s0", u"a.jxi", u"-sa", u"b"}, 0, 2, {u"a.jxi", u"/cwd/b.jxi"}, {u"-sa", u"b"}},
        {{u"/S1", u"x.jxi"}, 0, 2, {u"", u"x.jxi"}, {}},
        // The plain switch goes to the first instrument only.
        {{u"-s", u"a.jxi"}, 0, 2, {u"/cwd/a.jxi", u""}, {}},
        // An l file of the kind's settings form does the same; other l files stay.
        {{u"-l", u"obj.jxo", u"-L", u"b.jxi"}, 0, 2, {u"/cwd/b.jxi", u""}, {u"-l", u"obj.jxo"}},
        // Generators look for their own letter and form.
        {{u"-l", u"a.jxi", u"-l", u"gen.jxi"}, 1, 1, {u"/cwd/gen.jxi"}, {u"-l", u"a.jxi"}},
        {{u"-g0", u"gen.jxi", u"-s0", u"a.jxi"}, 1, 1, {u"gen.jxi"}, {u"-s0", u"a.jxi"}},
        // A switch without a value applies nothing and stays.
        {{u"-s0"}, 0, 1, {u""}, {u"-s0"}},
        // sa naming no file gives no file but still keeps the plain switch for later.
        {{u"-sa", u"missing", u"-s", u"a.jxi"}, 0, 1, {u""}, {u"-sa", u"missing", u"-s", u"a.jxi"}},
    };
    for (const TCase &c : cases) {
        TParamStrings params;
        FillCommandLine(params, c.Items);
        bool used = false;
        std::vector<WideString> files;
        for (std::int32_t i = 0; i < c.Instruments; ++i) {
            files.push_back(ChooseSettingsFile(params, c.Kind, i, used, probe).FileName);
        }
        EXPECT_EQ(files, c.Files) << WideToUtf8(c.Items.begin()[0]);
        EXPECT_EQ(Rest(params), c.Remaining) << WideToUtf8(c.Items.begin()[0]);
    }
}

TEST(CommandLineSwitchesTest, UnspecificSettingsApplyOncePerRound)
{
    const TTableProbe probe = StandardProbe();
    TParamStrings params;
    FillCommandLine(params, {u"-s", u"a.jxi"});
    bool used = true;
    EXPECT_EQ(ChooseSettingsFile(params, 0, 0, used, probe).FileName, u"");
    EXPECT_EQ(params.Count(), 3) << "an earlier round's file blocks the plain switch";
    used = false;
    const TSettingsFileChoice choice = ChooseSettingsFile(params, 0, 0, used, probe);
    EXPECT_EQ(choice.FileName, u"/cwd/a.jxi");
    EXPECT_EQ(choice.Value, u"a.jxi");
    EXPECT_TRUE(used);
    // Nothing found leaves the mark clear for the next instrument.
    used = false;
    EXPECT_EQ(ChooseSettingsFile(params, 0, 1, used, probe).FileName, u"");
    EXPECT_FALSE(used);
}

TEST(CommandLineSwitchesTest, TakesObjectFilesAndSortsUnusedFiles)
{
    const TTableProbe probe = StandardProbe();
    TParamStrings params;
    FillCommandLine(
        params,
        {u"-l", u"a.jxi", u"-l", u"obj.jxo", u"-title", u"T", u"-l", u"/cwd/grp.jxo", u"-l"});
    std::vector<WideString> objects;
    std::int32_t from = 0;
    for (WideString f = TakeObjectFileSwitch(params, from, probe); !f.empty();
         f = TakeObjectFileSwitch(params, from, probe)) {
        objects.push_back(f);
    }
    EXPECT_EQ(objects, (std::vector<WideString>{u"/cwd/obj.jxo", u"/cwd/grp.jxo"}));
    EXPECT_EQ(Rest(params), (std::vector<WideString>{u"-l", u"a.jxi", u"-title", u"T", u"-l"}));

    FillCommandLine(
        params,
        {u"-l", u"nothere.jxo", u"-l", u"old.jxs", u"-l", u"notes.txt", u"-l", u"a.jxi", u"-l"});
    const TUnusedFileSwitches unused = TakeUnusedFileSwitches(params, probe);
    EXPECT_EQ(unused.NotLoadable, (std::vector<WideString>{u"nothere.jxo", u"notes.txt"}));
    EXPECT_EQ(unused.Loadable, (std::vector<WideString>{u"old.jxs", u"a.jxi"}));
    EXPECT_EQ(Rest(params), (std::vector<WideString>{u"-l"})) << "a switch without a value stays";
}

TEST(CommandLineSwitchesTest, UnusedFilesMessageLeavesOutAnEmptyList)
{
    UITexts.AddItem(NotLoadableFilesTextID, u"Cannot load:");
    UITexts.AddItem(UnusedFilesTextID, u"Not used:");
    EXPECT_EQ(UnusedFileSwitchesText({{u"x", u"y"}, {u"z"}}), u"Cannot load: x, y.\nNot used: z.");
    EXPECT_EQ(UnusedFileSwitchesText({{}, {u"z"}}), u"Not used: z.");
    EXPECT_EQ(UnusedFileSwitchesText({{u"x"}, {}}), u"Cannot load: x.");
    EXPECT_EQ(UnusedFileSwitchesText({}), u"");
}

TEST(CommandLineSwitchesTest, ParsesGraphLineReferences)
{
    struct TCase
    {
        const char16_t *Text;
        std::int32_t Graphs;
        bool Valid;
        std::int32_t First, Last, Line;
    };
    const TCase cases[] = {
        {u"all,a", 3, true, 0, 2, -1},
        {u"A,ALL", 1, true, 0, 0, -1},
        {u"2,3", 3, true, 1, 1, 2},
        {u"1,1", 1, true, 0, 0, 0},
        {u"3,1", 2, false, 0, 0, 0}, // no such graph
        {u"0,1", 3, false, 0, 0, 0}, // numbers start at 1
        {u"1,0", 3, false, 0, 0, 0},
        {u"1,x", 3, false, 0, 0, 0},
        {u"x,1", 3, false, 0, 0, 0},
        {u"1", 3, false, 0, 0, 0}, // exactly two fields
        {u"1,1,1", 3, false, 0, 0, 0},
        {u"", 3, false, 0, 0, 0},
        {u"-2147483648,1", 3, false, 0, 0, 0},
        {u"1,2147483647", 1, true, 0, 0, 2147483646},
        {u"all,1", 0, true, 0, -1, 0}, // no graphs: nothing to walk
    };
    for (const TCase &c : cases) {
        std::int32_t first = 0, last = 0, line = 0;
        const bool valid = ParseGraphLineRef(c.Text, c.Graphs, first, last, line);
        EXPECT_EQ(valid, c.Valid) << WideToUtf8(c.Text);
        if (valid && c.Valid) {
            EXPECT_EQ(first, c.First) << WideToUtf8(c.Text);
            EXPECT_EQ(last, c.Last) << WideToUtf8(c.Text);
            EXPECT_EQ(line, c.Line) << WideToUtf8(c.Text);
        }
    }
}

TEST(CommandLineSwitchesTest, LeftoversAreWhatNoStepUsed)
{
    struct TCase
    {
        std::initializer_list<const char16_t *> Items;
        std::vector<WideString> Leftovers;
    };
    const TCase cases[] = {
        {{u"-title", u"Lab", u"-SaveImage", u"x.png", u"bench.jxs"},
         {u"-SaveImage", u"x.png", u"bench.jxs"}},
        {{u"/CC", u"-clearobjects", u"-SA", u"a.jxi", u"-ga", u"g.jxi"}, {}},
        // The item after a kept switch is its value, even one that looks like a switch (an
        // absolute path).
        {{u"-title", u"-l", u"-sa", u"/home/a.jxi", u"/x"}, {u"/x"}},
        {{u"-sa"}, {}},
        {{u"-s0", u"a.jxi", u"-", u""}, {u"-s0", u"a.jxi", u"-", u""}},
    };
    for (const TCase &c : cases) {
        TParamStrings params;
        FillCommandLine(params, c.Items);
        EXPECT_EQ(LeftoverItems(params), c.Leftovers) << WideToUtf8(c.Items.begin()[0]);
    }
    UITexts.AddItem(LeftoverItemsTextID, u"Unused:");
    EXPECT_EQ(LeftoverItemsText({u"-x", u"my file.txt"}), u"Unused: -x \"my file.txt\"");
    EXPECT_EQ(LeftoverItemsText({}), u"");
}

} // namespace
} // namespace kelvara
