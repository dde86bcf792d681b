/*
 * Tests values that do not lie evenly on a time axis but on sections or indices of it, such as
 * decoded frames or edges. HasOwnElementTimes is checked on hand-made data. Then sources go
 * through the format registry: the CSV file must give each value the time of its place's first
 * sample, read back by Python, while MAT, WAVE and binary files must refuse with a fixed message
 * and leave no file. One test does this behind a full chain of CAN and J1939 decoders, and the
 * last two repeat it for recording in blocks through a disk writer.
 */
#include "files/ElementTimes.h"

#include "FormatTestSupport.h"
#include "data/arrays/JXRecords.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/NestedDataTestSupport.h"
#include "files/ScriptedPrompts.h"
#include "files/TASCIIFileFormat.h"
#include "files/TBINFileFormat.h"
#include "files/TCSVStreamFormat.h"
#include "files/TDataFileFormats.h"
#include "files/TMATFileFormat.h"
#include "files/TMATStreamFormat.h"
#include "files/TWAVFileFormat.h"
#include "foundation/IJXObject.h"
#include "platform/rtl/TMemIniFile.h"
#include "protocols/decoders/TIOCANDecoder.h"
#include "protocols/decoders/TIOJ1939.h"
#include "signals/JXDataSources.h"
#include "signals/SignalFlags.h"
#include "signals/SourceDataTestSupport.h"
#include "support/CanFrameEncoder.h"
#include "support/SignalGraphTestSupport.h"
#include "support/SignalRenderer.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using data_test::Axis;
using data_test::Make;
using data_test::Nested;
using data_test::Numeric;
using data_test::On;

// Sections of an axis, as decoders deliver the places of frames and words.
TComPtr<IJXData> SectionsOn(std::vector<TSection32> sections, TComPtr<IJXData> axis)
{
    // Three layers: the array holds sections, and its base is the axis whose sample numbers they
    // refer to. Both ends of a section count, so {10, 12} covers three samples.
    auto data = NewData<TJXCustomData>();
    data->SetArray(Make<TSection32>(std::move(sections)));
    data->SetBase(std::move(axis));
    return data;
}

// The counterpart for single places: each index is one sample number of the axis, as for an edge.
TComPtr<IJXData> IndicesOn(std::vector<TIndex32> indices, TComPtr<IJXData> axis)
{
    auto data = NewData<TJXCustomData>();
    data->SetArray(Make<TIndex32>(std::move(indices)));
    data->SetBase(std::move(axis));
    return data;
}

// One row of a CSV file as Python's csv module read it.
struct TRow
{
    std::int64_t SampleNumber = 0;
    double Time = 0;
    double Value = 0;
};

// The rows of a CSV file (";" and "." , sample numbers and times on) read by Python.
std::vector<TRow> ReadByPython(const std::filesystem::path &folder,
                               const std::filesystem::path &file)
{
    // Skips the nine heading lines. repr prints enough digits to give back the same double, so the
    // values can be compared for equality afterwards.
    const std::string script = R"(
import sys, csv
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='cp1252'), delimiter=';'))
for r in rows[9:]:
    print(int(r[0]), repr(float(r[1])), repr(float(r[2])))
)";
    const mat_test::TRunResult read = mat_test::RunReader(folder, script, file);
    EXPECT_EQ(read.Status, 0) << read.Output;
    std::vector<TRow> rows;
    const char *at = read.Output.data();
    const char *end = at + read.Output.size();
    while (at < end) {
        TRow row;
        // Each printed line is number, space, time, space, value; ptr + 1 steps over the space.
        auto r = std::from_chars(at, end, row.SampleNumber);
        r = std::from_chars(r.ptr + 1, end, row.Time);
        r = std::from_chars(r.ptr + 1, end, row.Value);
        // The value must end right at the line break. Leaving the loop on anything else matters,
        // as the position would no longer be known to advance.
        if (r.ec != std::errc() || r.ptr == end || *r.ptr != '\n') {
            ADD_FAILURE() << "unexpected output: " << read.Output;
            break;
        }
        rows.push_back(row);
        at = r.ptr + 1;
    }
    return rows;
}

// The refusal as the user reads it, written out here.
std::string Refusal(const std::string &format, const std::string &name)
{
    // Spelled out instead of taken from the text tables, so a changed or wrongly filled message is
    // noticed.
    return "The format \"" + format
           + "\" keeps only a start and a sampling interval and cannot hold the values of " + name
           + ", which stand at times of their own. Save them as CSV, or show them in a Data grid "
             "and use its command \"Save data...\": both write every value with its time.";
}

// Sets up what saving needs from global state: texts, a current message loop and a registry with
// four formats. Because these are global, the destructor puts registry and loop back for the tests
// that follow.
class ElementTimesTest : public ::testing::Test
{
protected:
    ElementTimesTest()
    {
        test::FillTextTablesFromCatalogue();
        LoadNewTexts(UITexts, EnglishTexts);
        SetCurrentMessageLoop(&Loop);
        // Starts from an emptied registry. The tests look formats up by ID, which does not follow
        // the order of adding: the binary format is added second but has ID 3, WAVE has 2.
        ResetDataFileFormats();
        DataFileFormats().Add(std::make_unique<TMATFileFormat>());
        DataFileFormats().Add(std::make_unique<TBINFileFormat>());
        DataFileFormats().Add(std::make_unique<TWAVFileFormat>());
        DataFileFormats().Add(std::make_unique<TASCIIFileFormat>());
    }
    ~ElementTimesTest() override
    {
        ResetDataFileFormats();
        // Pending messages are handled while the loop is still current; it must be unset before
        // the member Loop is destroyed after this body.
        Loop.ProcessMessages();
        SetCurrentMessageLoop(nullptr);
    }

    // Saves through the registry as a command line does; the options keep the settings file
    // out of the test.
    bool Save(ISource *source, const std::filesystem::path &file, std::uint32_t fileTypeID)
    {
        // Sample numbers are switched on because ReadByPython expects three columns: number, time
        // and value.
        return DataFileFormats().SaveObjectData(
            source, Utf8ToWide(file.string()), fileTypeID, u"SampleNumber=1");
    }
    // Every format that keeps only a start and an interval refuses the source with the
    // message and leaves no file behind.
    void ExpectRefusedByEvenFormats(ISource *source)
    {
        // Asks for the name with the alias preferred, since that is the one the message has to
        // quote.
        const std::string name = WideToUtf8(Query<IJXObject>(source)->GetName(
            0, {TNameFlag::nfAliasIfAvailable, TNameFlag::nfShort}));
        const std::filesystem::path folder = Folder / "refused";
        // Does nothing if the folder exists, so the helper can run once for each case of a test.
        std::filesystem::create_directory(folder);
        const struct
        {
            std::uint32_t ID;
            const char *Description;
            const char *Extension;
        } formats[] = {
            {1, "Matlab files", "mat"}, {2, "WAVE audio files", "wav"}, {3, "Binary files", "bin"}};
        for (const auto &f : formats) {
            SCOPED_TRACE(f.Description);
            // The formats do offer themselves for such a source. The refusal comes with the
            // attempt to save, so that the user gets a reason.
            EXPECT_TRUE(DataFileFormats().GetFormatFromID(f.ID)->CanSaveObjectData({source}));
            const auto file = folder / (std::string("values.") + f.Extension);
            try {
                (void)Save(source, file, f.ID);
                ADD_FAILURE() << "saved";
            } catch (const EOwnTimesNotKept &e) {
                // The file format's own description is part of the text, so the three messages
                // differ.
                EXPECT_EQ(e.what(), Refusal(f.Description, name));
            }
        }
        // Checked after all three attempts: a file created before the refusal and left behind
        // would show here.
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }

    TManualMessageLoop Loop;
    signal_test::TUnitTextsScope Units;
    testing::TTemporaryFolder Folder;
};

TEST_F(ElementTimesTest, OnlyValuesOverIndicesOrSectionsStandAtTimesOfTheirOwn)
{
    // low is the index of the first value: three values from 10 have the indices 10 to 12 and so
    // match the section {10, 12} sample by sample.
    const auto values = [](std::vector<double> v, std::int64_t low = 0) {
        return Numeric(Make<double>(std::move(v), low), u"V");
    };
    const TComPtr<IJXData> linear = On(values({1, 2, 3}), Axis(0, 1e-3, u"s"));
    // What counts is whether a value is a sample of the axis or stands for a place on it. One
    // value at index 0 on {12220, 12359} stands for 140 samples and has its own time; one at index
    // 7 on {7, 7} is that sample itself. In nested data a single such block is enough, even after
    // ordinary samples.
    const struct
    {
        const char *Name;
        TComPtr<IJXData> Data;
        bool OwnTimes;
    } cases[] = {
        {"nil", nullptr, false},
        {"samples on an axis", linear, false},
        {"samples on a plain section of an axis",
         On(values({1, 2, 3}, 10), SectionsOn({{10, 12}}, Axis(0, 1e-3, u"s"))),
         false},
        {"one value per section",
         On(values({7, 9}), SectionsOn({{10, 12}, {40, 41}}, Axis())),
         true},
        {"one value per index", On(values({7, 9, 4}), IndicesOn({{3}, {8}, {30}}, Axis())), true},
        {"one value on the one section of its frame",
         On(values({90}), SectionsOn({{12220, 12359}}, Axis())),
         true},
        {"one sample on a section of one sample",
         On(values({5}, 7), SectionsOn({{7, 7}}, Axis())),
         false},
        {"the sections themselves", SectionsOn({{10, 12}, {40, 41}}, Axis()), false},
        {"blocks of samples", Nested({linear, On(values({4, 5}), Axis(0, 1e-3, u"s"))}), false},
        {"a block of values per section after samples",
         Nested({linear, On(values({7, 9}), SectionsOn({{10, 12}, {40, 41}}, Axis()))}),
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(HasOwnElementTimes(c.Data.Get()), c.OwnTimes);
    }
}

// Values over sections (decoded frames or words) or indices (edges) of an axis that starts
// before the trigger: the CSV file has one row per value at its own place's first sample, the
// formats of evenly spaced samples refuse them with a message.
TEST_F(ElementTimesTest, ValuesOverSectionsOrIndicesAreSavedAtTheirOwnTimes)
{
    // The axis starts 2 ms before the trigger, so place 12220 lies at -0.002 + 12220 x 1e-7 =
    // -0.000778 s. Leaving out the start would shift all rows by 20000 steps.
    constexpr double Start = -2e-3;
    constexpr double Step = 1e-7;
    const std::vector<std::int64_t> places{12220, 87800, 191600};
    const std::vector<double> speeds{1500, 1800, 1650.5};
    // The sections begin at the very numbers used as indices, so one set of expected rows fits
    // both cases; the sections' ends must play no part.
    const struct
    {
        const char *Name;
        TComPtr<IJXData> Base;
    } cases[] = {
        {"sections",
         SectionsOn({{12220, 12359}, {87800, 87941}, {191600, 191739}}, Axis(Start, Step, u"s"))},
        {"indices", IndicesOn({{12220}, {87800}, {191600}}, Axis(Start, Step, u"s"))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TJXDataSource *source = nullptr;
        // The object is owned by ref; source is a plain pointer to the same object for calls that
        // ISource does not offer.
        const TComPtr<ISource> ref = signal_test::Make<TJXDataSource, ISource>(source);
        source->SetAlias(u"EngineSpeed");
        source->SetData(On(Numeric(Make<double>(speeds), u"rpm"), c.Base).Get());

        const auto file = Folder / "speed.csv";
        ASSERT_TRUE(DataFileFormats().GetFormatFromID(4)->CanSaveObjectData({ref.Get()}));
        ASSERT_TRUE(Save(ref.Get(), file, 4));
        const std::vector<TRow> rows = ReadByPython(Folder.Path(), file);
        ASSERT_EQ(rows.size(), places.size());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE(k);
            // The number is the place on the axis, not a running count of rows.
            EXPECT_EQ(rows[k].SampleNumber, places[k]);
            EXPECT_NEAR(rows[k].Time, Start + places[k] * Step, Step / 100);
            EXPECT_EQ(rows[k].Value, speeds[k]);
        }
        // Removed so that the next case cannot read this table if its own save writes nothing.
        std::filesystem::remove(file);
        ExpectRefusedByEvenFormats(ref.Get());
    }
}

// The bus of a J1939 network: engine speed in two frames, the coolant temperature in one,
// decoded by the CAN decoder and the J1939 decoder from a signal sampled at 10 MSa/s with
// 1000 samples before the trigger. Each parameter's CSV file holds its values at their
// frames' times and nothing else; MAT, WAVE and binary files refuse them.
TEST_F(ElementTimesTest, J1939ParametersAreSavedAtTheTimesOfTheirFrames)
{
    constexpr double SampleRate = 10e6;
    constexpr std::int64_t PreSamples = 1000;
    // 20 samples per bit at 10 MSa/s is a bus of 500 kbit/s.
    constexpr std::int64_t SamplesPerBit = 20;
    // The middle 16 bits of the identifiers are the group numbers in the INI sections below:
    // 0xF004 is 61444 and 0xFEEE is 65262. Speed lies in bytes 3 and 4, low byte first: E0 2E is
    // 0x2EE0 = 12000, times 0.125 gives 1500, and 40 38 is 14400, giving 1800. The temperature is
    // byte 0: 0x82 = 130, less 40 gives 90.
    const std::vector<test::TCanFrameFields> frames{
        {0x0CF00400, true, false, 8, {0xF1, 0x7D, 0xAF, 0xE0, 0x2E, 0xFF, 0xFF, 0xFF}, true},
        {0x18FEEE00, true, false, 8, {0x82, 0xFF, 0xA0, 0x2E, 0xFF, 0xFF, 0xFF, 0xFF}, true},
        {0x0CF00400, true, false, 8, {0xF3, 0x7D, 0x91, 0x40, 0x38, 0xFF, 0xFF, 0xFF}, true},
    };
    // Unequal pauses, in bits, keep the frames from being evenly spaced, so times made up from a
    // fixed interval could not pass.
    const std::vector<std::size_t> idleBefore{61, 37, 211};
    test::TBits bits;
    std::vector<std::int64_t> starts;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        bits.insert(bits.end(), idleBefore[k], true);
        // Noted before the frame's bits are appended, so it is the first sample of the start bit.
        // The first frame begins at 61 x 20 = 1220, which is (1220 - 1000) / 10e6 = 22 us after
        // the trigger.
        starts.push_back(static_cast<std::int64_t>(bits.size()) * SamplesPerBit);
        const test::TBits frame = test::CanFrameBits(frames[k]);
        bits.insert(bits.end(), frame.begin(), frame.end());
    }
    bits.insert(bits.end(), 40, true);
    // The trigger point is sample number 0 at time 0.
    const auto timeOfBlockSample = [&](std::int64_t sample) {
        return static_cast<double>(sample - PreSamples) / SampleRate;
    };

    graph_test::TSampleSource *bus = nullptr;
    const TComPtr<ISource> busRef = signal_test::Make<graph_test::TSampleSource, ISource>(bus);
    bus->SetSampleFrequency(SampleRate);
    bus->SetPreSamples(PreSamples);
    bus->SetBlock(test::RenderLevels(bits, {}));
    TIOCANDecoder *decoder = nullptr;
    const TComPtr<IMIMO> decoderRef = signal_test::Make<TIOCANDecoder, IMIMO>(decoder);
    TIOJ1939 *j1939 = nullptr;
    const TComPtr<IMIMO> j1939Ref = signal_test::Make<TIOJ1939, IMIMO>(j1939);
    ASSERT_EQ(decoderRef->ConnectSource(busRef.Get()), 0);
    ASSERT_EQ(j1939Ref->ConnectSource(decoderRef->GetOutput(0).Get()), 0);
    TMemIniFile ini(u"");
    ini.WriteString(u"61444.190", u"Name", u"EngineSpeed");
    // Position and size are in bits: 24 skips three bytes.
    ini.WriteInteger(u"61444.190", u"Position", 24);
    ini.WriteInteger(u"61444.190", u"Size", 16);
    ini.WriteFloat(u"61444.190", u"Gain", 0.125);
    ini.WriteString(u"61444.190", u"Unit", u"rpm");
    ini.WriteString(u"65262.110", u"Name", u"Coolant");
    ini.WriteInteger(u"65262.110", u"Position", 0);
    ini.WriteInteger(u"65262.110", u"Size", 8);
    ini.WriteFloat(u"65262.110", u"Offset", -40);
    ASSERT_TRUE(j1939->AddOutputsFromINI(ini).empty());
    // Announced last: the decoders are connected and the two outputs exist by now, so this one
    // block runs through the whole chain. It is also marked as the end of the stream.
    bus->Announce(ChangeNewData | ChangeStreamEnds);
    ASSERT_EQ(j1939Ref->GetOutputCount(), 2);

    // Frames lists which of the three frames carry the parameter; the speed must get no row for
    // the temperature frame between its own two.
    const struct
    {
        const char *Name;
        std::vector<std::size_t> Frames;
        std::vector<double> Values;
    } parameters[] = {{"EngineSpeed", {0, 2}, {1500, 1800}}, {"Coolant", {1}, {90}}};
    for (std::int32_t p = 0; p < 2; ++p) {
        const auto &parameter = parameters[p];
        SCOPED_TRACE(parameter.Name);
        const TComPtr<ISource> output = j1939Ref->GetOutput(p);
        ASSERT_TRUE(output);
        const auto file = Folder / (std::string(parameter.Name) + ".csv");
        ASSERT_TRUE(Save(output.Get(), file, 4));
        const std::vector<TRow> rows = ReadByPython(Folder.Path(), file);
        ASSERT_EQ(rows.size(), parameter.Frames.size());
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // The frame's place begins at its start-of-frame edge.
            const std::int64_t start = starts[parameter.Frames[k]];
            // Allows the detected edge to be one sample away from the rendered one, with a little
            // room for rounding.
            EXPECT_NEAR(rows[k].Time, timeOfBlockSample(start), 1.01 / SampleRate) << k;
            // Here the numbers count from the trigger, so time and number of a row must agree far
            // more closely than the edge position does.
            EXPECT_NEAR(rows[k].Time, rows[k].SampleNumber / SampleRate, 1e-3 / SampleRate) << k;
            EXPECT_EQ(rows[k].Value, parameter.Values[k]) << k;
        }
        std::filesystem::remove(file);
        ExpectRefusedByEvenFormats(output.Get());
    }
    // Both parameters together stand at different times: no table holds them with one time
    // column, and the formats of even samples name the first.
    EXPECT_FALSE(DataFileFormats().GetFormatFromID(4)->CanSaveObjectData({j1939Ref.Get()}));
    // Accepting the pair matches the check in ExpectRefusedByEvenFormats: these formats refuse
    // while saving, not here.
    EXPECT_TRUE(DataFileFormats().GetFormatFromID(1)->CanSaveObjectData({j1939Ref.Get()}));
    (void)j1939Ref->DisconnectSources();
    (void)decoderRef->DisconnectSources();
}

// A disk writer recording values at times of their own: the CSV stream writes each at its
// own sample number and time, block after block of a stream; a format of evenly spaced
// samples writes nothing and stops recording with the reason.
template <class Format>
class OwnTimesStreamTest : public format_test::TStreamFixture<Format>
{
protected:
    OwnTimesStreamTest()
        : Ref(signal_test::Make<TJXDataSource, ISource>(Source))
    {
        // The refusal is compared with English wording, so these texts must be loaded before a
        // recording can stop.
        LoadNewTexts(UITexts, EnglishTexts);
        Source->SetAlias(u"EngineSpeed");
        // Numbers before the first block, as a decoder's output holds them.
        Source->SetData(On(Numeric(Make<double>({}), u"rpm"), SectionsOn({}, FAxis)).Get());
        // Members of a base that depends on the template parameter are found only through this->.
        EXPECT_EQ(this->Writer->ConnectSource(Ref.Get()), ConnectDone);
    }
    // Disconnects while the source and its reference still exist; members and the base fixture are
    // destroyed after this body.
    ~OwnTimesStreamTest() override { (void)this->WriterRef->DisconnectSources(); }

    // Values on sections of one axis in blocks of a stream.
    void Deliver(std::vector<TSection32> sections, std::vector<double> values, std::uint32_t flags)
    {
        auto data = On(Numeric(Make<double>(std::move(values)), u"rpm"),
                       SectionsOn(std::move(sections), FAxis));
        // The flags are set before SetData, because the source passes the block on with them.
        data->SetFlags(flags);
        Source->SetData(data.Get());
    }

    static constexpr double Start = -2e-3;
    static constexpr double Step = 1e-7;
    signal_test::TUnitTextsScope Units;
    disk_test::TScriptedPrompts Prompts;
    // Must stay declared before Ref: Ref's initializer fills this pointer, and the nullptr here
    // would wipe it out if it ran later.
    TJXDataSource *Source = nullptr;
    TComPtr<ISource> Ref;

private:
    // One axis for all blocks, so section numbers run on through the stream and are not counted
    // from the start of a block.
    TComPtr<IJXData> FAxis = Axis(Start, Step, u"s");
};

using CSVStreamOwnTimesTest = OwnTimesStreamTest<TCSVStreamFormat>;
using MATStreamOwnTimesTest = OwnTimesStreamTest<TMATStreamFormat>;

TEST_F(CSVStreamOwnTimesTest, EveryValueOfTheStreamIsWrittenAtItsOwnTime)
{
    StreamFormat().SetStoreSampleNumber(true);
    Deliver({{12220, 12359}, {87800, 87941}}, {1500, 1800}, 0);
    // Continues the first block and ends the stream. Its section starts at 391600, which is -0.002
    // + 0.03916 = 0.03716 s, however few values came before it.
    Deliver({{391600, 391739}}, {1650}, DataFlagContinues | DataFlagEnds);
    const std::vector<std::string> names = Finish();
    ASSERT_EQ(names.size(), 1u);
    const std::string text = format_test::FileText(Folder / names[0]);
    std::vector<std::string> rows;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos;
         at = end + 2) {
        rows.push_back(text.substr(at, end - at));
    }
    // Nine heading lines and one row per value; a heading repeated for the second block would
    // raise the count.
    ASSERT_EQ(rows.size(), 12u);
    const std::int64_t begins[] = {12220, 87800, 391600};
    const double values[] = {1500, 1800, 1650};
    for (std::size_t k = 0; k < 3; ++k) {
        const std::string &row = rows[9 + k];
        SCOPED_TRACE(row);
        std::int64_t n = 0;
        double time = 0;
        double value = 0;
        auto r = std::from_chars(row.data(), row.data() + row.size(), n);
        r = std::from_chars(r.ptr + 1, row.data() + row.size(), time);
        r = std::from_chars(r.ptr + 1, row.data() + row.size(), value);
        ASSERT_EQ(r.ec, std::errc());
        EXPECT_EQ(n, begins[k]);
        EXPECT_NEAR(time, Start + begins[k] * Step, Step / 100);
        EXPECT_EQ(value, values[k]);
    }
    // Recording must go through without a message; a refusal would leave its text here.
    EXPECT_TRUE(Prompts.Texts.empty());
}

TEST_F(MATStreamOwnTimesTest, RecordingStopsWithTheReason)
{
    Deliver({{12220, 12359}, {87800, 87941}}, {1500, 1800}, DataFlagEnds);
    // No names means that no file was left by the refused recording.
    EXPECT_TRUE(Finish().empty());
    ASSERT_EQ(Prompts.Texts.size(), 1u);
    const std::string shown = WideToUtf8(Prompts.Texts[0]);
    // Searched for within the prompt, which may say more than the reason. The stream format calls
    // itself "Matlab .MAT", unlike the "Matlab files" of the file format.
    EXPECT_NE(shown.find(Refusal("Matlab .MAT", "EngineSpeed")), std::string::npos) << shown;
}

} // namespace
} // namespace kelvara
