/*
 * Checks that a generator's settings survive the way through files: its own setting file, one
 * chunk inside a larger file, a list of dropped files, and measured data in text form. Most tests
 * set a value, save, set another value and load, so that the value read back can come from the
 * file alone. Saving and loading also update a TObjectFileInfo record attached to the generator,
 * which tells the file, the chunk position and whether the object can be saved back or reloaded.
 * The fixture sets up the message loop, ini file and application files shared through free
 * functions, and clears them again after each test.
 */
#include "files/objects/ObjectFiles.h"

#include "chunkfiles/IFFErrors.h"
#include "chunkfiles/IIFFLoadSave.h"
#include "chunkfiles/TIFFStream.h"
#include "common/AppIni.h"
#include "common/StringConversionRoutines.h"
#include "common/TJxFileStream.h"
#include "common/TextTable.h"
#include "files/objects/TApplicationFiles.h"
#include "files/objects/TObjectFileInfo.h"
#include "generator/model/IAWG.h"
#include "generator/model/IFGSettings.h"
#include "generator/model/TDemoFG.h"
#include "instruments/TextTablesFixture.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "support/TemporaryFolder.h"
#include "support/UncreatableFiles.h"

#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace kelvara {
namespace {

using testing::TTemporaryFolder;

// Low byte first, whatever the byte order of the machine: 1000 is 0x03E8 and gives E8 03. The
// braces build the string from two characters, so a zero byte is kept and does not end it.
std::string Le16(std::uint16_t v)
{
    return {char(v & 0xFF), char(v >> 8)};
}
// The low half goes first, so 1000 gives E8 03 00 00.
std::string Le32(std::uint32_t v)
{
    return Le16(std::uint16_t(v & 0xFFFF)) + Le16(std::uint16_t(v >> 16));
}

// A mono 16-bit WAVE file of the samples.
std::string WaveFile(const std::vector<std::int16_t> &samples)
{
    std::string data;
    for (std::int16_t s : samples) {
        // The cast keeps the two's complement bits: -16000 becomes 49536, or 0xC180, and is stored
        // as 80 C1.
        data += Le16(static_cast<std::uint16_t>(s));
    }
    // PCM, one channel, 1000 samples and therefore 2000 bytes a second, 2 bytes per frame, 16
    // bits. The fields add up to the 16 bytes announced as the size of the "fmt " chunk below.
    const std::string fmt = Le16(1) + Le16(1) + Le32(1000) + Le32(2000) + Le16(2) + Le16(16);
    const std::string body = "WAVEfmt " + Le32(16) + fmt + "data" + Le32(std::uint32_t(data.size()))
                             + data;
    // The RIFF size leaves out its own eight bytes. Four samples give 12 + 16 + 8 + 8 = 44 for the
    // body and a file of 52 bytes.
    return "RIFF" + Le32(std::uint32_t(body.size())) + body;
}

// Owns one demo generator and a private folder per test. Generator is the raw object, while Hold,
// Settings and Loader are interfaces to it, so all three must be let go in a set order around
// Generator->Free().
class ObjectFilesTest : public test::TextTablesFixture
{
protected:
    ObjectFilesTest()
    {
        // The loop is in place before the generator is created, and the Loop member already exists
        // when this body runs.
        SetCurrentMessageLoop(&Loop);
        FinalizeAppIni();
        const auto ini = Folder / "Kelvara.ini";
        // This entry makes a load restore the running state, which the first test depends on. The
        // file must be written and named before the generator is created.
        TTemporaryFolder::WriteFile(ini, "[Generator]\nStart after load=loadstate\n");
        SetAppIniFileName(Utf8ToWide(ini.string()));
        Generator = CreateObject<TDemoFG>(u"CS31");
        Hold = Generator->Self();
        Generator->GetCurrent(Settings);
        Loader = Query<IIFFLoadSave>(Hold.Get());
    }
    ~ObjectFilesTest() override
    {
        // The generator is stopped first, then Settings and Loader are released while the object
        // still exists. Hold outlasts the call of Free and goes last.
        Settings->Stop();
        Settings = nullptr;
        Loader = nullptr;
        Generator->Free();
        Hold = nullptr;
        FreeApplicationFiles();
        FinalizeAppIni();
        // The members are destroyed after this body, so the pointer is cleared while Loop is still
        // alive and never points to a dead loop.
        SetCurrentMessageLoop(nullptr);
    }

    WideString Path(const std::string &name) const { return Utf8ToWide((Folder / name).string()); }
    // Looks the record up at each call, so a test sees its present state. The result is
    // dereferenced at once, so a record must exist for Hold.
    TObjectFileInfo &Info() { return *TCustomObjectAttachment::GetFor<TObjectFileInfo>(Hold.Get()); }

    // Loop and Folder are declared first and so destroyed last: the folder is still there while
    // the interfaces below go.
    TManualMessageLoop Loop;
    TTemporaryFolder Folder;
    TDemoFG *Generator = nullptr;
    TComPtr<IInterface> Hold;
    TComPtr<IFGSettings> Settings;
    TComPtr<IIFFLoadSave> Loader;
};

TEST_F(ObjectFilesTest, ASavedGeneratorFileIsWrittenBackAndReloadedWithItsRunningState)
{
    const WideString file = Path("gen.awg");
    // These three values are the state to be saved. The generator must be running at both saves,
    // as the load further down checks the mark the second one left.
    Settings->SetFrequency(1234);
    Settings->SetOutputOn(true);
    Settings->StartCount(-1);
    int changes = 0;
    struct TCounter
    {
        int *Count;
        void Changed(TObject *) { ++*Count; }
    } counter{&changes};
    // The handler points to locals of this test, while the record lives until the fixture ends. It
    // must be removed before the test returns, with the same object and method pair.
    Info().ChangedEvent().Add({&counter, &TCounter::Changed});

    // Save option 0x1000 leaves the waveform out, which the result tells.
    EXPECT_EQ(SaveObjectToFile(Loader.Get(), file, 0, 0x1000, u"my setup"), 0x1000u);
    EXPECT_EQ(Info().FileName(), file);
    EXPECT_EQ(Info().ChunkPos(), 0u);
    EXPECT_TRUE(Info().CanSave());
    EXPECT_EQ(changes, 1);
    // A plain save writes to the same place again; the record does not change.
    Settings->SetFrequency(2000);
    (void)SaveObjectToFile(Loader.Get(), Info().FileName(), Info().ChunkPos(), 0x1000, u"again");
    // Name, position and options are the same as before, so the count stays at 1 although the
    // description went from "my setup" to "again".
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Info().Description(), u"again");

    // Stopped and at 10, the generator now differs from the file in both respects, so 2000 and the
    // enabled state below can only come from the load.
    Settings->Stop();
    Settings->SetFrequency(10);
    // Start after load is loadstate: the file says the generator was running.
    const std::uint32_t result = LoadObjectFromFile(Hold.Get(), file, 0, 0);
    // The result is a set of bits, so only the one of interest is tested.
    EXPECT_NE(result & WasRunningWhenSaved, 0u);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 2000);
    EXPECT_TRUE(Settings->GetEnabled());
    EXPECT_TRUE(Settings->GetOutputOn());
    EXPECT_EQ(Info().SaveOptions(), 0x1000u);
    EXPECT_TRUE(Info().CanSave());
    Info().ChangedEvent().Remove({&counter, &TCounter::Changed});
}

// A setting file that cannot be created - nor an existing one the user may not write -
// is named in quotes with the system's reason, and the record keeps no file.
TEST_F(ObjectFilesTest, AFileThatCannotBeCreatedNamesTheFileAndTheReason)
{
    // Each place carries a description, a path and the reason expected in the message, so the
    // protected file below can join the same loop.
    std::vector<testing::TUncreatableFile> places =
        testing::UncreatableFiles(Folder.Path(), "gen.awg");
    // Root may write any file: the check of a protected one then lets the save go on.
    if (::geteuid() != 0) {
        const std::filesystem::path protectedFile = Folder / "protected.awg";
        TTemporaryFolder::WriteFile(protectedFile, "old");
        // Only reading is left to the owner, so the file exists and opening it for writing is what
        // fails.
        std::filesystem::permissions(protectedFile, std::filesystem::perms::owner_read);
        places.push_back({"write-protected", protectedFile, "Permission denied"});
    }
    for (const testing::TUncreatableFile &place : places) {
        SCOPED_TRACE(place.What);
        // Stays empty if the save raises nothing, and the comparison below then fails. An
        // exception of another type is not caught here and fails the test too.
        std::string message;
        try {
            (void)SaveObjectToFile(Loader.Get(), Utf8ToWide(place.Path.string()), 0, 0, u"");
        } catch (const EFCreateError &error) {
            message = WideToUtf8(error.Message());
        }
        EXPECT_EQ(message,
                  "The file \"" + place.Path.string() + "\" could not be created. " + place.Reason);
        // As no failure leaves a name behind, all places can share one generator.
        EXPECT_TRUE(Info().FileName().empty());
    }
}

TEST_F(ObjectFilesTest, AnInnerChunkLoadsAndReloadsButIsNotSavedBackAndMissingChunksLoadNothing)
{
    // A file of two forms, the generator's second.
    const WideString file = Path("setup.jxset");
    // Built by hand: a DESK form holding a PAD chunk and then the generator's form, so the
    // generator does not start the file.
    TIFFStream *iff = CreateObject<TIFFStream>(new TJxFileStream(file, fmCreate), true, true);
    PChunkItem desk = iff->AddStdChunkIn(iff->Root(), TFourChars::FromText("RIFF"),
                                         TFourChars::FromText("DESK"));
    (void)iff->WriteChunkIn(desk, TFourChars::FromText("PAD "), "12345678", 8, false);
    // SaveToIFFStream takes both by reference. Going in, form is the parent to write below; coming
    // out, it is the chunk written, whose position is asked for next.
    PChunkItem form = desk;
    bool parent = true;
    Settings->SetFrequency(777);
    (void)Loader->SaveToIFFStream(iff, form, parent, 0);
    // Must be read before Free, since both the chunk and the stream that knows its place belong to
    // iff.
    const auto position = static_cast<std::uint32_t>(iff->GetChunkPosition(form));
    iff->Free();
    // Position 0 stands for a setting file as a whole, as in the first test, so the checks below
    // would mean nothing with it.
    ASSERT_NE(position, 0u);

    Settings->SetFrequency(5);
    // One byte past the start of the form names no chunk. The load then changes neither the
    // frequency of 5 nor the record, which still has nothing to reload.
    EXPECT_EQ(LoadObjectFromFile(Hold.Get(), file, position + 1, 0), ObjectNotLoaded);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 5);
    EXPECT_FALSE(Info().CanLoad());

    (void)LoadObjectFromFile(Hold.Get(), file, position, 0);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 777);
    EXPECT_TRUE(Info().CanLoad());
    // An inner chunk can be reloaded but is not offered for saving back. That concerns the record
    // only: naming the position outright, as done below, does save into it.
    EXPECT_FALSE(Info().CanSave());
    EXPECT_EQ(Info().ChunkPos(), position);
    Settings->SetFrequency(5);
    (void)LoadObjectFromFile(Hold.Get(), Info().FileName(), Info().ChunkPos(), 0);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 777);

    // Saving into the inner chunk keeps the other form; a position that names no chunk
    // raises and leaves the file byte for byte.
    Settings->SetFrequency(888);
    (void)SaveObjectToFile(Loader.Get(), file, position, 0, u"");
    // The PAD chunk belongs to the outer form and must survive the rewriting of its neighbour.
    EXPECT_NE(TTemporaryFolder::ReadFile(Folder / "setup.jxset").find("PAD "), std::string::npos);
    Settings->SetFrequency(5);
    (void)LoadObjectFromFile(Hold.Get(), file, position, 0);
    EXPECT_DOUBLE_EQ(Settings->GetFrequency(), 888);
    const std::string saved = TTemporaryFolder::ReadFile(Folder / "setup.jxset");
    EXPECT_THROW((void)SaveObjectToFile(Loader.Get(), file, position + 2, 0, u""), EIFFChunkNotFound);
    EXPECT_EQ(TTemporaryFolder::ReadFile(Folder / "setup.jxset"), saved);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()),
                            std::filesystem::directory_iterator()),
              2); // the setup and the settings file: no temporary left behind
}

TEST_F(ObjectFilesTest, DroppedListsAndDorvikDataFiles)
{
    TTemporaryFolder::WriteFile(Folder / "notes.txt", "text");
    TTemporaryFolder::WriteFile(Folder / "wave.WAV", WaveFile({0, 16000, -16000, 8000}));
    // Starting from sine, the arbitrary type found afterwards proves that the wave was loaded.
    Settings->SetSignalType(TGeneratorSignalType::gstSine);
    const std::vector<WideString> dropped = {Path("notes.txt"), Path("wave.WAV")};
    // The text file comes first and is passed over, then the wave is taken despite its upper-case
    // extension. Masking leaves room for other result bits.
    EXPECT_EQ(LoadObjectFromFileList(Hold.Get(), dropped) & ObjectNotLoaded, 0u);
    EXPECT_EQ(Settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
    EXPECT_EQ(Info().FileName(), Path("wave.WAV"));
    EXPECT_EQ(LoadObjectFromFileList(Hold.Get(), std::vector<WideString>{Path("notes.txt")}),
              ObjectNotLoaded);

    // The data come as a pair with one base name, and only M.DAT is passed to the load.
    // RecordLength=4 matches the four rows written there.
    TTemporaryFolder::WriteFile(Folder / "M.GEG",
                                "[Ch1]\n[Ch2]\n[Mode]\nMeasureMode=Ch1\n[Horizontal]\n"
                                "RecordLength=4\nSampleFrequency=1000\n");
    TTemporaryFolder::WriteFile(Folder / "M.DAT", "[SCOPE]\n0,0,1,0\n1,0,-1,0\n2,0,1,0\n3,0,0,0\n");
    // The wave above has left the type at arbitrary, so it is set back to make the next check tell
    // something.
    Settings->SetSignalType(TGeneratorSignalType::gstSine);
    EXPECT_EQ(LoadObjectFromFile(Hold.Get(), Path("M.DAT"), 0, 0), 0u);
    EXPECT_EQ(Settings->GetSignalType(), TGeneratorSignalType::gstArbitrary);
    // A data file can be read again but is no place to save a generator's settings.
    EXPECT_FALSE(Info().CanSave());
    EXPECT_TRUE(Info().CanLoad());
    EXPECT_EQ(Info().FileName(), Path("M.DAT"));

    // Not for other objects, nor files of other kinds.
    EXPECT_EQ(LoadObjectFromFile(Hold.Get(), Path("notes.txt"), 0, 0), ObjectNotLoaded);
    // An object that is no generator gets nothing even from the list whose wave was accepted
    // above.
    const TComPtr<IInterface> other(new TInterfacedObject<IInterface>());
    EXPECT_EQ(LoadObjectFromFileList(other.Get(), dropped), ObjectNotLoaded);
}

TEST_F(ObjectFilesTest, GeneratorDialogSettings)
{
    // The filters are built before the dialog settings are read.
    BuildFileFilters();
    TApplicationFiles &files = ApplicationFiles();
    files.SetCurrentType(TObjectType::otFunctionGenerator);
    const WideString &filter = files.OpenDialogFilter();
    // Eleven bars part twelve fields, which are six pairs of a text and a pattern.
    EXPECT_EQ(std::count(filter.begin(), filter.end(), u'|'), 11);
    EXPECT_NE(filter.find(u"WAVE audio files (*.wav) | *.wav|Dorvik data files (*.DAT) | *.DAT|"),
              WideString::npos);
    // The extension counts in either case, and a bare "DAT" without a dot is a name, not an
    // extension.
    for (const auto &[name, approved] :
         {std::pair{u"a.dat", true}, {u"b.DAT", true}, {u"c.wav", false}, {u"DAT", false}}) {
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails.
        bool ok = !approved;
        files.ApproveFile(name, ok);
        EXPECT_EQ(ok, approved) << WideToUtf8(name);
    }
    files.SetOpenDialogFilterIndex(4);
    // From here on files and filter refer to a freed object, so the later lines call
    // ApplicationFiles() anew. The index of 4 must outlive the object that was given it.
    FreeApplicationFiles();
    EXPECT_EQ(ApplicationFiles().OpenDialogFilterIndex(), 4);

    // A saved source is pickable only with its own samples.
    TIFFStream *iff = CreateObject<TIFFStream>(new TJxFileStream(Path("s.jxset"), fmCreate), true, true);
    PChunkItem source = iff->AddStdChunkIn(iff->Root(), TFourChars::FromText("RIFF"),
                                           TFourChars::FromText("SRC "));
    (void)iff->WriteChunkIn(source, TFourChars::FromText("FMT "), "1234", 4, false);
    // Starts true so that the first answer has to be written. The false it leaves then serves the
    // second call in the same way.
    bool selectable = true;
    ApplicationFiles().GetChunkSelectable(iff, source, selectable);
    EXPECT_FALSE(selectable);
    (void)iff->WriteChunkIn(source, TFourChars::FromText("DATA"), "1234", 4, false);
    ApplicationFiles().GetChunkSelectable(iff, source, selectable);
    EXPECT_TRUE(selectable);
    iff->Free();
}

} // namespace
} // namespace kelvara
