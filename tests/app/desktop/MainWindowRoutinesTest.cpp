/*
 * Tests main window routines that work on files, the command line, open instruments, documents and
 * toolbars. The tests of file kinds write small files with a RIFF header and put them to the
 * predicates. The search for a math block runs on a demonstration instrument, whose fixture
 * registers the instruments over a message loop and undoes that in reverse order. The object group
 * test saves signals into a chunk tree in memory and loads them from the same tree, damaging one
 * form on the way. The toolbar test needs no window, as two callbacks work on an array.
 */
#include "app/desktop/MainWindowRoutines.h"

#include "app/desktop/DesktopDevices.h"
#include "app/desktop/FileLoadRules.h"
#include "app/startup/TParamStrings.h"
#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/TextTable.h"
#include "instruments/InstrumentsRegistration.h"
#include "instruments/demo/TDemoHW.h"
#include "instruments/devicelist/TDeviceList.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/TMemIniFile.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/BlockMarkers.h"
#include "signals/IMIMO.h"
#include "signals/SignalTestSupport.h"
#include "signals/TAvailableSignals.h"
#include "signals/TCustomMIMO.h"
#include "support/CatalogueTexts.h"
#include "support/NoKeepAwake.h"
#include "support/TemporaryFolder.h"

#include <array>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

using signal_test::TTestSink;
using signal_test::TTestSource;
using testing::TTemporaryFolder;

// A chunk file whose root form has that type.
std::string ChunkFile(const char (&type)[5])
{
    std::string bytes = "RIFF";
    // The size field has its low byte first and counts what follows it, here just the four letters
    // of the type. The length is given because the literal holds zero bytes, at the first of which
    // the string would otherwise end.
    bytes += std::string("\x04\x00\x00\x00", 4);
    bytes += type;
    return bytes;
}

// Name only builds a path and Write also creates the file, so a case for a missing file uses Name.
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
    // Makes pair.DAT count as a Dorvik file, through the settings beside it. alone.dat has no such
    // partner and is of no kind at all.
    Write("pair.geg", "x");
    // The Dorvik files hold just "x", so their names decide, and they count as desktop files too.
    // For chunk files the form type is needed as well: "x.jxo" has a fitting name but an unknown
    // form and is refused. A file can be loadable without being of one of the other kinds, as the
    // "AWG " and "SRC " forms show.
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
        // Locked: what it holds is known once its password is given.
        {Write("e.jxs", ChunkFile("ENCR")), false, false, false, false, false, true},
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

TEST_F(MainWindowRoutinesTest, AChunkFileWhoseFirstChunkRunsPastItsEndIsDamaged)
{
    // "RIFF", the size the header claims, the form and `present` bytes of its content.
    const auto cut = [](const char(&type)[5], std::uint8_t size, std::size_t present) {
        // The braces build the four size bytes, zeros included, with the low byte first. The size
        // counts the form type too, so a complete file without content has size 4.
        return "RIFF" + std::string{static_cast<char>(size), 0, 0, 0} + type
               + std::string(present, '\0');
    };
    struct TCase
    {
        const char *Name;
        std::string Bytes;
        bool Damaged;
    };
    // A file with no content is 12 bytes long. A size of 6 claims 8 + 6 = 14 bytes, two more than
    // there are, and is damaged; a size of 5 claims 13, and the one missing byte is let pass. The
    // ten-byte file is too short for a whole header and is not called damaged, nor is a form that
    // the loader would not open anyway.
    const std::vector<TCase> cases{
        {"desktop cut short", cut("DESK", 100, 40), true},
        {"settings cut short", cut("INST", 100, 40), true},
        {"generator cut short", cut("AWG ", 100, 40), true},
        {"object group cut short", cut("OBGP", 100, 40), true},
        {"desktop header alone", cut("DESK", 100, 0), true},
        {"one data byte beyond the end", cut("DESK", 6, 0), true},
        // The reader lets the first chunk lack its last data byte.
        {"lacking only its last data byte", cut("DESK", 5, 0), false},
        {"complete desktop", cut("DESK", 4, 0), false},
        {"form of no loadable kind cut short", cut("WAVE", 100, 40), false},
        // Whatever an encrypted file holds, it is one the loader opens.
        {"encrypted file cut short", cut("ENCR", 100, 40), true},
        {"complete encrypted file", cut("ENCR", 4, 0), false},
        {"shorter than a header", std::string("RIFF\x64\0\0\0DE", 10), false},
        {"no chunk file", "not a chunk file, though long enough", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The same name is written anew in each round, so only the content can make the
        // difference.
        EXPECT_EQ(IsDamagedChunkFile(Write("file.jxs", c.Bytes)), c.Damaged);
    }
    // A missing file is not a damaged one.
    EXPECT_FALSE(IsDamagedChunkFile(Name("missing.jxs")));
}

// Three places are tried in turn: the name as given, the name with the settings extension, and the
// program folder. That folder is kept apart from the other files, so the expected path shows which
// step found the file. An empty result means that no step did.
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

// FindDesktopSwitch also changes the list it is given: a switch it uses is taken out together with
// its file name. That is why each case lists the items expected to be left.
TEST_F(MainWindowRoutinesTest, TheDesktopSwitchIsTakenFromTheCommandLine)
{
    const WideString desktop = Write("a.jxs", ChunkFile("DESK"));
    const WideString settings = Write("i.jxs", ChunkFile("INST"));
    const WideString bare = Write("bare.jxs", ChunkFile("DESK"));
    struct TCase
    {
        std::vector<WideString> Items;
        WideString Found;
        std::vector<WideString> Left;
    };
    // In the first row -d and its file go and -x stays. In the second the first -D names a missing
    // file; both are removed and the result is empty, although a good -d follows. An l switch is
    // taken only if its file holds a desktop, so the one with the settings stays in the list. "/L"
    // works like "-l", and "bare" is found as bare.jxs. A -d without a name is left alone.
    const std::vector<TCase> cases{
        {{u"-d", desktop, u"-x"}, desktop, {u"-x"}},
        // Only the first d counts, whatever it names.
        {{u"-D", Name("missing"), u"-d", desktop}, u"", {u"-d", desktop}},
        {{u"-l", settings, u"/L", Name("bare")}, bare, {u"-l", settings}},
        {{u"-l", settings}, u"", {u"-l", settings}},
        {{u"-d"}, u"", {u"-d"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(WideToUtf8(c.Items.front()) + " " + std::to_string(c.Items.size()));
        TParamStrings params;
        for (const WideString &item : c.Items) {
            params.Add(item);
        }
        EXPECT_EQ(FindDesktopSwitch(params, Name("program")), c.Found);
        EXPECT_EQ(params.Items(), c.Left);
    }
}

using testing::TNoKeepAwake;

// An add/subtract block of any number of inputs.
class TTestMath final : public TInterfaced<TCustomMIMO, IAddSubtract>
{
public:
    explicit TTestMath(std::uint32_t mask)
        : FMask(mask)
    {
        // Zero sets no limit, so a test can connect as many sources as it likes.
        SetMaxSourceCount(0);
    }
    void SetOperationMask(std::uint32_t value) override { FMask = value; }
    std::uint32_t GetOperationMask() override { return FMask; }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override
    {
        // IAddSubtract derives from ICustomMath, but the base has an identifier of its own, which
        // this class answers here. The cast goes through IAddSubtract to reach that base. Other
        // identifiers are left to the inherited version.
        if (iid == ICustomMath::IID) {
            *obj = static_cast<ICustomMath *>(static_cast<IAddSubtract *>(this));
            return true;
        }
        return TInterfaced::GetInterface(iid, obj);
    }

private:
    std::uint32_t FMask;
};

// The demonstration instruments registered over a message loop, undone however the test
// ends.
class FindMathBlockTest : public ::testing::Test
{
protected:
    // The message loop is set before the instruments are registered, so it is in place for
    // whatever they do from then on.
    FindMathBlockTest()
    {
        RegisterRangeVariantType();
        SetCurrentMessageLoop(&FLoop);
        RegisterInstruments(std::make_unique<TNoKeepAwake>());
        RegisterInstrumentsDemo();
    }
    // Undoes the constructor in reverse: the devices go while the instruments are still
    // registered, and the loop is unset last. FLoop is destroyed right after this body, so a
    // pointer to it must not stay behind.
    ~FindMathBlockTest() override
    {
        FreeDeviceList();
        UnregisterInstruments();
        SetCurrentMessageLoop(nullptr);
    }

private:
    TManualMessageLoop FLoop;
};

TEST_F(FindMathBlockTest, TheBlockOfTheFunctionOnChannelsOneAndTwoIsFound)
{
    {
        const TComPtr<IInstrument> scope = CreateDemoInstrumentWithChannels(2);
        ASSERT_TRUE(scope);
        const TComPtr<ISource> first = Query<ISource>(scope->GetChannel(0).Get());
        const TComPtr<ISource> second = Query<ISource>(scope->GetChannel(1).Get());
        // Connects a as the first input and b as the second; swapping them gives a different block
        // for the search. The sink returned keeps the block alive.
        const auto block = [&](std::uint32_t mask, ISource *a, ISource *b) {
            const TComPtr<IMIMO> block(static_cast<IMIMO *>(CreateObject<TTestMath>(mask)));
            const TComPtr<ISink> math = Query<ISink>(block.Get());
            EXPECT_EQ(math->ConnectSource(a), 0);
            EXPECT_EQ(math->ConnectSource(b), 0);
            return math;
        };
        // The blocks in the order of the first channel's sinks.
        const TComPtr<ISink> swapped = block(0, second.Get(), first.Get());
        const TComPtr<ISink> difference = block(2, first.Get(), second.Get());
        const TComPtr<ISink> sum = block(0, first.Get(), second.Get());
        // The function number is an index into this table, whose entries name the interface and
        // the operation mask a block must have. Entry 0 is empty and stands for no function.
        const TQuickMathFunction table[] = {
            {},
            {IAddSubtract::IID, 0},
            {IAddSubtract::IID, 2},
            {IMultiplyDivide::IID, 0},
            {IAddSubtract::IID, 1},
        };
        // Function 1 must give sum and not swapped, which has the same mask and comes first among
        // the sinks but has its inputs the other way round. Function 3 finds no block with its
        // interface and function 4 none with mask 1. 5 and -1 lie outside the five entries and
        // must give nothing instead of reading beyond the table.
        const struct
        {
            std::int32_t Function;
            ISink *Found;
        } cases[] = {
            {1, sum.Get()},
            {2, difference.Get()},
            {3, nullptr},
            {4, nullptr},
            {0, nullptr},
            {5, nullptr},
            {-1, nullptr},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Function);
            const TComPtr<IMIMO> found = FindMathBlock(scope.Get(), table, c.Function);
            // Two interfaces of one object can have different addresses, so both sides are reduced
            // to the object's identity before they are compared. Where nothing is expected, both
            // are null.
            EXPECT_EQ(Identity(found.Get()).Get(), Identity(c.Found).Get());
        }
        EXPECT_FALSE(FindMathBlock(nullptr, table, 1));
        // The blocks are cut off from the channels before the references to them and to the
        // instrument go.
        for (const TComPtr<ISink> &math : {swapped, difference, sum}) {
            (void)math->DisconnectSources();
        }
    }
}

TEST_F(MainWindowRoutinesTest, DocumentMessagesQuoteTheFileAndGiveTheReason)
{
    EXPECT_EQ(DocumentMissingText(u"/p/Manual.pdf"),
              u"\"/p/Manual.pdf\" " + UITexts.GetItem(0x100161));
    // ShellExecute reports success by a value above 32, so 33 has no error text, while 2 is its
    // code for a file not found.
    EXPECT_EQ(ShellExecuteErrorText(2), u"The specified file was not found.");
    EXPECT_EQ(ShellExecuteErrorText(33), u"");
}

TEST_F(MainWindowRoutinesTest, ADocumentIsFoundByItsInterfaceOrEnglishName)
{
    Write("Manual.pdf", "x");
    // The same number gets a different name in each table. At first only the English file exists
    // and is used as the fallback; once Handbuch.pdf is there as well, the interface name wins. A
    // number without a text gives an empty name.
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
    // Only the source class is made known. The loader can therefore not make the sink, which is
    // what the first load below depends on.
    GetAvailableSignals().AddLocalSignal(SignalClassOf<TTestSource>(), u"S", SignalTypeSource, 0);
    auto *source = CreateObject<TTestSource>();
    auto *sink = CreateObject<TTestSink>();
    const std::vector<TComPtr<ISignal>> objects{
        TComPtr<ISignal>(static_cast<TCustomSignal *>(source)),
        TComPtr<ISignal>(static_cast<TCustomSignal *>(sink))};
    ASSERT_EQ(sink->ConnectSource(source), 0);
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    // The chunk goes in as the root and comes back as the OBGP form that was written. The flag is
    // changed by the save too.
    PChunkItem chunk = iff->Root();
    bool first = true;
    EXPECT_FALSE(SaveSignalsToIFF(objects, iff, chunk, first, 0, true));
    EXPECT_FALSE(first);
    EXPECT_EQ(chunk->sTypeID, TFourChars::FromText("OBGP"));
    EXPECT_NE(iff->FindChunkIn(chunk, TFourChars::FromText("CLST"), 0), nullptr);

    // Only the source's class is known here: the sink is skipped, the source still loads,
    // and the sink and its connection are named as left out.
    std::vector<TComPtr<ISignal>> loaded;
    EXPECT_EQ(LoadObjectGroupFromIFF(loaded, iff, chunk, 0),
              FormLoadObjectsLeftOut | FormLoadConnectionsLeftOut);
    ASSERT_EQ(loaded.size(), 1U);
    EXPECT_TRUE(Query<ISource>(loaded[0].Get()));

    // A form of a type that a group does not hold (a source form whose type lost a byte) is
    // named as an object that could not be made; the others load.
    auto *other = CreateObject<TTestSource>();
    const std::vector<TComPtr<ISignal>> sources{
        TComPtr<ISignal>(static_cast<TCustomSignal *>(source)),
        TComPtr<ISignal>(static_cast<TCustomSignal *>(other))};
    // Both variables were changed by the first save, so they start again from the root and true.
    // Otherwise the second group would not be written as a new one.
    PChunkItem group = iff->Root();
    first = true;
    EXPECT_FALSE(SaveSignalsToIFF(sources, iff, group, first, 0, true));
    loaded.clear();
    // Loading the intact group first gives 0 and two objects, so the flag in the next load can
    // only come from the changed type.
    EXPECT_EQ(LoadObjectGroupFromIFF(loaded, iff, group, 0), 0);
    EXPECT_EQ(loaded.size(), 2U);
    const std::array<TFourChars, 2> sourceForm{kIFFRiffID, TFourChars::FromText("SRC ")};
    PChunkItem damaged = iff->FindStdChunkIn(group, sourceForm, 0);
    ASSERT_NE(damaged, nullptr);
    // Changes the node in memory only; the loader reads the same tree and meets an unknown form.
    // One of the two sources is then left.
    damaged->sTypeID = TFourChars::FromText("SRC!");
    loaded.clear();
    EXPECT_EQ(LoadObjectGroupFromIFF(loaded, iff, group, 0), FormLoadObjectsLeftOut);
    EXPECT_EQ(loaded.size(), 1U);
    iff->Free();
    (void)sink->DisconnectSources();
    // The loaded objects are released before the list of known classes is freed.
    loaded.clear();
    FreeAvailableSignals();
}

TEST(TemplateToolbarsTest, ATemplateChangesOnlyTheToolbarsItNamesUntilItIsRestored)
{
    // Six toolbars, read and changed through the two callbacks below. Index 1 belongs to File and
    // index 2 to View, as the expected arrays show.
    std::array<bool, 6> visible{true, true, false, true, true, true};
    const TToolbarVisibleGet get = [&](std::size_t k) { return visible[k]; };
    const TToolbarVisibleSet set = [&](std::size_t k, bool value) { visible[k] = value; };
    TMemIniFile ini;
    ini.SetText(u"[Main toolbars]\nFile=0\nView=1\n");
    TTemplateLimitsBackup backup{};

    ApplyTemplateToolbars(ini, backup, get, set);
    EXPECT_EQ(visible, (std::array<bool, 6>{true, false, true, true, true, true}));
    // The backup has one entry for each toolbar: 0 for one the template does not name, 1 for one
    // that was hidden and 2 for one that was visible. File was visible and gets 2, View was hidden
    // and gets 1.
    EXPECT_EQ(backup, (TTemplateLimitsBackup{0, 2, 1, 0, 0, 0}));

    visible[3] = false; // the user's own change stays
    // Only entries other than 0 are put back, so index 1 is shown and index 2 hidden again. Index
    // 3 has a 0 and keeps the change made above. The backup is then cleared, so a second restore
    // would find nothing to put back.
    RestoreTemplateToolbars(backup, set);
    EXPECT_EQ(visible, (std::array<bool, 6>{true, true, false, false, true, true}));
    EXPECT_EQ(backup, TTemplateLimitsBackup{});
}

} // namespace
} // namespace kelvara
