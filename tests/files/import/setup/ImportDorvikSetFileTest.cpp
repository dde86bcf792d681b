/*
 * Writes small settings and data files, imports them and checks what the instrument, the graph and
 * the list of active signals hold afterwards. Settings come from a .SET or .GEG file alone, or
 * from a .GEG file beside a .DAT file of the same name that holds the samples; for such a pair the
 * .DAT name is passed. Device settings go to the scope, while unit conversion, averaging, spectra
 * and meters become blocks among the active signals, shown by lines if there is a graph. These
 * lists and the application status are shared state, so the fixture builds and dismantles them in
 * a fixed order.
 */
#include "files/import/setup/ImportDorvikSetFile.h"

#include "display/graph/TDXGraph.h"
#include "display/graph/TGraphSettings.h"
#include "display/graph/TMinMaxScrollBar.h"
#include "display/lines/TCustomScale.h"
#include "display/lines/TSinkLine.h"
#include "display/meters/TSinkMeter.h"
#include "instruments/demo/DemoScopeTestSupport.h"
#include "instruments/settings/ControlInterface.h"
#include "instruments/trigger/TriggerInterfaces.h"
#include "platform/rtl/Exception.h"
#include "processing/blocks/BlockMarkers.h"
#include "processing/blocks/TIOAccumulators.h"
#include "processing/blocks/TIOArithmetic.h"
#include "processing/blocks/TIODataCollector.h"
#include "processing/blocks/TIOFFT.h"
#include "processing/blocks/TIOGainOffset.h"
#include "processing/blocks/TIOMemHold.h"
#include "signals/TActiveSignals.h"
#include "signals/TAvailableSignals.h"
#include "support/TemporaryFolder.h"
#include "ui/base/AppStatus.h"
#include "ui/base/TJxImageList.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// The demonstration oscilloscope with two channels and a graph of its own; files are
// written into a folder of the test.
class ImportDorvikSetFileTest : public test::DemoScopeFixture
{
protected:
    // The image and display globals are set up before the graph is made, and the destructor
    // finalizes them after the graph is gone. The size of 400 x 300 equals the previous size named
    // in the file of the cursor test.
    ImportDorvikSetFileTest()
    {
        InitializeGlobalImages();
        InitializeDisplayGraph();
        Graph = std::make_unique<TDXGraph>();
        Graph->resize(400, 300);
        // Both channels may trigger, so that the AND of them can be set.
        MakeScope(u"[Scope]\r\nChannelCount=2\r\n");
        RegisterHold<TIOMemHold>(CLSID_TIOMemHold);
        RegisterHold<TIOMemHold2>(CLSID_TIOMemHold2);
        RegisterHold<TIOMemHold3>(CLSID_TIOMemHold3);
    }
    // Signals and lines refer to each other, so the order counts: the active signals are cleared,
    // the lines let go of their sources, the graph goes, and after that the signal lists and
    // display globals are freed.
    ~ImportDorvikSetFileTest() override
    {
        GetActiveSignals().Clear();
        // Loops over a copy of the list, so that changes made to the graph's own list while
        // disconnecting cannot disturb the iteration.
        for (TSinkLine *line : std::vector<TSinkLine *>(Graph->Lines())) {
            (void)line->DisconnectSources();
        }
        Graph.reset();
        // Objects passed to deleteLater wait for an event loop, and none runs here. Sending the
        // events now deletes them while the display globals still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FreeActiveSignals();
        FreeAvailableSignals();
        FinalizeDisplayGraph();
        FinalizeGlobalImages();
    }

    // Enters a hold class among the available signals under its class id. The factory captures
    // nothing and makes a new object whenever it is called.
    template <class T>
    static void RegisterHold(const TGUID &id)
    {
        GetAvailableSignals().AddLocalSignal(
            {id, [] { return TComPtr<ISignal>(static_cast<TCustomSignal *>(CreateObject<T>())); }},
            u"Hold",
            SignalTypeProcessing,
            -1);
    }
    // Returns the full path, ready for Import. Files written by one test share the folder, which
    // lets a .DAT file be found together with its .GEG file.
    WideString Write(const std::string &name, const std::string &text)
    {
        TTemporaryFolder::WriteFile(Folder / name, text);
        return Utf8ToWide((Folder / name).string());
    }
    std::uint32_t Import(const WideString &fileName, bool withGraph = true)
    {
        // Fixed text sizes, 6 per character and 10 high, keep the comment boxes independent of the
        // installed fonts: five characters measure 30.
        const TDorvikTextMeasurer measurer{
            [](std::u16string_view text) { return std::int32_t(text.size()) * 6; },
            [](std::u16string_view) { return 10; }};
        // The object returned by Query lives until the end of this statement, so its raw pointer
        // holds for the whole call. Messages is not cleared here; the lines of several imports add
        // up.
        return ImportDorvikSetFile(Query<IInstrument>(Scope->Self()).Get(),
                                   fileName,
                                   &Messages,
                                   withGraph ? Graph.get() : nullptr,
                                   &measurer);
    }
    // Gives the settings of the next or the current group. The reference stays usable after the
    // return because Held keeps the interface; growth of that vector moves the pointers, not the
    // settings objects.
    IInstrumentTriggerSettings &InstrumentTrigger(bool next)
    {
        const TComPtr<IInstrumentTrigger> trigger = Query<IInstrumentTrigger>(Scope->Self());
        Held.emplace_back(next ? trigger->GetNextTriggerSettings()
                               : trigger->GetCurrentTriggerSettings());
        return *static_cast<IInstrumentTriggerSettings *>(Held.back().Get());
    }
    // Reads the next group, and counts channels from 0: channel 1 of a file is c = 0. Held keeps
    // the settings alive as in InstrumentTrigger.
    IChannelTriggerSettings &ChannelTrigger(std::int32_t c)
    {
        const TComPtr<IChannelTrigger> trigger =
            Query<IChannelTrigger>(Scope->ChannelObject(c)->Self());
        Held.emplace_back(trigger->GetNextTriggerSettings());
        return *static_cast<IChannelTriggerSettings *>(Held.back().Get());
    }
    // Picks the active signals of type T in list order, which the tests take as channel order. The
    // cast accepts classes derived from T as well. The result holds plain pointers, so use them
    // while the signals stay in the list.
    template <class T>
    std::vector<T *> Blocks()
    {
        std::vector<T *> blocks;
        for (std::int32_t i = 0; i < GetActiveSignals().GetCount(); ++i) {
            if (auto *block = dynamic_cast<T *>(GetActiveSignals().GetSignal(i).Get())) {
                blocks.push_back(block);
            }
        }
        return blocks;
    }
    std::int64_t ControlInitialize()
    {
        // The result of Get is dropped, so the -1 tells the caller that nothing was written; a
        // test for 0 then fails.
        std::int64_t value = -1;
        (void)Query<IControl>(Scope->Self())
            ->GetControlSettings()
            ->Get(control_index::Initialize, value);
        return value;
    }
    // The time is a count of days with a fraction. The tests expect 0 after importing settings
    // without samples.
    double LastMeasurementTime()
    {
        return Query<IInstrumentInternal>(Scope->Self())->GetLastMeasurementTime();
    }

    TTemporaryFolder Folder;
    std::unique_ptr<TDXGraph> Graph;
    std::vector<WideString> Messages;
    // Declared last, so these references are released before the other members and before the base
    // fixture.
    std::vector<TComPtr<IInterface>> Held;
};

// Ends inside the [Ch2] section, so keys appended directly behind it belong to channel 2. Channel
// 1 has a sensitivity of 0.2, channel 2 has none.
const std::string TwoChannels = "[Ch1]\nShowChannel=1\nSensitivity=0.2\n[Ch2]\nShowChannel=1\n";

TEST_F(ImportDorvikSetFileTest, ASettingFileWritesTriggerAndChannelsIntoBothGroups)
{
    const WideString name =
        Write("S.SET",
              "[Common]\nActive "
              "device=Oscilloscope\n[Mode]\nMeasureMode=Ch1Ch2\nAcquisitionMode=OneShot\n"
              "ReferenceMode=Both\n[Horizontal]\nRecordLength=1000\nPostSamples=800\n"
              "[Trigger]\nSource=And\nKind=Falling\nCh1 Level=0.1\nCh1 rHysteresis=0.05\n"
                  + TwoChannels + "Coupling=DC\n");
    // AcquisitionMode=OneShot brings the measuring result; files without that key import with 0.
    EXPECT_EQ(Import(name), DorvikImportMeasuring);
    EXPECT_TRUE(Messages.empty());
    // The source is a bit mask: with And, channels 1 and 2 give 1 + 2 = 3, and the OR mask is 0.
    for (const bool next : {false, true}) {
        SCOPED_TRACE(next);
        EXPECT_EQ(InstrumentTrigger(next).GetSourceOR(), 0);
        EXPECT_EQ(InstrumentTrigger(next).GetSourceAND(), 3);
        EXPECT_EQ(Instrument(next ? TSettingsGroup::sgNext : TSettingsGroup::sgCur).GetDataSize(),
                  1000);
    }
    // Pre-samples are the share before the trigger: (1000 - 800) / 1000 = 0.2. Levels are
    // fractions of the span from -0.2 to 0.2, so 0.1 becomes 0.5 + 0.1 / 0.4 = 0.75; the
    // hysteresis, being a width, becomes 0.05 / 0.4 = 0.125.
    EXPECT_NEAR(InstrumentTrigger(true).GetPreSamples(), 0.2, 1e-3);
    EXPECT_NEAR(ChannelTrigger(0).GetLevel(), 0.75, 1e-3);
    EXPECT_NEAR(ChannelTrigger(0).GetHysteresis(), 0.125, 1e-3);
    EXPECT_EQ(ChannelTrigger(0).GetKind(), TTriggerKind::tkFallingEdge);
    // Channel 2 without level keys: the defaults.
    EXPECT_NEAR(ChannelTrigger(1).GetLevel(), 0.5, 1e-3);
    EXPECT_EQ(ChannelSettings(1).GetCoupling(), TCoupling::clDCV);
    // Settings only: lines, but no reference and no data; the time is 0.
    EXPECT_EQ(Graph->LineCount(), 2);
    EXPECT_EQ(LastMeasurementTime(), 0);
    EXPECT_EQ(AppStatusStack().Status(), TApplicationStatus::asNormal);
}

TEST_F(ImportDorvikSetFileTest, FilesThatCannotBeImportedSayWhy)
{
    EXPECT_EQ(Import(Write("U.SET", "[Common]\nActive device=Plotter\n")),
              DorvikImportNotCompatible);
    // A data file without its setting file reads as an empty one.
    EXPECT_EQ(Import(Write("M.DAT", "[SCOPE]\n0,0,1,2\n")), DorvikImportNotCompatible);
    // The device and channel are accepted ones here; the record length of 0 alone makes the file
    // incompatible.
    EXPECT_EQ(Import(Write("Z.SET",
                           "[Common]\nActive device=Oscilloscope\n[Horizontal]\n"
                           "RecordLength=0\n[Mode]\nMeasureMode=Ch1\n")),
              DorvikImportNotCompatible);
    // Both sections say ShowChannel=1, but without a MeasureMode no channel is selected, which has
    // its own code and message.
    EXPECT_EQ(Import(Write("N.SET", "[Common]\nActive device=Oscilloscope\n" + TwoChannels)),
              DorvikImportNoChannels);
    // One message per failed import, in the order of the four calls above.
    EXPECT_EQ(Messages,
              (std::vector<WideString>{u"Error: File not compatible",
                                       u"Error: File not compatible",
                                       u"Error: File not compatible",
                                       u"Error: No channels in file?"}));
    EXPECT_EQ(Graph->LineCount(), 0);
    EXPECT_EQ(GetActiveSignals().GetCount(), 0);
    EXPECT_EQ(AppStatusStack().Status(), TApplicationStatus::asNormal);
}

TEST_F(ImportDorvikSetFileTest, UnitConversionAveragingAndArithmeticBecomeBlocks)
{
    const WideString name =
        Write("B.SET",
              "[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=Ch1Ch2\nAverageNumber=4\n"
              "Current average measurement=3\nMathMode=Ch1MinCh2\n"
              "[Ch1]\nShowChannel=1\nSensitivity=0\nUnits=A\n[Ch2]\nShowChannel=1\nUnitsGain="
              "2\nInvert=On\n");
    EXPECT_EQ(Import(name), 0u);
    const std::vector<TIOGainOffset *> gains = Blocks<TIOGainOffset>();
    ASSERT_EQ(gains.size(), 2u);
    // Channel 1 has no UnitsGain, so its gain is 1 and the block serves to change the unit to A.
    // For channel 2, UnitsGain=2 and Invert=On combine to -2.
    EXPECT_EQ(gains[0]->GetGain(), 1);
    EXPECT_EQ(gains[0]->GetOutput(0)->GetUnit(), u"A");
    EXPECT_EQ(gains[1]->GetGain(), -2);
    const std::vector<TIOAverage *> averages = Blocks<TIOAverage>();
    ASSERT_EQ(averages.size(), 2u);
    EXPECT_EQ(averages[0]->GetAverageCount(), 4u);
    // The progress of the averaging is taken over as well: 3 of 4 measurements count as done.
    EXPECT_EQ(averages[0]->GetCurrentCount(), 3u);
    // The averages' outputs on the left and right, the difference on the right.
    ASSERT_EQ(Graph->LineCount(), 3);
    // The lines are attached to the end of each channel's chain, the average, and not to the
    // channel or its gain block.
    EXPECT_EQ(Graph->GetLine(0)->GetSource(0).Get(), averages[0]->GetOutput(0).Get());
    EXPECT_EQ(Graph->GetLine(1)->GetSource(0).Get(), averages[1]->GetOutput(0).Get());
    EXPECT_EQ(Blocks<TIOAddSubtract>().size(), 1u);
    // A sensitivity of 0 leaves the axis and trigger at their defaults.
    EXPECT_EQ(Graph->GetLine(0)->GetScale(0)->Bounds().rLow, 0);
    EXPECT_NEAR(ChannelTrigger(0).GetLevel(), 0.5, 1e-3);
}

TEST_F(ImportDorvikSetFileTest, ATransientRecordingFillsOneCollectorPerChannel)
{
    Write("T.GEG",
          "[Common]\nActive device=Transient recorder\nMeasureMoment=2020-01-02 03:04:05\n"
          "[Mode]\nMeasureMode=Ch1Ch2\nReferenceMode=Ref1\n[Horizontal]\nSampleFrequency=1000\n"
          "RecordLength=3\n"
              + TwoChannels);
    // Counted from 1, columns 3 and 4 hold channels 1 and 2, and columns 5 and 6 their references.
    // Channel 1 thus reads 1, 3, 5 and its reference 5, 7, 9.
    const WideString name = Write("T.DAT", "[TRANS]\n0,0,1,2,5,6\n0,0,3,4,7,8\n0,0,5,6,9,9\n");
    EXPECT_EQ(Import(name), 0u);
    EXPECT_EQ(Instrument(TSettingsGroup::sgCur).GetMode(), TMeasuringMode::mmStream);
    // The record length of 3 sizes the collectors below, not the instrument, whose next group has
    // 100.
    EXPECT_EQ(Instrument(TSettingsGroup::sgNext).GetDataSize(), 100);
    const std::vector<TIODataCollector *> collectors = Blocks<TIODataCollector>();
    ASSERT_EQ(collectors.size(), 2u);
    for (TIODataCollector *collector : collectors) {
        EXPECT_EQ(collector->GetDataSize(), 3);
        EXPECT_EQ(collector->SamplesInBuffer(), 3);
    }
    // Kept in a variable so that the source outlives the data pointer taken from it.
    const TComPtr<ISource> first = collectors[0]->GetOutput(0);
    const auto *samples = static_cast<const double *>(first->GetDataPointer());
    ASSERT_NE(samples, nullptr);
    EXPECT_EQ((std::vector<double>(samples, samples + 3)), (std::vector<double>{1, 3, 5}));
    // Day 43832 is 2020-01-02 counted from 1899-12-30. The time 03:04:05 is 11045 seconds, and
    // 11045 / 86400 gives the 0.1278.
    EXPECT_NEAR(LastMeasurementTime(), 43832.1278, 1e-4);
    // The reference of channel 1 holds the first reference column.
    ASSERT_EQ(Graph->LineCount(), 3);
    // Made right after the line of channel 1.
    const TComPtr<ISource> reference = Graph->GetLine(1)->GetSource(0);
    const auto *held = static_cast<const double *>(reference->GetDataPointer());
    // The asserts end the test before three values are read through a short or null buffer.
    ASSERT_EQ(reference->GetDataSize(), 3);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ((std::vector<double>(held, held + 3)), (std::vector<double>{5, 7, 9}));
}

TEST_F(ImportDorvikSetFileTest, AnOscilloscopeMeasurementLoadsIntoItsChannels)
{
    // MeasureMode names channel 2 alone. It outweighs ShowChannel=1 in the section of channel 1,
    // as the checks on channel 1 below show.
    Write("O.GEG",
          "[Common]\nActive "
          "device=Oscilloscope\n[Mode]\nMeasureMode=Ch2\nAcquisitionMode=Continuous\n"
          "[Horizontal]\nRecordLength=2\nPostSamples=2\n"
              + TwoChannels);
    // The lower-case extension .dat is paired with O.GEG just as .DAT would be.
    EXPECT_EQ(Import(Write("O.dat", "[SCOPE]\n0,0,1,2,0,0\n0,0,3,4,0,0\n")), DorvikImportMeasuring);
    const TComPtr<ISource2> second = Query<ISource2>(Scope->ChannelObject(1)->Self());
    ASSERT_TRUE(second->GetData());
    // Channel 2 takes column 4 of the data, 2 and 4, even though it is the one channel imported.
    EXPECT_EQ(Samples(second->GetData().Get()), (std::vector<double>{2, 4}));
    // Channel 1 is not imported: switched off, and no line.
    EXPECT_FALSE(
        Scope->ChannelObject(0)->ChannelSettingsObject(TSettingsGroup::sgCur)->GetEnabled());
    ASSERT_EQ(Graph->LineCount(), 1);
    EXPECT_EQ(Graph->GetLine(0)->GetSource(0).Get(),
              Query<ISource>(Scope->ChannelObject(1)->Self()).Get());
    // The file has no MeasureMoment, yet samples were loaded, so a time is set. The text does not
    // fix its value, hence the loose bound.
    EXPECT_GT(LastMeasurementTime(), 1);
}

TEST_F(ImportDorvikSetFileTest, CommentsCursorsAndTheScrollRange)
{
    const WideString name = Write(
        "C.SET",
        "[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=Ch1\n" + TwoChannels
            + "[Horizontal]\nRecordLength=100\nOffset=10\nGain=2\n"
              "[Oscilloscope]\nPrevious width=400\nPrevious height=300\nCursorType=Large\n"
              "LeftCursorSampleNrCh1=20\nRightCursorSampleNrCh1=80\n"
              "[ScopeMemo 1]\nLine 1=*first\nLine 2=*second\nLine start point=1\nLine width=-5\n"
              "[ScopeMemo 2]\nLine 1=-centred\n");
    EXPECT_EQ(Import(name), 0u);
    ASSERT_EQ(Graph->Comments().size(), 2u);
    // Memo 1 gives a start point and a width for a line and gets one; memo 2 has neither key and
    // gets none.
    EXPECT_EQ(Graph->CommentLines(0).size(), 1u);
    EXPECT_EQ(Graph->CommentLines(1).size(), 0u);
    // The range starts at offset 10 of 100 samples, 0.1, and a gain of 2 shows half the record:
    // 0.1 + 1 / 2 = 0.6.
    EXPECT_DOUBLE_EQ(Graph->ScrollBar().Bounds().rLow, 0.1);
    EXPECT_DOUBLE_EQ(Graph->ScrollBar().Bounds().rHigh, 0.6);
    ASSERT_EQ(Graph->VCursorCount(), 2);
    // Cursor positions are fractions of the record: 20 / 100 and 80 / 100.
    EXPECT_DOUBLE_EQ(Graph->GetVCursor(0)->Position(), 0.2);
    EXPECT_DOUBLE_EQ(Graph->GetVCursor(1)->Position(), 0.8);
    // Measured in the program's font, the boxes have sizes of their own.
    EXPECT_EQ(
        ImportDorvikSetFile(Query<IInstrument>(Scope->Self()).Get(), name, nullptr, Graph.get()),
        0u);
    // Still two: the second import replaces the comments of the first instead of adding to them.
    ASSERT_EQ(Graph->Comments().size(), 2u);
    EXPECT_EQ(Graph->CommentLines(0).size(), 1u);
}

TEST_F(ImportDorvikSetFileTest, AVoltmeterBecomesAMeterOfItsMeasurements)
{
    const WideString name =
        Write("V.GEG",
              "[Common]\nActive device=Voltmeter\n[Mode]\nMeasureMode=Ch1Ch2\n" + TwoChannels
                  + "[Voltmeter display 1,1]\nMeasurement=True RMS\n[Voltmeter display 2,2]\n"
                    "Measurement=Duty cycle\n");
    EXPECT_EQ(Import(name, /*withGraph=*/false), 0u);
    const std::vector<TSinkMeter *> meters = Blocks<TSinkMeter>();
    // Both channels feed one meter, which takes the measurements of both displays together.
    ASSERT_EQ(meters.size(), 1u);
    EXPECT_EQ(meters[0]->GetSourceCount(), 2);
    // The file names two measurements but three come out, since a duty cycle brings its inverted
    // form along.
    EXPECT_EQ(meters[0]->GetStdMeasurements(),
              (TStdMeasurements{TStdMeasurement::smRMS,
                                TStdMeasurement::smDutyCycle,
                                TStdMeasurement::smDutyCycleInverted}));
    // Without a graph: no block, no line.
    EXPECT_EQ(Blocks<TIOGainOffset>().size(), 0u);
    EXPECT_EQ(LastMeasurementTime(), 0);
}

TEST_F(ImportDorvikSetFileTest, ASpectrumIsShownThroughSpectrumBlocks)
{
    const WideString name = Write(
        "F.SET",
        "[Common]\nActive device=Spectrum analyzer\n[Mode]\nMeasureMode=Ch1Ch2\n" + TwoChannels
            + "[Horizontal]\nPostSamples=512\n[Spectrum Analyzer]\nOffset=64\nGain=2\n");
    EXPECT_EQ(Import(name), 0u);
    EXPECT_EQ(Graph->GraphType(), TGraphType::gtFrequency);
    const std::vector<TIOFFT *> spectra = Blocks<TIOFFT>();
    ASSERT_EQ(spectra.size(), 2u);
    ASSERT_EQ(Graph->LineCount(), 2);
    EXPECT_EQ(Graph->GetLine(0)->GetSource(0).Get(), spectra[0]->GetOutput(0).Get());
    // The spectrum's full width is half the 512 post samples, 256. Offset 64 gives 64 / 256 =
    // 0.25, and a gain of 2 shows half of the width, up to 0.75.
    EXPECT_DOUBLE_EQ(Graph->ScrollBar().Bounds().rLow, 0.25);
    EXPECT_DOUBLE_EQ(Graph->ScrollBar().Bounds().rHigh, 0.75);
}

TEST_F(ImportDorvikSetFileTest, AnXYScreenShowsOneLineAndBothReferences)
{
    // ReferenceMode=Ref2 gives channel 2 alone a reference, which has to land in the right slot of
    // a line with two sources.
    Write("X.GEG",
          "[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=XY\nReferenceMode=Ref2\n"
          "[Horizontal]\nRecordLength=2\nPostSamples=2\n"
              + TwoChannels);
    EXPECT_EQ(Import(Write("X.DAT", "[SCOPE]\n0,0,1,2,3,4\n0,0,5,6,7,8\n")), 0u);
    EXPECT_EQ(Graph->GraphType(), TGraphType::gtXY);
    // The XY line and the reference of both channels in one line.
    ASSERT_EQ(Graph->LineCount(), 2);
    EXPECT_EQ(Graph->GetLine(0)->GetSourceCount(), 2);
    // The reference output in channel 2's slot holds its reference column (the file holds
    // none for channel 1).
    TSinkLine &xy = *Graph->GetLine(0);
    TSinkLine &reference = *Graph->GetLine(1);
    ASSERT_EQ(reference.GetSourceCount(), 2);
    const ISource *second = Query<ISource>(Scope->ChannelObject(1)->Self()).Get();
    // The order of the XY sources is not assumed: the slot is found by comparing pointers, and the
    // reference line is expected to use the same order. The pointer named second serves for this
    // comparison and is not read through.
    const std::int32_t slot = xy.GetSource(0).Get() == second ? 0 : 1;
    const TComPtr<ISource> held = reference.GetSource(slot);
    const auto *samples = static_cast<const double *>(held->GetDataPointer());
    ASSERT_EQ(held->GetDataSize(), 2);
    ASSERT_NE(samples, nullptr);
    // Channel 2's reference is column 6 of the data: 4 in the first row, 8 in the second.
    EXPECT_EQ((std::vector<double>(samples, samples + 2)), (std::vector<double>{4, 8}));
}

TEST_F(ImportDorvikSetFileTest, TheReadoutShowsTheMeasurementsOfTheOldCursorReadout)
{
    const WideString name =
        Write("R.SET",
              "[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=Ch1\n" + TwoChannels
                  + "[Oscilloscope]\nCursorType=Small\n[SCOPE CURSOR READOUT Channel 0]\n"
                    "Duty cycle=1\n");
    EXPECT_EQ(Import(name), 0u);
    ASSERT_NE(Graph->ValueCollection(), nullptr);
    const TStdMeasurements shown = Graph->ValueCollection()->GetStdMeasurements();
    // The single key "Duty cycle" switches on two measurements. Contains leaves room for others in
    // the set.
    EXPECT_TRUE(shown.Contains(TStdMeasurement::smDutyCycle));
    EXPECT_TRUE(shown.Contains(TStdMeasurement::smDutyCycleInverted));
    // Turned off before the destructor dismantles the graph.
    Graph->SetShowValueWindow(false);
}

// Damaged files import as far as they can be read or fail with an exception; either way
// the instrument, the application status and the changes held meanwhile are released.
TEST_F(ImportDorvikSetFileTest, DamagedFilesNeverLeaveTheImportHalfWay)
{
    const std::string osc = "[Common]\nActive device=Oscilloscope\n[Mode]\nMeasureMode=Ch1Ch2\n"
                            "ReferenceMode=Both\n";
    // An empty Data means that no D.DAT is written at all, not that the file is empty.
    struct TCase
    {
        const char *Name;
        std::string Geg;
        std::string Data;
    };
    // The explicit lengths keep zero bytes in the text: built from a plain pointer, the first
    // string would end at its leading zero. The last case claims 100000000 records but supplies 3
    // bytes, so the length in the settings cannot be relied on.
    const std::vector<TCase> cases{
        {"binary noise as settings", std::string("\0\xff[\x01]\n=\x80\x90", 10), ""},
        {"numbers that are none",
         osc
             + "[Horizontal]\nRecordLength=1e400\nSampleFrequency=nan\nPostSamples=-5\n"
               "Gain=0\n[Ch1]\nShowChannel=1\nSensitivity=inf\nGain=0\nUnitsGain=nan\n"
               "[Oscilloscope]\nPrevious width=-1\n[ScopeMemo 1]\nLine 1=x\nShape=9\n",
         "[SCOPE]\n0,0,1,2,3,4\n"},
        {"data file missing", osc + TwoChannels, ""},
        {"data without header line", osc + TwoChannels, "1,2,3,4\n"},
        {"truncated binary data",
         osc + TwoChannels
             + "[Common]\nDataFileType=Binary\n[Horizontal]\nRecordLength=100000000\n",
         std::string("\x01\x80\x02", 3)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.clear();
        std::error_code error;
        // A D.DAT left by the previous case would hide that this one has none. The overload with
        // an error code does not throw when there is nothing to remove; D.GEG needs no removal, as
        // it is written anew in each turn.
        std::filesystem::remove(Folder / "D.DAT", error);
        Write("D.GEG", c.Geg);
        if (!c.Data.empty()) {
            Write("D.DAT", c.Data);
        }
        // A returned code and an Exception are both accepted, so the return value is dropped and
        // the state checked below decides.
        try {
            (void)Import(Utf8ToWide((Folder / "D.DAT").string()));
        } catch (const Exception &) {
            // A data file that cannot be read ends the import.
        }
        // The cases share one scope and one graph. Checking after each of them reports a leftover
        // under the case that caused it, before the next import starts from it.
        EXPECT_EQ(AppStatusStack().Status(), TApplicationStatus::asNormal);
        EXPECT_EQ(ControlInitialize(), 0);
        EXPECT_EQ(Scope->Trigger()->SettingsObject(TSettingsGroup::sgNext)->HoldCount(), 0);
    }
}

} // namespace
} // namespace kelvara
