#include "app/desktop/MainWindowRoutines.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"
#include "signals/TAvailableSignals.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using namespace signal_test;
using testing::TTemporaryFolder;

// A chunk file whose root form has that type.
std::string ChunkFile(const char (&type)[5])
{
    std::string bytes = "RIFF";
    bytes += std::string("\x04\x00\x00\x00", 4);
    bytes += type;
    return bytes;
}

class MainWindowRoutinesTest : public ::testing::Test
{
protected:
    MainWindowRoutinesTest() { test::FillTextTablesFromCatalogue(); }
    WideString Name(const std::string &name) const { return Utf8ToWide((Folder / name).string()); }
    WideString Write(const std::string &name, const std::string &bytes) const
    {
        TTemporaryFolder::WriteFile(Folder / name, bytes);
        return Name(name);
    }

    TTemporaryFolder Folder;
};

TEST_F(MainWindowRoutinesTest, AFileIsOfTheKindItsNameAndRootFormSay)
{
    struct TCase
    {
        WideString File;
        bool Dorvik, Index, Object, Desktop, Instrument, Loadable;
    };
    Write("pair.geg", "x");
    const std::vector<TCase> cases{
        {Write("a.SET", "x"), true, false, false, true, false, true},
        {Write("pair.DAT", "x"), true, false, false, true, false, true},
        {Write("alone.dat", "x"), false, false, false, false, false, false},
        {Write("s.jxidx", "[1]"), false, true, false, false, false, true},
        {Write("d.jxs", ChunkFile("DESK")), false, false, false, true, false, true},
        {Write("i.jxs", ChunkFile("INST")), false, false, false, false, true, true},
        {Write("g.jxs", ChunkFile("AWG ")), false, false, false, false, false, true},
        {Write("o.jxo", ChunkFile("OBGP")), false, false, true, false, false, true},
        {Write("o.jxs", ChunkFile("SRC ")), false, false, false, false, false, true},
        {Write("x.jxo", ChunkFile("XXXX")), false, false, false, false, false, false},
        {Name("missing.jxs"), false, false, false, false, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.File));
        EXPECT_EQ(IsDorvikSettingsFile(c.File), c.Dorvik);
        EXPECT_EQ(IsSeriesIndexFile(c.File), c.Index);
        EXPECT_EQ(IsObjectFile(c.File), c.Object);
        EXPECT_EQ(IsDesktopFile(c.File), c.Desktop);
        EXPECT_EQ(IsInstrumentSettingsFile(c.File), c.Instrument);
        EXPECT_EQ(IsLoadableFile(c.File), c.Loadable);
    }
}

TEST_F(MainWindowRoutinesTest, ASwitchNamesAFileAsGivenWithTheSettingsExtensionOrInTheProgramFolder)
{
    std::filesystem::create_directory(Folder / "program");
    const WideString program = Name("program");
    const WideString given = Write("given.txt", "x");
    const WideString withExtension = Write("bench.jxs", "x");
    Write("program/lab.jxs", "x");
    EXPECT_EQ(ResolveSwitchFileName(given, program), given);
    EXPECT_EQ(ResolveSwitchFileName(Name("bench"), program), withExtension);
    EXPECT_EQ(ResolveSwitchFileName(u"lab", program), program + u"/lab.jxs");
    EXPECT_EQ(ResolveSwitchFileName(u"none", program), u"");
}

TEST_F(MainWindowRoutinesTest, DocumentMessagesQuoteTheFileAndGiveTheReason)
{
    const WideString reason =
        u"\r\n(There is no application associated with the given file name extension.)";
    EXPECT_EQ(DocumentMissingText(u"/p/Manual.pdf"),
              u"\"/p/Manual.pdf\" " + UITexts.GetItem(0x100161));
    EXPECT_EQ(DocumentNotOpenedText(u"/p/Manual.PDF"), UITexts.GetItem(0x100188) + reason);
    EXPECT_EQ(DocumentNotOpenedText(u"/p/notes.txt"),
              UITexts.GetItem(0x100187) + u" \"/p/notes.txt\"" + reason);
    EXPECT_EQ(ShellExecuteErrorText(2), u"The specified file was not found.");
    EXPECT_EQ(ShellExecuteErrorText(33), u"");
}

TEST_F(MainWindowRoutinesTest, ADocumentIsFoundByItsInterfaceOrEnglishName)
{
    Write("Manual.pdf", "x");
    EnglishTexts.AddItem(0x1FF001, u"Manual.pdf");
    UITexts.AddItem(0x1FF001, u"Handbuch.pdf");
    EXPECT_EQ(GetDocumentFileName(0x1FF001, Name("")), Name("") + u"/Manual.pdf");
    Write("Handbuch.pdf", "x");
    EXPECT_EQ(GetDocumentFileName(0x1FF001, Name("")), Name("") + u"/Handbuch.pdf");
    EXPECT_EQ(GetDocumentFileName(0x1FF002, Name("")), u"");
}

TEST_F(MainWindowRoutinesTest, AGroupOfObjectsIsSavedWithItsConnectionsAndLoadedAgain)
{
    RegisterRangeVariantType();
    GetAvailableSignals().AddLocalSignal(SignalClassOf<TTestSource>(), u"S", SignalTypeSource, 0);
    auto *source = CreateObject<TTestSource>();
    auto *sink = CreateObject<TTestSink>();
    const std::vector<TComPtr<ISignal>> objects{
        TComPtr<ISignal>(static_cast<TCustomSignal *>(source)),
        TComPtr<ISignal>(static_cast<TCustomSignal *>(sink))};
    ASSERT_EQ(sink->ConnectSource(source), 0);
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem chunk = iff->Root();
    bool first = true;
    EXPECT_FALSE(SaveSignalsToIFF(objects, iff, chunk, first, 0, true));
    EXPECT_FALSE(first);
    EXPECT_EQ(chunk->sTypeID, TFourChars::FromText("OBGP"));
    EXPECT_NE(iff->FindChunkIn(chunk, TFourChars::FromText("CLST"), 0), nullptr);

    // Only the source's class is known here: the sink is skipped, the source still loads.
    std::vector<TComPtr<ISignal>> loaded;
    LoadObjectGroupFromIFF(loaded, iff, chunk, 0);
    ASSERT_EQ(loaded.size(), 1U);
    EXPECT_TRUE(Query<ISource>(loaded[0].Get()));
    iff->Free();
    (void)sink->DisconnectSources();
    loaded.clear();
    FreeAvailableSignals();
}

TEST(TemplateToolbarsTest, ATemplateChangesOnlyTheToolbarsItNamesUntilItIsRestored)
{
    std::array<bool, 6> visible{true, true, false, true, true, true};
    const TToolbarVisibleGet get = [&](std::size_t k) { return visible[k]; };
    const TToolbarVisibleSet set = [&](std::size_t k, bool value) { visible[k] = value; };
    TMemIniFile ini;
    ini.SetText(u"[Main toolbars]\nFile=0\nView=1\n");
    TTemplateLimitsBackup backup{};

    ApplyTemplateToolbars(ini, backup, get, set);
    EXPECT_EQ(visible, (std::array<bool, 6>{true, false, true, true, true, true}));
    EXPECT_EQ(backup, (TTemplateLimitsBackup{0, 2, 1, 0, 0, 0}));

    visible[3] = false; // the user's own change stays
    RestoreTemplateToolbars(backup, set);
    EXPECT_EQ(visible, (std::array<bool, 6>{true, true, false, false, true, true}));
    EXPECT_EQ(backup, TTemplateLimitsBackup{});
}

} // namespace
} // namespace kelvara
