/*
 * Checks how a data grid turns added blocks of values into rows, columns and cell texts. Tests
 * build blocks with the helpers for CAN frames, voltages or values over a base, pass them to Add
 * together with a source id, and then read the grid back as texts, captions and counts. Fixture
 * tests work on the shared FGrid or on local grids where a fresh state or another mode is needed.
 * The mode has to be set before the first accepted block, because that block locks it until Reset.
 * A recording observer and a property listener check which notifications follow these calls, and
 * in what order.
 */
#include "protocols/elements/TDataGridFrame.h"

#include "common/TextTable.h"
#include "data/objects/JXDataQueries.h"
#include "foundation/EnumItemInfo.h"
#include "protocols/elements/DataGridTestData.h"
#include "protocols/elements/ProtocolElementsRegistration.h"
#include "support/CatalogueTexts.h"

#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace kelvara::testing {
namespace {

// Number of columns one source of CAN frames adds after the nine internal ones, so a second source
// with its own columns starts at 9 + 18 = 27.
constexpr std::int32_t CanColumns = 18;
// Source ids must not be zero: Add refuses 0, and GetRowSourceId returns 0 for a row that is
// shared.
constexpr std::uint64_t SourceA = 0x1000;
constexpr std::uint64_t SourceB = 0x2000;

// The texts of a column from the first to the last row.
std::vector<WideString> GridColumnTexts(const TDataGridFrame &grid, std::int32_t column)
{
    std::vector<WideString> texts;
    for (std::int32_t row = 0; row < grid.RowCount(); ++row) {
        texts.push_back(grid.GetCellText(row, column));
    }
    return texts;
}

// GoogleTest builds a new fixture for each TEST_F, so rows, columns, mode and sort order never
// carry over from one test to the next.
class TDataGridFrameTest : public ::testing::Test
{
protected:
    // Captions are compared with UITexts entries, so the text tables are filled before a test body
    // runs.
    TDataGridFrameTest() { test::FillTextTablesFromCatalogue(); }

    std::vector<WideString> ColumnTexts(std::int32_t column) const
    {
        return GridColumnTexts(FGrid, column);
    }
    // Looks an internal column up by its field rather than its position, because a grid over an
    // index base leaves some internal columns out. Returns -1 when the column is absent.
    std::int32_t ColumnOf(TInternalColumn c) const
    {
        for (std::int32_t i = 0; i < FGrid.ColumnCount(); ++i) {
            const TColumnFunction &f = FGrid.ColumnToTranslatorMap()[static_cast<std::size_t>(i)];
            // A negative translator index marks an internal column. Without this check a
            // translator's field that happens to have the same number could be taken for it.
            if (f.nTranslatorIndex < 0 && f.nFieldIndex == c) {
                return i;
            }
        }
        return -1;
    }

    // Declared before FGrid, so it is constructed first and destroyed last. Grids local to a test
    // body also live within its lifetime.
    TGridTranslators FTranslators;
    TDataGridFrame FGrid;
};

TEST_F(TDataGridFrameTest, FirstBlockFixesUnitTypeAndColumnsAndLocksTheMode)
{
    // Sections count in steps of 1e-7 s: 400 gives 40 µs and 1639 gives 163.9 µs. The last
    // argument is the time stamp in nanoseconds since 1970, here 1,600,000,000 s, which is
    // 2020-09-13 12:26:40.
    const TComPtr<IJXData> frames =
        CanFrames({0x123, 0x7EF}, {{400, 1639}, {1800, 4559}}, 1e-7, 1'600'000'000'000'000'000);
    ASSERT_TRUE(FGrid.Add(frames.Get(), SourceA));
    EXPECT_EQ(FGrid.BaseUnit(), u"s");
    EXPECT_EQ(FGrid.BaseType(), btValue);
    ASSERT_EQ(FGrid.ColumnCount(), 9 + CanColumns);
    // With a time base all nine internal columns are present and each one's number equals its
    // field index. This is why tests can pass constants such as icBegin directly as column
    // numbers.
    for (std::int32_t c = 0; c < 9; ++c) {
        EXPECT_EQ(FGrid.ColumnToTranslatorMap()[static_cast<std::size_t>(c)].nFieldIndex, c);
    }
    EXPECT_EQ(FGrid.Column(9).Caption, u"ID");
    EXPECT_EQ(FGrid.Column(1).Caption, UITexts.GetItem(0x10003D));
    EXPECT_EQ(FGrid.Column(0).Caption, u"");
    EXPECT_EQ(FGrid.Column(0).PopupCaption, UITexts.GetItem(0x1001CF));
    ASSERT_EQ(FGrid.RowCount(), 2);
    EXPECT_EQ(FGrid.GetCellText(0, icRow), u"1");
    EXPECT_EQ(FGrid.GetCellText(0, icBegin), u"40 µs");
    EXPECT_EQ(FGrid.GetCellText(0, icEnd), u"163.9 µs");
    EXPECT_EQ(FGrid.GetCellText(0, icTimeStamp), u"2020-09-13 12:26:40.000000000");
    // The absolute begin is the time stamp plus the relative begin: 12:26:40 plus 40 µs.
    EXPECT_EQ(FGrid.GetCellText(0, icBeginTimeAbsolute), u"2020-09-13 12:26:40.000040000");
    EXPECT_EQ(FGrid.GetCellText(1, 9), u"0x000007EF");

    // The call is ignored without an error once a block has been added, so the mode stays at its
    // initial dgmNoCommon.
    FGrid.SetMode(dgmCommonRows);
    EXPECT_EQ(FGrid.Mode(), dgmNoCommon);
    EXPECT_FALSE(FGrid.CanChangeMode());
    // Reset removes the columns and unlocks the mode, but the base unit of the earlier block
    // stays.
    FGrid.Reset();
    EXPECT_EQ(FGrid.ColumnCount(), 0);
    EXPECT_EQ(FGrid.BaseUnit(), u"s");
    FGrid.SetMode(dgmCommonRows);
    EXPECT_EQ(FGrid.Mode(), dgmCommonRows);
}

// Adds the same two positions from two sources in each mode. Separate columns give 9 + 2 * 18 =
// 45, common columns 9 + 18 = 27. Only common rows fold the four frames into two rows.
TEST_F(TDataGridFrameTest, ModesShareColumnsOrRowsBetweenSources)
{
    struct TCase
    {
        TDataGridMode Mode;
        std::int32_t Columns;
        std::int32_t Rows;
    };
    for (const TCase &c : {TCase{dgmNoCommon, 9 + 2 * CanColumns, 4},
                           TCase{dgmCommonColumns, 9 + CanColumns, 4},
                           TCase{dgmCommonRows, 9 + 2 * CanColumns, 2}}) {
        SCOPED_TRACE(c.Mode);
        // Each case needs its own grid, since the first block locks the mode.
        TDataGridFrame grid;
        grid.SetMode(c.Mode);
        grid.SetSourceName(SourceA, u"A");
        grid.SetSourceName(SourceB, u"B");
        const std::vector<TSection64> sections{{10, 20}, {30, 40}};
        ASSERT_TRUE(grid.Add(CanFrames({0x1, 0x2}, sections, 1e-7, 5).Get(), SourceA));
        // Sections, step and time stamp equal those of source A; without that, dgmCommonRows would
        // open new rows. The ids differ so that the cells show which source filled them.
        ASSERT_TRUE(grid.Add(CanFrames({0x11, 0x12}, sections, 1e-7, 5).Get(), SourceB));
        EXPECT_EQ(grid.ColumnCount(), c.Columns);
        ASSERT_EQ(grid.RowCount(), c.Rows);
        std::vector<WideString> sources;
        std::vector<WideString> ids;
        for (std::int32_t row = 0; row < grid.RowCount(); ++row) {
            sources.push_back(grid.GetCellText(row, icSource));
            ids.push_back(grid.GetCellText(row, 9));
            // Here source B has columns of its own, starting at 27. Its id is pushed right after
            // A's, so ids runs A, B for row 0 and then A, B for row 1.
            if (c.Mode == dgmCommonRows) {
                ids.push_back(grid.GetCellText(row, 9 + CanColumns));
            }
        }
        switch (c.Mode) {
        case dgmNoCommon:
            EXPECT_EQ(sources, (std::vector<WideString>{u"A", u"A", u"B", u"B"}));
            // Rows of source B have no cell in A's columns and give empty texts there; their ids
            // appear from column 27 on.
            EXPECT_EQ(ids, (std::vector<WideString>{u"0x00000001", u"0x00000002", u"", u""}));
            EXPECT_EQ(grid.GetCellText(2, 9 + CanColumns), u"0x00000011");
            break;
        case dgmCommonColumns:
            EXPECT_EQ(ids,
                      (std::vector<WideString>{
                          u"0x00000001", u"0x00000002", u"0x00000011", u"0x00000012"}));
            break;
        case dgmCommonRows:
            // A row shared by both sources belongs to neither, so its source text is empty.
            EXPECT_EQ(sources, (std::vector<WideString>{u"", u""}));
            EXPECT_EQ(ids,
                      (std::vector<WideString>{
                          u"0x00000001", u"0x00000011", u"0x00000002", u"0x00000012"}));
            break;
        }
    }
}

TEST_F(TDataGridFrameTest, CommonRowsMatchPositionsExactlyAndNeverOnNaN)
{
    FGrid.SetMode(dgmCommonRows);
    const double begin = 1e-3;
    ASSERT_TRUE(FGrid.Add(Volts({1, 2}, begin).Get(), SourceA));
    // The smallest step away from the first position is another position.
    ASSERT_TRUE(FGrid.Add(Volts({3}, std::nextafter(begin, 1.0)).Get(), SourceB));
    // Begins exactly where the first block does, so both of its rows fall on existing ones: 2
    // rows, plus 1 for the neighbouring position, plus 0 makes 3.
    ASSERT_TRUE(FGrid.Add(Volts({4, 5}, begin).Get(), SourceB));
    EXPECT_EQ(FGrid.RowCount(), 3);
    // A plain numeric base with NaN positions: such rows are never shared.
    const TComPtr<IJXData> nanBase =
        DataOver(ValuesOf<double>({NAN, NAN}), SecondsAxis(0, 1), 0, u"s");
    TDataGridFrame grid;
    grid.SetMode(dgmCommonRows);
    ASSERT_TRUE(grid.Add(DataOver(ValuesOf<double>({1}), nanBase).Get(), SourceA));
    ASSERT_TRUE(grid.Add(DataOver(ValuesOf<double>({1}), nanBase).Get(), SourceB));
    // NaN compares unequal to itself, so equal-looking NaN positions from A and B stay two rows.
    EXPECT_EQ(grid.RowCount(), 2);
}

// Shared rows are found by position without scanning; the rows must stay those of a scan of
// every row: for streams in time order (overlapping, so that both sources open new rows), and
// for positions in any order with a sort in between.
TEST_F(TDataGridFrameTest, CommonRowsGiveTheRowsOfAPlainScan)
{
    struct TRow
    {
        std::int64_t ts;
        double b, e;
        std::uint64_t source;
    };
    for (const bool streams : {true, false}) {
        SCOPED_TRACE(streams ? "streams" : "any order");
        std::vector<TRow> expected;
        // A position matches when time stamp, begin and end are all exactly equal. The first match
        // becomes a shared row with source 0, even if the same source delivers it again; otherwise
        // a new row goes to the end.
        auto scanAppend = [&](std::int64_t ts, double b, double e, std::uint64_t source) {
            for (TRow &row : expected) {
                if (row.ts == ts && row.b == b && row.e == e) {
                    row.source = 0;
                    return;
                }
            }
            expected.push_back({ts, b, e, source});
        };
        TDataGridFrame grid;
        grid.SetMode(dgmCommonRows);
        // The fixed seed makes the sequence of blocks the same on each run, so a failure can be
        // repeated.
        std::mt19937 random(7);
        // Next tick for each source. In the streams case both start at 0 and only grow, so the two
        // sources cover overlapping ranges without a source repeating its own positions.
        std::int64_t streamAt[2] = {0, 0};
        std::int32_t added = 0;
        for (std::int32_t block = 0; added < 20000; ++block) {
            const std::uint64_t source = block % 2 == 0 ? SourceA : SourceB;
            // Streams use one time stamp. Otherwise it varies from 0 to 2, so equal begins and
            // ends can still be different rows.
            const std::int64_t ts = streams ? 1 : random() % 3;
            const std::int32_t n = 1 + static_cast<std::int32_t>(random() % 400);
            std::vector<TSection64> sections(static_cast<std::size_t>(n));
            std::int64_t &at = streamAt[block % 2];
            if (!streams) {
                at = random() % 5000;
            }
            for (TSection64 &s : sections) {
                s.nBegin = at;
                s.nEnd = at + (streams ? 1 : static_cast<std::int64_t>(random() % 3));
                // The step is 1 or 2 and never 0, so no two sections of a block share a begin.
                // Gaps arise at random, which lets either source open rows the other lacks.
                at += 1 + static_cast<std::int64_t>(random() % 2);
                // Uses the same 1e-7 step that CanFrames receives below. Equal ticks then give
                // equal doubles, which the exact comparison in scanAppend relies on.
                scanAppend(ts,
                           static_cast<double>(s.nBegin) * 1e-7,
                           static_cast<double>(s.nEnd) * 1e-7,
                           source);
            }
            ASSERT_TRUE(grid.Add(
                CanFrames(std::vector<std::uint32_t>(sections.size()), sections, 1e-7, ts).Get(),
                source));
            added += n;
            // Always reached: 21 blocks hold at most 21 * 400 = 8400 positions, well below 20000.
            // Later blocks must therefore find their shared rows in a grid whose rows have moved.
            if (!streams && block == 20) {
                // A sort in between: the scan's first row is then the first in the new order.
                grid.SortBy(icEnd, /*bAscending=*/false);
                grid.SortBy(icEnd, /*bAscending=*/true);
                // One stable sort is enough to model both grid sorts. Rows with equal ends keep
                // their order in the descending pass as well, so the ascending pass ends in the
                // same order as sorting once.
                std::stable_sort(expected.begin(),
                                 expected.end(),
                                 [](const TRow &a, const TRow &b) { return a.e < b.e; });
            }
        }
        ASSERT_EQ(grid.RowCount(), static_cast<std::int32_t>(expected.size()));
        for (std::int32_t row = 0; row < grid.RowCount(); ++row) {
            const TRow &e = expected[static_cast<std::size_t>(row)];
            ASSERT_EQ(grid.GetRowSourceId(row), e.source) << row;
            ASSERT_EQ(grid.GetCellText(row, icBegin), grid.FormatBaseValue(e.b, u"s")) << row;
        }
    }
}

TEST_F(TDataGridFrameTest, IndexBasesGiveIndexPositionsWithoutAbsoluteTimes)
{
    // Ranged index base (flag bit 0): each position ends at the next index; the base's last
    // position begins and ends at its index.
    TComPtr<TJXCustomData> index = NewData<TJXCustomData>();
    const std::vector<std::int64_t> indices{3, 7, 12};
    index->SetArray(TJXArray::CreateOfRaw(vtIndex64, indices.data(), 3, 0));
    index->SetFlags(1);
    const TComPtr<IJXData> data = DataOver(ValuesOf<double>({1, 2, 3}), index, 0, u"V");
    ASSERT_TRUE(FGrid.Add(data.Get(), SourceA));
    EXPECT_EQ(FGrid.BaseType(), btIndex);
    EXPECT_EQ(ColumnOf(icBeginTimeAbsolute), -1);
    EXPECT_EQ(ColumnOf(icEndTimeAbsolute), -1);
    // The two absolute time columns are missing, which leaves seven internal columns and puts the
    // first value column at 7 instead of 9.
    EXPECT_EQ(FGrid.ColumnCount(), 7 + 1);
    // Index positions in the base's unit, here the unknown one.
    EXPECT_EQ(ColumnTexts(icBegin), (std::vector<WideString>{u"3?", u"7?", u"12?"}));
    EXPECT_EQ(ColumnTexts(icEnd), (std::vector<WideString>{u"7?", u"12?", u"12?"}));
    EXPECT_EQ(ColumnTexts(7), (std::vector<WideString>{u"1", u"2", u"3"}));
}

TEST_F(TDataGridFrameTest, AnotherBaseUnitIsRefusedWhileTheGridHasRows)
{
    TComPtr<TJXCustomData> index = NewData<TJXCustomData>();
    const std::vector<std::int64_t> indices{3};
    index->SetArray(TJXArray::CreateOfRaw(vtIndex64, indices.data(), 1, 0));
    const TComPtr<IJXData> unknownUnit = DataOver(ValuesOf<double>({1}), index, 0, u"V");
    // This block sets the unit to seconds. The index block that follows has the unknown unit and
    // is refused without touching the existing row.
    ASSERT_TRUE(FGrid.Add(Volts({9}).Get(), SourceA));
    EXPECT_FALSE(FGrid.Add(unknownUnit.Get(), SourceA));
    EXPECT_EQ(FGrid.RowCount(), 1);
    // Clear drops the rows but keeps the 9 + 1 columns. With no rows left the other unit is
    // accepted, yet BaseUnit still reports the one set first.
    FGrid.Clear();
    EXPECT_EQ(FGrid.ColumnCount(), 10);
    EXPECT_TRUE(FGrid.Add(unknownUnit.Get(), SourceA));
    EXPECT_EQ(FGrid.RowCount(), 1);
    EXPECT_EQ(FGrid.BaseUnit(), u"s");
}

// Cell texts never raise: stamps outside the calendar and positions that give no 64-bit
// time show as unknown, positions of no or the tiniest magnitude as numbers.
TEST_F(TDataGridFrameTest, TimesOutsideTheCalendarShowAsUnknown)
{
    for (const std::int64_t ts :
         {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}) {
        SCOPED_TRACE(ts);
        TDataGridFrame grid;
        // The begin of 1e12 s is 1e21 ns, beyond the roughly 9.2e18 a signed 64-bit value can
        // hold, so no absolute time exists whatever the stamp is.
        ASSERT_TRUE(grid.Add(Volts({1}, 1e12, 1, ts).Get(), SourceA));
        EXPECT_EQ(grid.GetCellText(0, icBeginTimeAbsolute), u"-");
        (void)grid.GetCellText(0, icTimeStamp);
    }
    // Positions of no or the tiniest magnitude.
    TDataGridFrame grid;
    // Both positions are subnormal doubles, below the smallest normal value of about 2.2e-308,
    // where choosing an SI prefix by magnitude is delicate. They must show as plain zero.
    ASSERT_TRUE(grid.Add(Volts({1, 2}, 7e-321, 1e-320).Get(), SourceA));
    ASSERT_TRUE(grid.Add(Volts({3}, std::numeric_limits<double>::infinity()).Get(), SourceA));
    EXPECT_EQ(GridColumnTexts(grid, icBegin), (std::vector<WideString>{u"0 s", u"0 s", u"INFs"}));
}

TEST_F(TDataGridFrameTest, RejectedBlocksChangeNothing)
{
    TComPtr<TJXCustomData> noBase = NewData<TJXCustomData>();
    noBase->SetArray(ValuesOf<double>({1}));
    TComPtr<TJXCustomData> noArray = NewData<TJXCustomData>();
    noArray->SetBase(SecondsAxis(0, 1));
    const TComPtr<IJXData> good = Volts({1});
    // Covers source id 0, a missing base, a missing array and a null block. After all four the
    // grid has no columns and still the unit of a new grid, so a refused block does not fix the
    // unit either.
    EXPECT_FALSE(FGrid.Add(good.Get(), 0));
    EXPECT_FALSE(FGrid.Add(noBase.Get(), SourceA));
    EXPECT_FALSE(FGrid.Add(noArray.Get(), SourceA));
    EXPECT_FALSE(FGrid.Add(nullptr, SourceA));
    EXPECT_EQ(FGrid.ColumnCount(), 0);
    EXPECT_EQ(FGrid.BaseUnit(), u"?");
}

// Sections and plain numeric bases: rows refer to the element at their position, and a
// plain numeric base without a value after the last position ends that row at its begin.
TEST_F(TDataGridFrameTest, PositionsComeFromSectionsAndNumericBases)
{
    TComPtr<TJXCustomData> sections = NewData<TJXCustomData>();
    const std::vector<TSection64> spans{{0, 10}, {20, 30}, {40, 50}};
    // The last argument makes the positions start at 1. Position 1 therefore takes span {0, 10}
    // and value 6, and position 2 takes {20, 30} and value 7. Value 5 has no section, and position
    // 3 has no value.
    sections->SetArray(TJXArray::CreateOfRaw(vtSection64, spans.data(), 3, 1));
    sections->SetBase(SecondsAxis(0, 1e-3));
    // Elements 0..2, sections only for positions 1..3: rows for positions 1 and 2.
    ASSERT_TRUE(FGrid.Add(DataOver(ValuesOf<double>({5, 6, 7}), sections, 0, u"V").Get(), SourceA));
    ASSERT_EQ(FGrid.RowCount(), 2);
    EXPECT_EQ(ColumnTexts(icBegin), (std::vector<WideString>{u"0 s", u"20 ms"}));
    EXPECT_EQ(ColumnTexts(9), (std::vector<WideString>{u"6", u"7"}));

    // Sections delivered as the data itself: positions only, no translator columns.
    TDataGridFrame sectionsOnly;
    ASSERT_TRUE(sectionsOnly.Add(sections.Get(), SourceA));
    EXPECT_EQ(sectionsOnly.ColumnCount(), 9);
    EXPECT_EQ(GridColumnTexts(sectionsOnly, icEnd),
              (std::vector<WideString>{u"10 ms", u"30 ms", u"50 ms"}));

    TDataGridFrame grid;
    const TComPtr<IJXData> base = DataOver(ValuesOf<double>({10, 20, 30}), nullptr, 0, u"s");
    ASSERT_TRUE(grid.Add(DataOver(ValuesOf<double>({1, 2, 3}), base).Get(), SourceA));
    // A plain numeric base counts as an index base even though its unit is seconds; its texts
    // carry the unit without a space or prefix.
    EXPECT_EQ(grid.BaseType(), btIndex);
    EXPECT_EQ(GridColumnTexts(grid, icBegin), (std::vector<WideString>{u"10s", u"20s", u"30s"}));
    EXPECT_EQ(GridColumnTexts(grid, icEnd), (std::vector<WideString>{u"20s", u"30s", u"30s"}));
}

TEST_F(TDataGridFrameTest, NumericColumnsAreNamedAfterTheirSourceAndUnit)
{
    FGrid.SetSourceName(SourceA, u"Channel 1");
    ASSERT_TRUE(FGrid.Add(Volts({1}).Get(), SourceA));
    EXPECT_EQ(FGrid.Column(9).Caption, u"Channel 1 [V]");
    // Renaming after the block was added updates the existing caption. An empty name falls back to
    // a catalogue text, while the source cell itself stays empty.
    FGrid.SetSourceName(SourceA, u"");
    EXPECT_EQ(FGrid.Column(9).Caption, UITexts.GetItem(0x10028A) + u" [V]");
    EXPECT_EQ(FGrid.GetCellText(0, icSource), u"");

    TDataGridFrame shared;
    shared.SetMode(dgmCommonColumns);
    shared.SetSourceName(SourceA, u"Channel 1");
    ASSERT_TRUE(shared.Add(Volts({1}).Get(), SourceA));
    // A common column can hold values of several sources, so its caption is the translator's own
    // and not a source name with unit.
    EXPECT_EQ(shared.Column(9).Caption, TElementTranslatorNumeric().Caption());
}

// A scaled block shows value x gain + offset with an SI prefix and no unit.
TEST_F(TDataGridFrameTest, ScaledBlocksShowScaledValues)
{
    const TComPtr<IJXData> codes = DataOver(ValuesOf<std::int32_t>({100, -3}), SecondsAxis(0, 1));
    const TComPtr<IJXData> scaled = NewData<TJXDataScaler>(codes, 0.001, 0.5, WideString(u"mV"));
    ASSERT_TRUE(FGrid.Add(scaled.Get(), SourceA));
    FGrid.SetSourceName(SourceA, u"S");
    // 100 * 0.001 + 0.5 = 0.6 shows as 600 m, and -3 * 0.001 + 0.5 = 0.497 as 497 m. The unit mV
    // appears only in the caption.
    EXPECT_EQ(ColumnTexts(9), (std::vector<WideString>{u"600 m", u"497 m"}));
    EXPECT_EQ(FGrid.Column(9).Caption, u"S [mV]");
}

TEST_F(TDataGridFrameTest, NestedBlocksAddElementByElementUntilOneIsRejected)
{
    TComPtr<TJXCustomData> noBase = NewData<TJXCustomData>();
    noBase->SetArray(ValuesOf<double>({1}));
    const std::vector<TComPtr<IJXData>> elements{
        Volts({1, 2}), Volts({3}, 1), noBase, Volts({4}, 2)};
    TComPtr<IArrayNew> array = TJXArray::Create(vtIJXData, 4, 0);
    {
        const TComPtr<IArrayNewAccessor> access = array->GetAccessor();
        auto *items = static_cast<TComPtr<IJXData> *>(access->GetDataPointer());
        for (std::size_t i = 0; i < elements.size(); ++i) {
            items[i] = elements[i];
        }
    }
    TComPtr<TJXCustomData> nested = NewData<TJXCustomData>();
    nested->SetArray(array);
    // Add fails at the third element, which has no base, but rows of the first two elements stay.
    // The fourth is not added, so a false result from a nested block does not mean the grid is
    // unchanged.
    EXPECT_FALSE(FGrid.Add(nested.Get(), SourceA));
    EXPECT_EQ(ColumnTexts(9), (std::vector<WideString>{u"1", u"2", u"3"}));
}

// Sorting: 1/Difference is the reverse of Difference, rows lacking the column's cell come
// last ascending and first descending, and equal rows keep their order both ways.
TEST_F(TDataGridFrameTest, SortsAreStableAndPutMissingCellsLast)
{
    FGrid.SetSourceName(SourceA, u"a");
    FGrid.SetSourceName(SourceB, u"b");
    // Source B: values 2 and 1 at sections of lengths 1, 3; source A: 1, 2, 1 of lengths
    // 2, 2, 1.
    auto block = [](std::vector<double> v, std::vector<TSection64> s) {
        TComPtr<TJXCustomData> base = NewData<TJXCustomData>();
        base->SetArray(ValuesOf(s));
        base->SetBase(SecondsAxis(0, 1));
        return DataOver(ValuesOf(v), base, 0, u"V");
    };
    ASSERT_TRUE(FGrid.Add(block({2, 1}, {{0, 1}, {1, 4}}).Get(), SourceB));
    ASSERT_TRUE(FGrid.Add(block({1, 2, 1}, {{4, 6}, {6, 8}, {8, 9}}).Get(), SourceA));
    // Columns are handed out in the order sources are added, so B comes before A here.
    const std::int32_t columnB = 9;
    const std::int32_t columnA = 10;
    auto order = [&] { return ColumnTexts(icSource); };
    auto values = [&](std::int32_t column) { return ColumnTexts(column); };

    // The first click on a column sorts ascending and a second click on the same column turns the
    // order round.
    FGrid.HeaderClick(icSource);
    EXPECT_EQ(order(), (std::vector<WideString>{u"a", u"a", u"a", u"b", u"b"}));
    EXPECT_EQ(values(columnA), (std::vector<WideString>{u"1", u"2", u"1", u"", u""}));
    FGrid.HeaderClick(icSource);
    EXPECT_TRUE(!FGrid.SortAscending());
    EXPECT_EQ(values(columnB), (std::vector<WideString>{u"2", u"1", u"", u"", u""}));

    FGrid.SortBy(columnA, true);
    EXPECT_EQ(values(columnA), (std::vector<WideString>{u"1", u"1", u"2", u"", u""}));
    EXPECT_EQ(ColumnTexts(icBegin),
              (std::vector<WideString>{u"4 s", u"8 s", u"6 s", u"0 s", u"1 s"}));
    FGrid.SortBy(columnA, false);
    EXPECT_EQ(values(columnA), (std::vector<WideString>{u"", u"", u"2", u"1", u"1"}));
    // The rows at 4 s and 8 s both have value 1 and stay in that order, so descending is not
    // simply the ascending result reversed.
    EXPECT_EQ(ColumnTexts(icBegin),
              (std::vector<WideString>{u"0 s", u"1 s", u"6 s", u"4 s", u"8 s"}));
    // Row numbers follow the current display order and are not moved along with the sorted rows.
    EXPECT_EQ(ColumnTexts(icRow), (std::vector<WideString>{u"1", u"2", u"3", u"4", u"5"}));

    for (const bool ascending : {true, false}) {
        // Ties keep the order they had before, so both runs must start from the same order by
        // begin for the results to be comparable.
        FGrid.SortBy(icBegin, true);
        FGrid.SortBy(icDifference, ascending);
        const std::vector<WideString> byDifference = ColumnTexts(icBegin);
        FGrid.SortBy(icBegin, true);
        FGrid.SortBy(icOneDivDifference, !ascending);
        EXPECT_EQ(ColumnTexts(icBegin), byDifference);
    }
    FGrid.SortBy(icBegin, true);
    FGrid.SortBy(icDifference, true);
    // The lengths by begin are 1, 3, 2, 2, 1. Ascending gives 0 s and 8 s with length 1, then 4 s
    // and 6 s with 2, then 1 s with 3.
    EXPECT_EQ(ColumnTexts(icBegin),
              (std::vector<WideString>{u"0 s", u"8 s", u"4 s", u"6 s", u"1 s"}));
    EXPECT_EQ(FGrid.GetCellText(0, icOneDivDifference), u"1 1/s");

    // The row column takes no clicks.
    FGrid.HeaderClick(icRow);
    EXPECT_EQ(FGrid.SortColumn(), icDifference);
}

// Writes each notification as a short token into one string, so a single comparison checks kinds,
// arguments and order together.
struct TRecordingObserver final : IDataGridObserver
{
    void RowsAppended(std::int32_t first, std::int32_t count) override
    {
        Log += "rows " + std::to_string(first) + "+" + std::to_string(count) + ";";
    }
    void RowsChanged() override { Log += "changed;"; }
    void ColumnsAppended(std::int32_t first, std::int32_t count) override
    {
        Log += "columns " + std::to_string(first) + "+" + std::to_string(count) + ";";
    }
    void ColumnChanged(std::int32_t column) override
    {
        Log += "column " + std::to_string(column) + ";";
    }
    void RowsCleared() override { Log += "cleared;"; }
    void ColumnsCleared() override { Log += "reset;"; }
    void RowsSorted() override { Log += "sorted;"; }
    void FitColumns() override { Log += "fit;"; }
    void ScrollToRow(std::int32_t row) override { Log += "scroll " + std::to_string(row) + ";"; }
    void PropertyChanged(std::string_view name) override { Log += std::string(name) + ";"; }
    std::string Log;
};

TEST_F(TDataGridFrameTest, TellsItsWindowAndOwnerOfChanges)
{
    TRecordingObserver observer;
    FGrid.SetObserver(&observer);
    std::vector<std::string> properties;
    struct TListener
    {
        std::vector<std::string> *Names;
        // Copies the name into a string, so the list does not depend on the view staying valid
        // after the call.
        void Changed(TObject *, std::string_view name) { Names->emplace_back(name); }
    } listener{&properties};
    FGrid.OnPropertyChanged = TNotifyString(&listener, &TListener::Changed);

    FGrid.SetMode(dgmCommonColumns);
    ASSERT_TRUE(FGrid.Add(Volts({1, 2}).Get(), SourceA));
    FGrid.SetAutoScroll(true);
    // Setting the value it already has must give no notification, so AutoScroll appears once in
    // the expected log.
    FGrid.SetAutoScroll(true);
    ASSERT_TRUE(FGrid.Add(Volts({3}, 1).Get(), SourceA));
    FGrid.Clear();
    FGrid.Reset();
    // Switching auto scroll on scrolls at once to the last row, 1, and the next block scrolls to
    // row 2. Columns and fit are reported for the first block only. Reset reports cleared rows
    // before the columns, even when Clear has already run.
    EXPECT_EQ(
        observer.Log,
        "Mode;columns 0+9;columns 9+1;rows 0+2;fit;scroll 1;AutoScroll;rows 2+1;scroll 2;cleared;"
        "cleared;reset;");
    EXPECT_EQ(properties, (std::vector<std::string>{"Mode", "AutoScroll"}));
    // The observer is local and is destroyed before the fixture's FGrid, so it is detached to keep
    // the grid from holding a dangling pointer.
    FGrid.SetObserver(nullptr);
}

TEST_F(TDataGridFrameTest, ColumnsMoveAndHide)
{
    ASSERT_TRUE(FGrid.Add(Volts({1}).Get(), SourceA));
    // Arguments are display positions, not column numbers. The first move gives 9, 0, 1, 2, 3 and
    // so on; the second takes column 0 from position 1 to position 3, giving 9, 1, 2, 0, 3.
    FGrid.MoveColumn(9, 0);
    FGrid.MoveColumn(1, 3);
    EXPECT_EQ(FGrid.ColumnOrder(), (std::vector<std::int32_t>{9, 1, 2, 0, 3, 4, 5, 6, 7, 8}));
    FGrid.SetColumnVisible(2, false);
    EXPECT_FALSE(FGrid.GetColumnVisible(2));
    EXPECT_TRUE(FGrid.GetColumnVisible(3));
}

TEST(DataGridModeTexts, RegisteredAtStartUp)
{
    // A plain TEST has no fixture constructor to fill the text tables, so it is done here.
    test::FillTextTablesFromCatalogue();
    RegisterProtocolElements();
    EXPECT_EQ(GetEnumItemText(&TypeInfoDataGridMode, dgmCommonRows), UITexts.GetItem(0x1002ED));
    // Guards the comparison above, which would also hold if both texts were empty.
    EXPECT_FALSE(UITexts.GetItem(0x1002ED).empty());
}

} // namespace
} // namespace kelvara::testing
