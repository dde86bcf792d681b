/*
 * Checks a J1939 block that turns CAN frames into one output per defined parameter. Definitions
 * reach it from an INI file, from a database through a scripted picker, or from a saved chunk;
 * each way must drop what does not fit into the 64 data bits and keep the rest. The tests then
 * read names, field layouts and values from the outputs, and the prompts or log lines for what was
 * dropped. The dialogs, the message loop, the database path and the log sink are set outside the
 * block, so their order relative to making a block matters.
 */
#include "protocols/decoders/TIOJ1939.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataInterfaces.h"
#include "data/objects/TJXCustomData.h"
#include "files/ScriptedPrompts.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "foundation/TJxInterfaceItemObject.h"
#include "platform/messages/CurrentMessageLoop.h"
#include "platform/messages/TManualMessageLoop.h"
#include "platform/rtl/CategoryLog.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/elements/DataGridTestData.h"
#include "protocols/elements/ElementTestData.h"
#include "protocols/elements/TSinkDataGrid.h"
#include "protocols/elements/TWorkerJ1939.h"
#include "protocols/elements/TWorkerJ1939Ex.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "signals/SourceDataTestSupport.h"
#include "signals/TJXDataOutputBase.h"
#include "support/CatalogueTexts.h"
#include "support/J1939TestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using signal_test::Make;
using signal_test::TDataSource;
using signal_test::TUnitTextsScope;
using testing::TJ1939TestDatabase;
using testing::TScriptedJ1939Dialogs;
using TValues = std::optional<std::vector<double>>;

constexpr TFourChars ChunkIni = TFourChars::FromText("INI ");

// Makes a frame that always carries eight data bytes; an empty list in the call gives eight zeros.
// Extended and free of error flags unless the caller says otherwise.
TCANMessage J1939Frame(std::uint32_t dwID,
                       std::array<std::uint8_t, 8> bytes,
                       bool bExtended = true,
                       std::uint32_t dwFlags = 0)
{
    TCANMessage frame = testing::CanFrame(bExtended, dwFlags, dwID);
    frame.wDLC = 8;
    std::copy(bytes.begin(), bytes.end(), frame.byarData);
    return frame;
}

// The record block J1 … J5: EEC1 with 1000 rpm, two ET1 frames (one of them all "not
// available"), a standard frame and an ET1 frame with a CRC error.
TComPtr<IJXData> RecordBlock()
{
    // The parameter group sits in bits 8 to 23 of these extended identifiers: 0x0CF00400 holds
    // 0xF004, group 61444, and 0x18FEEE00 holds 0xFEEE, group 65262. Bytes 3 and 4 of the first
    // frame are 0x40 and 0x1F, low byte first, so 0x1F40 = 8000, and 8000 * 0.125 = 1000 rpm.
    // Tests depend on these numbers and on the count of five frames.
    const std::vector<TCANMessage> frames{
        J1939Frame(0x0CF00400, {0xF0, 0xFF, 0x7D, 0x40, 0x1F, 0x00, 0xF0, 0xFF}),
        J1939Frame(0x18FEEE00, {0x5A, 0xFF, 0xA0, 0x2E, 0xFF, 0xFF, 0xFF, 0xFF}),
        J1939Frame(0x18FEEE00, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        J1939Frame(0x123, {}, false),
        J1939Frame(0x18FEEE00, {0x5A, 0xFF, 0xA0, 0x2E, 0xFF, 0xFF, 0xFF, 0xFF}, true, CAN_ERR_CRC),
    };
    const TComPtr<TJXCustomData> data = CreateCustomData(vtUndefined, 0);
    data->SetArray(testing::CanArray(frames));
    data->SetFlags(DataFlagEnds);
    return TComPtr<IJXData>(data.Get());
}

// Gives each test an empty block, with the prompts and dialogs answered by scripts. Source stays
// null until a test connects one, which the destructor uses to decide whether to disconnect.
// BlockRef keeps the block alive; Block is only a pointer to it and has to be replaced along with
// it.
class TIOJ1939Test : public ::testing::Test
{
protected:
    TIOJ1939Test()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        // The loop is made current before the block exists and withdrawn after the block has gone,
        // so the block never lives without it and no pointer to this member is left behind.
        SetCurrentMessageLoop(&Loop);
        // The block takes its name from its kind's text when it is made.
        test::FillTextTablesFromCatalogue();
        // Added after the tables are filled. The tests compare whole prompt texts that begin with
        // these words.
        UITexts.AddItem(0x18016A, u"Skipped: %s");
        Block = NewBlock(BlockRef);
    }
    ~TIOJ1939Test() override
    {
        // The source is detached while the block still exists; BlockRef is cleared only
        // afterwards.
        if (Source != nullptr) {
            (void)BlockRef->DisconnectSources();
        }
        BlockRef = nullptr;
        IFF->Free();
        SetCurrentMessageLoop(nullptr);
    }

    static TIOJ1939 *NewBlock(TComPtr<IMIMO> &ref)
    {
        TIOJ1939 *block = nullptr;
        ref = Make<TIOJ1939, IMIMO>(block);
        return block;
    }
    // A definition file of `text` offered by the next file prompt.
    void OfferFile(const std::string &text)
    {
        // The running number gives every offered file its own name, so that files queued in one
        // test do not overwrite each other.
        const auto path = Files / ("definitions" + std::to_string(++FileCount) + ".ini");
        testing::TTemporaryFolder::WriteFile(path, text);
        Dialogs.FileNames.push_back(Utf8ToWide(path.string()));
    }
    std::vector<WideString> OutputNames(TIOJ1939 &block) const
    {
        std::vector<WideString> names;
        for (std::int32_t i = 0; i < block.GetOutputCount(); ++i) {
            // Names are taken without the block's prefix, so tests can compare the bare parameter
            // names in output order.
            names.push_back(block.GetOutputObj(i)->GetName(0, {TNameFlag::nfNoPrefix}));
        }
        return names;
    }
    // Relies on the extractors having the same order as the outputs: one index serves both. The
    // output has to exist.
    const TFieldInfo &FieldOf(std::int32_t output) const
    {
        return Block->WorkerJ1939Ex()->GetWorkerJ1939()->GetOutputExtractor(output)->GetFieldInfo();
    }
    // Returns nullopt when the output's data is not numeric, which keeps that case apart from
    // numeric data with no values. The loop includes the upper bound, so an array whose high bound
    // is below its low bound gives an empty list.
    TValues ValuesOf(std::int32_t output) const
    {
        const TComPtr<IJXData> data =
            static_cast<TJXDataOutputBase *>(Block->GetOutputObj(output))->GetData();
        TComPtr<IJXDataNumeric> numeric;
        if (!Supports<IJXDataNumeric>(data.Get(), numeric)) {
            return std::nullopt;
        }
        std::vector<double> values;
        const TComPtr<IArrayNew> array = data->GetArray();
        for (std::int64_t i = array->GetLow(); i <= array->GetHigh(); ++i) {
            values.push_back(numeric->GetValue(i));
        }
        return values;
    }
    bool Enabled(std::string_view item) const
    {
        return Block->InterfaceItems().InterfaceItemObjectOf(item)->GetEnabled();
    }
    // The data is in place before the source is connected. A failed assertion here leaves only
    // this helper, not the calling test.
    void ConnectRecordBlock()
    {
        SourceRef = Make<TDataSource, ISource>(Source);
        Source->Data = RecordBlock();
        ASSERT_EQ(BlockRef->ConnectSource(SourceRef.Get()), 0);
    }
    PChunkItem Save(TIOJ1939 &block)
    {
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)block.SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }
    // Returns the bytes exactly as stored, without converting them. A size of zero yields an empty
    // string without a read, which is how the tests recognise a block saved without parameters.
    std::string IniBytes(PChunkItem chunk)
    {
        TIFFHelper helper(IFF, chunk);
        std::string bytes(helper.GetSize(ChunkIni), '\0');
        if (!bytes.empty()) {
            EXPECT_TRUE(
                helper.Read(ChunkIni, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
        }
        return bytes;
    }

    TManualMessageLoop Loop;
    TUnitTextsScope Units;
    TScriptedJ1939Dialogs Dialogs;
    disk_test::TScriptedPrompts Prompts;
    testing::TTemporaryFolder Files;
    int FileCount = 0;
    TMemoryStream Stream;
    TIFFStream *IFF;
    TIOJ1939 *Block = nullptr;
    TComPtr<IMIMO> BlockRef;
    TDataSource *Source = nullptr;
    TComPtr<ISource> SourceRef;
};

// A section counts only if its name is two numbers, group and parameter. [foo] and [1.2.3] are
// passed over without a prompt, unlike a well-named section whose field does not fit.
TEST_F(TIOJ1939Test, ADefinitionFileAddsItsValidSectionsOnly)
{
    EXPECT_EQ(Block->GetImageIndex(), 50);
    EXPECT_TRUE(Block->GetIsOutputCountVariable());
    EXPECT_EQ(Block->GetOutputCount(), 0);
    OfferFile("[61444.190]\nName=Engine Speed\nPosition=24\nSize=16\nGain=0.125\nUnit=rpm\n"
              "[foo]\nName=Foo\nSize=8\n[1.2.3]\nName=Three parts\nSize=8\n");
    Block->AddSPNsFromINI();
    EXPECT_EQ(Dialogs.Filter, u"INI Files (*.ini)|*.ini");
    EXPECT_EQ(Dialogs.DefaultExt, u".ini");
    EXPECT_EQ(OutputNames(*Block), (std::vector<WideString>{u"Engine Speed"}));
    // The field offset is not the file's position: 24 becomes 136, that is 112 bits further on.
    EXPECT_EQ(FieldOf(0).wOffset, 136);
    EXPECT_EQ(FieldOf(0).wSize, 16);
    EXPECT_EQ(FieldOf(0).dGain, 0.125);
    EXPECT_EQ(FieldOf(0).Unit_, u"rpm");
    EXPECT_TRUE(Prompts.Texts.empty());

    // The same parameter again keeps its first description; cancelling adds nothing.
    OfferFile("[61444.190]\nName=Other\nSize=8\n");
    Block->AddSPNsFromINI();
    // No file is left in the queue for this second call, so it acts as a cancelled prompt.
    Block->AddSPNsFromINI();
    EXPECT_EQ(OutputNames(*Block), (std::vector<WideString>{u"Engine Speed"}));
    EXPECT_EQ(FieldOf(0).wSize, 16);
}

TEST_F(TIOJ1939Test, DefinitionsThatDoNotFitIntoTheDataBytesAreSkippedAndNamed)
{
    // Max is the expected upper limit and matters only for added sections. Without Min and Max,
    // two bits with gain 1 get 3, the largest two-bit number, while a gain of 0.5 or a size of
    // eight leaves 0.
    struct TCase
    {
        const char *section;
        bool added;
        double max;
    };
    // The limit is position plus size, at most 64. Section 1.4 just fits with 0x30 + 0x10 = 48 +
    // 16 = 64, which also shows that hexadecimal numbers are read; 2.2 fails with 60 + 8 = 68.
    // Size 264 in 2.7 would become 8 if it were cut to one byte, so the full number has to be
    // checked.
    const TCase cases[] = {
        {"[1.1]\nSize=2\n", true, 3},
        {"[1.2]\nSize=2\nGain=0.5\n", true, 0},
        {"[1.3]\nSize=8\n", true, 0},
        {"[1.4]\nPosition=0x30\nSize=0x10\n", true, 0},
        {"[1.5]\nPosition=56\nSize=8\nMin=-1\nMax=1\n", true, 1},
        {"[2.1]\nName=Too long\nSize=70\n", false, 0},
        {"[2.2]\nPosition=60\nSize=8\n", false, 0},
        {"[2.3]\nSize=0\n", false, 0},
        {"[2.4]\nSize=8\nGain=0\n", false, 0},
        {"[2.5]\nSize=8\nMin=2\nMax=1\n", false, 0},
        {"[2.6]\nPosition=-8\nSize=8\n", false, 0},
        {"[2.7]\nSize=264\n", false, 0},
        {"[2.8]\nSize=8\nGain=INF\n", false, 0},
        {"[2.9]\n", false, 0},
        {"[-1.9]\nSize=8\n", false, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.section);
        // Outputs and prompts would otherwise add up over the cases, and the counts below are per
        // case.
        Block->Reset();
        Prompts.Texts.clear();
        OfferFile(c.section);
        Block->AddSPNsFromINI();
        ASSERT_EQ(Block->GetOutputCount(), c.added ? 1 : 0);
        // Only the sections of group 2 are reported. [-1.9] adds nothing either, but its name is
        // not a valid pair of numbers, so it is ignored silently like [foo].
        const bool nameable = std::string(c.section).starts_with("[2.");
        ASSERT_EQ(Prompts.Texts.size(), nameable ? 1u : 0u);
        if (nameable) {
            // The three characters after the bracket are the number to expect in the prompt, such
            // as 2.1 from "[2.1]".
            const std::string section(c.section);
            EXPECT_TRUE(
                WideToUtf8(Prompts.Texts[0]).starts_with("Skipped: " + section.substr(1, 3)))
                << WideToUtf8(Prompts.Texts[0]);
        }
        if (c.added) {
            EXPECT_EQ(FieldOf(0).dMax, c.max);
        }
    }
    Block->Reset();
    Prompts.Texts.clear();
    // A good section between two bad ones is still added, and both bad ones share a single prompt.
    // The name follows the number only where the section has one, so 2.2 stands alone.
    OfferFile("[2.1]\nName=Too long\nSize=70\n[1.1]\nSize=2\n[2.2]\nPosition=60\nSize=8\n");
    Block->AddSPNsFromINI();
    EXPECT_EQ(Block->GetOutputCount(), 1);
    EXPECT_EQ(Prompts.Texts, (std::vector<WideString>{u"Skipped: 2.1 Too long, 2.2"}));
}

TEST_F(TIOJ1939Test, TheDefinitionsAreSavedAsIniTextAndLoadedBack)
{
    EXPECT_EQ(IniBytes(Save(*Block)), "") << "no chunk without parameters";

    // The three definitions leave out different keys and hold a number that needs 17 significant
    // digits, so both the filled-in defaults and the number format show in the saved text.
    OfferFile(
        "[61444.190]\nName=Engine "
        "Speed\nPosition=24\nSize=16\nGain=0.125\nMin=0\nMax=8031.875\nUnit=rpm\n"
        "[65262.110]\nName=Engine Coolant "
        "Temperature\nSize=8\nOffset=-40\nMin=-40\nMax=210\nUnit=°C\n"
        "[65262.175]\nName=Odd\nPosition=16\nSize=16\nGain=0.1\nOffset=0.30000000000000004\n");
    Block->AddSPNsFromINI();
    ASSERT_EQ(Block->GetOutputCount(), 3);
    // Every key is written, including those the file left out: Position=0, Gain=1, an empty Unit.
    // Lines end in CR LF, and the degree sign is one byte, 0xB0, although the offered file had it
    // in UTF-8. The literal is split after \xB0 because the following C is itself a hexadecimal
    // digit and would be taken into the escape.
    const std::string expected =
        "[61444.190]\r\nName=Engine "
        "Speed\r\nPosition=24\r\nSize=16\r\nGain=0.125\r\nOffset=0\r\nMin=0\r\n"
        "Max=8031.875\r\nUnit=rpm\r\n\r\n"
        "[65262.110]\r\nName=Engine Coolant "
        "Temperature\r\nPosition=0\r\nSize=8\r\nGain=1\r\nOffset=-40\r\n"
        "Min=-40\r\nMax=210\r\nUnit=\xB0"
        "C\r\n\r\n"
        "[65262.175]\r\nName=Odd\r\nPosition=16\r\nSize=16\r\nGain=0.1\r\nOffset=0."
        "30000000000000004\r\n"
        "Min=0\r\nMax=0\r\nUnit=\r\n\r\n";
    const PChunkItem chunk = Save(*Block);
    EXPECT_EQ(IniBytes(chunk), expected);

    TComPtr<IMIMO> loadedRef;
    TIOJ1939 *loaded = NewBlock(loadedRef);
    // Gives the second block an output of its own first; without it the test could not tell
    // replacing from adding.
    OfferFile("[1.1]\nName=Old\nSize=8\n");
    loaded->AddSPNsFromINI();
    (void)loaded->LoadFromIFFStream(IFF, chunk, 0);
    EXPECT_EQ(OutputNames(*loaded), OutputNames(*Block)) << "loading replaces what was there";
    EXPECT_EQ(loaded->DefinitionText(), Block->DefinitionText());
    // Compared exactly: the offset has to survive the way through text without losing its last
    // bit, and 0.3 would be a different number.
    EXPECT_EQ(
        loaded->WorkerJ1939Ex()->GetWorkerJ1939()->GetOutputExtractor(2)->GetFieldInfo().dOffset,
        0.30000000000000004);

    // Saving without parameters removes the chunk; loading that leaves no output.
    loaded->Reset();
    const PChunkItem empty = Save(*loaded);
    EXPECT_EQ(IniBytes(empty), "");
    (void)Block->LoadFromIFFStream(IFF, empty, 0);
    EXPECT_EQ(Block->GetOutputCount(), 0);
}

TEST_F(TIOJ1939Test, ASetupWithDefinitionsThatDoNotFitLoadsTheRestAndLogsThem)
{
    // Static, so the sink can reach it without a capture. It outlives the test, hence the clear
    // before use.
    static std::vector<std::string> lines;
    lines.clear();
    SetLogCategories("j1939");
    SetLogSink([](std::string_view line) { lines.emplace_back(line); });
    // The block has no parameters yet, so its saved chunk only serves as a container for the text
    // written by hand below. There Size comes before Position, which makes no difference to the
    // result, and 24 + 16 = 40 fits while 99 does not.
    const PChunkItem chunk = Save(*Block);
    (void)TIFFHelper(IFF, chunk)
        .WriteAnsiString(
            ChunkIni,
            "[61444.190]\r\nSize=16\r\nPosition=24\r\n\r\n[65262.110]\r\nName=Wide\r\nSize=99\r\n",
            true);
    (void)Block->LoadFromIFFStream(IFF, chunk, 0);
    // The sink is removed before the assertions, because a failing ASSERT would leave the test
    // with it still installed.
    SetLogSink(nullptr);
    SetLogCategories("");
    EXPECT_EQ(Block->GetOutputCount(), 1);
    // Loading a setup reports the dropped parameter in the log, with number and name, and must not
    // open a prompt.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("65262.110 Wide"), std::string::npos) << lines[0];
    EXPECT_TRUE(Prompts.Texts.empty());
}

TEST_F(TIOJ1939Test, TheDatabaseCommandNeedsTheDatabaseAndTheDialogs)
{
    // The path points to a file that is not there. The fixture's block was made before this, so a
    // new one is needed for the path to count.
    SetJ1939DatabasePath(Utf8ToWide((Files / "none.jxr").string()));
    BlockRef = nullptr;
    Block = NewBlock(BlockRef);
    EXPECT_FALSE(Enabled("AddSPNs")) << "no database";
    EXPECT_TRUE(Enabled("AddSPNsFromINI"));
    EXPECT_TRUE(Enabled("Reset"));
    // Making the sample database is enough for later blocks to find one; a block that already
    // exists keeps its disabled command.
    TJ1939TestDatabase sample;
    TComPtr<IMIMO> ref;
    EXPECT_FALSE(Enabled("AddSPNs")) << "decided when the block was made";
    TIOJ1939 *withDatabase = NewBlock(ref);
    EXPECT_TRUE(withDatabase->InterfaceItems().InterfaceItemObjectOf("AddSPNs")->GetEnabled());
    // Without dialogs neither command can ask for anything, so the INI command is disabled too,
    // although it needs no database.
    SetJ1939Dialogs(nullptr);
    TComPtr<IMIMO> noDialogsRef;
    TIOJ1939 *noDialogs = NewBlock(noDialogsRef);
    EXPECT_FALSE(noDialogs->InterfaceItems().InterfaceItemObjectOf("AddSPNs")->GetEnabled());
    EXPECT_FALSE(noDialogs->InterfaceItems().InterfaceItemObjectOf("AddSPNsFromINI")->GetEnabled());
    // The dialogs are set for the whole program, not per block, so the null from above is undone
    // here.
    SetJ1939Dialogs(&Dialogs);
}

TEST_F(TIOJ1939Test, ChosenParametersDeliverTheirValuesOfTheBlockAtHand)
{
    TJ1939TestDatabase sample;
    ConnectRecordBlock();
    std::vector<std::uint32_t> preferred;
    // The picker callback stands in for the user: it changes the selection in the model, and
    // returning true confirms it. The preferred groups are copied out first and checked after the
    // call. The filter to them is then lifted, before any row is looked up, since the row indices
    // belong to the list as shown.
    Dialogs.Picker = [&](TJ1939SPNSelectModel &picker) {
        preferred = picker.FPreferredPGNs;
        picker.SetOnlyPreferred(false);
        for (std::size_t i = picker.Rows().size(); i-- > 0;) {
            const TJ1939SPNRow &row = picker.Rows()[i];
            if ((row.PGN == 65262 && row.SPN == 110) || (row.PGN == 61444 && row.SPN == 190)) {
                picker.SetSelected(i, true);
            }
        }
        return true;
    };
    Block->AddSPNs();
    // Each group appears once although 65262 occurs in three frames, and the standard frame 0x123
    // contributes none.
    EXPECT_EQ(preferred, (std::vector<std::uint32_t>{61444, 65262}))
        << "the groups of the block at hand";
    // The rows were selected from the last to the first, yet the outputs come in order of group
    // and number.
    EXPECT_EQ(OutputNames(*Block),
              (std::vector<WideString>{u"Engine Speed", u"Engine Coolant Temperature"}));
    EXPECT_EQ(ValuesOf(0), TValues(std::vector<double>{1000}));
    // Three frames of group 65262 give one value. The frame of all 0xFF bytes holds no valid
    // temperature and the one with the CRC error is left out; the remaining byte 0x5A is 90, and
    // 90 - 40 = 50.
    EXPECT_EQ(ValuesOf(1), TValues(std::vector<double>{50}));
    EXPECT_TRUE(Prompts.Texts.empty());

    // A later parameter of the first group comes between them, and gets its values too.
    Dialogs.Picker = [&](TJ1939SPNSelectModel &picker) {
        picker.SetOnlyPreferred(false);
        // A fixed index into the unfiltered list, so it depends on the rows of the sample database
        // and their order.
        picker.SetSelected(2, true); // 61444.513
        return true;
    };
    Block->AddSPNs();
    EXPECT_EQ(OutputNames(*Block),
              (std::vector<WideString>{u"Engine Speed",
                                       u"Actual Engine - Percent Torque",
                                       u"Engine Coolant Temperature"}));
    // The insertion moves the coolant temperature from output 1 to output 2. Both outputs have
    // their values although the source announced nothing new.
    EXPECT_EQ(ValuesOf(1), TValues(std::vector<double>{0}));
    EXPECT_EQ(ValuesOf(2), TValues(std::vector<double>{50}));

    // Cancelling adds nothing; Reset takes every output away and starts a new definition text.
    Dialogs.Picker = nullptr;
    Block->AddSPNs();
    EXPECT_EQ(Block->GetOutputCount(), 3);
    Block->Reset();
    EXPECT_EQ(Block->GetOutputCount(), 0);
    EXPECT_EQ(Block->DefinitionText(), u"");
    EXPECT_EQ(Block->WorkerJ1939Ex()->GetOutputValueCount(), 0);
}

// A parameter dropped on a grid that already lists the frames shows its values and its name
// at once, as a graph would.
TEST_F(TIOJ1939Test, AGridTakesAParameterWithItsValuesAtOnce)
{
    TJ1939TestDatabase sample;
    // Has to live as long as the grid made further down.
    const testing::TGridTranslators translators;
    // The frames over their sections of a sample axis, as the CAN decoder delivers them.
    SourceRef = Make<TDataSource, ISource>(Source);
    // One section for each of the five frames, ten samples long with both ends included. A frame
    // added to RecordBlock needs another section here.
    const std::vector<TSection64> sections{{0, 9}, {10, 19}, {20, 29}, {30, 39}, {40, 49}};
    // ConnectRecordBlock is not used because its data has no base; here the same frames are put
    // over sections on a time axis.
    const TComPtr<TJXCustomData> frames = CreateCustomData(vtUndefined, 0);
    frames->SetArray(RecordBlock()->GetArray());
    frames->SetBase(
        testing::RecordsOver(testing::ValuesOf(sections), testing::SecondsAxis(0, 1e-6)));
    frames->SetFlags(DataFlagEnds);
    Source->Data = TComPtr<IJXData>(frames.Get());
    ASSERT_EQ(BlockRef->ConnectSource(SourceRef.Get()), 0);
    Dialogs.Picker = [&](TJ1939SPNSelectModel &picker) {
        picker.SetOnlyPreferred(false);
        for (std::size_t i = 0; i < picker.Rows().size(); ++i) {
            if (picker.Rows()[i].PGN == 61444 && picker.Rows()[i].SPN == 899) {
                picker.SetSelected(i, true);
            }
        }
        return true;
    };
    Block->AddSPNs();
    ASSERT_EQ(OutputNames(*Block), (std::vector<WideString>{u"Engine Torque Mode"}));

    TSinkDataGrid *grid = nullptr;
    const TComPtr<ISink> gridRef = Make<TSinkDataGrid, ISink>(grid);
    // The grid takes the frames first, from the same source as the block, so that the parameter is
    // added to rows already listed.
    ASSERT_EQ(gridRef->ConnectSource(SourceRef.Get()), 0);
    const std::int32_t rows = grid->Frame()->RowCount();
    EXPECT_EQ(rows, 5);
    const TComPtr<ISource> parameter = Block->GetOutput(0);
    ASSERT_EQ(gridRef->ConnectSource(parameter.Get()), 0);
    // The parameter's group, 61444, occurs in one frame only, and one row is added for it.
    EXPECT_EQ(grid->Frame()->RowCount(), rows + 1);
    // Here the name carries the block's prefix, which OutputNames leaves out.
    EXPECT_EQ(grid->Frame()->GetSourceName(grid->SourceId(parameter.Get())),
              u"J1939 decoder.Engine Torque Mode");
    EXPECT_NE(grid->GetName(1, {}).find(u"Engine Torque Mode"), WideString::npos)
        << WideToUtf8(grid->GetName(1, {}));
    (void)gridRef->DisconnectSources();
}

TEST_F(TIOJ1939Test, EveryChosenParameterIsImportedAndTheUnfitOnesNamed)
{
    // The inserts run in one transaction. Group 200 gets no row of its own in J1939_PGNs, yet its
    // two parameters can be picked below.
    std::string rows = "BEGIN;\nINSERT INTO J1939_PGNs VALUES (100, 'Many', '');\n";
    // The position cycles through 0, 8 … 56, so each eight-bit field fits: number 7 lies at 56 and
    // ends at 64, number 8 is back at 0.
    for (int spn = 1; spn <= 1500; ++spn) {
        rows += "INSERT INTO J1939_SPNs VALUES (100, " + std::to_string(spn) + ", 'P"
                + std::to_string(spn) + "', '', '', " + std::to_string(spn % 8 * 8)
                + ", 8, 1, 0, 0, 0);\n";
    }
    // Two parameters that cannot be used: the first would end at bit 60 + 8 = 68, the second has
    // NULL as its gain.
    rows += "INSERT INTO J1939_SPNs VALUES (200, 1, 'Beyond', '', '', 60, 8, 1, 0, 0, 0);\n"
            "INSERT INTO J1939_SPNs VALUES (200, 2, 'No gain', '', '', 0, 8, NULL, 0, 0, "
            "0);\nCOMMIT;\n";
    TJ1939TestDatabase sample(rows);
    TComPtr<IMIMO> ref;
    // Made after the database, unlike the fixture's block, so that its database command is
    // available.
    TIOJ1939 *block = NewBlock(ref);
    Dialogs.Picker = [](TJ1939SPNSelectModel &picker) {
        picker.SetOnlyPreferred(false);
        // Picked in descending order; the parameters are added by group and number.
        for (std::size_t i = picker.Rows().size(); i-- > 0;) {
            // Limits the choice to the groups inserted above, whatever else the list holds.
            if (picker.Rows()[i].PGN >= 100 && picker.Rows()[i].PGN <= 200) {
                picker.SetSelected(i, true);
            }
        }
        return true;
    };
    block->AddSPNs();
    ASSERT_EQ(block->GetOutputCount(), 1500);
    EXPECT_EQ(OutputNames(*block).front(), u"P1");
    EXPECT_EQ(OutputNames(*block).back(), u"P1500");
    // The prompt names the dropped ones in the order they were picked, 200.2 before 200.1, whereas
    // the outputs are sorted from P1 to P1500.
    EXPECT_EQ(Prompts.Texts, (std::vector<WideString>{u"Skipped: 200.2 No gain, 200.1 Beyond"}));
}

} // namespace
} // namespace kelvara
