/*
 * Checks how a saved desktop is read back: its instruments, signals and graph lines, the
 * connections between them, the placing of the graphs and the starting of devices. A fixture wires
 * one load context from fakes, a message loop and a stream in memory. Tests either save a live
 * desktop into that stream or write its forms by hand, then load it and inspect the graph area,
 * the signals, the devices and the logs. Open devices and the current message loop are global, so
 * the fixture has to undo them when a test ends. The last test needs no fixture and checks a rule
 * on plain records.
 */
#include "app/desktop/DesktopLoad.h"

#include "app/desktop/DesktopDevices.h"
#include "app/desktop/DesktopFakes.h"
#include "app/desktop/FileLoadRules.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "files/objects/ObjectFiles.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/TDemoFG.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/valid/TAutoSetup.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TIOResample.h"
#include "processing/workers/TWorkerResample.h"
#include "processing/workers/TWorkerResamplingMethodAverage.h"
#include "signals/SignalTestSupport.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::gAlive;
using signal_test::TTestSink;
using signal_test::TTestSource;

using chunk_test::ID;

using testing::TNoKeepAwake;

// The window's share, answering the questions as told and logging what it is asked to do.
class TFakeHost final : public IDesktopLoadHost
{
public:
    void SetObjectTreeShown(bool bShown) override
    {
        Log.push_back(bShown ? "tree shown" : "tree minimised");
    }
    // The question is logged before it is declined, so a test can tell one that was asked from one
    // that was not.
    bool AskCombineCoupledInstruments() override
    {
        Log.push_back("ask combine");
        return false;
    }
    void CombineCoupledInstruments() override { Log.push_back("combine"); }
    bool AskUseDemoInstrument() override
    {
        Log.push_back("ask demo");
        return UseDemo;
    }
    TComPtr<IInstrument> CreateCombiWithDemo(IInstrument *) override { return nullptr; }
    void PostCombiInformation() override { Log.push_back("combi information"); }
    void CloseSeriesIndex() override { Log.push_back("close series index"); }

    std::vector<std::string> Log;
    bool UseDemo = false;
};

// Owns what a load needs. Context and Content hold pointers to the members, so a test changes a
// member, or swaps a pointer such as Context.Devices, and the next load or save sees it.
class DesktopLoadTest : public ::testing::Test
{
protected:
    DesktopLoadTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
        , Signals(CreateObject<TActiveSignals>())
        , Registry(CreateObject<TAvailableSignals>())
    {
        RegisterRangeVariantType();
        test::FillTextTablesFromCatalogue();
        // The current loop is global but Loop is a member, so the destructor sets it back to null
        // before Loop is gone.
        SetCurrentMessageLoop(&Loop);
        RegisterInstruments(std::make_unique<TNoKeepAwake>());
        RegisterInstrumentsDemo();
        // Lets a load create a TTestSource from its form by way of Context.Registry.
        Registry->AddLocalSignal(SignalClassOf<TTestSource>(), u"Source", SignalTypeSource, 0);
        Context.GraphArea = &Area;
        Context.Signals = Signals;
        Context.Devices = &DeviceList;
        Context.Host = &Host;
        Context.Registry = Registry;
        Context.State = &State;
        Content.Signals = Signals;
        Content.GraphArea = &Area;
    }
    // Takes the set-up down by hand because members are destroyed only after this body has run,
    // too late for the count of living test objects at its end.
    ~DesktopLoadTest() override
    {
        // Freed while Stream, which it was created over, still exists.
        IFF->Free();
        // Signals is a plain pointer kept alive by HoldSignals, so it is cleared before that
        // reference goes.
        Signals->Clear();
        HoldSignals.Reset();
        HoldRegistry.Reset();
        Area.Containers.clear();
        Area.Lines.clear();
        FreeDeviceList();
        UnregisterInstruments();
        SetCurrentMessageLoop(nullptr);
        // By now the containers, the lines and the signal list have let go, so a test sink or
        // source that still lives is held by something the test or the load left behind.
        EXPECT_EQ(gAlive, 0);
    }

    // The scope becomes one of the open oscilloscopes, which is how Save and a load through
    // DeviceList find it.
    TComPtr<IInstrument> AddDemoScope()
    {
        TDemoDeviceChunkInfo info;
        info.sSettings = "CS31";
        return CreateDemoInstrumentFromInfo(info);
    }
    // Saves the graphs, the signals and the oscilloscopes open at this moment; generators are not
    // collected. desk goes in as the root and comes back as the desktop's form, ready to be passed
    // to a load.
    PChunkItem Save()
    {
        for (const TComPtr<IInstrument> &scope : GetOpenOscilloscopes()) {
            Content.Oscilloscopes.push_back(scope);
        }
        PChunkItem desk = IFF->Root();
        bool create = true;
        (void)SaveDesktopToIFF(IFF, desk, create, 0, Content);
        // Content lives as long as the fixture, so scopes left in it would stay referenced and be
        // saved twice by a second call.
        Content.Oscilloscopes.clear();
        return desk;
    }
    PChunkItem NewDesk() { return IFF->AddStdChunkIn(IFF->Root(), kIFFRiffID, ID("DESK")); }
    // The array type takes exactly four letters and the terminator, so an ID of another length
    // does not compile.
    PChunkItem AddForm(PChunkItem desk, const char (&type)[5])
    {
        return IFF->AddStdChunkIn(desk, kIFFRiffID, ID(type));
    }
    // Gives null for a line with no source and also for one with several, so a doubled connection
    // fails a comparison just as a lost one does.
    static ISource *SourceOf(TTestSink *line)
    {
        return line->GetSourceCount() == 1 ? line->GetSource(0).Get() : nullptr;
    }
    // The cast relies on AddLine being the one way lines enter the area. A load creates new line
    // objects, so tests fetch a line again afterwards instead of keeping the pointer from before.
    TTestSink *Line(std::int32_t graph, std::int32_t index)
    {
        return static_cast<TTestSink *>(Area.Container(graph).GetSink(index).Get());
    }

    TManualMessageLoop Loop;
    TMemoryStream Stream;
    TIFFStream *IFF;
    TActiveSignals *Signals;
    // Members are initialised in the order of their declaration, so Signals has to stand before
    // this reference to it, and Registry before HoldRegistry.
    TComPtr<IInterface> HoldSignals{static_cast<IInterface *>(Signals)};
    TAvailableSignals *Registry;
    TComPtr<IInterface> HoldRegistry{Registry->Self()};
    TFakeGraphArea Area{1};
    TFakeHost Host;
    TDeviceListDesktopDevices DeviceList;
    // Put into Context.Devices by tests in which no instrument may be found or created.
    TNoDevices NoDevices;
    TDesktopLoadState State;
    TDesktopLoadContext Context;
    TDesktopContent Content;
};

TEST_F(DesktopLoadTest, ALineOnAChannelIsConnectedAgainAndTheScopeStartsAfterwards)
{
    const TComPtr<IInstrument> scope = AddDemoScope();
    ASSERT_TRUE(scope);
    const TComPtr<ISource> channel = Query<ISource>(scope->GetChannel(1).Get());
    ASSERT_EQ(Area.AddLine(0)->ConnectSource(channel.Get()), 0);
    PChunkItem desk = Save();

    // Cutting the connection first proves that the one found after the load comes from the file.
    ClearDesktop(Context);
    EXPECT_EQ(channel->GetSinkCount(), 0);
    EXPECT_EQ(Area.Container(0).GetSinkCount(), 0);

    Context.InstrumentStartAfterLoad = TDeviceLoadStart::dlsAlways;
    // Starts at 1 so that the check for 0 below also fails when the hook never ran.
    std::int64_t countWhileLoading = 1;
    // The hook refers to locals of this test although Area outlives them, so no graph may be
    // loaded once the body has ended.
    Area.OnLoadGraph = [&] {
        (void)scope->GetNextInstrumentSettings()->Get(instrument_index::MeasureCount,
                                                      countWhileLoading);
    };
    EXPECT_EQ(LoadDesktopFromIFF(IFF, desk, 0, Context), 0);

    ASSERT_EQ(Area.GetGraphCount(), 1);
    ASSERT_EQ(Area.Container(0).GetSinkCount(), 1);
    EXPECT_EQ(SourceOf(Line(0, 0)), channel.Get());
    // The same open scope took the settings: no demonstration scope was added.
    EXPECT_EQ(GetOpenOscilloscopes().size(), 1U);
    // Queued while the graph loaded, started once everything was connected.
    EXPECT_EQ(countWhileLoading, 0);
    std::int64_t count = 0;
    (void)scope->GetNextInstrumentSettings()->Get(instrument_index::MeasureCount, count);
    // A count of -1 is what the tests set to keep a scope measuring; 0 means it is stopped.
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(State.bLoadingDesktop);
    EXPECT_TRUE(State.InstrumentsToStart.empty());
}

// A desktop whose form or connection list is not held whole is refused before anything
// changes; one whose connections name an object that is not there loads and says so.
TEST_F(DesktopLoadTest, ADesktopNotHeldWholeChangesNothingAndLostConnectionsAreNamed)
{
    const TComPtr<IInstrument> scope = AddDemoScope();
    ASSERT_TRUE(scope);
    const TComPtr<ISource> channel = Query<ISource>(scope->GetChannel(1).Get());
    ASSERT_EQ(Area.AddLine(0)->ConnectSource(channel.Get()), 0);
    PChunkItem desk = Save();
    PChunkItem instrument = IFF->FindStdChunkIn(desk, std::array{kIFFRiffID, ID("INST")}, 0);
    PChunkItem connections = IFF->FindChunkIn(desk, ID("CLST"), 0);
    ASSERT_NE(instrument, nullptr);
    ASSERT_NE(connections, nullptr);
    // Changes the bytes in the stream behind the back of IFF, whose chunk items stay as they were.
    // Each call sets the position itself, so the reads in between do not matter.
    const auto writeAt = [&](std::int64_t position, std::uint32_t value) {
        Stream.SetPosition(position);
        Stream.WriteBuffer(&value, 4);
    };
    std::uint32_t count = 0;
    ASSERT_TRUE(IFF->ReadChunkData(connections, &count, 4, 0));
    const std::uint32_t instrumentSize = IFF->GetChunkSize(instrument);
    // Positions count from the start of a chunk: four bytes of ID, the size at 4 and the data from
    // 8. In the connection list the data begins with the number of entries, and 12 is the first
    // number of the first entry, the form that holds the sink. The value 99 names a form the file
    // does not have.
    struct TCase
    {
        const char *Name;
        std::int64_t Position;
        std::uint32_t Value;
        std::uint32_t Restore;
        std::int32_t Result;
    } cases[] = {
        {"instrument size 0", instrument->nPosition + 4, 0, instrumentSize, FormLoadDamaged},
        {"entries beyond the list", connections->nPosition + 8, count + 1, count, FormLoadDamaged},
        {"a sink position nothing holds",
         connections->nPosition + 12,
         99,
         0,
         FormLoadConnectionsLeftOut},
    };
    // The order of the cases counts. The damaged ones look for the connection made at the top of
    // the test, so the case that does load, and thereby replaces the line, comes last.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::uint32_t restore = 0;
        Stream.SetPosition(c.Position);
        // The old value is read from the stream just before it is overwritten, so each case starts
        // from the file as it was saved.
        Stream.ReadBuffer(&restore, 4);
        writeAt(c.Position, c.Value);
        EXPECT_EQ(LoadDesktopFromIFF(IFF, desk, 0, Context), c.Result);
        writeAt(c.Position, restore);
        if (c.Result == FormLoadDamaged) {
            // Nothing was cleared: the line still shows the channel.
            ASSERT_EQ(Area.Container(0).GetSinkCount(), 1);
            EXPECT_EQ(SourceOf(Line(0, 0)), channel.Get());
        }
        EXPECT_FALSE(State.bLoadingDesktop);
    }
    // With all bytes put back the same desktop loads without complaint, so the results above came
    // from the changed values alone.
    EXPECT_EQ(LoadDesktopFromIFF(IFF, desk, 0, Context), 0);
}

TEST_F(DesktopLoadTest, AResamplingBlockBetweenAScopeAndALineComesBackWithItsSettings)
{
    RegisterProcessingWorkers();
    // The loader creates the block through the registry, which has to know the class before the
    // load.
    Registry->AddLocalSignal(SignalClassOf<TIOResample>(), u"Resample", SignalTypeProcessing, 72);
    const TComPtr<IInstrument> scope = AddDemoScope();
    ASSERT_TRUE(scope);
    const TComPtr<ISource> channel = Query<ISource>(scope->GetChannel(1).Get());
    {
        // The inner scope ends the test's own hold on the block. After that only the desktop keeps
        // it, and ClearDesktop can really remove it.
        auto *block = CreateObject<TIOResample>();
        const TComPtr<ISignal> hold(static_cast<TCustomSignal *>(block));
        Signals->Add(hold.Get());
        block->SetMethodUp(0x100047);
        block->WorkerResample()->SetRatio(0.5);
        ASSERT_EQ(block->ConnectSource(channel.Get()), 0);
        ASSERT_EQ(Area.AddLine(0)->ConnectSource(block->GetOutput(0).Get()), 0);
    }
    PChunkItem desk = Save();
    ClearDesktop(Context);
    // An empty list here means that the block found after the load was made from the file.
    ASSERT_EQ(Signals->GetCount(), 0);

    EXPECT_EQ(LoadDesktopFromIFF(IFF, desk, 0, Context), 0);
    ASSERT_EQ(Signals->GetCount(), 1);
    auto *loaded = dynamic_cast<TIOResample *>(Signals->GetSignal(0).Get());
    ASSERT_NE(loaded, nullptr);
    // The method is checked twice, by the class that does the work and by the number set above,
    // since the block has to restore both.
    EXPECT_EQ(loaded->WorkerResample()->GetMethodUp()->GetClassGUID(),
              TWorkerResamplingMethodAverage::ClassGUID());
    EXPECT_EQ(loaded->GetMethodUp(), 0x100047u);
    EXPECT_EQ(loaded->WorkerResample()->GetMode(), rmRatio);
    EXPECT_EQ(loaded->WorkerResample()->GetRatio(), 0.5);
    // Both ends of the chain are checked: the scope's channel feeds the block, and the block's
    // first output feeds the line.
    EXPECT_EQ(loaded->GetSource(0).Get(), channel.Get());
    ASSERT_EQ(Area.Container(0).GetSinkCount(), 1);
    EXPECT_EQ(SourceOf(Line(0, 0)), loaded->GetOutput(0).Get());
    // The loaded block still has its resampling method, so the desktop is cleared before the
    // methods are freed.
    ClearDesktop(Context);
    TWorkerResample::FreeAvailableMethods();
}

TEST_F(DesktopLoadTest, AMissingScopeIsReplacedByADemonstrationScope)
{
    const TComPtr<IInstrument> scope = AddDemoScope();
    ASSERT_EQ(Area.AddLine(0)->ConnectSource(Query<ISource>(scope->GetChannel(0).Get()).Get()), 0);
    PChunkItem desk = Save();
    // Closing the only device leaves the load nothing open to match, although the test still holds
    // a reference to the old scope.
    GetDeviceList().Items(0)->Close();
    ASSERT_TRUE(GetOpenOscilloscopes().empty());

    (void)LoadDesktopFromIFF(IFF, desk, 0, Context);

    const auto scopes = GetOpenOscilloscopes();
    ASSERT_EQ(scopes.size(), 1U);
    ASSERT_EQ(Area.Container(0).GetSinkCount(), 1);
    // The line has to follow channel 0 of the new scope, not that of the closed one.
    EXPECT_EQ(SourceOf(Line(0, 0)), Query<ISource>(scopes[0]->GetChannel(0).Get()).Get());
}

// Open devices that a desktop does not name take no part in it: the oscilloscope stops and
// the generator's output goes off.
TEST_F(DesktopLoadTest, OpenDevicesTheFileDoesNotNameAreStoppedAndSwitchedOff)
{
    const TComPtr<IInstrument> scope = AddDemoScope();
    TDemoDeviceChunkInfo info;
    info.sSettings = "CS31";
    const TComPtr<IFunctionGenerator> generator = CreateDemoGeneratorFromInfo(info);
    ASSERT_TRUE(scope && generator);
    TComPtr<IFGSettings> output;
    generator->GetCurrent(output);
    ASSERT_TRUE(output);
    output->SetOutputOn(true);
    scope->SetMeasureCount(-1);
    // Settings reach the current set, which measuring reads, only once the messages are processed;
    // without this the check that the scope runs would come too early.
    Loop.ProcessMessages();
    // A failed read leaves count at 0 and so counts as not measuring.
    const auto measuring = [&] {
        std::int64_t count = 0;
        (void)scope->GetCurrentInstrumentSettings()->Get(instrument_index::MeasureCount, count);
        return count != 0;
    };
    // Without a running scope at the start, finding it stopped after the load would prove nothing.
    ASSERT_TRUE(measuring());

    (void)LoadDesktopFromIFF(IFF, NewDesk(), 0, Context);
    Loop.ProcessMessages();

    EXPECT_FALSE(measuring());
    EXPECT_FALSE(output->GetOutputOn());
    EXPECT_EQ(GetOpenOscilloscopes().size(), 1U) << "no device was added";
    EXPECT_EQ(GetOpenGenerators().size(), 1U);
}

TEST_F(DesktopLoadTest, ObjectsAreConnectedThroughTheIndexMapAndAbsentOnesAreSkipped)
{
    // INST (absent: nothing can take it), SRC, GRPH with two lines: line 0 on the source,
    // line 1 on the absent instrument's channel 0.
    Context.Devices = &NoDevices;
    PChunkItem desk = NewDesk();
    TIFFHelper(IFF, AddForm(desk, "INST")).WriteDWORD(ID("OCNT"), 2, true);
    auto *source = CreateObject<TTestSource>();
    const TComPtr<ISignal> holdSource(static_cast<TCustomSignal *>(source));
    PChunkItem target = desk;
    // target goes in as the desk, so the source's form becomes its second one, after INST.
    bool parent = true;
    (void)Query<IIFFLoadSave>(holdSource.Get())->SaveToIFFStream(IFF, target, parent, 0);
    PChunkItem graph = AddForm(desk, "GRPH");
    TIFFHelper(IFF, graph).WriteDWORD(ID("LNCT"), 2, true);
    // Entries: sink (2,0) from (1,-1); sink (2,1) from (0,0).
    const std::vector<std::int32_t> list{2, 2, 0, 1, 1, -1, 2, 1, 1, 0, 0};
    TIFFHelper(IFF, desk).Write(
        ID("CLST"), list.data(), static_cast<std::uint32_t>(list.size() * 4), true);

    (void)LoadDesktopFromIFF(IFF, desk, 0, Context);

    // The source made above was never added to Signals, so the one counted here was created by the
    // load.
    ASSERT_EQ(Signals->GetCount(), 1);
    const TComPtr<ISource> loaded = Query<ISource>(Signals->GetSignal(0).Get());
    ASSERT_EQ(Area.Container(0).GetSinkCount(), 2);
    EXPECT_EQ(SourceOf(Line(0, 0)), loaded.Get());
    // The line itself is loaded, but its entry names position 0, where no instrument came to be,
    // so it stays without a source.
    EXPECT_EQ(Line(0, 1)->GetSourceCount(), 0);
}

TEST_F(DesktopLoadTest, TheFileDecidesTheObjectTreeOnlyWhenTheSettingLetsIt)
{
    struct TCase
    {
        TShowObjectTree Mode;
        std::uint32_t Value;
        const char *Expected;
    };
    // In the last two cases the value in the file contradicts the setting, so a load that followed
    // the file would show up in the log.
    const TCase cases[] = {
        {TShowObjectTree::sotAlwaysSetFileOverrides, 0, "tree minimised"},
        {TShowObjectTree::sotNeverSetFileOverrides, 1, "tree shown"},
        {TShowObjectTree::sotAlways, 0, nullptr},
        {TShowObjectTree::sotNever, 1, nullptr},
    };
    Context.Devices = &NoDevices;
    PChunkItem desk = NewDesk();
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Mode));
        // The cases share one desk, so this write has to take the place of the value from the case
        // before.
        TIFFHelper(IFF, desk).WriteDWORD(ID("TREE"), c.Value, true);
        Context.ShowObjectTree = c.Mode;
        Host.Log.clear();
        (void)LoadDesktopFromIFF(IFF, desk, 0, Context);
        // The host may log other calls during a load, so entries are picked by how they begin.
        // rfind with position 0 matches only at the start of the text.
        const bool logged =
            std::find_if(Host.Log.begin(),
                         Host.Log.end(),
                         [](const std::string &s) { return s.rfind("tree", 0) == 0; })
            != Host.Log.end();
        EXPECT_EQ(logged, c.Expected != nullptr);
        if (c.Expected != nullptr) {
            EXPECT_NE(std::find(Host.Log.begin(), Host.Log.end(), c.Expected), Host.Log.end());
        }
    }
}

TEST_F(DesktopLoadTest, GraphsOfAFileWithoutLayoutArePlacedByTheirRecords)
{
    struct TGraph
    {
        std::uint32_t Floating;
        TRect Bounds;
    };
    struct TCase
    {
        const char *Name;
        std::vector<TGraph> Graphs;
        std::vector<std::string> Log;
    };
    // Clearing leaves one docked graph: the first record keeps it, the others add graphs.
    const std::vector<TCase> cases{
        {"none", {}, {"reset"}},
        {"one", {{0, {}}}, {"reset"}},
        {"second floating",
         {{0, {}}, {1, {10, 20, 300, 200}}, {0, {}}},
         {"reset", "floating graph 10,20,300,200", "empty graph"}},
        {"first floating",
         {{1, {1, 2, 3, 4}}, {0, {}}},
         {"reset", "move 0 1,2,3,4", "empty graph"}},
    };
    Context.Devices = &NoDevices;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Drops the desk of the previous case; chunk items taken from it may not be used any more.
        IFF->Clear();
        PChunkItem desk = NewDesk();
        for (const TGraph &g : c.Graphs) {
            PChunkItem form = AddForm(desk, "GRPH");
            TIFFHelper(IFF, form).WriteDWORD(ID("WIND"), g.Floating, true);
            // Left, top, right and bottom as four 32-bit numbers, 16 bytes in all.
            const std::array<std::int32_t, 4> r{
                g.Bounds.Left, g.Bounds.Top, g.Bounds.Right, g.Bounds.Bottom};
            TIFFHelper(IFF, form).Write(ID("RECT"), r.data(), sizeof r, true);
        }
        Area.Log.clear();
        (void)LoadDesktopFromIFF(IFF, desk, 0, Context);
        EXPECT_EQ(Area.Log, c.Log);
        // A desk without graph records still leaves one graph. With three records the first takes
        // the graph that is already there and two are added, which makes three.
        EXPECT_EQ(Area.GetGraphCount(),
                  std::max<std::int32_t>(1, static_cast<std::int32_t>(c.Graphs.size())));
    }
}

TEST_F(DesktopLoadTest, ALayoutFormRebuildsTheGraphAreaFromTheGraphForms)
{
    Context.Devices = &NoDevices;
    // With a layout form, zero graphs is a result of its own: the area ends up empty and does not
    // fall back to one graph as a file without layout does.
    for (const int graphs : {0, 2}) {
        SCOPED_TRACE(graphs);
        IFF->Clear();
        PChunkItem desk = NewDesk();
        AddForm(desk, "VWLO");
        for (int i = 0; i < graphs; ++i) {
            AddForm(desk, "GRPH");
        }
        Area.Log.clear();
        (void)LoadDesktopFromIFF(IFF, desk, 0, Context);
        std::vector<std::string> expected{"reset", "free all", "layout"};
        // Adds one entry per graph form, none for 0, so the closing call has to come after the
        // last graph.
        expected.insert(expected.end(), static_cast<std::size_t>(graphs), "graph from layout");
        expected.push_back("after layout");
        EXPECT_EQ(Area.Log, expected);
        EXPECT_EQ(Area.GetGraphCount(), graphs);
    }
}

TEST_F(DesktopLoadTest, AFailedLoadResetsTheLoadingStateAndTheStartQueue)
{
    const TComPtr<IInstrument> scope = AddDemoScope();
    Area.AddLine(0);
    PChunkItem desk = Save();
    Context.InstrumentStartAfterLoad = TDeviceLoadStart::dlsAlways;
    // The graph is loaded after the scope, so the load breaks off while the scope's start is
    // already waiting in the queue.
    Area.RaiseLoadAt = 0;

    EXPECT_THROW((void)LoadDesktopFromIFF(IFF, desk, 0, Context), EAbort);

    EXPECT_FALSE(State.bLoadingDesktop);
    EXPECT_TRUE(State.InstrumentsToStart.empty());
    // A later single load starts at once instead of waiting in the queue.
    PChunkItem form = IFF->FindStdChunkIn(desk, std::array{kIFFRiffID, ID("INST")}, 0);
    ASSERT_NE(form, nullptr);
    (void)LoadInstrumentSettings(scope.Get(), IFF, form, 0, TDeviceLoadStart::dlsAlways, State);
    EXPECT_TRUE(State.InstrumentsToStart.empty());
    std::int64_t count = 0;
    (void)scope->GetNextInstrumentSettings()->Get(instrument_index::MeasureCount, count);
    // Had the loading flag stayed set, this start would sit in the queue with no desktop load left
    // to carry it out, and the count would not be -1.
    EXPECT_EQ(count, -1);
}

TEST_F(DesktopLoadTest, TruncatedAndCorruptDesktopsLoadWithoutFault)
{
    const TComPtr<IInstrument> scope = AddDemoScope();
    Area.AddLine(0)->ConnectSource(Query<ISource>(scope->GetChannel(0).Get()).Get());
    (void)Save();
    // Set after saving, so the bytes describe a scope, yet no damaged record can reach the open
    // one or create another.
    Context.Devices = &NoDevices;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(Stream.Size()));
    Stream.SetPosition(0);
    Stream.ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    const auto loadBytes = [&](const std::vector<unsigned char> &data) {
        TMemoryStream damaged;
        damaged.WriteBuffer(data.data(), static_cast<std::int64_t>(data.size()));
        damaged.SetPosition(0);
        // Declared outside the try block so that it is freed after a load that raised. It stays
        // null when the constructor itself raises.
        TIFFStream *iff = nullptr;
        try {
            iff = CreateObject<TIFFStream>(&damaged, false, false);
            if (PChunkItem desk =
                    iff->FindStdChunkIn(iff->Root(), std::array{kIFFRiffID, ID("DESK")}, 1)) {
                (void)LoadDesktopFromIFF(iff, desk, 0, Context);
            }
        } catch (const Exception &) {
            // A refused file is a sound answer.
        }
        // Freed before the stream it reads, which goes at the end of this call.
        if (iff != nullptr) {
            iff->Free();
        }
        EXPECT_FALSE(State.bLoadingDesktop);
    };
    // Cuts the file at 0, 3, 6 bytes and so on, so many cuts fall inside an ID, a size or a
    // number.
    for (std::size_t size = 0; size < bytes.size(); size += 3) {
        loadBytes({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size)});
    }
    // Sets one byte at a time to 0xFF, which also hits sizes and counts. A line count of 1 that
    // becomes 255, for example, makes the graph area add eight lines.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::vector<unsigned char> corrupt = bytes;
        corrupt[i] = 0xFF;
        loadBytes(corrupt);
    }
}

TEST_F(DesktopLoadTest, AGeneratorStartsAfterItsLoadAsTheSettingSays)
{
    struct TCase
    {
        std::int32_t Mode;
        bool SavedRunning;
        bool RunningBefore;
        bool OutputOn;
        bool Running;
    };
    // Mode 0 ends with the output off and mode 1 with the generator running, whatever came before.
    // Mode 2 goes by the state before the load, so a stopped generator stays stopped with its
    // output on. Mode 3 goes by the file, and one saved while stopped ends with the output off.
    const TCase cases[] = {
        {0, true, true, false, false},
        {1, false, false, true, true},
        {2, false, true, true, true},
        {2, true, false, true, false},
        {3, true, false, true, true},
        {3, false, true, false, false},
    };
    // Created directly and not through the device list, so hold is what keeps it alive.
    TDemoFG *generator = CreateObject<TDemoFG>(u"CS31");
    const TComPtr<IInterface> hold = generator->Self();
    TComPtr<IFGSettings> settings;
    generator->GetCurrent(settings);
    ASSERT_TRUE(settings);
    const TComPtr<IIFFLoadSave> loader = Query<IIFFLoadSave>(hold.Get());
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Mode) + (c.SavedRunning ? " saved running" : "")
                     + (c.RunningBefore ? " running before" : ""));
        IFF->Clear();
        // A previous case may have switched the output off, so each one turns it on before saving.
        settings->SetOutputOn(true);
        c.SavedRunning ? settings->StartCount(-1) : settings->Stop();
        PChunkItem form = IFF->Root();
        bool parent = true;
        (void)loader->SaveToIFFStream(IFF, form, parent, 0);
        // Sets the state the load will meet, which may differ from the one just saved; that
        // difference tells modes 2 and 3 apart.
        c.RunningBefore ? settings->StartCount(-1) : settings->Stop();

        (void)LoadObjectFromChunk(loader.Get(), IFF, form, 0, c.Mode);

        EXPECT_EQ(settings->GetOutputOn(), c.OutputOn);
        EXPECT_EQ(settings->GetEnabled(), c.Running);
    }
    settings->Stop();
}

TEST_F(DesktopLoadTest, AnInstrumentStartsAfterItsLoadAsTheSettingSays)
{
    using enum TDeviceLoadStart;
    struct TCase
    {
        TDeviceLoadStart Mode;
        bool SavedMeasuring;
        bool MeasuringBefore;
        bool Starts;
    };
    // The two columns differ wherever the setting picks one of them: dlsKeepState follows the
    // state before the load, dlsLoadState the state in the file.
    const TCase cases[] = {
        {dlsNever, true, true, false},
        {dlsAlways, false, false, true},
        {dlsKeepState, false, true, true},
        {dlsKeepState, true, false, false},
        {dlsLoadState, true, false, true},
        {dlsLoadState, false, true, false},
    };
    const TComPtr<IInstrument> scope = AddDemoScope();
    // Returns the state really reached, so the callers can assert that the scope followed before
    // they go on.
    const auto measure = [&](bool on) {
        on ? scope->SetMeasureCount(-1) : scope->SetRemainingMeasureCount(0);
        Loop.ProcessMessages();
        std::int64_t count = 0;
        (void)scope->GetCurrentInstrumentSettings()->Get(instrument_index::MeasureCount, count);
        return count != 0;
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.Mode)) + (c.SavedMeasuring ? " saved" : "")
                     + (c.MeasuringBefore ? " before" : ""));
        IFF->Clear();
        ASSERT_EQ(measure(c.SavedMeasuring), c.SavedMeasuring);
        PChunkItem form = IFF->Root();
        bool parent = true;
        (void)Query<IIFFLoadSave>(scope.Get())->SaveToIFFStream(IFF, form, parent, 0);
        ASSERT_EQ(measure(c.MeasuringBefore), c.MeasuringBefore);

        // While a desktop loads, a start waits in the queue.
        State.bLoadingDesktop = true;
        // A start queued by the case before would be counted in this one.
        State.InstrumentsToStart.clear();
        (void)LoadInstrumentSettings(scope.Get(), IFF, form, 0, c.Mode, State);
        EXPECT_EQ(State.InstrumentsToStart.size(), c.Starts ? 1U : 0U);
    }
    // Takes back the loading flag set by hand and empties the queue.
    State = {};
    (void)measure(false);
}

// Records the next sample frequency of the set-up's instrument whenever the set-up ends.
struct TSetupEnds : TObject
{
    TAutoSetup *Setup = nullptr;
    std::vector<double> Frequencies;
    void Changed(TObject *)
    {
        // OnChanged also fires while the set-up is still running; those calls are passed over, so
        // there is one entry per end.
        if (!Setup->Busy()) {
            Frequencies.push_back(
                Setup->GetInstrument()->GetNextInstrumentSettings()->GetSampleFrequency());
        }
    }
};

TEST_F(DesktopLoadTest, LoadingAnInstrumentStopsItsAutomaticSetUpFirst)
{
    const TComPtr<IInstrument> scope = AddDemoScope();
    const TComPtr<IInstrumentSettings> next = scope->GetNextInstrumentSettings();
    next->SetSampleFrequency(1e6);
    PChunkItem form = IFF->Root();
    bool parent = true;
    (void)Query<IIFFLoadSave>(scope.Get())->SaveToIFFStream(IFF, form, parent, 0);
    // The file holds 1e6. Moving the scope to 2e6 before the set-up starts keeps the loaded value
    // apart from the one that was there.
    next->SetSampleFrequency(2e6);
    scope->GetChannel(0)->GetNextChannelSettings()->SetEnabled(true);

    TAutoSetup setup;
    TSetupEnds ends;
    ends.Setup = &setup;
    setup.OnChanged = TNotifyEvent(&ends, &TSetupEnds::Changed);
    setup.SetInstrument(scope.Get());
    setup.Start(/*bAutoStop=*/true);
    ASSERT_TRUE(setup.Busy());
    const double during = next->GetSampleFrequency();
    // The set-up has already changed the frequency, so the value it leaves differs from the one
    // set by hand.
    ASSERT_NE(during, 2e6);

    (void)LoadInstrumentSettings(scope.Get(), IFF, form, 0, TDeviceLoadStart::dlsNever, State);
    EXPECT_FALSE(setup.Busy());
    // The set-up ended before the load wrote the file's settings.
    EXPECT_EQ(ends.Frequencies, std::vector<double>{during});
    // The file's value is the one that stays, so the set-up did not write again after the load.
    EXPECT_EQ(next->GetSampleFrequency(), 1e6);
}

TEST(DesktopCombinationTest, CoupledInstrumentsAreOfferedOnlyWhenTheyFitTheRecord)
{
    // Builds the record of a combined instrument with one member per channel count, all of the
    // same model.
    const auto record = [](std::vector<std::uint32_t> memberChannels, std::uint32_t model) {
        TDemoDeviceChunkInfo combined;
        combined.dwKind = kCombiProductID;
        for (const std::uint32_t channels : memberChannels) {
            TDemoDeviceChunkInfo member;
            member.dwKind = model;
            member.dwChannelCount = channels;
            combined.Members.push_back(member);
        }
        return combined;
    };
    // The first number is the model and the last the channel count. Models 20 and 13 can be
    // coupled, 24 cannot.
    const TOpenDeviceInfo coupled2{20, 0, 1, 2};
    const TOpenDeviceInfo coupled4{13, 0, 2, 4};
    const TOpenDeviceInfo other{24, 0, 3, 2};
    struct TCase
    {
        const char *Name;
        TDemoDeviceChunkInfoArray Records;
        std::vector<TOpenDeviceInfo> Open;
        bool Offer;
    };
    // The channels have to add up: members with 2 and 4 channels make 6, as do the two coupled
    // devices, while 2 and 2 make only 4. The device that cannot couple is not counted, or the
    // second case would come to 8. The open models need not equal those in the record, as model 15
    // there shows.
    const std::vector<TCase> cases{
        {"fits", {record({2, 4}, 20)}, {coupled2, coupled4}, true},
        {"fits among others", {record({2, 4}, 15)}, {other, coupled2, coupled4}, true},
        {"channel total differs", {record({2, 2}, 20)}, {coupled2, coupled4}, false},
        {"member model cannot couple", {record({2, 4}, 24)}, {coupled2, coupled4}, false},
        {"too few open", {record({2, 4}, 20)}, {coupled2}, false},
        {"two combined records",
         {record({2, 4}, 20), record({2, 4}, 20)},
         {coupled2, coupled4},
         false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ShouldOfferCombination(c.Records, c.Open), c.Offer);
    }
}

} // namespace
} // namespace kelvara
