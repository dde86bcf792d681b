/*
 * Checks the rules behind loading, picking and saving files on the desktop: what the dialogs
 * offer, which chunks may be chosen, when a save has to ask for a name, and what an object file
 * holds once written. The rule tests call free functions with tables of cases, after the fixture
 * has filled the text tables and built the filters. The save tests use a derived fixture with a
 * temporary folder; they write through SaveObjectsFile and read the result back through TIFFStream
 * or as raw bytes. Their TearDown expects gAlive to be zero, so a test must let go of the signal
 * objects it made.
 */
#include "app/desktop/FileCommandRules.h"

#include "app/desktop/GraphImageKinds.h"
#include "app/desktop/ObjectsFileSave.h"
#include "chunkfiles/TIFFHelper.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "files/objects/ObjectFiles.h"
#include "platform/com/TInterfacedObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/TFileStream.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"
#include "support/TemporaryFolder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace kelvara {
namespace {

using signal_test::gAlive;
using signal_test::TTestSink;
using signal_test::TTestSource;

// Texts are compared as UTF-8 so that a failed expectation prints them readably.
std::string Text(const WideString &text)
{
    return WideToUtf8(text);
}

// Reads the flat array two entries at a time, a group ID and then a form type, and joins them with
// a slash. An empty second entry becomes a dash, so the ID "fmt " without a type gives "fmt /-".
// Trailing blanks stay, as in "RIFF/AWG ".
std::vector<std::string> Pairs(const TChunkIDArray &ids)
{
    std::vector<std::string> pairs;
    // Written as i + 1 < size because size() is unsigned: size() - 1 would wrap round for an empty
    // array. A last ID without a partner is dropped.
    for (std::size_t i = 0; i + 1 < ids.size(); i += 2) {
        pairs.push_back(std::string(ids[i].Chars.begin(), ids[i].Chars.end()) + "/"
                        + (ids[i + 1] == TFourChars()
                               ? std::string("-")
                               : std::string(ids[i + 1].Chars.begin(), ids[i + 1].Chars.end())));
    }
    return pairs;
}

class FileCommandRulesTest : public ::testing::Test
{
protected:
    // The texts come first and the filters second; the expected strings below are put together
    // from both.
    void SetUp() override
    {
        test::FillTextTablesFromCatalogue();
        BuildFileFilters();
    }
};

TEST_F(FileCommandRulesTest, TheLoadDialogsOfferTheirFiltersAndForms)
{
    // The whole string is compared, so the order of the filters counts as well as their wording.
    // The same bar separates a label from its mask and one filter from the next.
    EXPECT_EQ(Text(LoadDialogFilter()),
              Text(FileFilterAll + u"|" + FileFilterA + u"|" + FileFilterC + u"|" + FileFilterB
                   + u"|" + FileFilterIndex + u"|Dorvik data files (*.DAT) | *.DAT"
                   + u"|Dorvik set files (*.SET) | *.SET|" + FileFilterAllDorvik));
    EXPECT_EQ(Pairs(LoadDialogSelectableForms()),
              (std::vector<std::string>{"RIFF/DESK",
                                        "RIFF/INST",
                                        "RIFF/AWG ",
                                        "RIFF/OBGP",
                                        "RIFF/SRC ",
                                        "RIFF/MIMO",
                                        "RIFF/SINK",
                                        "RIFF/MSMO",
                                        // a locked file: the loader asks for its password
                                        "RIFF/ENCR"}));
    // Shown and selectable are two different lists. WAVE, "fmt " and DINF are shown but cannot be
    // selected, while OBGP and MSMO can be selected but are not in this list.
    EXPECT_EQ(Pairs(FileDialogShownEntries()),
              (std::vector<std::string>{"RIFF/ENCR",
                                        "RIFF/DESK",
                                        "RIFF/INST",
                                        "RIFF/AWG ",
                                        "RIFF/SRC ",
                                        "RIFF/MIMO",
                                        "RIFF/SINK",
                                        "RIFF/WAVE",
                                        "fmt /-",
                                        "DINF/-"}));

    // The table holds the extension without its dot, which is why the expected masks add "*."
    // themselves.
    const WideString ext = UITexts.GetItem(0x100009);
    // One call of LoadObjectsDialogSetup with its whole expected answer. For kind 0 the flag that
    // is set picks the form: Source gives SRC, Processing MIMO and Sink SINK. Kind -1 gives an
    // empty setup even with all three flags set.
    struct TCase
    {
        std::int32_t Kind;
        bool Source, Processing, Sink;
        WideString Filter;
        std::vector<std::string> Forms;
        // In the table ApproveNonIFF goes with kind 1, whose filter also offers *.DAT and *.SET,
        // files that are not asked to be chunk files. CheckClass goes with kind 0, where the form
        // type alone does not settle which object is wanted.
        bool ApproveNonIFF, CheckClass;
    };
    const TCase cases[] = {
        {0,
         true,
         false,
         false,
         FileFilterAll + u"|" + FileFilterA + u"|" + FileFilterB,
         {"RIFF/SRC "},
         false,
         true},
        {0,
         false,
         true,
         false,
         FileFilterAll + u"|" + FileFilterA + u"|" + FileFilterB,
         {"RIFF/MIMO"},
         false,
         true},
        {0,
         false,
         false,
         true,
         FileFilterAll + u"|" + FileFilterA + u"|" + FileFilterB,
         {"RIFF/SINK"},
         false,
         true},
        {1,
         false,
         false,
         false,
         FileFilterA
             + u"|Dorvik data files (*.DAT) | *.DAT|Dorvik set files (*.SET) | *.SET|All (*." + ext
             + u", *.DAT, *.SET)| *." + ext + u";*.DAT;*.SET",
         {"RIFF/INST"},
         true,
         false},
        {2, false, false, false, FileFilterA, {"RIFF/AWG "}, false, false},
        {-1, true, true, true, u"", {}, false, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Kind);
        const TLoadObjectsDialogSetup setup =
            LoadObjectsDialogSetup(c.Kind, c.Source, c.Processing, c.Sink);
        EXPECT_EQ(Text(setup.Filter), Text(c.Filter));
        EXPECT_EQ(Pairs(setup.SelectableForms), c.Forms);
        EXPECT_EQ(setup.ApproveNonIFF, c.ApproveNonIFF);
        EXPECT_EQ(setup.CheckClass, c.CheckClass);
    }
}

// Builds a chunk tree in memory with forms under different parents and puts the same nodes to both
// rules. A desktop, a LIST, a CAT or an object group lets its forms be picked; an INST form does
// not, so the sink inside it is refused by both.
TEST_F(FileCommandRulesTest, PickableNodesFollowTheirParentsAndTheirClass)
{
    // The two identifiers differ in their first field alone, so a comparison that skipped it would
    // take Other for Wanted.
    constexpr TGUID Wanted = TGUID::FromText("{11111111-2222-3333-4444-555555555555}");
    constexpr TGUID Other = TGUID::FromText("{99999999-2222-3333-4444-555555555555}");
    TMemoryStream stream;
    // Freed by hand at the end of the test, while the memory stream it works on is still in scope.
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    // Returns the new node, so that it can serve as the parent of the next call.
    const auto form = [iff](PChunkItem in, const char *group, const char *type) {
        return iff->AddStdChunkIn(in, TFourChars::FromText(group), TFourChars::FromText(type));
    };
    const PChunkItem desk = form(iff->Root(), "RIFF", "DESK");
    const PChunkItem inDesk = form(desk, "RIFF", "SRC ");
    TIFFHelper(iff, inDesk).WriteGUIDDef(TFourChars::FromText("CLID"), Wanted, TGUID());
    const PChunkItem inst = form(desk, "RIFF", "INST");
    const PChunkItem inInst = form(inst, "RIFF", "SINK");
    TIFFHelper(iff, inInst).WriteGUIDDef(TFourChars::FromText("CLID"), Other, TGUID());
    const PChunkItem list = form(desk, "LIST", "ABCD");
    const PChunkItem inList = form(list, "RIFF", "MSMO");
    const PChunkItem cat = form(desk, "CAT ", "ABCD");
    // This form gets a CLID of eight bytes only. They equal the first half of Wanted, so a rule
    // that compared just the bytes present would accept it by mistake.
    const PChunkItem inCat = form(cat, "RIFF", "MIMO");
    // A class identifier cut short.
    const std::uint8_t shortID[8] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x33, 0x33};
    (void)iff->WriteChunkIn(inCat, TFourChars::FromText("CLID"), shortID, 8, true);
    const PChunkItem group = form(desk, "RIFF", "OBGP");
    const PChunkItem inGroup = form(group, "RIFF", "SINK");
    const PChunkItem top = form(iff->Root(), "RIFF", "SRC ");
    const PChunkItem awg = form(desk, "RIFF", "AWG ");

    struct TCase
    {
        const char *Name;
        PChunkItem Chunk;
        bool Load;   // the Load dialog's decision, the tree allowing it
        bool Object; // the load-objects dialog's, for the class Wanted
    };
    // The two decisions part over the class. SRC, MIMO and SINK forms need a complete CLID equal
    // to Wanted, so a missing or short one is refused. The MSMO and "AWG " forms carry no CLID
    // here and are accepted all the same.
    const TCase cases[] = {
        {"source in desktop", inDesk, true, true},
        {"sink in instrument", inInst, false, false},
        {"multi-output in LIST", inList, true, true},
        {"processing in CAT, short class", inCat, true, false},
        {"sink in group, no class", inGroup, true, false},
        {"top-level source, no class", top, true, false},
        {"generator form", awg, true, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        bool allowed = true;
        CanSelectChunk(iff, c.Chunk, allowed);
        EXPECT_EQ(allowed, c.Load);
        // The flag is both input and output, and the first call may have cleared it, so it is set
        // again before the second rule is asked.
        allowed = true;
        CanSelectObjectChunk(iff, c.Chunk, Wanted, allowed);
        EXPECT_EQ(allowed, c.Object);
        // A node the rule does not judge keeps the tree's own refusal.
        allowed = false;
        CanSelectChunk(iff, c.Chunk, allowed);
        EXPECT_FALSE(allowed);
    }
    iff->Free();
}

// DesktopSaveFileName gives back the name to write to, or an empty one when the user has to be
// asked. The current file is used only with tag 0, the settings extension, and neither the hidden
// nor the read-only flag set.
TEST_F(FileCommandRulesTest, SaveAsksForANameUnlessTheCurrentFileCanBeWritten)
{
    const WideString ext = UITexts.GetItem(0x100009);
    const WideString file = u"/m/setup." + ext;
    struct TCase
    {
        std::int32_t Tag;
        WideString Current;
        bool Hidden, ReadOnly;
        WideString Expected;
    };
    // After the two accepted rows one condition at a time is broken. The upper-case name comes
    // back letter for letter. In "/m.x/setup" the only dot belongs to the folder, so the file
    // counts as having no extension.
    const TCase cases[] = {
        {0, file, false, false, file},
        {0, u"/m/SETUP." + UITexts.GetItem(0x100009), false, false, u"/m/SETUP." + ext},
        {1, file, false, false, u""},
        {2, file, false, false, u""},
        {0, file, true, false, u""},
        {0, file, false, true, u""},
        {0, u"/m/setup.jxo", false, false, u""},
        {0, u"/m.x/setup", false, false, u""},
        {0, u"", false, false, u""},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(Text(c.Current) + " tag " + std::to_string(c.Tag));
        EXPECT_EQ(DesktopSaveFileName(c.Tag, c.Current, c.Hidden, c.ReadOnly), c.Expected);
    }
    // The dialog starts with the name without its extension, and a dot in a folder name must not
    // be taken for one. A hidden file's name is not offered at all.
    EXPECT_EQ(DesktopSaveDialogFileName(file, false), u"/m/setup");
    EXPECT_EQ(DesktopSaveDialogFileName(u"/m.x/setup", false), u"/m.x/setup");
    EXPECT_EQ(DesktopSaveDialogFileName(file, true), u"");

    testing::TTemporaryFolder folder;
    const std::filesystem::path path = folder / "locked";
    testing::TTemporaryFolder::WriteFile(path, "x");
    EXPECT_FALSE(IsReadOnlyFile(Utf8ToWide(path.string())));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    // Root may write anything; the rule asks the system, as a save would.
    EXPECT_EQ(IsReadOnlyFile(Utf8ToWide(path.string())), ::geteuid() != 0);
    // A name that no file has yet is not read-only, so a new file is not mistaken for a protected
    // one.
    EXPECT_FALSE(IsReadOnlyFile(Utf8ToWide((folder / "missing").string())));
}

TEST_F(FileCommandRulesTest, TheDescriptionOptionsAndMailNoteFollowTheMemo)
{
    // This text has two uses. As the memo's whole content it stands for no description, and in the
    // mail note it is the heading above the description. Only the exact text counts as none: one
    // blank more and it is kept as typed.
    const WideString hint = UITexts.GetItem(0x1001A3);
    EXPECT_EQ(DescriptionFromMemo(hint), u"");
    EXPECT_EQ(DescriptionFromMemo(hint + u" "), hint + u" ");
    // The check is the bit 0x1000, and the other bits pass through: 0x1003 without it is 0x0003,
    // and 0x0003 with it is 0x1003.
    EXPECT_EQ(SaveOptionsWithCheck(0x1003, false), 0x0003U);
    EXPECT_EQ(SaveOptionsWithCheck(0x0003, true), 0x1003U);

    EXPECT_EQ(SavedFileMailNote(u""), u"Automatically generated email message.\r\n\r\n");
    EXPECT_EQ(SavedFileMailNote(u"Motor"),
              u"Automatically generated email message.\r\n\r\n" + hint + u":\r\n\r\nMotor");
}

TEST_F(FileCommandRulesTest, AGraphPictureKindFollowsTheExtensionInAnyCase)
{
    struct TCase
    {
        const char16_t *Name;
        std::optional<TGraphImageKind> Kind;
    };
    // The text after the last dot of the file name decides, in either case. Only the three-letter
    // "jpg" is known, not "jpeg". A dot in a folder name does not count, nor does a file called
    // "png" without a dot.
    const TCase cases[] = {
        {u"/a/g.png", TGraphImageKind::gikPNG},
        {u"/a/g.BMP", TGraphImageKind::gikBMP},
        {u"g.Gif", TGraphImageKind::gikGIF},
        {u"/a/g.emf", TGraphImageKind::gikEMF},
        {u"/a/g.JPG", TGraphImageKind::gikJPEG},
        {u"/a/g.jpeg", std::nullopt},
        {u"/a.png/g", std::nullopt},
        {u"/a/png", std::nullopt},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(Text(c.Name));
        EXPECT_EQ(GraphImageKindOfFile(c.Name), c.Kind);
    }
    EXPECT_EQ(GraphImageKindRow(TGraphImageKind::gikJPEG).Filter, u"JPEG Image File (*.jpg)|*.jpg");
}

// Binary mode keeps line ends as they are. A file that cannot be opened reads as an empty string,
// so a lost file fails the comparison with its old content.
std::string ReadAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Adds what writing real object files needs. The test framework makes a new fixture object for
// each test, so each starts with an empty folder, which the count of directory entries below
// relies on.
class ObjectsFileSaveTest : public FileCommandRulesTest
{
protected:
    void SetUp() override
    {
        // This override hides the base version, so without the explicit call the text tables and
        // filters would stay unfilled.
        FileCommandRulesTest::SetUp();
        RegisterRangeVariantType();
    }
    // Runs after the local references of the test body are gone. An object still counted here is
    // held by something else or was never released.
    void TearDown() override { EXPECT_EQ(gAlive, 0); }
    WideString Name(const std::string &name) const { return Utf8ToWide((Folder / name).string()); }
    testing::TTemporaryFolder Folder;
};

TEST_F(ObjectsFileSaveTest, TheFirstObjectDecidesTheKindOfLoad)
{
    auto *source = CreateObject<TTestSource>();
    const TComPtr<IInterface> sourceRef(source->Self());
    const TComPtr<IInterface> plain(new TInterfacedObject<IInterface>());
    // An object that is no signal and a null pointer both give -1, the kind for which
    // LoadObjectsDialogSetup returns an empty setup.
    EXPECT_EQ(LoadObjectsKind(sourceRef.Get()), ObjectKindSignal);
    EXPECT_EQ(LoadObjectsKind(plain.Get()), -1);
    EXPECT_EQ(LoadObjectsKind(nullptr), -1);
}

TEST_F(ObjectsFileSaveTest, ConnectedObjectsGoIntoOneGroupWithDescriptionAndOptions)
{
    auto *source = CreateObject<TTestSource>();
    auto *sink = CreateObject<TTestSink>();
    const TComPtr<IInterface> sourceRef(source->Self());
    const TComPtr<IInterface> sinkRef(sink->Self());
    // The connection has to exist while the file is written. It is undone right after the save,
    // before the references go.
    ASSERT_EQ(sink->ConnectSource(source), 0);
    ASSERT_TRUE(SaveObjectsFile(Name("pair.jxo"), {sourceRef, sinkRef}, u"AB", 0x1000));
    (void)sink->DisconnectSources();

    TFileStream file(Name("pair.jxo"), fmOpenRead);
    TIFFStream *iff = CreateObject<TIFFStream>(&file, false, false);
    // pDeeper leads to the first child and pLower to the next node on the same level. The null
    // pLower checked below therefore means that both objects went into a single top-level form.
    const PChunkItem group = iff->Root()->pDeeper;
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->pLower, nullptr);
    EXPECT_EQ(group->sTypeID, TFourChars::FromText("OBGP"));
    std::vector<std::string> children;
    for (PChunkItem c = group->pDeeper; c != nullptr; c = c->pLower) {
        children.push_back(std::string(c->sID.Chars.begin(), c->sID.Chars.end()) + " "
                           + std::string(c->sTypeID.Chars.begin(), c->sTypeID.Chars.end()));
    }
    using namespace std::string_literals;
    // The objects come first, in the order they were passed, then the connections, the description
    // and the options. Plain data chunks have a type of four zero bytes, built here by count
    // because a literal would end at its first zero.
    EXPECT_EQ(children,
              (std::vector<std::string>{"RIFF SRC ",
                                        "RIFF SINK",
                                        "CLST "s + std::string(4, '\0'),
                                        "DESC "s + std::string(4, '\0'),
                                        "SAVO "s + std::string(4, '\0')}));
    std::array<std::uint8_t, 4> desc{};
    EXPECT_TRUE(iff->ReadChunkFrom(group, TFourChars::FromText("DESC"), desc.data(), 4));
    // The description is stored as UTF-16 with the low byte first and the options as a 32-bit
    // number in the same order, so 0x1000 becomes 00 10 00 00.
    EXPECT_EQ(desc, (std::array<std::uint8_t, 4>{'A', 0, 'B', 0}));
    std::array<std::uint8_t, 4> savo{};
    EXPECT_TRUE(iff->ReadChunkFrom(group, TFourChars::FromText("SAVO"), savo.data(), 4));
    EXPECT_EQ(savo, (std::array<std::uint8_t, 4>{0x00, 0x10, 0x00, 0x00}));
    iff->Free();
}

TEST_F(ObjectsFileSaveTest, NothingToWriteOrNoFolderLeavesTheOldFile)
{
    const std::filesystem::path path = Folder / "kept.jxo";
    testing::TTemporaryFolder::WriteFile(path, "old bytes");
    // An object that can neither save itself nor is a signal object.
    const TComPtr<IInterface> plainRef(new TInterfacedObject<IInterface>());
    // With nothing to write the answer is false and no exception is thrown. The file must not have
    // been opened for writing by then, or its old bytes would be gone.
    EXPECT_FALSE(SaveObjectsFile(Name("kept.jxo"), {plainRef}, u"", 0));
    EXPECT_FALSE(SaveObjectsFile(Name("kept.jxo"), {}, u"", 0));
    EXPECT_EQ(ReadAll(path), "old bytes");
    // One entry means that the failed saves left no second file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.Path()),
                            std::filesystem::directory_iterator()),
              1);

    // This object can be saved, so the failure below comes from the missing folder and not from an
    // empty list.
    auto *source = CreateObject<TTestSource>();
    const TComPtr<IInterface> sourceRef(source->Self());
    const WideString missing = Name("no/such/folder.jxo");
    try {
        (void)SaveObjectsFile(missing, {sourceRef}, u"", 0);
        // Reached only if the save returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &error) {
        EXPECT_EQ(Text(error.Message()),
                  "The object file \"" + Text(missing)
                      + "\" could not be created. No such file or directory");
    }
}

} // namespace
} // namespace kelvara
