/*
 * Checks the list of command line items, the store that takes over command lines while the program
 * runs, and the reader for comma-separated fields inside one item. Searches return an index or -1,
 * and reads can remove the switch together with its values. The store announces new content
 * through a callback. BeginUpdate and EndUpdate nest, and while a hold lasts, command lines handed
 * over are buffered and announcements wait.
 */
#include "app/startup/TParamStrings.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

std::vector<WideString> Items(std::initializer_list<const char16_t *> items)
{
    return {items.begin(), items.end()};
}

void FillList(TParamStrings &list, const std::vector<WideString> &items)
{
    list.Clear();
    for (const WideString &item : items) {
        list.Add(item);
    }
}

TEST(TParamStringsTest, SearchesSwitchesAndSwitchLessItems)
{
    // The table names its operations so that one loop can run searches with different signatures.
    // FindSwitch and FindSwitchLess take no switch name, hence the nullptr in their rows.
    enum TOperation { IndexOfSwitch, IndexOfSwitchCase, FindSwitch, FindSwitchLess };
    struct TCase
    {
        std::vector<WideString> List;
        TOperation Operation;
        const char16_t *Switch;
        std::int32_t From;
        std::int32_t Expected;
    };
    // A match needs one - or / and then the whole name, so neither -dx nor --d is found as d, and
    // the start index itself is searched. FindSwitchLess skips the value after a switch, but a
    // switch directly followed by another has none: in -x -y v b.txt, v belongs to -y and the
    // result is 4. From index 0 it finds the program's own path, so a search for real items starts
    // at 1.
    const TCase cases[] = {
        {Items({u"program", u"/D", u"x"}), IndexOfSwitch, u"d", 0, 1},
        {Items({u"program", u"/D", u"x"}), IndexOfSwitchCase, u"d", 0, -1},
        {Items({u"program", u"-dx", u"-d"}), IndexOfSwitch, u"d", 0, 2},
        {Items({u"program", u"-d", u"-d"}), IndexOfSwitch, u"d", 2, 2},
        {Items({u"program", u"d", u"--d"}), IndexOfSwitch, u"d", 0, -1},
        {Items({u"program", u"", u"x", u"/y"}), FindSwitch, nullptr, 0, 3},
        {Items({u"program", u"-d", u"desk.jxs", u"file.jxs"}), FindSwitchLess, nullptr, 1, 3},
        {Items({u"program", u"-x", u"-y", u"v", u"b.txt"}), FindSwitchLess, nullptr, 1, 4},
        {Items({u"program", u"-x", u"-y", u"v"}), FindSwitchLess, nullptr, 1, -1},
        {Items({u"program", u"-x", u"", u"v"}), FindSwitchLess, nullptr, 1, 3},
        {Items({u"program", u"-x", u"-y", u"v"}), FindSwitchLess, nullptr, 0, 0},
    };
    TParamStrings list;
    for (const TCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        FillList(list, c.List);
        std::int32_t result = 0;
        switch (c.Operation) {
        case IndexOfSwitch:
            result = list.IndexOfSwitch(c.Switch, false, c.From);
            break;
        case IndexOfSwitchCase:
            result = list.IndexOfSwitch(c.Switch, true, c.From);
            break;
        case FindSwitch:
            result = list.FindSwitch(c.From);
            break;
        case FindSwitchLess:
            result = list.FindSwitchLess(c.From);
            break;
        }
        EXPECT_EQ(result, c.Expected);
    }
}

TEST(TParamStringsTest, ReadsAndConsumesSwitchValues)
{
    TParamStrings list;
    WideString value = u"unchanged";

    FillList(list, Items({u"program", u"-d", u"-l"}));
    // Unlike FindSwitchLess, a read takes the next item as the value even if it looks like a
    // switch, so -l is consumed here.
    EXPECT_TRUE(list.ReadSwitchedParam(u"d", value, /*bRemoveParams=*/true, false));
    EXPECT_EQ(value, u"-l");
    EXPECT_EQ(list.Items(), Items({u"program"}));

    // A switch at the end has no value: nothing is read or deleted.
    value = u"unchanged";
    FillList(list, Items({u"program", u"x", u"-d"}));
    EXPECT_FALSE(list.ReadSwitchedParam(u"d", value, true, false));
    EXPECT_EQ(value, u"unchanged");
    EXPECT_EQ(list.Count(), 3);

    std::vector<WideString> values{u"stale"};
    FillList(list, Items({u"program", u"-MWS", u"a", u"b", u"c"}));
    // Three items follow the switch and five are wanted. The call fails and empties the output,
    // unlike the single read, which leaves its value alone. The list stays whole, as the next call
    // shows by still finding the switch.
    EXPECT_FALSE(list.ReadSwitchedParams(u"mws", 5, values, true, false));
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(list.ReadSwitchedParams(u"mws", 2, values, true, false));
    EXPECT_EQ(values, Items({u"a", u"b"}));
    EXPECT_EQ(list.Items(), Items({u"program", u"c"}));

    FillList(list, Items({u"program", u"-a", u"1", u"-b", u"2"}));
    // The indices refer to the list before any deletion: -a, 1 and 2 go, and -b at index 3
    // remains. Applied one by one in ascending order without correction, they would hit the wrong
    // items.
    const std::int32_t indices[] = {1, 2, 4};
    list.DeleteItems(indices);
    EXPECT_EQ(list.Items(), Items({u"program", u"-b"}));
}

class TAppParamStringsTest : public ::testing::Test
{
protected:
    // The path at index 0 survives a hand-over; the -x behind it is there to be replaced.
    TAppParamStrings Store{Items({u"/opt/kelvara", u"-x"})};
    std::vector<std::vector<WideString>> Announced;

    void SetUp() override
    {
        Store.SetOnNewParams(
            [this](TParamStrings &sender) { Announced.push_back(sender.Items()); });
    }
};

TEST_F(TAppParamStringsTest, HandOverReplacesTheContentBehindTheProgramPath)
{
    // Line ends separate the items, so the space in the file name does not split it.
    EXPECT_EQ(Store.HandOver(u"-d\r\nx y.jxs\r\n"), 0);
    ASSERT_EQ(Announced.size(), 1u);
    EXPECT_EQ(Announced[0], Items({u"/opt/kelvara", u"-d", u"x y.jxs"}));
    EXPECT_EQ(Store.Items(), Announced[0]);

    // An empty hand-over delivers nothing.
    EXPECT_EQ(Store.HandOver(u""), 0);
    EXPECT_EQ(Announced.size(), 1u);
}

TEST_F(TAppParamStringsTest, HandOversDuringAHoldAreDeliveredOneAtATimeInOrder)
{
    // The window's announcement handler holds the store again until it has treated the
    // content, so each end of that hold delivers the next buffered command line.
    std::int32_t holds = 0;
    // This replaces the handler from SetUp.
    Store.SetOnNewParams([&](TParamStrings &sender) {
        Announced.push_back(sender.Items());
        sender.BeginUpdate();
        ++holds;
    });
    Store.BeginUpdate();
    Store.HandOver(u"a\r\n");
    Store.HandOver(u"b\r\nc\r\n");
    EXPECT_TRUE(Announced.empty());
    EXPECT_EQ(Store.BufferedCount(), 2u);

    // The count falls to 0 and a is delivered, but the handler raises it to 1 again at once, so b
    // and c have to wait for the next EndUpdate.
    Store.EndUpdate();
    ASSERT_EQ(Announced.size(), 1u);
    EXPECT_EQ(Announced[0], Items({u"/opt/kelvara", u"a"}));
    Store.HandOver(u"d\r\n"); // waits behind the others, although it arrives mid-way
    Store.EndUpdate();
    ASSERT_EQ(Announced.size(), 2u);
    EXPECT_EQ(Announced[1], Items({u"/opt/kelvara", u"b", u"c"}));
    Store.EndUpdate();
    ASSERT_EQ(Announced.size(), 3u);
    EXPECT_EQ(Announced[2], Items({u"/opt/kelvara", u"d"}));
    // This ends the third handler's hold with nothing left in the buffer. Four EndUpdate calls now
    // balance the test's one BeginUpdate and the handler's three.
    Store.EndUpdate();
    EXPECT_EQ(Announced.size(), 3u);
    EXPECT_EQ(holds, 3);
    EXPECT_EQ(Store.UpdateCount(), 0);
}

TEST_F(TAppParamStringsTest, AReplacementDuringAHoldIsAnnouncedOnceAtItsEnd)
{
    Store.BeginUpdate();
    Store.BeginUpdate();
    // SetText replaces the whole list including the program path, so /p stands at index 0, where
    // HandOver would have kept the old path.
    Store.SetText(u"/p\r\n-l\r\n");
    Store.EndUpdate();
    EXPECT_TRUE(Announced.empty());
    Store.EndUpdate();
    ASSERT_EQ(Announced.size(), 1u);
    EXPECT_EQ(Announced[0], Items({u"/p", u"-l"}));
}

TEST(TSubParamsTest, ReadsFieldsLikeAnIniSection)
{
    TSubParams params(u"File=a.png,NoData,w=1024");
    // Names are compared without regard to case, so file finds File. A field without an equals
    // sign reads as a true flag, and a field that is absent gives the caller's default, here -7
    // for h.
    EXPECT_EQ(params.ReadString(TSubParams::Section, u"file", u""), u"a.png");
    EXPECT_TRUE(params.ReadBool(TSubParams::Section, u"NoData", false));
    EXPECT_EQ(params.ReadInteger(TSubParams::Section, u"w", 0), 1024);
    EXPECT_EQ(params.ReadInteger(TSubParams::Section, u"h", -7), -7);

    // A quoted field keeps its commas; an unclosed quote runs to the end of the text.
    params.SetParams(u"\"File=x,y.png\",\"Open=p,q");
    EXPECT_EQ(params.ReadString(TSubParams::Section, u"File", u""), u"x,y.png");
    EXPECT_EQ(params.ReadString(TSubParams::Section, u"Open", u""), u"p,q");
    // A file name behind "File=" cannot be protected by quotes: it is cut at the comma.
    params.SetParams(u"File=x,y.png");
    EXPECT_EQ(params.ReadString(TSubParams::Section, u"File", u""), u"x");
    // The part after the comma has become a field of its own and reads as a flag named y.png.
    EXPECT_TRUE(params.ReadBool(TSubParams::Section, u"y.png", false));
}

} // namespace
} // namespace kelvara
