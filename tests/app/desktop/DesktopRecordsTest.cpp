/*
 * Builds desktop chunk trees by hand, reads them back as device records and checks how such
 * records are assigned to open devices. The first tests write into a stream in memory through a
 * shared fixture: a form is added under the desktop form, filled with chunks, then passed to
 * ReadDemoDeviceChunkInfo or ReadDeviceRecords. A real file serves for the read by name, and cut
 * or altered byte copies go through ReadAsLoader. The matching tests need no stream, as they make
 * records directly and hand them, with a list of open devices, to MatchInstruments or
 * MatchGenerators.
 */
#include "app/desktop/DesktopRecords.h"

#include "app/desktop/DesktopFile.h"
#include "chunkfiles/ChunkTestSupport.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/TJxFileStream.h"
#include "instruments/SettingsFakes.h"
#include "instruments/settings/TChannelSettings.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using chunk_test::ID;

class DesktopRecordsTest : public ::testing::Test
{
public:
    // The initialisers depend on the declaration order of the fields: IFF works on Stream, and
    // Desk is created through IFF. Reordering the three would use one before it exists.
    DesktopRecordsTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
        , Desk(IFF->AddStdChunkIn(IFF->Root(), kIFFRiffID, ID("DESK")))
    {}
    // IFF is freed in the destructor body, while the Stream it works on still exists; members are
    // destroyed only afterwards.
    ~DesktopRecordsTest() override { IFF->Free(); }

    PChunkItem Form(const char *type, PChunkItem parent = nullptr)
    {
        // Without a parent the form goes directly into the desktop; a parent nests it one level
        // deeper, as the combined instrument needs.
        return IFF->AddStdChunkIn(parent ? parent : Desk, kIFFRiffID, ID(type));
    }
    void Pair(PChunkItem form, const char *id, std::uint32_t a, std::uint32_t b)
    {
        // Both values go out as one chunk of 8 bytes. A DVID chunk with only the first 4 is taken
        // as absent, which the last case of the first test shows by writing a single DWORD.
        const std::array<std::uint32_t, 2> pair{a, b};
        TIFFHelper(IFF, form).Write(ID(id), pair.data(), sizeof pair, true);
    }
    // An output form of channel `number` whose settings chunk `id` has the channel enabled or not.
    void Output(PChunkItem form, std::uint32_t number, const char *id, bool enabled)
    {
        PChunkItem output = Form("SRC ", form);
        // Channel numbers count from 1, while the record answers an index from 0: an enabled
        // output with number 3 is read as index 2.
        TIFFHelper(IFF, output).WriteDWORD(ID("NUM "), number, true);
        test::TFakeDevice device;
        // Every setting can be read and written.
        device.Values[0] = -1;
        device.Values[1] = -1;
        const auto settings = device.MakeSettings<TChannelSettings>();
        settings->SetEnabled(enabled);
        settings->SaveToIFFStream(IFF, output, true, ID(id));
    }
    // The record is returned even when nothing was found, because the reader still fills in
    // defaults then, such as a settings text for two channels.
    TDemoDeviceChunkInfo Read(PChunkItem form, bool expectFound)
    {
        TDemoDeviceChunkInfo info;
        EXPECT_EQ(ReadDemoDeviceChunkInfo(IFF, form, info), expectFound);
        return info;
    }

    TMemoryStream Stream;
    TIFFStream *IFF;
    PChunkItem Desk;
};

TEST_F(DesktopRecordsTest, AFormGivesTheSettingsOfItsModelItsIniTextOrItsChannelCount)
{
    struct TCase
    {
        const char *Name;
        std::function<void(DesktopRecordsTest &, PChunkItem)> Build;
        bool Found;
        AnsiString Settings;
        std::uint32_t Kind, DemoKind, Channels;
        // A product, or a demonstrated model, that the program does not know is noted on
        // the stream as a damaged record.
        bool Noted = false;
    };
    // Found tells whether the form led to a known model or brought its own text. Otherwise
    // Settings is made up from the channel count, which is 2 without OCNT and at most 256, so
    // 100000 gives ChannelCount=256. The product alone can name the model: 13 with a second value
    // of 99 still gives CS11.
    const TCase cases[] = {
        {"empty form", [](auto &, PChunkItem) {}, false, "[Scope]\r\nChannelCount=2", 0, 0, 2},
        {"model by both IDs",
         [](auto &t, PChunkItem f) { t.Pair(f, "DVID", 20, 2); },
         true,
         "CS21D",
         20,
         0,
         2},
        {"model by product only",
         [](auto &t, PChunkItem f) { t.Pair(f, "DVID", 13, 99); },
         true,
         "CS11",
         13,
         0,
         2},
        {"unknown model",
         [](auto &t, PChunkItem f) {
             // No model answers to 77, so the form counts as not found. Its ID stays in the record
             // all the same, and OCNT sets the 4 channels of the made-up text.
             t.Pair(f, "DVID", 77, 1);
             TIFFHelper(t.IFF, f).WriteDWORD(ID("OCNT"), 4, true);
         },
         false,
         "[Scope]\r\nChannelCount=4",
         77,
         0,
         4,
         true},
        {"channel count capped",
         [](auto &t, PChunkItem f) { TIFFHelper(t.IFF, f).WriteDWORD(ID("OCNT"), 100000, true); },
         false,
         "[Scope]\r\nChannelCount=256",
         0,
         0,
         256},
        {"demonstration with model",
         [](auto &t, PChunkItem f) {
             // DVID gives the device itself, DMID the model it simulated. The settings follow
             // DMID, so 22 gives CS31, while dwKind keeps the 1.
             t.Pair(f, "DVID", 1, 0);
             t.Pair(f, "DMID", 22, 2);
         },
         true,
         "CS31",
         1,
         22,
         2},
        {"demonstration of an unknown model",
         [](auto &t, PChunkItem f) {
             t.Pair(f, "DVID", 1, 0);
             // The unknown value is kept in dwDemoKind but yields no settings, so the text falls
             // back to two channels.
             t.Pair(f, "DMID", 0xFFFFFFFF, 2);
         },
         false,
         "[Scope]\r\nChannelCount=2",
         1,
         0xFFFFFFFF,
         2,
         true},
        {"demonstration with ini text",
         [](auto &t, PChunkItem f) {
             t.Pair(f, "DVID", 1, 0);
             // The text is taken over as it stands. Its ChannelCount=3 does not reach
             // dwChannelCount, which stays 2 because the form has no OCNT.
             TIFFHelper(t.IFF, f).WriteAnsiString(ID("INI "), "[Scope]\r\nChannelCount=3", true);
         },
         true,
         "[Scope]\r\nChannelCount=3",
         1,
         0,
         2},
        {"short name without IDs",
         [](auto &t, PChunkItem f) { TIFFHelper(t.IFF, f).WriteWS(ID("NMSH"), u"cs21d", true); },
         true,
         "cs21d",
         20,
         0,
         2},
        {"short device ID is absent",
         [](auto &t, PChunkItem f) { TIFFHelper(t.IFF, f).WriteDWORD(ID("DVID"), 20, true); },
         false,
         "[Scope]\r\nChannelCount=2",
         0,
         0,
         2},
    };
    // The cases share one stream and one desktop form. Each adds its own INST form and reads just
    // that one, so the forms of earlier cases do not matter.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        PChunkItem form = Form("INST");
        c.Build(*this, form);
        (void)IFF->TakeShortRecordNote();
        // Any note left by the build has been taken and dropped by now, so the check below sees
        // only what this read noted. A short DVID chunk must leave none, unlike an unknown model.
        const TDemoDeviceChunkInfo info = Read(form, c.Found);
        EXPECT_EQ(IFF->TakeShortRecordNote(), c.Noted);
        // The text keeps the spelling of its source: the short name cs21d finds kind 20, the same
        // as CS21D, but stays in small letters.
        EXPECT_EQ(info.sSettings, c.Settings);
        EXPECT_EQ(info.dwKind, c.Kind);
        EXPECT_EQ(info.dwDemoKind, c.DemoKind);
        EXPECT_EQ(info.dwChannelCount, c.Channels);
        EXPECT_EQ(info.nHighestActiveChannelIndex, -1);
    }
}

TEST_F(DesktopRecordsTest, TheHighestEnabledChannelCountsOnlyForInstrumentForms)
{
    // Both settings chunk IDs count. Channel 4 is present but disabled, so 3 is the highest
    // enabled number and gives index 2. The form names no model, hence the expected false.
    PChunkItem scope = Form("INST");
    Output(scope, 1, "SACU", true);
    Output(scope, 3, "SANE", true);
    Output(scope, 4, "SACU", false);
    EXPECT_EQ(Read(scope, false).nHighestActiveChannelIndex, 2);

    // A generator form answers -1 although its channel 3 is enabled.
    PChunkItem generator = Form("AWG ");
    Output(generator, 3, "SACU", true);
    EXPECT_EQ(Read(generator, false).nHighestActiveChannelIndex, -1);
}

TEST_F(DesktopRecordsTest, ACombinedInstrumentRecordHoldsItsMembers)
{
    // The two inner INST forms become Members of the outer record and do not appear beside it, so
    // the count is 1 and not 3. Members keep the order of the stream, which puts product 15 at
    // index 1.
    PChunkItem combi = Form("INST");
    Pair(combi, "DVID", 2, 0);
    Pair(Form("INST", combi), "DVID", 13, 2);
    Pair(Form("INST", combi), "DVID", 15, 2);
    Form("AWG ");
    const TDemoDeviceChunkInfoArray records = ReadDeviceRecords(IFF, Desk, ID("INST"));
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(records[0].Members.size(), 2u);
    EXPECT_EQ(records[0].Members[1].dwKind, 15u);
    EXPECT_EQ(ReadDeviceRecords(IFF, Desk, ID("AWG ")).size(), 1u);
}

TEST(DesktopGeneratorInfoTest, TheGeneratorsDirectlyInsideTheDesktopAreRead)
{
    testing::TTemporaryFolder folder;
    const WideString name = Utf8ToWide((folder / "gens.jxs").string());
    TIFFStream *file = CreateObject<TIFFStream>(new TJxFileStream(name, fmCreate), true, true);
    PChunkItem desk = file->AddStdChunkIn(file->Root(), kIFFRiffID, ID("DESK"));
    for (const std::uint32_t number : {5u, 6u}) {
        PChunkItem generator = file->AddStdChunkIn(desk, kIFFRiffID, ID("AWG "));
        TIFFHelper(file, generator).WriteDWORD(ID("NUM "), number, true);
    }
    // The generator added inside this instrument must not be counted: three are written, two are
    // expected.
    PChunkItem scope = file->AddStdChunkIn(desk, kIFFRiffID, ID("INST"));
    (void)file->AddStdChunkIn(scope, kIFFRiffID, ID("AWG "));
    // The writer is freed before the file is opened again by name, so that the read meets a
    // finished file.
    file->Free();

    const TDemoDeviceChunkInfoArray records = ReadDesktopGeneratorInfo(name);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].dwNumber, 5u);
    EXPECT_EQ(records[1].dwNumber, 6u);
    // A missing file and a file of plain text both give an empty list, not an exception.
    EXPECT_TRUE(ReadDesktopGeneratorInfo(Utf8ToWide((folder / "none.jxs").string())).empty());
    testing::TTemporaryFolder::WriteFile(folder / "text.jxs", "no chunk file");
    EXPECT_TRUE(ReadDesktopGeneratorInfo(Utf8ToWide((folder / "text.jxs").string())).empty());
}

// Reads a desktop as the loader does; answers the number of records read.
std::size_t ReadAsLoader(const std::string &bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    // Writing leaves the position at the end, and the reader has to start at the first byte.
    stream.SetPosition(0);
    TIFFStream *iff = nullptr;
    // Bytes too damaged to open raise an Exception while the object is being made. That counts as
    // no records, and as iff is still null there is nothing to free.
    try {
        iff = CreateObject<TIFFStream>(&stream, false, false);
    } catch (const Exception &) {
        return 0;
    }
    const std::array<TFourChars, 2> deskPair{kIFFRiffID, kDesktopFormID};
    PChunkItem desk = iff->FindStdChunkIn(iff->Root(), deskPair, 1);
    // desk is null when damage hides the desktop form. The two record reads are called all the
    // same and have to cope with that; the file information is read only from a form that was
    // found.
    const auto scopes = ReadDeviceRecords(iff, desk, ID("INST"));
    const auto generators = ReadDeviceRecords(iff, desk, ID("AWG "));
    TDesktopFileInfoEx info;
    if (desk != nullptr) {
        ReadDesktopFileInfo(iff, desk, info);
    }
    iff->Free();
    return scopes.size() + generators.size();
}

TEST_F(DesktopRecordsTest, TruncatedAndCorruptDesktopsReadWithoutFault)
{
    PChunkItem scope = Form("INST");
    Pair(scope, "DVID", 20, 2);
    // Extreme values test the limits even in the undamaged desktop: this channel count and, below,
    // an output number of 0x7FFFFFFF.
    TIFFHelper(IFF, scope).WriteDWORD(ID("OCNT"), 0xFFFFFFFF, true);
    Output(scope, 0x7FFFFFFF, "SACU", true);
    Pair(Form("AWG "), "DVID", 13, 2);
    TIFFHelper(IFF, Desk).WriteAnsiString(ID("TINI"), "[Desktop]\nAskLoadIDX=1", true);
    TIFFHelper(IFF, Desk).WriteWordBool(ID("DIRQ"), true, true);
    std::string whole(static_cast<std::size_t>(Stream.Size()), '\0');
    Stream.SetPosition(0);
    Stream.ReadBuffer(whole.data(), static_cast<std::int64_t>(whole.size()));
    // One instrument and one generator. The count proves that the bytes form a readable desktop
    // before they are spoiled.
    EXPECT_EQ(ReadAsLoader(whole), 2u);

    // Every cut, and every byte turned to 0xFF one at a time.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        // The counts are dropped because damage may or may not cost a record. What matters is that
        // no exception escapes and the process survives.
        SCOPED_TRACE(length);
        (void)ReadAsLoader(whole.substr(0, length));
        std::string corrupt = whole;
        corrupt[length] = '\xFF';
        (void)ReadAsLoader(corrupt);
    }
}

using TKind = TDeviceAssignment::TKind;

// The settings default to a text that is not empty, because a record without settings gets no
// demonstration device, as the last instrument case shows.
TDemoDeviceChunkInfo Record(std::uint32_t kind,
                            std::uint32_t sub,
                            std::uint32_t number,
                            std::uint32_t channels = 2,
                            AnsiString settings = "X")
{
    TDemoDeviceChunkInfo info;
    info.dwKind = kind;
    info.dwSubKind = sub;
    info.dwNumber = number;
    info.dwChannelCount = channels;
    info.sSettings = std::move(settings);
    return info;
}

TEST(DesktopMatchingTest, InstrumentPassesFromStrictToLoose)
{
    TDemoDeviceChunkInfo demoOfModel = Record(1, 0, 0);
    demoOfModel.dwDemoKind = 20;
    demoOfModel.dwDemoSubKind = 2;
    // Index 3 means that four channels are needed, though 8 are recorded: an open instrument with
    // 4 is enough, one with 3 raises the question.
    TDemoDeviceChunkInfo needsFour = Record(77, 0, 0, 8);
    needsFour.nHighestActiveChannelIndex = 3;
    TDemoDeviceChunkInfo fourActive = Record(77, 0, 0, 4);
    fourActive.nHighestActiveChannelIndex = 3;
    struct TCase
    {
        const char *Name;
        TDemoDeviceChunkInfoArray Records;
        // Each entry gives product, second ID, number and channel count. An assignment refers to
        // an entry by its index here, or holds -1 when no open device is used.
        std::vector<TOpenDeviceInfo> Open;
        bool Answer;
        std::vector<TDeviceAssignment> Expected;
        int Questions;
    };
    // In the third case record 0 takes open 1 because product 20 agrees, although its 4 channels
    // would fit open 0. With the channel count tried first it would have taken the instrument that
    // record 1 needs. In the last case nothing open is left for records 1 and 2, so no question is
    // put; settings alone decide between a demonstration device and none.
    const std::vector<TCase> cases = {
        {"serial wins over an earlier instrument of the same model",
         {Record(20, 2, 555)},
         {{20, 2, 111, 2}, {20, 2, 555, 2}},
         false,
         {{TKind::akOpen, 1}},
         0},
        {"a demonstration record takes the real model it simulated",
         {demoOfModel},
         {{13, 2, 1, 2}, {20, 2, 2, 2}},
         false,
         {{TKind::akOpen, 1}},
         0},
        {"product, then channel count",
         {Record(20, 9, 0, 4), Record(50, 0, 0, 4)},
         {{13, 2, 1, 4}, {20, 2, 2, 2}},
         false,
         {{TKind::akOpen, 1}, {TKind::akOpen, 0}},
         0},
        {"enough channels for the enabled ones",
         {needsFour},
         {{13, 2, 1, 4}},
         false,
         {{TKind::akOpen, 0}},
         0},
        {"four channels recorded, two open: combined without a question",
         {fourActive},
         {{13, 2, 1, 2}},
         true,
         {{TKind::akCombi, 0}},
         0},
        {"substitute, answer No: the open one",
         {needsFour},
         {{13, 2, 1, 3}},
         false,
         {{TKind::akOpen, 0}},
         1},
        {"substitute, answer Yes: a demonstration one",
         {needsFour},
         {{13, 2, 1, 3}},
         true,
         {{TKind::akDemo, -1}},
         1},
        {"more records than open: demonstration, none without settings",
         {Record(20, 2, 1), Record(30, 0, 0, 8), Record(31, 0, 0, 8, "")},
         {{20, 2, 1, 2}},
         false,
         {{TKind::akOpen, 0}, {TKind::akDemo, -1}, {TKind::akNone, -1}},
         0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        int questions = 0;
        std::vector<bool> matched;
        const auto assigned = MatchInstruments(
            c.Records,
            c.Open,
            [&] {
                // Calls are counted because every case sets an answer, but only the two substitute
                // cases may ask for it.
                ++questions;
                return c.Answer;
            },
            matched);
        EXPECT_EQ(assigned, c.Expected);
        EXPECT_EQ(questions, c.Questions);
    }
}

TEST(DesktopMatchingTest, AnInstrumentLeftOverIsNotMatched)
{
    // The marks follow the order of the open list. The question argument stays empty, as the exact
    // match leaves nothing to ask.
    std::vector<bool> matched;
    (void)MatchInstruments({Record(20, 2, 1)}, {{20, 2, 1, 2}, {13, 2, 2, 2}}, {}, matched);
    EXPECT_EQ(matched, (std::vector<bool>{true, false}));
}

TEST(DesktopMatchingTest, GeneratorPassesTakeTheNumberBeforeTheModel)
{
    struct TCase
    {
        const char *Name;
        TDemoDeviceChunkInfoArray Records;
        std::vector<TOpenDeviceInfo> Open;
        std::vector<TDeviceAssignment> Expected;
        std::vector<bool> Matched;
    };
    // Number 7 wins in the first case even though the product differs. In the second, record 1
    // finds its exact model at open 2, record 0 agrees with open 1 by product only, and record 2
    // gets what remains, open 0. In the third, the final false marks a generator that cannot load;
    // it is reported as matched although no record received it.
    const std::vector<TCase> cases = {
        {"number before model",
         {Record(20, 2, 7)},
         {{20, 2, 1, 1}, {13, 2, 7, 1}},
         {{TKind::akOpen, 1}},
         {false, true}},
        {"model, product, then any",
         {Record(20, 9, 0), Record(20, 2, 0), Record(40, 0, 0)},
         {{30, 0, 1, 1}, {20, 1, 2, 1}, {20, 2, 3, 1}},
         {{TKind::akOpen, 1}, {TKind::akOpen, 2}, {TKind::akOpen, 0}},
         {true, true, true}},
        {"one that cannot load takes nothing; the record gets a demonstration one",
         {Record(20, 2, 1)},
         {{20, 2, 1, 1, false}},
         {{TKind::akDemo, -1}},
         {true}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<bool> matched;
        EXPECT_EQ(MatchGenerators(c.Records, c.Open, matched), c.Expected);
        EXPECT_EQ(matched, c.Matched);
    }
}

} // namespace
} // namespace kelvara
