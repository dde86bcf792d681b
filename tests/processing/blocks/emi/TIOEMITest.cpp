/*
 * Tests the EMI block against a simulated oscilloscope. Connecting a channel makes the block
 * configure the instrument, after which its own properties mirror and drive the instrument
 * settings. Further tests attach the block's outputs to graphs to check zoom and limit lines, save
 * and reload its settings, and look at its toolbar and menu entry. The fixture sets up the global
 * registries before the block exists, and takes them down only after graphs, block and queued Qt
 * deletions are gone.
 */
#include "processing/blocks/emi/TIOEMI.h"

#include "app/registrations/ObjectCatalogue.h"
#include "app/registrations/TAvailableSignalsMenuModel.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/UnitTexts.h"
#include "display/graph/TDXGraph.h"
#include "display/graph/TGraphSettings.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TScaleContainer.h"
#include "display/lines/TSinkLine.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/InterfaceRoutines.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "generator/model/GeneratorFakes.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "processing/blocks/EMIRules.h"
#include "processing/blocks/emi/EMIToolbar.h"
#include "processing/workers/ProcessingWorkersRegistration.h"
#include "processing/workers/TWorkerResample.h"
#include "protocols/elements/TElementTranslatorClasses.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "ui/base/AppStatus.h"
#include "ui/base/TJxImageList.h"
#include "ui/base/TJxTBItemAction.h"
#include "ui/base/TToolbarDock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QToolBar>

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace kelvara {
namespace {

// Block is a plain pointer and BlockHold is the reference that keeps it alive. Tests that need an
// instrument call MakeScope first and then connect a channel; the others use the block
// unconnected.
class TIOEMITest : public test::DemoScopeFixture
{
protected:
    TIOEMITest()
    {
        InitUnitTexts();
        InitializeGlobalImages();
        InitializeDisplayGraph();
        RegisterProcessingWorkers();
        Block = CreateObject<TIOEMI>();
        BlockHold = Block->Self();
    }
    ~TIOEMITest() override
    {
        for (auto &graph : Graphs) {
            // Loops over a copy, so the loop stays valid if disconnecting a line takes it out of
            // the graph's own list.
            for (TSinkLine *line : std::vector<TSinkLine *>(graph->Lines())) {
                (void)line->DisconnectSources();
            }
        }
        Graphs.clear();
        (void)Block->DisconnectSources();
        BlockHold = nullptr;
        // Widgets queued for deletion must go before the graph support and the global images are
        // finalised.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
        DoneUnitTexts();
    }
    // The result is borrowed. The temporary reference ends with the return, so the pointer is good
    // only while the scope keeps its channel.
    ISource *ChannelSource(std::int32_t c)
    {
        return Query<ISource>(Scope->ChannelObject(c)->Self()).Get();
    }
    std::int32_t ConnectChannel(std::int32_t c = 0)
    {
        return Block->ConnectSource(ChannelSource(c));
    }
    // The item is used without a null check, so the name must be one the block really has.
    bool Enabled(std::string_view item)
    {
        return Block->InterfaceItems().InterfaceItemOf(item)->GetEnabled();
    }
    // Output 0 is the spectrum, output 1 the class A limit and output 2 the class B limit. As with
    // ChannelSource, the pointer is borrowed, here from the block.
    ISource *Output(std::int32_t i) { return Block->GetOutput(i).Get(); }
    TDXGraph &NewGraph()
    {
        // Each graph has its own heap allocation, so references handed out earlier stay valid when
        // the vector grows. The limit line test holds two at once.
        Graphs.push_back(std::make_unique<TDXGraph>());
        Graphs.back()->resize(400, 300);
        return *Graphs.back();
    }

    TIOEMI *Block = nullptr;
    TComPtr<IInterface> BlockHold;
    std::vector<std::unique_ptr<TDXGraph>> Graphs;
};

TEST_F(TIOEMITest, ConnectingAChannelSetsTheInstrumentUp)
{
    MakeScope(u"CS41D");
    ASSERT_EQ(ConnectChannel(0), 0);
    TInstrumentSettings &instrument = Instrument();
    EXPECT_EQ(instrument.GetMode(), TMeasuringMode::mmBlock);
    EXPECT_EQ(instrument.GetResolutionMode(),
              static_cast<std::int32_t>(TResolutionMode::rmAutoNative));
    EXPECT_EQ(instrument.GetSampleFrequency(), instrument.GetSampleFrequencies(0));
    EXPECT_EQ(instrument.GetDataSize(), EMIDefaultRecordLength);
    const TComPtr<IInstrumentTriggerSettings> trigger =
        Query<IInstrumentTrigger>(Scope->Self())->GetNextTriggerSettings();
    // With no source in either the OR or the AND set, no channel condition takes part in starting
    // a record.
    EXPECT_EQ(trigger->GetPreSamples(), 0);
    EXPECT_EQ(trigger->GetTimeOut(), 0);
    EXPECT_EQ(trigger->GetSourceOR(), 0);
    EXPECT_EQ(trigger->GetSourceAND(), 0);
    EXPECT_EQ(trigger->GetDelay(), 0);
    EXPECT_EQ(trigger->GetHoldOff(), -1);
    TChannelSettings &channel = ChannelSettings(0);
    EXPECT_EQ(channel.GetCoupling(), TCoupling::clACV);
    EXPECT_FALSE(channel.GetAutoRanging());
    EXPECT_EQ(channel.GetRange(), 0.2);
    // The last entry of the bandwidth list is the one the block selects.
    EXPECT_EQ(channel.GetBandwidth(), channel.GetBandwidths(channel.GetBandwidthCount() - 1));
    EXPECT_TRUE(channel.GetSafeGroundEnabled());

    // The block mirrors the instrument.
    const double fs = instrument.GetSampleFrequency();
    // The highest frequency is half the sample frequency, and the resolution bandwidth is the
    // sample frequency divided by the record length. A longer record therefore gives a finer
    // resolution.
    EXPECT_EQ(Block->GetFrequencyMax(), fs / 2);
    EXPECT_DOUBLE_EQ(Block->GetResolutionBandwidth(), fs / EMIDefaultRecordLength);
    EXPECT_EQ(Block->GetResolutionBandwidths().front(), fs / EMIRecordLengths.front());
    EXPECT_EQ(Block->GetInputRange(), 0.2);

    // A listed bandwidth writes exactly its record length.
    Block->SetResolutionBandwidth(Block->GetResolutionBandwidths()[3]);
    // The bandwidth came from a division, and dividing back in floating point can land just beside
    // the whole number. The exact comparison makes sure the instrument still gets the listed
    // length.
    EXPECT_EQ(instrument.GetDataSize(), EMIRecordLengths[3]);
    EXPECT_DOUBLE_EQ(Block->GetResolutionBandwidth(), fs / EMIRecordLengths[3]);

    (void)Block->DisconnectSources();
    // Without an instrument the setters do nothing.
    Block->SetResolutionBandwidth(Block->GetResolutionBandwidths()[0]);
    // The call asked for the bandwidth of entry 0, so a length still equal to entry 3 shows that
    // it had no effect.
    EXPECT_EQ(instrument.GetDataSize(), EMIRecordLengths[3]);
}

TEST_F(TIOEMITest, ConnectingWhileLoadingKeepsTheLoadedSettings)
{
    MakeScope(u"CS41D");
    // The range is deliberately not 0.2, the value a normal connection writes, so an overwrite
    // would be noticed. It is read back because the comparison is with what the channel actually
    // took.
    ChannelSettings(0).SetRange(20);
    const double range = ChannelSettings(0).GetRange();
    const std::int64_t size = Instrument().GetDataSize();
    // The loading status is what suppresses the set-up. The result is checked only after Pop,
    // since a failing ASSERT in between would leave the status on the shared stack for later
    // tests.
    AppStatusStack().Push(TApplicationStatus::asLoading);
    const std::int32_t result = ConnectChannel(0);
    AppStatusStack().Pop();
    ASSERT_EQ(result, 0);
    EXPECT_EQ(ChannelSettings(0).GetRange(), range);
    EXPECT_EQ(Instrument().GetDataSize(), size);
}

TEST_F(TIOEMITest, OtherSourcesAreRefused)
{
    // Refusal depends on the model, as this one's channel does not qualify while that of the CS41D
    // does. The output of another EMI block is turned down too, so these blocks cannot be chained.
    MakeScope(u"CS31");
    EXPECT_FALSE(Block->Compatible(ChannelSource(0)));
    TIOEMI *other = CreateObject<TIOEMI>();
    const TComPtr<IInterface> otherHold = other->Self();
    EXPECT_FALSE(Block->Compatible(other->GetOutput(0).Get()));
}

TEST_F(TIOEMITest, FrequencyRangeAndMeasuring)
{
    using enum TWorkerEMIMode;
    MakeScope(u"CS41D");
    ASSERT_EQ(ConnectChannel(0), 0);
    Block->SetFrequencyMax(500e6);
    // A highest frequency of 500 MHz needs twice that as sample frequency. The bandwidth expected
    // below, 476.84, corresponds to 1e9 / 476.84, or about 2.1 million samples.
    EXPECT_EQ(Instrument().GetSampleFrequency(), 1e9);
    EXPECT_EQ(Block->GetFrequencyMax(), 500e6);
    EXPECT_NEAR(Block->GetResolutionBandwidth(), 476.84, 0.005);

    // The ranges are 0.2, 2 and 20, starting from the lowest. At the top the item is disabled, and
    // a further step up leaves the range at 20.
    Block->InputRangeUp();
    EXPECT_EQ(Block->GetInputRange(), 2);
    Block->InputRangeUp();
    EXPECT_EQ(Block->GetInputRange(), 20);
    EXPECT_FALSE(Enabled("InputRangeUp"));
    Block->InputRangeUp();
    EXPECT_EQ(Block->GetInputRange(), 20);
    Block->InputRangeDown();
    EXPECT_EQ(Block->GetInputRange(), 2);

    // An N-shot of an averaging mode restarts the average and measures its count.
    Block->WorkerEMI().SetMode(WorkerEMIMode_Average8);
    EXPECT_TRUE(Enabled("Clear"));
    Block->SetMeasureNShot(true);
    std::int64_t count = 0;
    // The count is read from the instrument rather than the block: Average8 needs eight
    // measurements for one complete average.
    ASSERT_EQ(Instrument().Get(instrument_index::MeasureCount, count), S_OK);
    EXPECT_EQ(count, 8);
    EXPECT_TRUE(Block->GetMeasureNShot());
    // The two ways of measuring lock each other out, so each is switched off before the other is
    // tried.
    EXPECT_FALSE(Enabled("MeasureContinuous"));
    Block->SetMeasureNShot(false);
    Block->SetMeasureContinuous(true);
    EXPECT_TRUE(Block->GetMeasureContinuous());
    EXPECT_FALSE(Enabled("MeasureNShot"));
    Block->SetMeasureContinuous(false);
    EXPECT_FALSE(Block->GetMeasureContinuous());
}

TEST_F(TIOEMITest, InputRangeTextsFollowTheOutputUnit)
{
    using enum TWorkerEMIOutputUnit;
    // This works without an instrument, as the three ranges belong to the block. Each range is ten
    // times the one before, which is 20 dB in amplitude, so both ends of the text move up by 20
    // while the span stays 100 dB.
    Block->WorkerEMI().SetOutputUnit(WorkerEMIOutputUnit_dB);
    const std::vector<WideString> texts = Block->GetInputRangeAliasStringOrIDArray();
    ASSERT_EQ(texts.size(), 3u);
    const WideString unit = TWorkerEMI::EMIOutputUnitText(WorkerEMIOutputUnit_dB);
    EXPECT_EQ(texts[0], u"-120 .. -20 " + unit);
    EXPECT_EQ(texts[1], u"-100 .. 0 " + unit);
    EXPECT_EQ(texts[2], u"-80 .. 20 " + unit);
}

TEST_F(TIOEMITest, ZoomFollowsTheFrequencyScale)
{
    MakeScope(u"CS41D");
    ASSERT_EQ(ConnectChannel(0), 0);
    TDXGraph &graph = NewGraph();
    // Adding the spectrum to a graph is enough for the block to start following that graph's
    // bottom scale; no separate call is needed.
    ASSERT_NE(graph.Add(Output(0), TAlign::alLeft), nullptr);
    EXPECT_EQ(Block->ZoomScale(), graph.BottomScales().GetScale(0));
    (void)graph.Lines().front()->DisconnectSources();
    EXPECT_EQ(Block->ZoomScale(), nullptr);
    EXPECT_FALSE(Enabled("ZoomRatio"));

    // A handler already on the scale keeps running beside the block's and stays when the
    // block lets go.
    ASSERT_NE(graph.Add(Output(2), TAlign::alLeft), nullptr);
    // The line of output 2 gives the graph its bottom scale before the spectrum is there. That way
    // a foreign handler can be in place when the block attaches its own.
    TCustomScale *scale = graph.BottomScales().GetScale(0);
    ASSERT_NE(scale, nullptr);
    int others = 0;
    struct TCounter
    {
        int *Count;
        void Changed(TObject *) { ++*Count; }
    } counter{&others};
    // The event keeps the address of `counter`, so that object has to outlive any change of the
    // scale.
    const TNotifyEvent other(&counter, &TCounter::Changed);
    scale->OnChanged2 = other;
    ASSERT_NE(graph.Add(Output(0), TAlign::alLeft), nullptr);
    ASSERT_EQ(Block->ZoomScale(), scale);
    EXPECT_TRUE(Enabled("ZoomRatio"));

    scale->SetMinMax(0.9, 1.0);
    const int before = others;
    Block->SetZoomRatio(5);
    // Ratio 5 shows a fifth of the full width, 0.2. Centred on the old middle of 0.95 it would run
    // from 0.85 to 1.05, so the expected window is moved back to end at 1.0.
    EXPECT_NEAR(scale->Min(), 0.8, 1e-12);
    EXPECT_NEAR(scale->Max(), 1.0, 1e-12);
    EXPECT_NEAR(Block->GetZoomRatio(), 5, 1e-9);
    EXPECT_GT(others, before);
    // A dragged width of 0.3.
    scale->SetMinMax(0.2, 0.5);
    EXPECT_NEAR(Block->GetZoomRatio(), 1 / 0.3, 1e-9);

    TSinkLine *spectrum = nullptr;
    for (TSinkLine *line : graph.Lines()) {
        // Compares object identity instead of raw pointers, since two interface pointers to one
        // object need not be equal.
        if (SameInterfaceObject(line->GetSource(0).Get(), Output(0))) {
            spectrum = line;
        }
    }
    ASSERT_NE(spectrum, nullptr);
    (void)spectrum->DisconnectSources();
    EXPECT_EQ(Block->ZoomScale(), nullptr);
    // The earlier handler must be back exactly as it was, with no wrapper of the block left around
    // it.
    EXPECT_TRUE(scale->OnChanged2 == other);

    // Freeing the graph while the block follows its scale leaves nothing behind.
    ASSERT_NE(graph.Add(Output(0), TAlign::alLeft), nullptr);
    ASSERT_NE(Block->ZoomScale(), nullptr);
    Graphs.clear();
    // Runs the deletions the graph may have queued, so the check below sees the state after the
    // scale is really gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Block->ZoomScale(), nullptr);
    // With no scale to follow, setting the ratio has nothing to act on and must simply return.
    Block->SetZoomRatio(2);
}

TEST_F(TIOEMITest, LimitLinesFollowTheGraphsOfTheSpectrum)
{
    MakeScope(u"CS41D");
    ASSERT_EQ(ConnectChannel(0), 0);
    TDXGraph &first = NewGraph();
    TDXGraph &second = NewGraph();
    ASSERT_NE(first.Add(Output(0), TAlign::alLeft), nullptr);
    ASSERT_NE(second.Add(Output(0), TAlign::alLeft), nullptr);

    Block->SetREL_ClassA(true);
    EXPECT_TRUE(Block->GetREL_ClassA());
    // One limit line is expected for each graph that shows the spectrum, and there are two.
    ASSERT_EQ(Output(1)->GetSinkCount(), 2);
    const TComPtr<ILineEx> spectrumLine = Query<ILineEx>(Output(0)->GetSink(0));
    // The spectrum line belongs to just one of the graphs, and the order of the sinks is not
    // assumed. The loop looks for the limit line on the same graph and compares the scales only
    // there.
    for (std::int32_t i = 0; i < 2; ++i) {
        const TComPtr<ILineEx> limitLine = Query<ILineEx>(Output(1)->GetSink(i));
        ASSERT_TRUE(limitLine);
        // The limit line shares the spectrum's vertical scale on its graph.
        if (limitLine->GetGraph() == spectrumLine->GetGraph()) {
            EXPECT_EQ(limitLine->GetScale(0), spectrumLine->GetScale(0));
        }
    }
    (void)Output(1)->GetSink(0)->DisconnectSources();
    // The property reflects the lines that exist, not a remembered switch. It stays on while one
    // line is left and goes off with the last. The remaining line moves up to index 0, which is
    // why the same index is disconnected twice.
    EXPECT_TRUE(Block->GetREL_ClassA());
    (void)Output(1)->GetSink(0)->DisconnectSources();
    EXPECT_FALSE(Block->GetREL_ClassA());

    Block->SetREL_ClassB(true);
    EXPECT_TRUE(Block->GetREL_ClassB());
    Block->SetREL_ClassB(false);
    EXPECT_EQ(Output(2)->GetSinkCount(), 0);
    EXPECT_FALSE(Block->GetREL_ClassB());
}

TEST_F(TIOEMITest, SettingsAreSavedAndLoaded)
{
    using enum TWorkerEMIMode;
    using enum TWorkerEMIOutputUnit;
    TWorkerEMI &worker = Block->WorkerEMI();
    worker.GetWorkerFourier()->SetWindowType(TWindowType::wtHanning);
    worker.SetAntennaAttenuation(3);
    worker.SetProbeAttenuation(20);
    worker.SetADCSpurCompensation(false);
    worker.SetADCSpurCompensationOffsetBranchCount(5);
    worker.SetADCSpurCompensationGainBranchCount(7);
    worker.SetOutputUnit(WorkerEMIOutputUnit_dBm);
    worker.SetMode(WorkerEMIMode_MaxHold);
    worker.SetFrequencyMin(1e6);

    // The container supplies the stream and a chunk for the block to write into, so saving and
    // loading run without a file.
    test::TContainer saved("BLCK");
    PChunkItem chunk = saved.Chunk;
    bool parent = false;
    (void)Block->SaveToIFFStream(saved.IFF, chunk, parent, 0);
    // The expected record is built separately from the block and compared byte for byte further
    // down. This pins the stored layout, which a save and load round trip alone would not do.
    TEMISettings expected;
    expected.WindowType = TWindowType::wtHanning;
    expected.dAntennaAttenuation = 3;
    expected.dProbeAttenuation = 20;
    expected.bADCSpurCompensation = false;
    expected.nOffsetBranchCount = 5;
    expected.nGainBranchCount = 7;
    expected.OutputUnit = WorkerEMIOutputUnit_dBm;
    const auto bytes = WriteEMIChunk(expected);
    TIFFHelper fields(saved.IFF, chunk);
    // The tag needs four characters, hence the trailing space. The buffer takes its size from the
    // stored field, so the size check has to come before Read writes EMIChunkSize bytes into it.
    std::string stored(fields.GetSize(TFourChars::FromText("EMI ")), '\0');
    ASSERT_EQ(stored.size(), EMIChunkSize);
    ASSERT_TRUE(fields.Read(TFourChars::FromText("EMI "), stored.data(), EMIChunkSize));
    EXPECT_EQ(stored, std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size()));

    TIOEMI *loaded = CreateObject<TIOEMI>();
    const TComPtr<IInterface> loadedHold = loaded->Self();
    (void)loaded->LoadFromIFFStream(saved.IFF, chunk, 0);
    TWorkerEMI &back = loaded->WorkerEMI();
    EXPECT_EQ(back.GetWorkerFourier()->GetWindowType(), TWindowType::wtHanning);
    EXPECT_EQ(back.GetAntennaAttenuation(), 3);
    EXPECT_EQ(back.GetProbeAttenuation(), 20);
    EXPECT_FALSE(back.GetADCSpurCompensation());
    EXPECT_EQ(back.GetADCSpurCompensationOffsetBranchCount(), 5);
    EXPECT_EQ(back.GetADCSpurCompensationGainBranchCount(), 7);
    EXPECT_EQ(back.GetOutputUnit(), WorkerEMIOutputUnit_dBm);
    // The mode and the lowest frequency are fields of their own beside the record; a setup
    // written without them loads the defaults.
    EXPECT_EQ(back.GetMode(), WorkerEMIMode_MaxHold);
    EXPECT_EQ(back.GetFrequencyMin(), 1e6);
    // Removing both fields leaves a chunk with only the record, as in an older setup. MaxHold and
    // 1e6 were saved, so the defaults Normal and 100000 cannot come from leftovers.
    fields.Remove(TFourChars::FromText("EMMO"));
    fields.Remove(TFourChars::FromText("EMFM"));
    TIOEMI *older = CreateObject<TIOEMI>();
    const TComPtr<IInterface> olderHold = older->Self();
    (void)older->LoadFromIFFStream(saved.IFF, chunk, 0);
    EXPECT_EQ(older->WorkerEMI().GetMode(), WorkerEMIMode_Normal);
    EXPECT_EQ(older->WorkerEMI().GetFrequencyMin(), 100000);
    // A mode the block does not know keeps the mode it has, and the load names it as damaged.
    (void)fields.WriteDWORD(TFourChars::FromText("EMMO"), 99, true);
    (void)saved.IFF->TakeShortRecordNote();
    TIOEMI *unknown = CreateObject<TIOEMI>();
    const TComPtr<IInterface> unknownHold = unknown->Self();
    (void)unknown->LoadFromIFFStream(saved.IFF, chunk, 0);
    // The note was already taken once just before this load, so a note found now stems from this
    // load and not from an earlier one.
    EXPECT_TRUE(saved.IFF->TakeShortRecordNote());
    EXPECT_EQ(unknown->WorkerEMI().GetMode(), WorkerEMIMode_Normal);
}

TEST_F(TIOEMITest, TheToolbarLivesInTheHookDockWhileAChannelIsConnected)
{
    using enum TWorkerEMIMode;
    MakeScope(u"CS41D");
    TToolbarDock dock;
    // The dock is a local object registered globally. The block must be disconnected and the hook
    // set back to nullptr before the test ends, or a dangling pointer would remain.
    SetHookDock(&dock);
    ASSERT_EQ(ConnectChannel(0), 0);
    ASSERT_EQ(dock.Toolbars().size(), 1u);
    TEMIToolbar *toolbar = Block->HookToolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(dock.Toolbars().front(), toolbar->Toolbar());

    std::vector<std::string> shown;
    QAction *mode = nullptr;
    // Writes the toolbar down as text, with "|" for a separator and the item name for an action.
    // Actions of another type are skipped and would not show up in the comparison.
    for (QAction *action : toolbar->Toolbar()->actions()) {
        if (action->isSeparator()) {
            shown.emplace_back("|");
        } else if (auto *item = dynamic_cast<TJxTBItemAction *>(action)) {
            shown.push_back(item->Item().GetJxInterfaceItem()->GetItemName());
            if (shown.back() == "Mode") {
                mode = action;
            }
        }
    }
    // The order and the separators are part of the expectation, so moving, adding or removing an
    // item in the toolbar means changing this list too.
    const std::vector<std::string> expected{"MeasureContinuous",
                                            "MeasureNShot",
                                            "|",
                                            "Mode",
                                            "Clear",
                                            "|",
                                            "InputRangeDown",
                                            "InputRange",
                                            "InputRangeUp",
                                            "|",
                                            "OutputUnit",
                                            "|",
                                            "FrequencyMin",
                                            "FrequencyMax",
                                            "|",
                                            "ZoomRatio",
                                            "|",
                                            "ResolutionBandwidth",
                                            "|",
                                            "WindowType",
                                            "|",
                                            "AntennaAttenuation",
                                            "|",
                                            "ProbeAttenuation",
                                            "|",
                                            "REL_ClassA",
                                            "REL_ClassB"};
    EXPECT_EQ(shown, expected);

    // The mode's picture follows the mode.
    ASSERT_NE(mode, nullptr);
    // QIcon has no equality operator, so the icons are rendered at one fixed size and compared as
    // images.
    const auto image = [](const QIcon &icon) { return icon.pixmap(24, 24).toImage(); };
    EXPECT_EQ(image(mode->icon()), image(toolbar->Picture(EMIModePicture(WorkerEMIMode_Normal))));
    Block->WorkerEMI().SetMode(WorkerEMIMode_MaxHold);
    EXPECT_EQ(image(mode->icon()), image(toolbar->Picture(EMIModePicture(WorkerEMIMode_MaxHold))));
    // Shows that the two pictures really differ; otherwise the equality checks above would pass
    // even if the icon never changed.
    EXPECT_NE(image(mode->icon()), image(toolbar->Picture(EMIModePicture(WorkerEMIMode_Normal))));

    (void)Block->DisconnectSources();
    EXPECT_EQ(Block->HookToolbar(), nullptr);
    EXPECT_TRUE(dock.Toolbars().empty());
    SetHookDock(nullptr);
}

TEST_F(TIOEMITest, TheAddObjectMenusOfferTheBlock)
{
    // Frees the global lists in its destructor, so this also happens when an ASSERT leaves the
    // test early. It is declared before the other locals and so destroyed after them, when the
    // menu model and the created signal are already gone.
    struct TUnregister
    {
        ~TUnregister()
        {
            FreeActiveSignals();
            FreeAvailableSignals();
            FreeElementTranslatorClasses();
            TWorkerResample::FreeAvailableMethods();
        }
    } unregister;
    TObjectCatalogueBindings bindings = ProgramObjectCatalogueBindings();
    // The EMI bindings join the program's own before the catalogue is registered, and the
    // available signals are registered after that.
    AddEMIToolBindings(bindings);
    RegisterObjectCatalogue(bindings);
    RegisterAvailableSignals();
    const TGUID id = TIOEMI::ClassGUID();
    // The loop checks details only for a matching entry and would pass silently without one, so
    // this flag proves that the block was found.
    bool listed = false;
    for (const TRegisterLocalSignalInfo &info : SignalRegistrationTable()) {
        if (info.ClassType.ClassGUID == id) {
            listed = true;
            EXPECT_EQ(info.Tags, (std::vector<WideString>{u"Velmor"}));
            EXPECT_EQ(info.dwType, SignalTypeProcessing);
        }
    }
    EXPECT_TRUE(listed);
    TAvailableSignalsMenuModel model(GetAvailableSignals());
    const std::vector<TGUIDMenuEntry> blocks = model.DropDownEntries(SignalTypeProcessing);
    // One entry has to match in both class and picture number; finding the two in different
    // entries is not enough.
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(), [&](const TGUIDMenuEntry &entry) {
        return entry.GUID == id && entry.ImageIndex == 38;
    }));
    // Choosing the menu entry creates a new object, and the cast confirms that it is the block
    // itself and not just some signal.
    const TComPtr<ISignal> made = model.ItemClick(id);
    EXPECT_NE(dynamic_cast<TIOEMI *>(made.Get()), nullptr);
}

} // namespace
} // namespace kelvara
