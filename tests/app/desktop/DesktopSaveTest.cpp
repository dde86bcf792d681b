/*
 * Saves a desktop made of test signals and a fake graph area, then checks the chunks, the bytes
 * and the files that result. The base fixture saves into a stream in memory and looks at the tree
 * directly. The derived one writes to a temporary folder with the same content, reopens the file,
 * and also makes saves fail to see that the old file and the caller's information survive. The
 * caption test at the end stands apart and only compares texts.
 */
#include "app/desktop/DesktopFakes.h"
#include "app/desktop/DesktopFile.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/TJxFileStream.h"
#include "display/graph/core/TMultiLanguageTextIFF.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"
#include "signals/TActiveSignals.h"
#include "signals/TCustomMSMO.h"
#include "support/CatalogueTexts.h"
#include "support/LateWriteErrors.h"
#include "support/TemporaryFolder.h"
#include "support/UncreatableFiles.h"

#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::gAlive;
using signal_test::TTestSink;
using signal_test::TTestSource;
using TBytes = std::vector<unsigned char>;

// All characters of the ID are kept, trailing blanks included, so expected names read "SRC " and
// not "SRC".
std::string IDText(TFourChars id)
{
    return std::string(id.Chars.begin(), id.Chars.end());
}

class DesktopSaveTest : public ::testing::Test
{
public:
    DesktopSaveTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
        , Signals(CreateObject<TActiveSignals>())
    {
        RegisterRangeVariantType();
        test::FillTextTablesFromCatalogue();
        Content.Signals = Signals;
        Content.GraphArea = &Area;
    }
    // Everything that may hold a signal is emptied by hand, because the members would be destroyed
    // only after this body and gAlive is checked inside it. Signals is a plain pointer kept valid
    // by HoldSignals, so Clear has to come before Reset.
    ~DesktopSaveTest() override
    {
        IFF->Free();
        Signals->Clear();
        HoldSignals.Reset();
        Area.Containers.clear();
        EXPECT_EQ(gAlive, 0);
    }

    // desk goes in as the root and comes back as the new desktop form; create goes in true and
    // must come back false. Callers rely on the returned form and not on the root.
    PChunkItem Save(std::uint32_t options = 0)
    {
        PChunkItem desk = IFF->Root();
        bool create = true;
        EXPECT_EQ(SaveDesktopToIFF(IFF, desk, create, options, Content), 0);
        EXPECT_FALSE(create);
        return desk;
    }
    // The children of a form as "ID" or "ID TYPE".
    static std::vector<std::string> Children(PChunkItem form)
    {
        std::vector<std::string> names;
        // pDeeper leads to the first child and pLower to the next one on the same level. The names
        // come out in stream order, so the comparisons also fix the order in which chunks are
        // written.
        for (PChunkItem c = form->pDeeper; c != nullptr; c = c->pLower) {
            names.push_back(IDText(c->sID)
                            + (c->sID == kIFFRiffID ? " " + IDText(c->sTypeID) : std::string()));
        }
        return names;
    }
    // A missing chunk and a chunk without bytes both give an empty vector, which is how the tests
    // express that nothing was written.
    static TBytes Data(TIFFStream *iff, PChunkItem form, const char *id)
    {
        PChunkItem chunk = iff->FindChunkIn(form, TFourChars::FromText(id), 0);
        if (chunk == nullptr) {
            return {};
        }
        TBytes bytes(iff->GetChunkSize(chunk));
        EXPECT_TRUE(
            iff->ReadChunkData(chunk, bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0));
        return bytes;
    }

    TMemoryStream Stream;
    TIFFStream *IFF;
    TActiveSignals *Signals;
    // Its initialiser reads Signals, so it has to be declared after that field.
    TComPtr<IInterface> HoldSignals{static_cast<IInterface *>(Signals)};
    TFakeGraphArea Area{1};
    TDesktopContent Content;
};

TEST_F(DesktopSaveTest, AnEmptySetupHoldsTheTreeStateTheLayoutAndItsGraph)
{
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        Content.bPanelShown = shown;
        PChunkItem desk = Save();
        EXPECT_EQ(IDText(desk->sTypeID), "DESK");
        EXPECT_EQ(Children(desk), (std::vector<std::string>{"TREE", "RIFF VWLO", "RIFF GRPH"}));
        // The panel state is a 32-bit value with the low byte first: shown gives 1, 0, 0, 0.
        EXPECT_EQ(Data(IFF, desk, "TREE"),
                  (TBytes{static_cast<unsigned char>(shown ? 1 : 0), 0, 0, 0}));
        // The tree is emptied so that the second pass starts again from a bare root.
        IFF->Clear();
    }
}

TEST_F(DesktopSaveTest, ConnectionsNameSignalsAndGraphLinesByOneNumbering)
{
    auto *channel = CreateObject<TTestSource>();
    auto *line = CreateObject<TTestSink>();
    // These references keep both signals alive while the test uses the plain pointers. The
    // connection is undone at the end of the test, before the fixture checks gAlive.
    const TComPtr<ISignal> holdChannel(static_cast<TCustomSignal *>(channel));
    const TComPtr<ISignal> holdLine(static_cast<TCustomSignal *>(line));
    ASSERT_EQ(line->ConnectSource(channel), 0);
    Area.Container(0).Add(line);
    Signals->Add(holdChannel.Get());

    PChunkItem desk = Save(0x1000);
    // The signal is written before the graph, so it is sub-object 0 and the graph's container is
    // 1; the VWLO form between them takes no number. CLST is then six 32-bit values: 1, 1, 0, 1, 0
    // and 0xFFFFFFFF.
    EXPECT_EQ(Children(desk),
              (std::vector<std::string>{"TREE", "RIFF SRC ", "RIFF VWLO", "RIFF GRPH", "CLST"}));
    // One sink: sub-object 1 (the graph's container), its sink 0; one source: sub-object 0.
    EXPECT_EQ(Data(IFF, desk, "CLST"), (TBytes{1, 0, 0, 0, 1, 0, 0, 0, 0,    0,    0,    0,
                                               1, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff}));
    // Graph forms are told they are part of a desktop.
    const std::array<TFourChars, 2> graph{kIFFRiffID, TFourChars::FromText("GRPH")};
    // The expected bytes are 0x3000, low byte first: the 0x1000 passed to Save with 0x2000 added
    // for the graph form.
    EXPECT_EQ(Data(IFF, IFF->FindStdChunkIn(desk, graph, 0), "OPTS"), (TBytes{0, 0x30, 0, 0}));
    (void)line->DisconnectSources();
}

class DesktopFileTest : public DesktopSaveTest
{
public:
    std::string Target() const { return (Folder / "bench.jxs").string(); }
    // The same Info goes into each save and is updated by it, so a test that saves twice also
    // checks what the first save left there.
    void SaveFile(const WideString &description, std::uint32_t options)
    {
        SaveDesktopFile(Utf8ToWide(Target()), description, options, Content, Info);
    }
    // Opens the saved file for reading; the caller frees it.
    TIFFStream *Open() const
    {
        return CreateObject<TIFFStream>(
            new TJxFileStream(Utf8ToWide(Target()), fmOpenRead), true, false);
    }
    // Lists the whole folder so that a temporary file left beside the target would show up. The
    // order of the entries is not defined, which does not matter as long as one name is expected.
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto &entry : std::filesystem::directory_iterator(Folder.Path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    testing::TTemporaryFolder Folder;
    TDesktopFileInfoEx Info;
};

TEST_F(DesktopFileTest, DescriptionAndOptionsAreWrittenOnlyWhenGiven)
{
    struct TCase
    {
        WideString Description;
        std::uint32_t Options;
        TBytes Desc;
        TBytes Savo;
    };
    // The description is stored as UTF-16 with the low byte first and no closing zero: the 7
    // characters of "Bench A" make 14 bytes. Option 0x1000 becomes 0, 0x10, 0, 0.
    const TCase cases[] = {
        {u"", 0, {}, {}},
        {u"Bench A", 0, {0x42, 0, 0x65, 0, 0x6E, 0, 0x63, 0, 0x68, 0, 0x20, 0, 0x41, 0}, {}},
        {u"", 0x1000, {}, {0, 0x10, 0, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Description) + std::to_string(c.Options));
        // Each case saves over the file of the case before, so a chunk left from an older save
        // would be noticed.
        SaveFile(c.Description, c.Options);
        TIFFStream *file = Open();
        PChunkItem desk = file->Root()->pDeeper;
        ASSERT_NE(desk, nullptr);
        EXPECT_EQ(Data(file, desk, "DESC"), c.Desc);
        EXPECT_EQ(Data(file, desk, "SAVO"), c.Savo);
        // The desktop is the only form at the top level; a second save replaces the first and does
        // not add to it.
        EXPECT_EQ(desk->pLower, nullptr);
        // Chunks that were not written read back as an empty description and as options 0.
        const TDesktopFields fields = ReadDesktopFields(file, desk);
        EXPECT_EQ(fields.Description, c.Description);
        EXPECT_EQ(fields.SaveOptions, c.Options);
        file->Free();
    }
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"bench.jxs"});
}

TEST_F(DesktopFileTest, AFailedSaveLeavesTheOldFileAndTheInformationAsTheyWere)
{
    const std::string old = "old desktop bytes";
    testing::TTemporaryFolder::WriteFile(Target(), old);
    Info.sINI = "[Desktop]\nAskLoadIDX=1\n";
    // The new area is assigned into the same object, so the pointer in Content stays valid.
    // RaiseAt then makes the fake area break off the save.
    Area = TFakeGraphArea(3);
    Area.RaiseAt = 2;
    EXPECT_THROW(SaveFile(u"x", 0), EAbort);
    EXPECT_EQ(testing::TTemporaryFolder::ReadFile(Target()), old);
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"bench.jxs"});
    EXPECT_EQ(Info.sINI, "[Desktop]\nAskLoadIDX=1\n");
    // A successful save sets this flag from the text in sINI, as a later test shows. Here it has
    // to stay false, because Info may change only once the save has succeeded.
    EXPECT_FALSE(Info.bAskLoadIDX);
}

// A disk that refuses the new file - at once when it is full, or only when the data is
// flushed - is reported with the file the user chose (not the temporary one beside it) and
// the system's reason; the old file stays.
TEST_F(DesktopFileTest, ARefusedWriteNamesTheFileAndTheReason)
{
    const std::string old = "old desktop bytes";
    testing::TTemporaryFolder::WriteFile(Target(), old);
    const std::string prefix = "Cannot write file \"" + Target() + "\". ";
    struct TCase
    {
        bool Late;
        std::string Reason;
    };
    for (const TCase &c : {TCase{false, "File too large"}, TCase{true, "No space left on device"}}) {
        SCOPED_TRACE(c.Reason);
        // Stays empty if nothing is raised, so a save that wrongly succeeds fails the comparison
        // below.
        std::string message;
        try {
            // The disk object lives only inside the try block. It is gone before the handler runs,
            // so the old file is then read under normal conditions.
            const test::TRefusingDisk disk(c.Late, 64);
            SaveFile(u"x", 0);
        } catch (const Exception &e) {
            // A full disk may refuse a growing chunk's room (EOSError) or its bytes.
            message = WideToUtf8(e.Message());
        }
        EXPECT_EQ(message, prefix + c.Reason);
        EXPECT_EQ(testing::TTemporaryFolder::ReadFile(Target()), old);
        EXPECT_EQ(FolderNames(), std::vector<std::string>{"bench.jxs"});
    }
}

// A file that cannot be created is named in quotes with the system's reason, as a refused
// write is.
TEST_F(DesktopFileTest, AFileThatCannotBeCreatedNamesTheFileAndTheReason)
{
    for (const testing::TUncreatableFile &place :
         testing::UncreatableFiles(Folder.Path(), "bench.jxs")) {
        SCOPED_TRACE(place.What);
        std::string message;
        try {
            // Only EFCreateError is caught; an exception of another type leaves the test and fails
            // it.
            SaveDesktopFile(Utf8ToWide(place.Path.string()), u"", 0, Content, Info);
        } catch (const EFCreateError &error) {
            message = WideToUtf8(error.Message());
        }
        EXPECT_EQ(message,
                  "The file \"" + place.Path.string() + "\" could not be created. " + place.Reason);
    }
}

TEST_F(DesktopFileTest, TheInformationIsCarriedUnchangedAndReadAgain)
{
    Info.sINI = "[Desktop]\nAskLoadIDX=1\n";
    Info.bDiffInputsRequired = true;
    Info.Title = std::make_unique<TMultiLanguageTextIFF>();
    Info.Title->Append(u"Bench title", 1033);
    // The flag is still unset in Info before this save and is true after it, taken from the text.
    // The title must still be there too, as the second save writes it again.
    SaveFile(u"", 0);
    EXPECT_TRUE(Info.bAskLoadIDX);
    ASSERT_TRUE(Info.Title);
    SaveFile(u"", 0);

    TIFFStream *file = Open();
    PChunkItem desk = file->Root()->pDeeper;
    // No DESC chunk appears because the description is empty. The file information follows the
    // graphs in this fixed order.
    EXPECT_EQ(
        Children(desk),
        (std::vector<std::string>{"TREE", "RIFF VWLO", "RIFF GRPH", "RIFF TITL", "DIRQ", "TINI"}));
    // A new object is filled, so that nothing checked below can come from Info itself.
    TDesktopFileInfoEx read;
    ReadDesktopFileInfo(file, desk, read);
    file->Free();
    EXPECT_EQ(read.sINI, Info.sINI);
    EXPECT_TRUE(read.bDiffInputsRequired);
    EXPECT_TRUE(read.bAskLoadIDX);
    ASSERT_TRUE(read.Title);
    EXPECT_EQ(read.Title->Entries(),
              (std::vector<TMultiLanguageText::TEntry>{{u"Bench title", 1033}}));
    // Parts that were never set must not come back as empty objects, so all four pointers have to
    // be null.
    EXPECT_FALSE(read.Label_ || read.Description || read.URL || read.Image);
}

} // namespace
} // namespace kelvara

namespace kelvara {
namespace {

TEST(DesktopCaptionTest, TheCaptionNamesTheTitleOrTheFile)
{
    struct TCase
    {
        const char16_t *File;
        bool Hidden;
        bool ProductOnly;
        const char16_t *Title;
        const char16_t *Expected;
    };
    // The rules apply in this order: without a file only the product is named, even if a title is
    // given; ProductOnly does the same with a file; then the title goes before the path. For a
    // hidden file the path is cut to its name, so /d/AutoSaved.jxs shows as AutoSaved.jxs.
    const TCase cases[] = {
        {u"", false, false, u"Bench", u"K"},
        {u"/d/a.jxs", false, true, u"Bench", u"K"},
        {u"/d/a.jxs", false, false, u"Bench", u"K - Bench"},
        {u"/d/a.jxs", false, false, u"", u"K - /d/a.jxs"},
        {u"/d/AutoSaved.jxs", true, false, u"", u"K - AutoSaved.jxs"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.File));
        EXPECT_EQ(DesktopCaption(u"K", c.File, c.Hidden, c.ProductOnly, c.Title), c.Expected);
    }
}

} // namespace
} // namespace kelvara
