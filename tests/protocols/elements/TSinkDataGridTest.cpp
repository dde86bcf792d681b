/*
 * Drives a data grid sink through connecting, dropping, saving and loading, without a window.
 * Sources feed blocks to the sink, which lists their samples as rows of its frame and gives each
 * connected source an id. Saving writes columns, order and source tokens to chunks in a memory
 * stream; loading them into a second sink restores the columns at once and leaves the tokens
 * pending until sources connect again. The fixture owns the stream and keeps a reference to each
 * sink, because connections have to be undone before anything is released.
 */
#include "protocols/elements/TSinkDataGrid.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "foundation/IJxInterfaceItem.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/TMemoryStream.h"
#include "protocols/elements/DataGridTestData.h"
#include "signals/JXDataSources.h"
#include "signals/SignalTestSupport.h"
#include "signals/TObjectDrag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

namespace kelvara {
namespace {

using testing::CanFrames;
using testing::DataOver;
using testing::SecondsAxis;
using testing::TGridTranslators;
using testing::ValuesOf;
using testing::Volts;

constexpr TFourChars TIDX = TFourChars::FromText("TIDX");
constexpr TFourChars CLID = TFourChars::FromText("CLID");
constexpr TFourChars DWAR = TFourChars::FromText("DWAR");
constexpr TFourChars CMAP = TFourChars::FromText("CMAP");

// The CRC of the bytes written out bit by bit: polynomial 0x04C11DB7, most significant bit
// first, from 0xFFFFFFFF, no final inversion.
std::uint32_t Crc32Msb(const std::vector<std::uint8_t> &bytes)
{
    // Each byte is folded into the top eight bits and then shifted out. For a first byte 0xEF the
    // register becomes 0x10FFFFFF: three plain shifts follow, and the fourth finds the top bit set
    // and applies the polynomial. Empty input returns the start value. Written without a table so
    // that the expected tokens don't depend on the code under test.
    std::uint32_t crc = 0xFFFFFFFF;
    for (const std::uint8_t b : bytes) {
        crc ^= static_cast<std::uint32_t>(b) << 24;
        for (int i = 0; i < 8; ++i) {
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        }
    }
    return crc;
}

// Holds one sink under test and the chunk stream that saves and loads share. Member order matters:
// the stream must exist before the chunk layer that takes its address, and the list of sinks
// before the constructor body calls NewSink.
class TSinkDataGridTest : public ::testing::Test
{
protected:
    TSinkDataGridTest()
        : IFF(CreateObject<TIFFStream>(&Stream, false, false))
    {
        SinkRef = NewSink(Sink);
    }
    ~TSinkDataGridTest() override
    {
        // Sources and sinks hold each other while connected.
        for (const TComPtr<ISink> &sink : Made) {
            (void)sink->DisconnectSources();
        }
        // The references go only after the loop has broken the cycles between sources and sinks;
        // otherwise each would keep the other alive. The chunk layer is freed by hand because it
        // is held as a plain pointer.
        Made.clear();
        SinkRef = nullptr;
        IFF->Free();
    }

    // Gives the test both a plain pointer to the object and a counted reference. The extra
    // reference in Made lets the destructor disconnect second sinks too, so tests should create
    // their sinks here.
    TComPtr<ISink> NewSink(TSinkDataGrid *&sink)
    {
        TComPtr<ISink> ref = signal_test::Make<TSinkDataGrid, ISink>(sink);
        Made.push_back(ref);
        return ref;
    }

    // A source holding one block.
    TComPtr<ISource> Source(const TComPtr<IJXData> &data, const WideString &name)
    {
        // The plain pointer is for the setters, the returned reference for ownership. With null
        // data the source stays without a block, which the refusal cases rely on.
        TJXDataSource *source = nullptr;
        const TComPtr<ISource> ref = signal_test::Make<TJXDataSource, ISource>(source);
        source->SetName(name);
        if (data) {
            source->SetData(data.Get());
        }
        return ref;
    }
    TComPtr<IJxInterfaceItem> Item(TSinkDataGrid &sink, std::string_view name)
    {
        return sink.InterfaceItems().InterfaceItemOf(name);
    }
    PChunkItem Save(TSinkDataGrid &sink)
    {
        // Saving starts at the root. A test may save more than once into the same stream, so later
        // steps must use the chunk returned here and not search from the root.
        PChunkItem chunk = IFF->Root();
        bool parent = true;
        (void)sink.SaveToIFFStream(IFF, chunk, parent, 0);
        return chunk;
    }
    PChunkItem GridChunk(PChunkItem chunk)
    {
        // A container is identified by two codes together, the general container id and its own
        // type; the id alone would also match other containers.
        const std::array<TFourChars, 2> pair{kIFFRiffID, TFourChars::FromText("DAGD")};
        return IFF->FindStdChunkIn(chunk, pair, 0);
    }

    // Declared first, so it is constructed before the stream and the sinks and destroyed after
    // them.
    const TGridTranslators Translators;
    TMemoryStream Stream;
    TIFFStream *IFF;
    TSinkDataGrid *Sink = nullptr;
    std::vector<TComPtr<ISink>> Made;
    TComPtr<ISink> SinkRef;
};

TEST_F(TSinkDataGridTest, ANewSinkPublishesTheGridWithoutAWindow)
{
    EXPECT_TRUE(Supports<ISinkDataGrid>(SinkRef.Get()));
    EXPECT_EQ(Sink->GetClassGUID(), TGUID::FromText("{04FD0CB3-60F9-424E-91F8-B167524ADCE8}"));
    // Zero does not mean that no source is accepted: later tests connect two.
    EXPECT_EQ(Sink->GetMaxSourceCount(), 0);
    EXPECT_EQ(Sink->GetImageIndex(), 89);
    EXPECT_EQ(Sink->GetHelpContext(), 653);
    ASSERT_NE(Sink->Frame(), nullptr);
    EXPECT_FALSE(Sink->OwnForm());
    struct TCase
    {
        const char *Name;
        bool Groupable;
    } const cases[] = {{"Mode", true},       {"Reset", true},           {"Clear", true},
                       {"ExportData", false}, {"CopyToClipboard", false}, {"AutoSizeColumns", true},
                       {"AutoScroll", true}};
    for (const TCase &c : cases) {
        const TComPtr<IJxInterfaceItem> item = Item(*Sink, c.Name);
        ASSERT_TRUE(item) << c.Name;
        EXPECT_EQ(item->GetGroupable(), c.Groupable) << c.Name;
    }
    // Without a view nothing lends the grid a dialog or the clipboard.
    EXPECT_FALSE(Item(*Sink, "ExportData")->GetEnabled());
    EXPECT_FALSE(Item(*Sink, "CopyToClipboard")->GetEnabled());
    EXPECT_TRUE(Item(*Sink, "Clear")->GetEnabled());
    // These two names yield no item at all, unlike the disabled ones above, which exist but can't
    // be used.
    EXPECT_FALSE(Item(*Sink, "FormToFront"));
    EXPECT_FALSE(Item(*Sink, "AlwaysOnTop"));
}

TEST_F(TSinkDataGridTest, ConnectingListsTheHeldBlockAndNameAtOnce)
{
    const TComPtr<ISource> a = Source(Volts({1, 2, 3}), u"Alpha");
    const TComPtr<ISource> b = Source(Volts({4, 5}), u"Beta");
    ASSERT_EQ(Sink->ConnectSource(a.Get()), 0);
    ASSERT_EQ(Sink->ConnectSource(b.Get()), 0);
    TDataGridFrame &grid = *Sink->Frame();
    // Three samples plus two give five rows, listed during the connect calls themselves with no
    // further step.
    EXPECT_EQ(grid.RowCount(), 5);
    const std::uint64_t idA = Sink->SourceId(a.Get());
    const std::uint64_t idB = Sink->SourceId(b.Get());
    // Ids start at 2 to the power of 32 and grow with each connection, so they need more than 32
    // bits and can be compared to tell which source came later.
    EXPECT_GE(idA, std::uint64_t{1} << 32);
    EXPECT_GT(idB, idA);
    // Rows follow the order of connection: 0 to 2 belong to Alpha, 3 and 4 to Beta.
    EXPECT_EQ(grid.GetRowSourceId(0), idA);
    EXPECT_EQ(grid.GetRowSourceId(4), idB);
    EXPECT_EQ(grid.GetSourceName(idA), u"Alpha");

    // New data is listed; a new name follows.
    dynamic_cast<TJXDataSource *>(a.Get())->SetData(Volts({7}).Get());
    // New data is appended to the rows already listed and does not replace the source's earlier
    // ones: 5 + 1 = 6.
    EXPECT_EQ(grid.RowCount(), 6);
    dynamic_cast<TJXDataSource *>(a.Get())->SetName(u"Gamma");
    EXPECT_EQ(grid.GetSourceName(idA), u"Gamma");

    // Disconnecting forgets the name and keeps the rows; a source connected again is new.
    ASSERT_EQ(Sink->DisconnectSource(a.Get()), 0);
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.GetSourceName(idA), u"");
    // Zero stands for a source that is not connected; real ids can't collide with it because they
    // start far above.
    EXPECT_EQ(Sink->SourceId(a.Get()), 0U);
    ASSERT_EQ(Sink->ConnectSource(a.Get()), 0);
    // The old id is not reused, so rows from the first connection stay apart from new ones. The
    // source still holds its one-sample block, which is listed again: 6 + 1 = 7.
    EXPECT_GT(Sink->SourceId(a.Get()), idB);
    EXPECT_EQ(grid.RowCount(), 7);
}

TEST_F(TSinkDataGridTest, CompatibleSources)
{
    ASSERT_EQ(Sink->ConnectSource(Source(Volts({1}), u"s-based").Get()), 0);
    // The source was created as a temporary, so the reference is fetched back from the sink for
    // the last check.
    const TComPtr<ISource> connected = Sink->GetSource(0);
    struct TCase
    {
        const char *Name;
        TComPtr<IJXData> Data;
        bool Compatible;
    } const cases[] = {
        {"the grid's unit", Volts({2}), true},
        {"no data", nullptr, false},
        {"another data unit over seconds", DataOver(ValuesOf(std::vector<double>{1}), SecondsAxis(0, 1), 0, u"V"), true},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(Sink->Compatible(Source(c.Data, u"x").Get()), c.Compatible) << c.Name;
    }
    // A source connected already is refused: its blocks would be listed twice.
    EXPECT_FALSE(Sink->Compatible(connected.Get()));
}

TEST_F(TSinkDataGridTest, BaseUnitsMustAgreeUnlessOneIsUnknown)
{
    // Volts over metres: a base unit the grid of seconds does not share.
    TComPtr<TJXDataLinear> metres = NewData<TJXDataLinear>(true);
    metres->SetStart(0);
    metres->SetDelta(1);
    metres->SetUnit(u"m");
    const TComPtr<IJXData> overMetres = DataOver(ValuesOf(std::vector<double>{1}), metres, 0, u"V");
    TComPtr<TJXDataLinear> unknown = NewData<TJXDataLinear>(true);
    unknown->SetStart(0);
    unknown->SetDelta(1);
    unknown->SetUnit(u"?");
    const TComPtr<IJXData> overUnknown =
        DataOver(ValuesOf(std::vector<double>{1}), unknown, 0, u"V");

    // An empty grid ("?") takes either.
    EXPECT_TRUE(Sink->Compatible(Source(overMetres, u"m").Get()));
    ASSERT_EQ(Sink->ConnectSource(Source(Volts({1}), u"s").Get()), 0);
    EXPECT_EQ(Sink->Frame()->BaseUnit(), u"s");
    // The same source that was accepted a moment ago is now refused, while an unknown unit still
    // passes on the other side of the comparison.
    EXPECT_FALSE(Sink->Compatible(Source(overMetres, u"m").Get()));
    EXPECT_TRUE(Sink->Compatible(Source(overUnknown, u"?").Get()));
}

TEST_F(TSinkDataGridTest, DropsAreTakenWholeOrNotAtAll)
{
    const TComPtr<ISource> a = Source(Volts({1}), u"a");
    const TComPtr<ISource> b = Source(Volts({2}), u"b");
    const TComPtr<ISource> empty = Source(nullptr, u"empty");
    TObjectDrag mixed;
    mixed.AddObject(a.Get());
    mixed.AddObject(b.Get());
    mixed.AddObject(empty.Get());
    // One source without data spoils the whole drag, although the other two would be accepted
    // alone. The count of zero shows that asking connects nothing.
    EXPECT_FALSE(Sink->AcceptsDrag(mixed));
    EXPECT_EQ(Sink->GetSourceCount(), 0);

    TObjectDrag good;
    good.AddObject(a.Get());
    good.AddObject(b.Get());
    ASSERT_TRUE(Sink->AcceptsDrag(good));
    Sink->DropSources(good);
    EXPECT_EQ(Sink->GetSourceCount(), 2);
    EXPECT_EQ(Sink->Frame()->RowCount(), 2);
    // The same sources again: refused, nothing listed twice.
    EXPECT_FALSE(Sink->AcceptsDrag(good));
    EXPECT_FALSE(Sink->AcceptsDrag(TObjectDrag()));
}

TEST_F(TSinkDataGridTest, TokensAreTheCRCOfTheIdsBytes)
{
    // Eight different bytes make a wrong byte order visible: the lowest byte, 0xEF, is hashed
    // first. The small id below is still hashed as eight bytes, with six zeros after 0x34 and
    // 0x12.
    const std::uint64_t id = 0x0123456789ABCDEFull;
    EXPECT_EQ(SourceIdToken(id),
              Crc32Msb({0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}));
    // Every id, however small.
    EXPECT_EQ(SourceIdToken(0x1234), Crc32Msb({0x34, 0x12, 0, 0, 0, 0, 0, 0}));
    std::set<std::uint64_t> ids;
    for (int i = 0; i < 100; ++i) {
        const std::uint64_t next = NewDataGridSourceId();
        EXPECT_GE(next, std::uint64_t{1} << 32);
        EXPECT_TRUE(ids.insert(next).second);
    }
}

TEST_F(TSinkDataGridTest, ColumnsWaitingForTheirSourceKeepTheirTokens)
{
    const TComPtr<ISource> a = Source(CanFrames({0x10}, {{0, 10}}), u"CAN A");
    ASSERT_EQ(Sink->ConnectSource(a.Get()), 0);
    // Collects the tokens of the translator containers in stored order, stepping from one
    // container to its next sibling. A container without a readable token is left out, so a lost
    // token shows up as a shorter list.
    const auto columnTokens = [this](PChunkItem chunk) {
        std::vector<std::uint32_t> tokens;
        const std::array<TFourChars, 2> pair{kIFFRiffID, TFourChars::FromText("DGCL")};
        for (PChunkItem group = IFF->FindStdChunkIn(GridChunk(chunk), pair, 0); group != nullptr;
             group = IFF->FindStdChunkBelow(group, pair, 0)) {
            std::uint32_t token = 0;
            if (TIFFHelper(IFF, group).Read(TIDX, &token, 4)) {
                tokens.push_back(token);
            }
        }
        return tokens;
    };
    const PChunkItem chunk = Save(*Sink);
    const std::vector<std::uint32_t> saved = columnTokens(chunk);
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front(), SourceIdToken(Sink->SourceId(a.Get())));

    // Loaded and saved again before the source is back: the same tokens, not tokens of them.
    TSinkDataGrid *copy = nullptr;
    const TComPtr<ISink> copyRef = NewSink(copy);
    (void)copy->LoadFromIFFStream(IFF, chunk, 0);
    // The copy has no connected source here, so it has no id to hash and must write back the
    // tokens it loaded. Hashing those again would give different numbers, and the source could no
    // longer be matched after a second load.
    EXPECT_EQ(columnTokens(Save(*copy)), saved);
}

TEST_F(TSinkDataGridTest, SettingsComeBackWithTheReconnectedSources)
{
    const TComPtr<ISource> a = Source(CanFrames({0x10, 0x11}, {{0, 10}, {20, 30}}), u"CAN A");
    const TComPtr<ISource> b = Source(CanFrames({0x20}, {{5, 15}}), u"CAN B");
    ASSERT_EQ(Sink->ConnectSource(a.Get()), 0);
    ASSERT_EQ(Sink->ConnectSource(b.Get()), 0);
    TDataGridFrame &grid = *Sink->Frame();
    grid.SetAutoScroll(true);
    const std::int32_t columns = grid.ColumnCount();
    // Nine columns are the grid's own, and the two sources together must add more than 22, so the
    // total has to exceed 31. The offset 9 further down rests on the same split.
    ASSERT_GT(columns, 9 + 2 * 11);
    grid.SetColumnVisible(icSource, false);
    // The third column first, then the second, then the first.
    grid.MoveColumn(2, 0);
    // Arguments are positions, not column numbers. The first move turns 0 1 2 into 2 0 1; position
    // 2 then holds column 1, and moving it to position 1 gives 2 1 0.
    grid.MoveColumn(2, 1);
    const std::vector<std::int32_t> order = grid.ColumnOrder();
    ASSERT_EQ(std::vector<std::int32_t>(order.begin(), order.begin() + 3),
              (std::vector<std::int32_t>{2, 1, 0}));
    std::vector<bool> visible;
    for (std::int32_t c = 0; c < columns; ++c) {
        visible.push_back(grid.GetColumnVisible(c));
    }

    const PChunkItem chunk = Save(*Sink);
    TIFFHelper fields(IFF, chunk);
    // Two tokens of four bytes make the eight bytes expected, stored in the order the sources were
    // connected.
    std::array<std::uint32_t, 2> tokens{};
    ASSERT_EQ(fields.GetSize(TIDX), 8U);
    ASSERT_TRUE(fields.Read(TIDX, tokens.data(), 8));
    EXPECT_EQ(tokens[0], SourceIdToken(Sink->SourceId(a.Get())));
    EXPECT_EQ(tokens[1], SourceIdToken(Sink->SourceId(b.Get())));
    EXPECT_FALSE(fields.Contains(TFourChars::FromText("RECT")));
    EXPECT_FALSE(fields.Contains(TFourChars::FromText("ATOP")));
    const PChunkItem gridChunk = GridChunk(chunk);
    ASSERT_NE(gridChunk, nullptr);
    TIFFHelper gridFields(IFF, gridChunk);
    // The order takes four bytes for each column, hidden ones included; the hidden source column
    // still has its place.
    EXPECT_EQ(gridFields.GetSize(CMAP), 4U * static_cast<std::uint32_t>(columns));
    PChunkItem first = IFF->FindChunkIn(gridChunk, kIFFRiffID, 0);
    ASSERT_NE(first, nullptr);
    // The grid's own columns come first, in a container of a different type from the translators',
    // and its class id is the first chunk inside.
    EXPECT_EQ(first->sTypeID, TFourChars::FromText("PKTR"));
    ASSERT_NE(first->pDeeper, nullptr);
    EXPECT_EQ(first->pDeeper->sID, CLID);
    std::array<std::uint8_t, 16> clid{};
    ASSERT_TRUE(TIFFHelper(IFF, first).Read(CLID, clid.data(), 16));
    EXPECT_EQ(clid, (std::array<std::uint8_t, 16>{0xFB, 0xEF, 0x34, 0x6E, 0x93, 0xF9, 0xC1, 0x40,
                                                  0x85, 0x49, 0x28, 0x28, 0x1C, 0x7F, 0x90, 0x89}));
    // The visible internal columns but the source.
    std::vector<std::int32_t> internal(9 - 1);
    ASSERT_EQ(TIFFHelper(IFF, first).GetSize(DWAR), 4U * internal.size());

    TSinkDataGrid *copy = nullptr;
    const TComPtr<ISink> copyRef = NewSink(copy);
    (void)copy->LoadFromIFFStream(IFF, chunk, 0);
    TDataGridFrame &restored = *copy->Frame();
    // Checked before any source is back: columns, order and visibility must come from the chunks
    // alone, while both tokens wait.
    EXPECT_EQ(copy->PendingSourceTokens().size(), 2U);
    ASSERT_EQ(restored.ColumnCount(), columns);
    EXPECT_EQ(restored.ColumnOrder(), order);
    for (std::int32_t c = 0; c < columns; ++c) {
        EXPECT_EQ(restored.GetColumnVisible(c), visible[static_cast<std::size_t>(c)]) << c;
    }
    EXPECT_EQ(restored.BaseUnit(), u"s");
    EXPECT_EQ(restored.BaseType(), btValue);

    ASSERT_EQ(copy->ConnectSource(a.Get()), 0);
    ASSERT_EQ(copy->ConnectSource(b.Get()), 0);
    EXPECT_TRUE(copy->PendingSourceTokens().empty());
    // The translator columns serve their sources again: no new columns, rows fill them.
    EXPECT_EQ(restored.ColumnCount(), columns);
    EXPECT_EQ(restored.RowCount(), 3);
    // The ids in the translators must be those the second sink gave out, not ids carried over from
    // the first, or new rows would find no columns.
    for (const TTranslatorData &t : restored.Translators()) {
        EXPECT_TRUE(t.uSourceId == copy->SourceId(a.Get()) || t.uSourceId == copy->SourceId(b.Get()));
    }
    // A row fills only the columns of its own source, so many cells are empty by design. The
    // translator columns start at 9, and at least ten of them must have text in each row.
    for (std::int32_t row = 0; row < restored.RowCount(); ++row) {
        std::int32_t filled = 0;
        for (std::int32_t c = 9; c < columns; ++c) {
            filled += restored.GetCellText(row, c).empty() ? 0 : 1;
        }
        EXPECT_GE(filled, 10) << row;
    }
}

TEST_F(TSinkDataGridTest, TheGridsOwnColumnsLoadOnceWhicheverContainersNameThem)
{
    ASSERT_EQ(Sink->ConnectSource(Source(CanFrames({0x10}, {{0, 10}}), u"CAN").Get()), 0);
    Sink->Frame()->SetColumnVisible(icTimeStamp, false);
    // Reduces each column to translator index, field index and visibility, so one comparison
    // catches a doubled column, a lost one and a changed setting.
    const auto columnsOf = [](const TDataGridFrame &grid) {
        std::vector<std::array<std::int32_t, 3>> columns;
        for (std::int32_t c = 0; c < grid.ColumnCount(); ++c) {
            const TColumnFunction &f = grid.ColumnToTranslatorMap()[static_cast<std::size_t>(c)];
            columns.push_back({f.nTranslatorIndex, f.nFieldIndex, grid.GetColumnVisible(c) ? 1 : 0});
        }
        return columns;
    };
    const auto expected = columnsOf(*Sink->Frame());
    // A container of the translators' kind that names the grid's own columns again, with
    // other columns shown: right after the first one, or after the translators.
    for (const bool afterFirst : {true, false}) {
        SCOPED_TRACE(afterFirst ? "after the first container" : "after the translators");
        const PChunkItem chunk = Save(*Sink);
        const PChunkItem grid = GridChunk(chunk);
        const PChunkItem first = IFF->FindChunkIn(grid, kIFFRiffID, 0);
        ASSERT_NE(first, nullptr);
        const PChunkItem again =
            afterFirst ? IFF->AddStdChunkBelow(first, kIFFRiffID, TFourChars::FromText("DGCL"))
                       : IFF->AddStdChunkIn(grid, kIFFRiffID, TFourChars::FromText("DGCL"));
        const std::array<std::uint8_t, 16> internalID{0xFB, 0xEF, 0x34, 0x6E, 0x93, 0xF9, 0xC1, 0x40,
                                                      0x85, 0x49, 0x28, 0x28, 0x1C, 0x7F, 0x90, 0x89};
        TIFFHelper fields(IFF, again);
        // The added container claims the class id of the grid's own columns and lists just the
        // time stamp, the one column hidden above. If loading followed it, the columns would
        // appear twice or their visibility would flip.
        fields.Write(CLID, internalID.data(), 16, true);
        fields.Write(DWAR, std::array<std::int32_t, 1>{icTimeStamp}.data(), 4, true);

        TSinkDataGrid *copy = nullptr;
        const TComPtr<ISink> copyRef = NewSink(copy);
        (void)copy->LoadFromIFFStream(IFF, chunk, 0);
        EXPECT_EQ(columnsOf(*copy->Frame()), expected);
    }
}

TEST_F(TSinkDataGridTest, UnknownTranslatorsAreSkippedAndDamagedValuesIgnored)
{
    ASSERT_EQ(Sink->ConnectSource(Source(CanFrames({0x10}, {{0, 10}}), u"CAN").Get()), 0);
    const std::int32_t columns = Sink->Frame()->ColumnCount();
    const PChunkItem chunk = Save(*Sink);
    TIFFHelper gridFields(IFF, GridChunk(chunk));
    // The saved chunk is altered in place, so everything except these fields stays as the sink
    // wrote it.
    gridFields.WriteLongInt(TFourChars::FromText("MODE"), 7, true);
    gridFields.WriteLongInt(TFourChars::FromText("TYPE"), 5, true);
    // Column indices beyond the restored columns, and an order cut short.
    gridFields.Write(CMAP, std::array<std::int32_t, 3>{1, 0, 999}.data(), 12, true);

    // Removed only after saving, so the chunk names a class that the registry can no longer supply
    // at load time.
    ElementTranslatorClasses().Remove(GUID_TCANMessage,
                                      ElementTranslatorClassOf<TElementTranslatorCANID>());
    TSinkDataGrid *copy = nullptr;
    // The note is taken once before loading to clear it, so a note found afterwards stems from
    // this load.
    const TComPtr<ISink> copyRef = NewSink(copy);
    (void)IFF->TakeShortRecordNote();
    (void)copy->LoadFromIFFStream(IFF, chunk, 0);
    // The mode and type the grid does not know are noted as damaged for the load to name.
    EXPECT_TRUE(IFF->TakeShortRecordNote());
    const TDataGridFrame &restored = *copy->Frame();
    // Without the ID column, and with the base type of a new grid (sample indices), which
    // has no absolute times.
    EXPECT_EQ(restored.ColumnCount(), columns - 1 - 2);
    EXPECT_EQ(restored.Mode(), dgmNoCommon);
    EXPECT_EQ(restored.BaseType(), btIndex);
    EXPECT_EQ(std::vector<std::int32_t>(restored.ColumnOrder().begin(), restored.ColumnOrder().begin() + 3),
              (std::vector<std::int32_t>{1, 0, 2}));
    for (const TTranslatorData &t : restored.Translators()) {
        EXPECT_NE(t.Translator->Caption(), u"ID");
    }
}

TEST_F(TSinkDataGridTest, AnEmptyGridComesBackEmptyAndShowsItsColumnsLater)
{
    const PChunkItem chunk = Save(*Sink);
    // No column containers for a grid without columns.
    EXPECT_EQ(IFF->FindChunkIn(GridChunk(chunk), kIFFRiffID, 0), nullptr);
    TSinkDataGrid *copy = nullptr;
    const TComPtr<ISink> copyRef = NewSink(copy);
    (void)copy->LoadFromIFFStream(IFF, chunk, 0);
    // Loading must not invent columns; they are created by the connection that follows.
    EXPECT_EQ(copy->Frame()->ColumnCount(), 0);
    EXPECT_TRUE(copy->PendingSourceTokens().empty());
    ASSERT_EQ(copy->ConnectSource(Source(Volts({1}), u"v").Get()), 0);
    ASSERT_GT(copy->Frame()->ColumnCount(), 0);
    // A grid saved without columns lists no visible ones. That must not be read as all columns
    // hidden once they appear.
    for (std::int32_t c = 0; c < copy->Frame()->ColumnCount(); ++c) {
        EXPECT_TRUE(copy->Frame()->GetColumnVisible(c)) << c;
    }
}

} // namespace
} // namespace kelvara
