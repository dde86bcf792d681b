/*
 * Runs the main form's quick functions against demonstration oscilloscopes and checks what they
 * build: graphs, a meter, bus analysers, a CAN decoder, a recorder and math channels. The fixture
 * registers the program's global services, puts a real form on screen and drives a message loop by
 * hand. A test activates an instrument, starts a function by its index through an action or
 * directly, and then follows the links from a channel to its sinks to see what was connected.
 * Functions that can be switched off are triggered a second time, and the loop is pumped before
 * the removal is checked. Since the services are global, set-up and tear-down must stay matched
 * and in order.
 */
#include "app/desktop/DesktopDevices.h"
#include "app/mainwindow/MainFormTestFolders.h"
#include "app/mainwindow/TKLVMainForm.h"
#include "app/mainwindow/TMainActions.h"
#include "app/mainwindow/TMainMenuBar.h"
#include "app/mainwindow/logic/QuickFunctionRules.h"
#include "app/registrations/ObjectCatalogue.h"
#include "app/startup/TParamStrings.h"
#include "common/AppIni.h"
#include "common/RangeVariant.h"
#include "common/TAppFolders.h"
#include "common/TUsageStatistics.h"
#include "common/UnitTexts.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TDXView.h"
#include "display/graph/TGraphSettings.h"
#include "display/lines/TCoupledScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "display/meters/TSinkMeter.h"
#include "foundation/IJXObject.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOSingleInput.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TSinkI2CAnalyzer.h"
#include "protocols/decoders/TSinkSerialAnalyzer.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "signals/IMIMO.h"
#include "signals/ISink.h"
#include "signals/ISource.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomSink.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedDialogs.h"
#include "support/TemporaryFolder.h"
#include "ui/base/AppUIItems.h"
#include "ui/base/QtTexts.h"
#include "ui/base/TJXAction.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TObjectPickerDialog.h"
#include "ui/base/TOwnForm.h"
#include "ui/base/TTBOwnMenuItem.h"

#include <QMenu>
#include <QPointer>

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace kelvara {
namespace {

// A meter whose connections fail.
class TRefusingMeter : public TCustomSink
{
public:
    // Carries the real meter's identifier, so code that asks for a meter by identifier gets this
    // class once it is registered in the meter's place.
    static constexpr TGUID ClassGUID() noexcept { return TSinkMeter::ClassGUID(); }
    TGUID GetClassGUID() const noexcept override { return ClassGUID(); }
    // Fails on connecting, not on creation, so the meter object already exists when the exception
    // is thrown. The failure test looks for this exact text in the dialog.
    std::int32_t ConnectSource(ISource *) override { throw Exception(u"no meter today"); }

protected:
    // Creates this class again, so an instance made through here refuses its sources too.
    TCustomSignal *NewInstance() const override { return CreateObject<TRefusingMeter>(); }
};

// Stands in for the I2C analyser: a sink of clock and data under its class identifier.
class TFakeI2CAnalyzer : public TCustomSink
{
public:
    // The lookup goes by identifier, so once this class is registered the main form finds it where
    // it would look for the real analyser.
    static constexpr TGUID ClassGUID() noexcept { return TSinkI2CAnalyzer::ClassGUID(); }
    TGUID GetClassGUID() const noexcept override { return ClassGUID(); }

protected:
    void CreateSubObjects() override
    {
        TCustomSink::CreateSubObjects();
        // Two sources are enough for the clock and the data.
        SetMaxSourceCount(2);
    }
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeI2CAnalyzer>(); }
};

// A data grid's window: a plain own form, shown.
class TFakeGridWindow : public TDataGridSinkWindow
{
public:
    TFakeGridWindow()
        : FForm(new TOwnForm)
    {
        // The window has to be visible from the start, because the reuse test minimises it and
        // then watches whether it comes back.
        FForm->show();
    }
    // The guarded pointer turns null when something else destroys the form first, and deleting
    // null does nothing, so the form is never deleted twice.
    ~TFakeGridWindow() override { delete FForm.data(); }
    TRect GetBounds() const override { return {}; }
    void SetBounds(const TRect &) override {}
    bool GetAlwaysOnTop() const override { return false; }
    void SetAlwaysOnTop(bool) override {}
    void SetCaption(const WideString &) override {}
    // Together with the form's visibility this is what the tests observe; the bounds, caption and
    // always-on-top members are inert.
    void BringToFront() override { FForm->FormToFront(); }
    TObject *ItemTarget() override { return FForm.data(); }
    void ReleaseFrame() override {}

    QPointer<TOwnForm> FForm;
};

// Googletest builds a new fixture object for each test, so every test starts with its own
// temporary folder, loop and form, while the registered services live in globals that TearDown has
// to release.
class TKLVMainFormQuickTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        // Channels tell time from frequency data by the unit texts.
        InitUnitTexts();
        RegisterRangeVariantType();
        // Work posted to this loop waits until a test calls ProcessMessages, which lets a test
        // choose when deferred work runs. The same loop is handed to the form below.
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<testing::TNoKeepAwake>());
        RegisterInstrumentsDemo();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        CreateAppUIItems();
        CreateUsageStatistics(u"test");
        SetObjectPicker(&ProgramObjectPicker());
        // Maps class names to the classes that may be created. The I2C analyser has no entry,
        // which is why quick function 7 stays disabled until a test adds a class with its
        // identifier.
        TObjectCatalogueBindings bindings;
        bindings.Signals.emplace("TIOFFT", SignalClassOf<TIOFFT>());
        bindings.Signals.emplace("TIODataCollector", SignalClassOf<TIODataCollector>());
        bindings.Signals.emplace("TIOAddSubtract", SignalClassOf<TIOAddSubtract>());
        bindings.Signals.emplace("TIOMultiplyDivide", SignalClassOf<TIOMultiplyDivide>());
        // Reaches the override of a derived fixture, because googletest calls SetUp after the
        // whole object has been constructed.
        bindings.Signals.emplace("TSinkMeter", MeterClass());
        bindings.Signals.emplace("TSinkSerialAnalyzer", SignalClassOf<TSinkSerialAnalyzer>());
        bindings.Signals.emplace("TIOCANDecoder", SignalClassOf<TIOCANDecoder>());
        bindings.Signals.emplace("TSinkDataGrid", SignalClassOf<TSinkDataGrid>());
        // Logarithmic spectrum scales put a logarithm block in front of their lines.
        bindings.Signals.emplace("TIOLog", SignalClassOf<TIOLog>());
        RegisterObjectCatalogue(bindings);
        RegisterAvailableSignals();
        // Folders, parameters and arguments are set before the form is made, so its constructor
        // and its first show already run under them.
        testing::UseTestFolders(FFolder, FHome, FDataHome);
        FreeAppParamStrings();
        SetProcessArguments({u"kelvara"});
        FForm.emplace(FLoop);
        FForm->show();
        // Runs whatever construction and showing have posted, so the test body starts from a
        // settled form.
        FLoop.ProcessMessages();
    }
    void TearDown() override
    {
        // The form goes first, while the signals, services and folders it was built on still
        // exist. What follows is process-wide and would otherwise carry over into the next test.
        FForm.reset();
        FreeActiveSignals();
        // The factory set in the reuse test captures a local vector by reference, and that vector
        // is gone once the test body has returned.
        SetDataGridWindowFactory(nullptr);
        // A measuring instrument gives its busy mark back to the instruments' counter.
        FScope.Reset();
        FreeAppParamStrings();
        FreeDeviceList();
        FreeAvailableSignals();
        FreeElementTranslatorClasses();
        TWorkerResample::FreeAvailableMethods();
        SetObjectPicker(nullptr);
        FreeUsageStatistics();
        FreeAppUIItems();
        testing::EndProgramServices(FHome, FDataHome);
        DoneUnitTexts();
    }

    // Chooses the class registered under the meter's name. It is read during SetUp, so overriding
    // it in a derived fixture is the way to swap the meter.
    virtual TSignalClass MeterClass() const { return SignalClassOf<TSinkMeter>(); }

    TKLVMainForm &Form() { return *FForm; }
    TDXView &View() { return *Form().View(); }
    TJXAction &Quick(std::int32_t index)
    {
        // The indices as the tests use them: 0 new graph, 1 time graph, 2 XY graph, 3 spectrum, 4
        // transient recorder, 5 meter, 6 CAN, 7 I2C, 8 serial, 10 and 11 the two differences, 13
        // and 14 two quotients.
        TJXAction *action = Form().Actions().Find("FAcQuickFunctions", index);
        EXPECT_NE(action, nullptr) << index;
        return *action;
    }
    // A new demonstration oscilloscope of that many channels as the active instrument.
    IInstrument &ActiveScope(std::int32_t channels)
    {
        // FScope holds one instrument at a time. A further call replaces it, so a reference
        // returned by an earlier call must not be used afterwards.
        FScope = CreateDemoInstrumentWithChannels(channels);
        FLoop.ProcessMessages();
        Form().SetActiveInstrument(FScope.Get());
        EXPECT_EQ(Form().ActiveInstrument(), FScope.Get());
        return *FScope;
    }
    static void SetChannelsEnabled(IInstrument &instrument, bool enabled)
    {
        for (std::int32_t i = 0; i < instrument.GetChannelCount(); ++i) {
            // Changes the next settings, and a quick function executed right afterwards already
            // follows them without the loop being pumped in between.
            instrument.GetChannel(i)->GetNextChannelSettings()->SetEnabled(enabled);
        }
    }
    // Compared before and after a step, this shows that the step traced nothing.
    std::size_t TraceCount() const { return GlobalUsageStatistics().Traces().size(); }
    bool Traced(std::u16string_view text) const
    {
        // Matches a part of any line traced since SetUp. A text traced earlier in the same test
        // therefore still counts, so each step needs a text of its own.
        for (const WideString &line : GlobalUsageStatistics().Traces()) {
            if (line.find(text) != WideString::npos) {
                return true;
            }
        }
        return false;
    }
    // The sinks of the source made from that class.
    static std::vector<TComPtr<ISink>> SinksOfClass(ISource *source, const TGUID &classGUID)
    {
        std::vector<TComPtr<ISink>> found;
        for (const TComPtr<ISink> &sink : SinksOf<ISink>(source)) {
            if (Query<ISignal>(sink.Get())->GetClassGUID() == classGUID) {
                found.push_back(sink);
            }
        }
        return found;
    }
    static TComPtr<ISource> Output(IInterface *block) { return Query<IMIMO>(block)->GetOutput(0); }
    static TComPtr<ISink> NewSink(const TGUID &classGUID, ISource *source)
    {
        // Creates the sink by identifier from the available signals, as opposed to constructing it
        // directly, so the class must have been registered before.
        const TComPtr<ISink> sink =
            Query<ISink>(GetAvailableSignals().CreateSignal(classGUID).Get());
        EXPECT_EQ(sink->ConnectSource(source), 0);
        return sink;
    }
    static TComPtr<ISource> Channel(IInstrument &instrument, std::int32_t index)
    {
        // The index counts from zero, so channel 1 of the test texts is index 0.
        return Query<ISource>(instrument.GetChannel(index).Get());
    }
    // The sinks of the channel that answer T.
    template <class T>
    static std::vector<TComPtr<T>> SinksOf(ISource *source)
    {
        // Keeps the source's own order and skips sinks that do not answer the interface. An empty
        // result means that nothing of that kind is connected directly; sinks behind another block
        // are not found.
        std::vector<TComPtr<T>> found;
        for (std::int32_t i = 0; i < source->GetSinkCount(); ++i) {
            if (const TComPtr<T> sink = Query<T>(source->GetSink(i).Get())) {
                found.push_back(sink);
            }
        }
        return found;
    }
    // The channels (1-based) a graph's lines on that side show, in line order.
    static std::vector<std::int32_t> ChannelsOn(TDXGraph &graph, TObjectPosition side)
    {
        std::vector<std::int32_t> channels;
        for (TCoupledScale *scale : graph.ScalesOn(side)) {
            for (std::int32_t i = 0; i < scale->GetLineCount(); ++i) {
                const TComPtr<IChannel> channel =
                    Query<IChannel>(scale->GetLine(i)->GetSource(0).Get());
                // Only the line's first source is looked at. Channel number 0 is listed as 1, and
                // a line fed by something other than a channel, such as a logarithm block, is
                // listed as 0.
                channels.push_back(channel ? channel->GetChannelNr() + 1 : 0);
            }
        }
        return channels;
    }

    // Members are destroyed in reverse order, so the form would still go before the loop it refers
    // to if TearDown had not already removed it.
    testing::TTemporaryFolder FFolder;
    TManualMessageLoop FLoop;
    std::optional<testing::TScopedEnvironment> FHome;
    std::optional<testing::TScopedEnvironment> FDataHome;
    std::optional<TKLVMainForm> FForm;
    TComPtr<IInstrument> FScope;
};

TEST_F(TKLVMainFormQuickTest, TheQuickMenuMakesATimeGraphAndToolsHoldsTheMathChannels)
{
    // No test code has chosen an instrument yet: after start-up the form already has one.
    ASSERT_NE(Form().ActiveInstrument(), nullptr) << "the demonstration oscilloscope";
    const std::int32_t graphs = View().GraphCount();
    QMenu &quick = *Form().MainMenu().Item("tbiQuick")->SubItems();
    // Qt sends this signal just before a menu opens. Emitting it by hand makes the form do its
    // work for an opening menu without a popup on screen.
    Q_EMIT quick.aboutToShow();
    QAction *timeGraph = nullptr;
    for (QAction *entry : quick.actions()) {
        if (entry->text() == ToQString(UITexts.GetItem(0x1000C1))) {
            timeGraph = entry;
        }
    }
    ASSERT_NE(timeGraph, nullptr);
    EXPECT_TRUE(timeGraph->isEnabled());
    EXPECT_TRUE(Quick(6).isEnabled()) << "the CAN decoder";
    EXPECT_FALSE(Quick(7).isEnabled()) << "no I2C analyser registered";

    timeGraph->trigger();
    ASSERT_EQ(View().GraphCount(), graphs + 1);
    TDXGraph &graph = *View().SelectedGraph();
    EXPECT_EQ(graph.GraphType(), gtTime);
    EXPECT_TRUE(graph.Selected());
    // Two channels are split in halves, so one line lands on each side.
    EXPECT_EQ(ChannelsOn(graph, TObjectPosition::opLeft), std::vector<std::int32_t>{1});
    EXPECT_EQ(ChannelsOn(graph, TObjectPosition::opRight), std::vector<std::int32_t>{2});
    EXPECT_TRUE(Traced(u"MainMenu.QuickFunctions.GraphYt"));

    QMenu &tools = *Form().MainMenu().Item("tbiTools")->SubItems();
    Q_EMIT tools.aboutToShow();
    TJXAction &root = *Form().Actions().Find("FAcMathFunctionRoot");
    EXPECT_TRUE(root.isEnabled());
    std::vector<QString> math;
    for (QAction *entry : tools.actions()) {
        // The submenu is recognised by having a menu and carrying the root action's caption, so
        // its position among the tools does not matter.
        if (entry->menu() != nullptr && entry->text() == root.text()) {
            for (QAction *item : entry->menu()->actions()) {
                EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
                math.push_back(item->text());
            }
        }
    }
    ASSERT_EQ(math.size(), 6U);
    // The second entry has the caption that the math channel test expects of quick function 10.
    EXPECT_EQ(math[1],
              ToQString(UITexts.GetItem(0x100060) + u"1 - " + UITexts.GetItem(0x100060) + u"2"));
}

// The used channels are shared between the two scale sides: with four enabled, 4 / 2 = 2 go left
// as channels 1 and 2, and channels 3 and 4 go right.
TEST_F(TKLVMainFormQuickTest, TimeGraphOfFourChannelsPutsTheFirstHalfLeft)
{
    IInstrument &scope = ActiveScope(4);
    SetChannelsEnabled(scope, true);
    Form().QuickFunctionExecute(1);
    TDXGraph *graph = View().SelectedGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(ChannelsOn(*graph, TObjectPosition::opLeft), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(ChannelsOn(*graph, TObjectPosition::opRight), (std::vector<std::int32_t>{3, 4}));
    EXPECT_FALSE(graph->LeftScales().Tabbed()) << "only beyond eight channels";

    // Every channel off: the first one alone.
    SetChannelsEnabled(scope, false);
    Form().QuickFunctionExecute(1);
    TDXGraph *second = View().SelectedGraph();
    // A different pointer shows that the second call made and selected a graph of its own and did
    // not refill the first one.
    ASSERT_NE(second, graph);
    EXPECT_EQ(ChannelsOn(*second, TObjectPosition::opLeft), std::vector<std::int32_t>{1});
    EXPECT_TRUE(ChannelsOn(*second, TObjectPosition::opRight).empty());
}

TEST_F(TKLVMainFormQuickTest, XYGraphOfChannelsOneAndTwoAndTabbedScalesBeyondEightChannels)
{
    IInstrument &pair = ActiveScope(2);
    Form().QuickFunctionExecute(2);
    TDXGraph *graph = View().SelectedGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GraphType(), gtXY);
    ASSERT_EQ(graph->LineCount(), 1);
    TSinkLine &line = *graph->GetLine(0);
    ASSERT_EQ(line.GetSourceCount(), 2);
    // Different interfaces of one object can have different addresses, so both pointers are
    // brought to the object's identity before they are compared.
    EXPECT_EQ(Identity(line.GetSource(0).Get()), Identity(Channel(pair, 0).Get()));
    EXPECT_EQ(Identity(line.GetSource(1).Get()), Identity(Channel(pair, 1).Get()));

    // Replaces the two-channel instrument, so the reference to it is finished here. Twelve enabled
    // channels give only eight lines, yet both sides are tabbed.
    IInstrument &many = ActiveScope(12);
    SetChannelsEnabled(many, true);
    Form().QuickFunctionExecute(1);
    graph = View().SelectedGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->LineCount(), 8) << "at most eight channels by default";
    EXPECT_TRUE(graph->LeftScales().Tabbed());
    EXPECT_TRUE(graph->RightScales().Tabbed());
}

TEST_F(TKLVMainFormQuickTest, SpectrumGraphAndMeterOfTheUsedChannels)
{
    IInstrument &scope = ActiveScope(2);
    SetChannelsEnabled(scope, true);
    Form().QuickFunctionExecute(3);
    TDXGraph *graph = View().SelectedGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GraphType(), gtFrequency);
    ASSERT_EQ(graph->LineCount(), 2);
    // Each channel feeds its own FFT block, and that block's output reaches the line through a
    // logarithm block. This is why the line is asked for indirect inputs too: its direct source is
    // the logarithm block, not the FFT.
    for (std::int32_t c = 0; c < 2; ++c) {
        const auto spectra = SinksOf<IMIMO>(Channel(scope, c).Get());
        ASSERT_EQ(spectra.size(), 1U) << c;
        EXPECT_TRUE(Query<IFFT>(spectra[0].Get()));
        TSinkLine *line = graph->GetLine(c);
        // The logarithmic scale put its block between.
        EXPECT_TRUE(line->IsInput(spectra[0]->GetOutput(0).Get(), /*bOnlyDirect=*/false));
        EXPECT_TRUE(static_cast<TCoupledScale *>(line->GetScale(0))->Logarithmic());
    }

    Form().QuickFunctionExecute(5);
    const auto meters = SinksOf<ISink>(Channel(scope, 0).Get());
    // Channel 1 still feeds the FFT from the step before, so the meter is picked out by its two
    // sources. If no sink has two, the null result fails the assertion below.
    const TComPtr<ISink> meter = [&]() -> TComPtr<ISink> {
        for (const TComPtr<ISink> &sink : meters) {
            if (sink->GetSourceCount() == 2) {
                return sink;
            }
        }
        return nullptr;
    }();
    ASSERT_TRUE(meter) << "one meter on both channels";
    EXPECT_EQ(Identity(meter->GetSource(1).Get()), Identity(Channel(scope, 1).Get()));
    EXPECT_TRUE(Traced(u"MainMenu.QuickFunctions.WindowMeter"));
}

TEST_F(TKLVMainFormQuickTest, SerialAnalyzerOfTheUsedChannelsIsShownAndTakenAway)
{
    IInstrument &scope = ActiveScope(2);
    SetChannelsEnabled(scope, true);
    TJXAction &serial = Quick(8);
    EXPECT_TRUE(serial.isEnabled());
    EXPECT_FALSE(serial.isChecked());
    serial.trigger();
    // A function and not a stored list, so the same question can be asked again after the analyser
    // has been removed.
    const auto analysers = [&] {
        return SinksOfClass(Channel(scope, 0).Get(), TSinkSerialAnalyzer::ClassGUID());
    };
    ASSERT_EQ(analysers().size(), 1U);
    // Holding a reference keeps the analyser alive after it has left the channel, so its source
    // count can still be read at the end.
    const TComPtr<ISink> analyser = analysers().front();
    ASSERT_EQ(analyser->GetSourceCount(), 2);
    EXPECT_EQ(Identity(analyser->GetSource(1).Get()), Identity(Channel(scope, 1).Get()));
    EXPECT_TRUE(serial.isChecked());
    EXPECT_TRUE(Traced(u"MainMenu.QuickFunctions.WindowSerial"));

    // A second use takes it away: without sources it leaves the setup.
    serial.trigger();
    // Lets the removal finish before the channel's sinks are counted again.
    FLoop.ProcessMessages();
    EXPECT_TRUE(analysers().empty());
    EXPECT_EQ(analyser->GetSourceCount(), 0);
    EXPECT_FALSE(serial.isChecked());
}

TEST_F(TKLVMainFormQuickTest, I2CAnalyzerOfChannelsOneAndTwoIsShownAndTakenAway)
{
    ActiveScope(2);
    EXPECT_FALSE(Quick(7).isEnabled()) << "offered only while its class is registered";
    // From here on a class with the analyser's identifier is available, though only the activation
    // of a new instrument below makes the form deal with it.
    GetAvailableSignals().AddLocalSignal(SignalClassOf<TFakeI2CAnalyzer>(), u"I2C", 0, -1);
    IInstrument &scope = ActiveScope(2);
    TJXAction &i2c = Quick(7);
    ASSERT_TRUE(i2c.isEnabled());
    i2c.trigger();
    const auto analysers = [&] {
        return SinksOfClass(Channel(scope, 0).Get(), TFakeI2CAnalyzer::ClassGUID());
    };
    ASSERT_EQ(analysers().size(), 1U);
    const TComPtr<ISink> analyser = analysers().front();
    ASSERT_EQ(analyser->GetSourceCount(), 2) << "clock and data";
    EXPECT_EQ(Identity(analyser->GetSource(1).Get()), Identity(Channel(scope, 1).Get()));
    // What a quick function builds carries the auto-created mark; the CAN and math channel tests
    // check the same on their blocks.
    EXPECT_TRUE(Query<IJXObject>(analyser.Get())->GetAutoCreated());
    EXPECT_TRUE(i2c.isChecked());
    EXPECT_TRUE(Traced(u"MainMenu.QuickFunctions.WindowI2C"));

    i2c.trigger();
    FLoop.ProcessMessages();
    EXPECT_TRUE(analysers().empty());
    EXPECT_EQ(analyser->GetSourceCount(), 0);
    EXPECT_FALSE(i2c.isChecked());
}

TEST_F(TKLVMainFormQuickTest, CANDecoderOfTheDifferenceWithItsGridIsShownAndTakenAway)
{
    IInstrument &scope = ActiveScope(2);
    testing::TScriptedDialogs dialogs;
    // The question is asked while the action is being triggered, so the answer has to be queued
    // beforehand. Yes leads to the differential chain: channels 1 and 2, their difference, the
    // decoder, then the grid.
    dialogs.Answers.push_back({mrYes});
    TJXAction &can = Quick(6);
    ASSERT_TRUE(can.isEnabled());
    EXPECT_FALSE(can.isChecked());
    can.trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_NE(dialogs.Messages[0].Text.find(UITexts.GetItem(0x1002C4)), WideString::npos);
    // The check box is what lets the next test keep its answer.
    EXPECT_TRUE(dialogs.Messages[0].HasCheckBox);

    // This is the block that math function 10 also looks for, so the decoder's difference can be
    // found by the same search.
    const TComPtr<IMIMO> difference = Form().FindQuickMathBlock(10);
    ASSERT_TRUE(difference) << "channel 1 minus channel 2";
    EXPECT_TRUE(Query<IJXObject>(difference.Get())->GetAutoCreated());
    const auto decoders = SinksOf<IIOCANDecoder>(difference->GetOutput(0).Get());
    ASSERT_EQ(decoders.size(), 1U);
    // The decoder must hang on the difference alone, not on channel 1 as it does when the answer
    // is No.
    EXPECT_TRUE(SinksOf<IIOCANDecoder>(Channel(scope, 0).Get()).empty());
    const auto grids = SinksOf<ISinkDataGrid>(Output(decoders[0].Get()).Get());
    ASSERT_EQ(grids.size(), 1U);
    EXPECT_TRUE(Query<IJXObject>(grids[0].Get())->GetAutoCreated());
    EXPECT_TRUE(can.isChecked());
    EXPECT_TRUE(Traced(u"MainMenu.QuickFunctions.WindowCAN"));

    // A second use takes all three away.
    can.trigger();
    FLoop.ProcessMessages();
    EXPECT_EQ(dialogs.Messages.size(), 1U) << "no question when taking away";
    // The test still holds the difference block, so an empty result means that the block was taken
    // out of the setup, not merely that its memory was released.
    EXPECT_FALSE(Form().FindQuickMathBlock(10));
    EXPECT_EQ(Query<ISink>(grids[0].Get())->GetSourceCount(), 0);
    EXPECT_EQ(Query<ISink>(decoders[0].Get())->GetSourceCount(), 0);
    EXPECT_TRUE(SinksOf<IIOCANDecoder>(Channel(scope, 0).Get()).empty());
    EXPECT_FALSE(can.isChecked());
}

TEST_F(TKLVMainFormQuickTest, CANDecoderOfChannelOneWhenNotDifferentialAndTheAnswerIsKept)
{
    IInstrument &scope = ActiveScope(2);
    testing::TScriptedDialogs dialogs;
    // Two rounds of switching on and off make four triggers but only one queued answer. The ticked
    // check box has to carry the No over to the second round.
    dialogs.Answers.push_back({mrNo, /*Checked=*/true});
    TJXAction &can = Quick(6);
    for (const std::int32_t round : {1, 2}) {
        SCOPED_TRACE(round);
        can.trigger();
        const auto decoders = SinksOf<IIOCANDecoder>(Channel(scope, 0).Get());
        ASSERT_EQ(decoders.size(), 1U);
        EXPECT_EQ(SinksOf<ISinkDataGrid>(Output(decoders[0].Get()).Get()).size(), 1U);
        // With No as the answer the decoder reads channel 1 directly, so no difference block may
        // appear.
        EXPECT_FALSE(Form().FindQuickMathBlock(10));
        EXPECT_TRUE(can.isChecked());
        can.trigger();
        FLoop.ProcessMessages();
        EXPECT_TRUE(SinksOf<IIOCANDecoder>(Channel(scope, 0).Get()).empty());
        EXPECT_FALSE(can.isChecked());
    }
    EXPECT_EQ(dialogs.Messages.size(), 1U) << "the kept answer is not asked again";
}

TEST_F(TKLVMainFormQuickTest, AnExistingDecoderIsReusedAndItsGridBroughtToTheFront)
{
    IInstrument &scope = ActiveScope(2);
    std::vector<TFakeGridWindow *> windows;
    // The returned pointer owns the window, while the vector only keeps plain pointers for
    // observing. These are valid only as long as the window's owner keeps it.
    SetDataGridWindowFactory([&](TSinkDataGrid &) {
        auto window = std::make_unique<TFakeGridWindow>();
        windows.push_back(window.get());
        return window;
    });
    testing::TScriptedDialogs dialogs;
    dialogs.Answers.push_back({mrNo, /*Checked=*/true});
    // The user's own decoder and grid.
    const TComPtr<ISink> decoder = NewSink(TIOCANDecoder::ClassGUID(), Channel(scope, 0).Get());
    // Connecting the grid is enough to have its window made, as the count on the next line shows.
    const TComPtr<ISink> grid = NewSink(TSinkDataGrid::ClassGUID(), Output(decoder.Get()).Get());
    ASSERT_EQ(windows.size(), 1U);
    // A minimised window makes the effect visible: it can only be restored by the later trigger.
    windows[0]->FForm->showMinimized();
    ASSERT_TRUE(windows[0]->FForm->isMinimized());
    TJXAction &can = Quick(6);
    can.trigger();
    EXPECT_FALSE(windows[0]->FForm->isMinimized()) << "brought to the front";
    EXPECT_EQ(SinksOf<IIOCANDecoder>(Channel(scope, 0).Get()).size(), 1U);
    EXPECT_EQ(SinksOf<ISinkDataGrid>(Output(decoder.Get()).Get()).size(), 1U);
    // Reusing the existing decoder and grid leaves the action unchecked, because there is nothing
    // that a second use could take away.
    EXPECT_FALSE(can.isChecked()) << "nothing of it was made here";

    // Without its grid the decoder gets a new one, and a second use takes only that away.
    (void)grid->DisconnectSources();
    can.trigger();
    const auto grids = SinksOf<ISinkDataGrid>(Output(decoder.Get()).Get());
    ASSERT_EQ(grids.size(), 1U);
    // The old grid is still held, so its address cannot have been given to a new object, and a
    // different identity proves a new grid.
    EXPECT_NE(Identity(grids[0].Get()), Identity(grid.Get()));
    EXPECT_TRUE(can.isChecked());
    can.trigger();
    FLoop.ProcessMessages();
    EXPECT_TRUE(SinksOf<ISinkDataGrid>(Output(decoder.Get()).Get()).empty());
    EXPECT_EQ(decoder->GetSourceCount(), 1) << "the user's decoder stays";
    EXPECT_FALSE(can.isChecked());
    (void)decoder->DisconnectSources();
}

TEST_F(TKLVMainFormQuickTest, TransientRecorderSwitchesOnAndOff)
{
    IInstrument &scope = ActiveScope(2);
    SetChannelsEnabled(scope, true);
    scope.SetRemainingMeasureCount(0);
    FLoop.ProcessMessages();
    TJXAction &recorder = Quick(4);
    ASSERT_TRUE(recorder.isEnabled());
    const std::int32_t graphs = View().GraphCount();
    recorder.trigger();
    // The same settings object is read again after the second trigger, so it must reflect later
    // changes and not be a snapshot: it goes from stream mode back to block mode.
    const TComPtr<IInstrumentSettings> next = scope.GetNextInstrumentSettings();
    EXPECT_EQ(next->GetMode(), TMeasuringMode::mmStream);
    EXPECT_EQ(next->GetSampleFrequency(), 10000);
    EXPECT_TRUE(recorder.isChecked());
    TDXGraph *graph = View().SelectedGraph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->LineCount(), 2);
    for (std::int32_t c = 0; c < 2; ++c) {
        // Recording gives each channel a data collector of its own, and switching off has to
        // remove both.
        const auto collectors = SinksOf<IDataCollector>(Channel(scope, c).Get());
        ASSERT_EQ(collectors.size(), 1U) << c;
        EXPECT_EQ(dynamic_cast<TIODataCollector &>(*collectors[0]).GetDataSize(), 20000000);
    }

    // Switching off also removes the recording's graph, so the graph pointer from above must not
    // be used after this.
    recorder.trigger();
    FLoop.ProcessMessages();
    EXPECT_EQ(next->GetMode(), TMeasuringMode::mmBlock);
    EXPECT_FALSE(recorder.isChecked());
    for (std::int32_t c = 0; c < 2; ++c) {
        EXPECT_TRUE(SinksOf<IDataCollector>(Channel(scope, c).Get()).empty()) << c;
    }
    // Fewer graphs than at the start are accepted; what matters is that no additional one remains.
    EXPECT_LE(View().GraphCount(), graphs) << "the recording's graph went";
}

TEST_F(TKLVMainFormQuickTest, MathChannelIsShownAndTakenAway)
{
    IInstrument &scope = ActiveScope(2);
    TJXAction &difference = Quick(10);
    EXPECT_EQ(difference.text(),
              ToQString(UITexts.GetItem(0x100060) + u"1 - " + UITexts.GetItem(0x100060) + u"2"));
    difference.trigger();
    const TComPtr<IMIMO> block = Form().FindQuickMathBlock(10);
    ASSERT_TRUE(block);
    EXPECT_TRUE(difference.isChecked());
    // The block's alias equals the action's caption, so both have to be built from the same texts.
    EXPECT_EQ(Query<IJXObject>(block.Get())->GetAlias(),
              UITexts.GetItem(0x100060) + u"1 - " + UITexts.GetItem(0x100060) + u"2");
    EXPECT_TRUE(Query<IJXObject>(block.Get())->GetAutoCreated());
    EXPECT_TRUE(Form().QuickMathChannelShown(10));
    // Both differences use the same two channels, so the search has to tell them apart by
    // operation and order, not just by what is connected.
    EXPECT_FALSE(Form().FindQuickMathBlock(11)) << "the other difference";
    EXPECT_TRUE(Traced(u"MainMenu.Tools.MathChannels.Enabled"));

    // Keeps the removed block's identity alive, so no newly made object can take its address and
    // spoil the comparison below.
    const TComPtr<IInterface> made = Identity(block.Get());
    difference.trigger();
    FLoop.ProcessMessages();
    EXPECT_FALSE(difference.isChecked());
    EXPECT_FALSE(Form().FindQuickMathBlock(10)) << "the block ended itself";
    for (const TComPtr<ISink> &sink : SinksOf<ISink>(Channel(scope, 0).Get())) {
        EXPECT_NE(Identity(sink.Get()), made);
    }
    EXPECT_TRUE(Traced(u"MainMenu.Tools.MathChannels.Disabled"));
}

TEST_F(TKLVMainFormQuickTest, MathBlockSearchNeedsTheMaskAndChannelTwoSecond)
{
    IInstrument &scope = ActiveScope(2);
    const TComPtr<ISource> first = Channel(scope, 0);
    const TComPtr<ISource> second = Channel(scope, 1);
    std::vector<TComPtr<ISink>> blocks;
    // Builds a block from a mask and an ordered pair of sources and keeps it in the list, so that
    // all of them can be disconnected at the end.
    const auto quotient = [&](std::uint32_t mask, ISource *a, ISource *b) {
        const TComPtr<ISink> sink =
            Query<ISink>(GetAvailableSignals().CreateSignal(TIOMultiplyDivide::ClassGUID()).Get());
        Query<ICustomMath>(sink.Get())->SetOperationMask(mask);
        EXPECT_EQ(sink->ConnectSource(a), 0);
        // Both connections are expected to return 0, so the result reports success and is not the
        // position of the source.
        EXPECT_EQ(sink->ConnectSource(b), 0);
        blocks.push_back(sink);
        return sink;
    };
    quotient(1, first.Get(), second.Get());
    quotient(2, second.Get(), first.Get());
    // Function 13 wants mask 2 with channel 1 first. The first block fails on its mask, the second
    // on its order, so nothing is found yet.
    EXPECT_FALSE(Form().FindQuickMathBlock(13));
    const TComPtr<ISink> wanted = quotient(2, first.Get(), second.Get());
    EXPECT_EQ(Identity(Form().FindQuickMathBlock(13).Get()), Identity(wanted.Get()));
    // Function 14 takes the same channel order with mask 1, which is the first block built, so
    // adding the third block has not disturbed that match.
    EXPECT_EQ(Identity(Form().FindQuickMathBlock(14).Get()), Identity(blocks[0].Get()));
    EXPECT_FALSE(Form().FindQuickMathBlock(10)) << "another class";
    // These blocks were made by hand, so no second trigger takes them away and the test has to
    // disconnect them itself.
    for (const TComPtr<ISink> &sink : blocks) {
        (void)sink->DisconnectSources();
    }
}

TEST_F(TKLVMainFormQuickTest, WithoutAnActiveInstrumentOnlyTheNewGraphActs)
{
    Form().SetActiveInstrument(nullptr);
    EXPECT_TRUE(Quick(0).isEnabled());
    EXPECT_FALSE(Quick(1).isEnabled());
    EXPECT_FALSE(Form().Actions().Find("FAcMathFunctionRoot")->isEnabled());
    const std::int32_t graphs = View().GraphCount();
    const std::size_t traces = TraceCount();
    // Calls the functions directly, past the disabled actions, so they have to notice the missing
    // instrument themselves. Neither a graph nor a trace may result.
    for (std::int32_t i = 1; i <= 5; ++i) {
        Form().QuickFunctionExecute(i);
    }
    EXPECT_EQ(View().GraphCount(), graphs);
    EXPECT_EQ(TraceCount(), traces);

    // A new empty graph needs no instrument, so this one both adds a graph and leaves its trace.
    Quick(0).trigger();
    EXPECT_EQ(View().GraphCount(), graphs + 1);
    EXPECT_TRUE(Traced(u"MainMenu.QuickFunctions.GraphNew"));
}

// Runs on the same set-up with a single change, the class registered as the meter.
class TKLVMainFormQuickMeterFailureTest : public TKLVMainFormQuickTest
{
protected:
    TSignalClass MeterClass() const override { return SignalClassOf<TRefusingMeter>(); }
};

TEST_F(TKLVMainFormQuickMeterFailureTest, AMeterThatCannotConnectIsReportedAndStays)
{
    ActiveScope(2);
    testing::TScriptedDialogs dialogs;
    TJXAction &meter = Quick(5);
    ASSERT_TRUE(meter.isEnabled());
    // The exception from connecting must end in one dialog and not escape from the trigger.
    meter.trigger();
    ASSERT_EQ(dialogs.Messages.size(), 1U);
    EXPECT_NE(dialogs.Messages[0].Text.find(u"no meter today"), WideString::npos);
    // The meter never got a source, so it cannot be reached from a channel. The list of active
    // signals is searched instead, by the identifier that the refusing class shares with the real
    // meter.
    bool kept = false;
    TActiveSignals &active = GetActiveSignals();
    for (std::int32_t i = 0; i < active.GetCount(); ++i) {
        kept = kept || active.GetSignal(i)->GetClassGUID() == TSinkMeter::ClassGUID();
    }
    EXPECT_TRUE(kept) << "what was built before the failure stays";
}

} // namespace
} // namespace kelvara
