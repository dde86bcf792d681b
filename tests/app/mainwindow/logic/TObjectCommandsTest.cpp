/*
 * Checks which commands are offered for the selected objects and what happens when one is run.
 * Choose decides on commands and groups from the selection, the installed handlers and the answers
 * of callbacks about graph, export and trigger. AppendItems turns that choice into action items
 * behind a given list, each carrying its objects, which the handler reads back from the sender.
 * The remaining tests cover helpers for the same objects: their kinds and trace names,
 * demonstration tags, file name options and whether an instrument's channels feed anything.
 */
#include "app/mainwindow/logic/TObjectCommands.h"

#include "app/mainwindow/logic/ObjectCommandRules.h"
#include "foundation/IJxAction.h"
#include "foundation/InterfaceItemListRoutines.h"
#include "foundation/TJxActionExternal.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "platform/rtl/TMemIniFile.h"
#include "signals/SignalListRoutines.h"
#include "signals/SignalTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using signal_test::TTestSink;
using signal_test::TTestSource;
using TObjects = std::vector<TComPtr<IInterface>>;

// Counts the runs of the commands and what their senders held.
class TCommandLog : public TObject
{
public:
    // The objects travel with the sender, so they are read from it here. Each run replaces what
    // the last one left in Seen, while Runs keeps counting.
    void Executed(TObject *sender)
    {
        ++Runs;
        Seen = ObjectsOfSender(sender);
    }
    int Runs = 0;
    TObjects Seen;
};

// Writes each choice as name, group and a mark when disabled. The order is kept, so comparing the
// text checks the order of the commands too.
std::string Describe(const std::vector<TObjectCommandChoice> &choices)
{
    std::string text;
    for (const TObjectCommandChoice &choice : choices) {
        text += std::string(ObjectCommandText(choice.Command).Name) + " "
                + std::to_string(choice.Group) + (choice.Enabled ? "" : " disabled") + ";";
    }
    return text;
}

struct TObjectCommandsTest : test::DemoScopeFixture
{
    TObjectCommandsTest()
    {
        MakeScope(u"CS31");
        Generator = CreateObject<TDemoFG>(u"CS31")->Self();
        Source1 = CreateObject<TTestSource>()->Self();
        Source2 = CreateObject<TTestSource>()->Self();
        Sink = CreateObject<TTestSink>()->Self();
        // Needs the scope that MakeScope has created above.
        Channel0 = Scope->GetChannel(0);
    }
    // Every command with a handler; the graph answers `graphAnswer`.
    void InstallAll(bool graphAnswer)
    {
        // Goes by the count, so a command added to the enumeration gets a handler here without a
        // change.
        for (std::size_t i = 0; i < ObjectCommandCount; ++i) {
            Commands.Handler(static_cast<TObjectCommand>(i)).OnExecute =
                TNotifyEvent(&Log, &TCommandLog::Executed);
        }
        Commands.Handler(TObjectCommand::ocExportData).CanExport = [](const TObjects &objects) {
            return AreAllSourcesOrSourceContainers(objects);
        };
        Commands.Handler(TObjectCommand::ocTriggerProperties).CanEditTrigger =
            [this](IInterface *, bool &enabled) {
                // An editable trigger is offered but greyed, which lets a test tell "disabled"
                // from "not offered".
                enabled = false;
                // Read when the command is chosen, not when the handler is installed, so a test
                // may set the flag after InstallAll.
                return TriggerEditable;
            };
        // Captured by value, as the parameter is gone by the time the callback is asked.
        Commands.CanToggleOnActiveGraph = [graphAnswer](const TObjects &) { return graphAnswer; };
    }

    TComPtr<IInterface> Generator;
    TComPtr<IInterface> Source1;
    TComPtr<IInterface> Source2;
    TComPtr<IInterface> Sink;
    TComPtr<IInterface> Channel0;
    bool TriggerEditable = false;
    // Declared before Commands, whose handlers point to it, so it is destroyed after them.
    TCommandLog Log;
    TObjectCommands Commands;
};

// Group numbers count down from 1599 over the commands really offered, so for a source and a sink,
// where loading is left out, SaveObjects gets 1599. The graph command stands apart at 10000, or at
// 9999 when a default item already has a group. A generator mixed with a channel gets no command
// at all, in either order.
TEST_F(TObjectCommandsTest, TheSelectionDecidesWhichCommandsAreOfferedInWhichGroup)
{
    struct TCase
    {
        const char *Name;
        TObjects Objects;
        bool GraphAnswer;
        bool HasDefaultGroup;
        std::string Expected;
    };
    const TCase cases[] = {
        {"one instrument, no graph",
         {ScopeHold},
         false,
         false,
         "LoadObjects 1599;SaveObjects 1598;ExportData 1597;InstrumentAddAutoDisk 1596;"
         "InstrumentShowInfo 1595;"},
        {"an instrument's channels on a graph that takes them, after a default item",
         {ScopeHold},
         true,
         true,
         "SourcesFromToActiveGraph 9999;LoadObjects 1599;SaveObjects 1598;ExportData 1597;"
         "InstrumentAddAutoDisk 1596;InstrumentShowInfo 1595;"},
        {"two sources of one class",
         {Source1, Source2},
         true,
         false,
         "SourcesFromToActiveGraph 10000;LoadObjects 1599;SaveObjects 1598;ExportData 1597;"},
        {"a sink", {Sink}, true, false, "LoadObjects 1599;SaveObjects 1598;"},
        {"a source and a sink", {Source1, Sink}, true, false, "SaveObjects 1599;"},
        {"a generator",
         {Generator},
         true,
         false,
         "LoadObjects 1599;SaveObjects 1598;"
         "InstrumentShowInfo 1597;"},
        {"a generator after a channel", {Channel0, Generator}, true, false, ""},
        {"a generator before a channel", {Generator, Channel0}, true, false, ""},
        {"nothing", {}, true, false, ""},
    };
    InstallAll(false);
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Replaces the answer given by InstallAll, since each case has its own. The reference to
        // the case is good for this round of the loop, which is as long as it is used.
        Commands.CanToggleOnActiveGraph = [&c](const TObjects &) { return c.GraphAnswer; };
        EXPECT_EQ(Describe(Commands.Choose(c.Objects, c.HasDefaultGroup)), c.Expected);
    }
}

// Starts with no handlers at all and installs them one by one, so the text shows the effect of
// each.
TEST_F(TObjectCommandsTest, OnlyCommandsWithAHandlerAndASelectedGraphAreOffered)
{
    Commands.Handler(TObjectCommand::ocSourcesToActiveGraph).OnExecute =
        TNotifyEvent(&Log, &TCommandLog::Executed);
    // No graph selected: nothing, not even the graph command.
    EXPECT_EQ(Describe(Commands.Choose({Source1}, false)), "");
    TObjects asked;
    // Keeps the question as well as answering it, to show which objects the graph is asked about.
    Commands.CanToggleOnActiveGraph = [&asked](const TObjects &sources) {
        asked = sources;
        return true;
    };
    EXPECT_EQ(Describe(Commands.Choose({ScopeHold}, false)), "SourcesFromToActiveGraph 10000;");
    EXPECT_EQ(asked.size(), static_cast<std::size_t>(Scope->GetChannelCount()))
        << "the graph is asked about the instrument's channels";
    // A trigger row whose owner cannot answer stays out.
    Commands.Handler(TObjectCommand::ocTriggerProperties).OnExecute =
        TNotifyEvent(&Log, &TCommandLog::Executed);
    EXPECT_EQ(Describe(Commands.Choose({ScopeHold}, false)), "SourcesFromToActiveGraph 10000;");
}

// The trigger command has the fixed group 3200 and doesn't shift the others, which still start at
// 1599. It needs exactly one instrument: a plain source doesn't get it, nor does a selection of
// two entries, even if both are the same scope.
TEST_F(TObjectCommandsTest, OneInstrumentTriggerGetsItsPropertiesCommandWhenItCanBeEdited)
{
    InstallAll(false);
    TriggerEditable = true;
    EXPECT_EQ(Describe(Commands.Choose({ScopeHold}, false)),
              "TriggerProperties 3200 disabled;LoadObjects 1599;SaveObjects 1598;"
              "ExportData 1597;InstrumentAddAutoDisk 1596;InstrumentShowInfo 1595;");
    EXPECT_EQ(Describe(Commands.Choose({Source1}, false)),
              "LoadObjects 1599;SaveObjects 1598;"
              "ExportData 1597;");
    const std::string two = Describe(Commands.Choose({ScopeHold, ScopeHold}, false));
    EXPECT_EQ(two.find("TriggerProperties"), std::string::npos) << two;
}

// Follows the chosen commands into the item list, from their place and group to the objects their
// handlers receive.
TEST_F(TObjectCommandsTest, ItemsFollowTheGivenListAndRunTheirHandlerWithTheirObjects)
{
    InstallAll(true);
    TJxActionExternal *existing = CreateObject<TJxActionExternal>(nullptr);
    const TComPtr<IJxInterfaceItem> existingItem(static_cast<IJxAction *>(existing));
    existing->SetItemName("Own");
    // Puts the item into the default group, which is why the graph command below gets 9999 instead
    // of 10000.
    existing->SetCategory(10000);
    const TComPtr<IJxInterfaceItemList> before = AppendInterfaceItem(nullptr, existingItem.Get());

    const TComPtr<IJxInterfaceItemList> items = Commands.AppendItems(before.Get(), {ScopeHold});
    ASSERT_EQ(before->GetCount(), 1) << "the given list stays as it was";
    // The own item plus six commands: graph, load, save, export, automatic saving and information.
    // The trigger command is missing because TriggerEditable is still false.
    ASSERT_EQ(items->GetCount(), 7);
    EXPECT_EQ(items->GetInterfaceItem(0)->GetItemName(), "Own");
    const TComPtr<IJxInterfaceItem> graph = items->GetInterfaceItem(1);
    EXPECT_EQ(graph->GetItemName(), "SourcesFromToActiveGraph");
    EXPECT_EQ(graph->GetCategory(), 9999);
    EXPECT_FALSE(graph->GetGroupable());
    // Only the beginning is compared, so the display name may go on after this text.
    EXPECT_TRUE(graph->GetItemDisplayName().starts_with(UITexts.GetItem(0x100347)));

    Query<IJxAction>(graph.Get())->Execute();
    EXPECT_EQ(Log.Runs, 1);
    TObjects channels;
    // Expanded here by the same routine, to get the channels the graph command should hold instead
    // of the scope.
    ExpandSources({ScopeHold}, channels);
    EXPECT_EQ(Log.Seen, channels) << "the graph command holds the expanded sources";

    const TComPtr<IJxInterfaceItem> info = items->GetInterfaceItem(6);
    EXPECT_EQ(info->GetItemName(), "InstrumentShowInfo");
    Query<IJxAction>(info.Get())->Execute();
    EXPECT_EQ(Log.Seen, TObjects{ScopeHold}) << "the others hold the objects themselves";

    // Without a list and without commands there is nothing to return, and the result is null
    // rather than an empty list.
    EXPECT_EQ(Commands.AppendItems(nullptr, {}).Get(), nullptr);
    EXPECT_TRUE(ObjectsOfSender(nullptr).empty());
}

// Signals such as sources, sinks and channels are kind 0 and a generator is kind 2. A generator
// together with a source gives 3 in either order, and so does an empty selection.
TEST_F(TObjectCommandsTest, KindsAndTraceNamesOfSelections)
{
    struct TCase
    {
        TObjects Objects;
        std::int32_t Kind;
    };
    const TCase cases[] = {
        {{Source1, Sink}, 0},
        {{Channel0, Source1}, 0},
        {{Generator}, 2},
        {{Generator, Source1}, 3},
        {{Source1, Generator}, 3},
        {{}, 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        EXPECT_EQ(ObjectKindOfList(c.Objects), c.Kind);
    }
    // An instrument that is also a signal counts as a signal; all instruments agree.
    const std::int32_t scopeKind = ObjectKindOfList({ScopeHold});
    EXPECT_TRUE(scopeKind == 0 || scopeKind == 1) << scopeKind;

    WideString name;
    // The name is compared below, so the test can't go on without it.
    ASSERT_TRUE(ObjectTraceName(Source1.Get(), name));
    EXPECT_EQ(name, AnsiToWide(Query<ISignal>(Source1.Get())->GetTraceName()));
    EXPECT_EQ(ObjectMenuTraceName({Source1}), name);
    // Several objects share one fixed name, whatever they are called themselves. A single object
    // without a name falls back to "Object".
    EXPECT_EQ(ObjectMenuTraceName({Source1, Sink}), u"MultipleObjects");
    const TComPtr<IInterface> unnamed;
    EXPECT_FALSE(ObjectTraceName(unnamed.Get(), name));
    EXPECT_EQ(ObjectMenuTraceName({unnamed}), u"Object");
}

// Reads the tags of the demonstration rows backwards: a scope's number stands alone, a generator's
// is added to 0x100, so 12 and 0x106 both name CS31. Numbers without a model are refused, such as
// 0, 17 or 0x107. So is 0x20C, although its low byte is 12, since 0x200 marks neither kind.
TEST_F(TObjectCommandsTest, DemonstrationTagsNameTheirModel)
{
    struct TCase
    {
        std::int32_t Tag;
        bool Valid;
        bool Generator;
        const char16_t *Name;
    };
    const TCase cases[] = {
        {12, true, false, u"CS31"},
        {1, true, false, u"CS11"},
        {0x106, true, true, u"CS31"},
        {0x101, true, true, u"CS11"},
        {0, false, false, u""},
        {17, false, false, u""},
        {0x107, false, false, u""},
        {0x20C, false, false, u""},
        {-1, false, false, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Tag);
        // Fresh for each case, so no value of an earlier tag can pass for a result.
        TDemoDeviceRequest request;
        ASSERT_EQ(DemoDeviceOfTag(c.Tag, request), c.Valid);
        if (c.Valid) {
            EXPECT_EQ(request.Generator, c.Generator);
            EXPECT_EQ(request.ShortName, c.Name);
        }
    }
}

// The number is on unless switched off, the time stamp off unless switched on. An empty file thus
// gives the number alone, TimeStamp=1 by itself gives both, and Number=0 by itself leaves no
// option.
TEST_F(TObjectCommandsTest, AutomaticSavingNamesFollowTheSettings)
{
    struct TCase
    {
        const char16_t *Ini;
        TFileNameOptions Expected;
    };
    const TCase cases[] = {
        {u"", TFileNameOptions{TFileNameOption::fnoNumber}},
        {u"[AutoDisk]\nTimeStamp=1\nNumber=0\n", TFileNameOptions{TFileNameOption::fnoDateTime}},
        {u"[AutoDisk]\nTimeStamp=1\n",
         TFileNameOptions{TFileNameOption::fnoNumber, TFileNameOption::fnoDateTime}},
        {u"[AutoDisk]\nNumber=0\n", TFileNameOptions{}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Ini));
        TMemIniFile ini;
        ini.SetText(c.Ini);
        EXPECT_EQ(ReadAutoDiskFileNameOptions(ini), c.Expected);
    }
}

// One connected channel is enough to turn the answer, even though the instrument has others.
TEST_F(TObjectCommandsTest, AnInstrumentFeedsNothingUntilAChannelHasASink)
{
    EXPECT_TRUE(ChannelsFeedNothing(*Query<IInstrument>(ScopeHold.Get())));
    Connect(1);
    EXPECT_FALSE(ChannelsFeedNothing(*Query<IInstrument>(ScopeHold.Get())));
}

} // namespace
} // namespace kelvara
