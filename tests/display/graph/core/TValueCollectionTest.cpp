/*
 * Tests a measurement table whose rows are standard measurements and whose columns are connected
 * signal sources. The fixture owns one collection and a list of buffer sources; AddSource builds a
 * source, Connect attaches it, and the collection then computes a value for its enabled cells.
 * Results are read back through the cell getters, through TRecorder, which counts the events, and
 * through TFakeListView, which rebuilds the table from the display calls. A derived fixture saves
 * the collection to a chunk stream in memory, so a test can compare raw field bytes or spoil a
 * field before loading it again.
 */
#include "display/graph/core/TValueCollection.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/TextTable.h"
#include "common/UnitTexts.h"
#include "display/graph/core/IValueListView.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "support/CatalogueTexts.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// The table a list view shows, kept by replaying the collection's calls.
class TFakeListView final : public IValueListView
{
public:
    struct TColumn
    {
        WideString Caption;
        bool Right = false;
    };
    // Sub has one text per source and leaves out the caption, so source n is Sub[n] here but
    // column n + 1 in Columns.
    struct TItem
    {
        WideString Caption;
        std::int32_t Image = -1;
        std::vector<WideString> Sub;
    };

    void Clear() override
    {
        Columns.clear();
        Items.clear();
    }
    void SetMeasurementPictures(bool attached) override { Pictures = attached; }
    void AddColumn(const WideString &caption, bool rightAligned) override
    {
        Columns.push_back({caption, rightAligned});
    }
    void SetColumnCaption(std::int32_t column, const WideString &caption) override
    {
        // at() throws when the column was not added first, so a wrong order of calls fails the
        // test instead of passing unseen.
        Columns.at(static_cast<std::size_t>(column)).Caption = caption;
    }
    // Erasing moves the later columns down by one. Unlike the at() calls, an index out of range is
    // not caught here.
    void DeleteColumn(std::int32_t column) override { Columns.erase(Columns.begin() + column); }
    void AddItem(const WideString &caption,
                 std::int32_t imageIndex,
                 const std::vector<WideString> &subItems) override
    {
        Items.push_back({caption, imageIndex, subItems});
    }
    void DeleteItem(std::int32_t item) override { Items.erase(Items.begin() + item); }
    void AddSubItem(std::int32_t item, const WideString &text) override
    {
        Items.at(static_cast<std::size_t>(item)).Sub.push_back(text);
    }
    void SetSubItem(std::int32_t item, std::int32_t subItem, const WideString &text) override
    {
        Items.at(static_cast<std::size_t>(item)).Sub.at(static_cast<std::size_t>(subItem)) = text;
    }
    void DeleteSubItem(std::int32_t item, std::int32_t subItem) override
    {
        auto &sub = Items.at(static_cast<std::size_t>(item)).Sub;
        sub.erase(sub.begin() + subItem);
    }
    // Widths are not kept, so the tests on this view cannot check them.
    void AutoSizeColumns() override {}

    std::vector<TColumn> Columns;
    std::vector<TItem> Items;
    bool Pictures = false;
};

// What the collection's events report.
struct TRecorder
{
    // operator[] starts a missing source at 0, so a test can also read the count of a source that
    // was never computed.
    void Computed(TObject *, std::int32_t source) { ++ComputeCount[source]; }
    void ValueNotice(TObject *, std::int32_t, std::int32_t) { ++ValueNotices; }
    void Count(TObject *) { ++Notices; }
    // Rows are kept in the order of the calls, which lets a test check the order of removal as
    // well.
    void Removing(TObject *, std::int32_t row) { RemovingRows.push_back(row); }
    void AppendMore(TObject *, std::vector<WideString> &lines) { lines.push_back(u"more"); }

    std::map<std::int32_t, int> ComputeCount;
    int ValueNotices = 0;
    int Notices = 0;
    std::vector<std::int32_t> RemovingRows;
};

class TValueCollectionTest : public ::testing::Test
{
protected:
    TValueCollectionTest()
    {
        // The tests compare captions and units with these tables, so they are filled before the
        // collection exists.
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        Collection = CreateObject<TValueCollection>();
        // Ref holds the counted reference that keeps the collection alive; Collection is a plain
        // pointer for direct calls and must not be used once Ref is cleared.
        Ref = TComPtr<ISink>(static_cast<ISink *>(Collection));
        Collection->OnSourceColumnChanged = TNotifyIndex(&Rec, &TRecorder::Computed);
        Collection->OnSourceValueChanged = TNotify2Index(&Rec, &TRecorder::ValueNotice);
    }
    // The event handlers point into Rec, so the collection is disconnected and released in the
    // body, before the members are destroyed. The unit texts go last, after the collection and the
    // sources.
    ~TValueCollectionTest() override
    {
        (void)Collection->DisconnectSources();
        Ref = nullptr;
        Sources.clear();
        DoneUnitTexts();
    }

    // A time source of 8 samples 0..7 volts at 1 kHz, named.
    TBufferSource *AddSource(const char *name, TDomain domain = TDomain::dmTime)
    {
        // Make stores the typed pointer in source and returns the counted reference, which Sources
        // keeps for the rest of the test. The caller still has to connect the source.
        TBufferSource *source = nullptr;
        Sources.push_back(signal_test::Make<TBufferSource, ISource>(source));
        source->SetDataTypeSI(dtFloat64);
        source->SetDomain(domain);
        source->SetSampleFrequency(1000);
        source->SetDataSize(8);
        // The ramp stays inside this range. A test that writes 20 or 30 goes beyond it and still
        // expects that value as the maximum.
        source->SetMinMaxVal(-10, 10, /*bForce=*/true);
        source->SetUnit(u"V");
        source->SetName(WideString(name, name + std::char_traits<char>::length(name)));
        // The ramp gives known results: the minimum is 0 and the maximum 7.
        for (int i = 0; i < 8; ++i) {
            source->Samples<double>()[i] = i;
        }
        return source;
    }
    std::int32_t Connect(ISource *source) { return Collection->ConnectSource(source); }
    // Searches the rows for the member's number and returns -1 when it has no row. Row numbers
    // shift when an earlier row is removed, so tests look them up.
    std::int32_t Row(TStdMeasurement m)
    {
        for (std::int32_t row = 0; row < Collection->GetMeasurementCount(); ++row) {
            TMeasurement record;
            Collection->GetMeasurement(row, record);
            if (record.nStdNum == static_cast<std::int32_t>(m)) {
                return row;
            }
        }
        return -1;
    }
    // Lists the member numbers from top to bottom, so a comparison checks order and duplicates as
    // well as content.
    std::vector<std::int32_t> RowMembers()
    {
        std::vector<std::int32_t> members;
        for (std::int32_t row = 0; row < Collection->GetMeasurementCount(); ++row) {
            TMeasurement record;
            Collection->GetMeasurement(row, record);
            members.push_back(record.nStdNum);
        }
        return members;
    }

    TValueCollection *Collection = nullptr;
    TComPtr<ISink> Ref;
    std::vector<TComPtr<ISource>> Sources;
    TRecorder Rec;
};

TEST_F(TValueCollectionTest, StartsWithTheDocumentedState)
{
    EXPECT_EQ(Collection->GetCaption(), u"Test");
    EXPECT_EQ(Collection->GetName(), u"Test");
    EXPECT_EQ(Collection->GetSupportedDataTypesSI(), 0x1C0000u);
    EXPECT_EQ(Collection->GetMaxSourceCount(), 0);
    EXPECT_EQ(Collection->GetImageIndex(), 9);
    EXPECT_EQ(Collection->DBmRefResistance(), 600);
    EXPECT_EQ(Collection->GetMinMaxValUncertainty(), 1.0);
    EXPECT_EQ(Collection->MeasurementDataRange(), TMeasurementDataRange::mdrPostSamplesOnly);
    // The 30 low bits are set. This set is not the sole condition for a row: SetStdMeasurements
    // also drops members whose sub-range or cursors are switched off.
    EXPECT_EQ(StdMeasurementsToMask(Collection->AllowedStdMeasurements()), 0x3FFFFFFFu);
    EXPECT_EQ(Collection->GetMeasurementCount(), 0);
    EXPECT_TRUE(Collection->UseDefaultName());
    EXPECT_EQ(Collection->GetClassGUID(),
              TGUID::FromText("{5405F500-A25E-438E-AA1F-BA1ABF5385F5}"));
    EXPECT_TRUE(Query<IValueCollection>(static_cast<ISink *>(Collection)));
    // Counting the pointer, rather than just finding it, also catches a collection that registers
    // itself twice.
    EXPECT_EQ(std::count(ValueCollectionList().begin(), ValueCollectionList().end(), Collection),
              1);
    EXPECT_EQ(StdMeasurementsToMask(GetDefaultCursorStdMeasurements()), 0x4600u);
}

TEST_F(TValueCollectionTest, GlobalAutoDigitCountReachesLiveAndNewCollections)
{
    ASSERT_TRUE(Collection->AutoDigitCount());
    SetGlobalAutoDigitCount(false);
    EXPECT_FALSE(Collection->AutoDigitCount());
    TComPtr<ISink> other(static_cast<ISink *>(CreateObject<TValueCollection>()));
    EXPECT_FALSE(static_cast<TValueCollection *>(other.Get())->AutoDigitCount());
    // The setting outlives a single collection, so it is put back for the tests that follow; this
    // one itself begins by requiring it to be on.
    SetGlobalAutoDigitCount(true);
    other = nullptr;
    // Clearing the last reference destroys the second collection, which has to leave the global
    // list.
    EXPECT_EQ(ValueCollectionList().size(), 1u);
}

TEST_F(TValueCollectionTest, ARowAddedOverSourcesWithDataShowsTheirValuesAtOnce)
{
    using enum TStdMeasurement;
    ASSERT_EQ(Connect(AddSource("A")), ConnectDone);
    TBufferSource *b = AddSource("B");
    b->Samples<double>()[3] = 20;
    ASSERT_EQ(Connect(b), ConnectDone);

    // Both sources are connected and filled before the row exists, so Add itself has to compute
    // the cells: 7 from the ramp and 20 from the altered sample.
    Collection->Add(smMax);
    const std::int32_t row = Row(smMax);
    ASSERT_EQ(row, 0);
    // Post-trigger samples only; there are none before the trigger here.
    EXPECT_EQ(Collection->GetSourceValueFromArray(row, 0), 7);
    EXPECT_EQ(Collection->GetSourceValueFromArray(row, 1), 20);
    EXPECT_EQ(Collection->GetUnitStr(row, 0), u"V");

    // Writing into the buffer tells the collection nothing. The notification after it makes the
    // collection compute again, and 20 becomes 30.
    b->Samples<double>()[3] = 30;
    b->Changed(ChangeNewData);
    EXPECT_EQ(Collection->GetSourceValueFromArray(row, 1), 30);
}

TEST_F(TValueCollectionTest, DisablingACellClearsItAndEnablingRecomputesOnlyItsSource)
{
    using enum TStdMeasurement;
    ASSERT_EQ(Connect(AddSource("A")), ConnectDone);
    ASSERT_EQ(Connect(AddSource("B")), ConnectDone);
    Collection->Add(smMin);
    Collection->Add(smMax);
    const std::int32_t max = Row(smMax);

    // Connecting and adding may have raised notices of their own, so the counter starts again
    // here.
    Rec.ValueNotices = 0;
    Collection->SetMeasurementEnabled(max, 1, false);
    EXPECT_TRUE(std::isnan(Collection->GetSourceValueFromArray(max, 1)));
    EXPECT_EQ(Rec.ValueNotices, 0);
    EXPECT_EQ(Collection->GetValueStr(max, 1), u"-");
    // New data of source 1 has to pass over the disabled cell; otherwise a value would return
    // behind the dash.
    Sources[1]->Changed(ChangeNewData);
    EXPECT_TRUE(std::isnan(Collection->GetSourceValueFromArray(max, 1))) << "never computed";

    // Earlier computations are dropped from the map, so what it holds afterwards comes from
    // enabling the cell: one run for source 1 and none for source 0.
    Rec.ComputeCount.clear();
    Collection->SetMeasurementEnabled(max, 1, true);
    EXPECT_EQ(Collection->GetSourceValueFromArray(max, 1), 7);
    EXPECT_EQ(Rec.ComputeCount[1], 1);
    EXPECT_EQ(Rec.ComputeCount[0], 0);
}

TEST_F(TValueCollectionTest, CellsOutsideTheTableReadEmptyAndAreNeverWritten)
{
    using enum TStdMeasurement;
    ASSERT_EQ(Connect(AddSource("A")), ConnectDone);
    Collection->Add(smMax);
    // With one row and one source the sole valid cell is (0, 0); the four pairs lie one step past
    // each of its sides.
    for (const auto &[row, source] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        SCOPED_TRACE(std::to_string(row) + "," + std::to_string(source));
        EXPECT_TRUE(std::isnan(Collection->GetSourceValueFromArray(row, source)));
        EXPECT_FALSE(Collection->GetMeasurementEnabled(row, source));
        EXPECT_EQ(Collection->GetUnitFromArray(row, source), u"");
        EXPECT_TRUE(std::isnan(Collection->GetBoundsFromArray(row, source).rLow));
        EXPECT_EQ(Collection->GetValueUnitStr(row, source), u"");
        // A write outside the table is dropped and must not land in a neighbouring cell, which the
        // check of (0, 0) after the loop confirms.
        Collection->SetMeasurementEnabled(row, source, false);
    }
    EXPECT_TRUE(Collection->GetMeasurementEnabled(0, 0));
    // GetMeasurement leaves the caller's record as it was when the row does not exist, so a caller
    // that needs to notice this can preset the record, as done here with 77.
    TMeasurement untouched{77, {}, u"x"};
    Collection->GetMeasurement(5, untouched);
    EXPECT_EQ(untouched.nStdNum, 77);
    Collection->RemoveMeasurement(3);
    EXPECT_EQ(Collection->GetMeasurementCount(), 1);
}

// Members form a set, so the second Add changes nothing and a single Remove clears both the row
// and the set.
TEST_F(TValueCollectionTest, AddingAMemberTwiceKeepsOneRow)
{
    using enum TStdMeasurement;
    Collection->Add(smRMS);
    Collection->Add(smRMS);
    EXPECT_EQ(RowMembers(), std::vector<std::int32_t>{static_cast<std::int32_t>(smRMS)});
    Collection->Remove(smRMS);
    EXPECT_EQ(Collection->GetMeasurementCount(), 0);
    EXPECT_TRUE(Collection->GetStdMeasurements().Empty());
}

// A new collection takes the domain of its first source, with one notice. After that a time source
// gets ConnectNotCompatible, while a further frequency source is still accepted.
TEST_F(TValueCollectionTest, TheFirstSourceSetsTheDomainAndTheOtherDomainIsRefused)
{
    Collection->OnDomainChanged = TNotifyEvent(&Rec, &TRecorder::Count);
    ASSERT_EQ(Connect(AddSource("F", TDomain::dmFrequency)), ConnectDone);
    EXPECT_EQ(Collection->Domain(), TDomain::dmFrequency);
    EXPECT_EQ(Rec.Notices, 1);
    EXPECT_EQ(Connect(AddSource("T", TDomain::dmTime)), ConnectNotCompatible);
    EXPECT_EQ(Connect(AddSource("F2", TDomain::dmFrequency)), ConnectDone);
}

TEST_F(TValueCollectionTest, HorizontalCursorPositionsAreStoredSorted)
{
    using enum TStdMeasurement;
    ASSERT_EQ(Connect(AddSource("A")), ConnectDone);
    // smTop is allowed only with the horizontal cursors, so this has to come before Add; otherwise
    // there would be no row and Row would return -1.
    Collection->SetUseAxisBoundsRange(true);
    Collection->Add(smTop);
    Collection->SetVisisbleAxisBounds(Sources[0].Get(), 0, 10, /*bOnlyWhenCurrentRangeValid=*/true);
    Collection->SetHorizontalCursorPositions(0.8, 0.2);
    EXPECT_EQ(Collection->HorizontalCursorPositions(), (TBounds{0.2, 0.8}));
    const double top = Collection->GetSourceValueFromArray(Row(smTop), 0);
    EXPECT_FALSE(std::isnan(top));
    Rec.ValueNotices = 0;
    // After sorting, this pair equals the stored one, so no value notice goes out.
    Collection->SetHorizontalCursorPositions(0.2, 0.8);
    EXPECT_EQ(Rec.ValueNotices, 0);
}

TEST_F(TValueCollectionTest, VisibleAxisBoundsOfANewSourceAreZeroAndNaNBoundsWaitForValidOnes)
{
    using enum TStdMeasurement;
    Collection->SetUseAxisBoundsRange(true);
    Collection->Add(smTop);
    ASSERT_EQ(Connect(AddSource("A")), ConnectDone);
    EXPECT_EQ(Collection->VisibleAxisBounds(0), (TBounds{0, 0}));
    EXPECT_EQ(Collection->GetSourceValueFromArray(0, 0), 0) << "until the graph sets bounds";
    const double nan = std::nan("");
    // NaN marks the current range as invalid. The conditional call that follows then leaves it
    // alone, and the later call with false writes 1 and 2 regardless.
    Collection->SetVisisbleAxisBounds(Sources[0].Get(), nan, nan, false);
    Collection->SetVisisbleAxisBounds(Sources[0].Get(), 1, 2, /*bOnlyWhenCurrentRangeValid=*/true);
    EXPECT_TRUE(std::isnan(Collection->VisibleAxisBounds(0).rLow));
    Collection->SetVisisbleAxisBounds(Sources[0].Get(), 1, 2, false);
    EXPECT_EQ(Collection->VisibleAxisBounds(0), (TBounds{1, 2}));
    TBufferSource *other = AddSource("B");
    Collection->SetVisisbleAxisBounds(other, 5, 6, false); // not connected
    EXPECT_TRUE(std::isnan(Collection->VisibleAxisBounds(1).rLow)) << "no entry";
}

TEST_F(TValueCollectionTest, SettingTheSetAddsAllowedMembersInOrdinalOrderAndRemovesFromTheEnd)
{
    using enum TStdMeasurement;
    // smLeft needs a sub-range; smTop the horizontal cursors: neither is allowed now.
    Collection->OnMeasurementRemoving = TNotifyIndex(&Rec, &TRecorder::Removing);
    // The order of the argument does not matter: of the six members the four allowed ones get rows
    // in enum order, which gives max, min, RMS, frequency.
    Collection->SetStdMeasurements({smFrequency, smLeft, smMax, smTop, smRMS, smMin});
    EXPECT_EQ(RowMembers(),
              (std::vector<std::int32_t>{static_cast<std::int32_t>(smMax),
                                         static_cast<std::int32_t>(smMin),
                                         static_cast<std::int32_t>(smRMS),
                                         static_cast<std::int32_t>(smFrequency)}));
    Collection->SetStdMeasurements({smMax, smFrequency});
    // Row 2 (RMS) goes before row 1 (min). Removing from the end keeps the numbers of the rows
    // still to be removed valid. Frequency then moves from row 3 to row 1.
    EXPECT_EQ(Rec.RemovingRows, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(Row(smFrequency), 1);
    Collection->Add(smMean);
    // A single Add puts its row after the two that are left.
    EXPECT_EQ(Row(smMean), 2);
}

TEST_F(TValueCollectionTest, SubRangeMembersStayWhenTheSubRangeGoesOffUntilTheyMayNoLonger)
{
    using enum TStdMeasurement;
    Collection->OnAllowedStdMeasurementsChanged = TNotifyEvent(&Rec, &TRecorder::Count);
    Collection->SetUseSubRange(true);
    Collection->SetStdMeasurements({smLeft, smSlope, smMax});
    // Switching the sub-range off keeps the rows of smLeft and smSlope, and the set of allowed
    // members does not count as changed.
    Collection->SetUseSubRange(false);
    EXPECT_EQ(Collection->GetMeasurementCount(), 3);
    EXPECT_EQ(Rec.Notices, 0);
    Collection->SetCanEnableSubRange(true);
    // Taking the permission away is what removes the two sub-range rows. smMax does not depend on
    // it and stays.
    Collection->SetCanEnableSubRange(false);
    EXPECT_EQ(RowMembers(), std::vector<std::int32_t>{static_cast<std::int32_t>(smMax)});
    EXPECT_EQ(Rec.Notices, 2);
}

TEST_F(TValueCollectionTest, TheAddCommandIsEnabledWhileAnAllowedMemberHasNoRow)
{
    using enum TStdMeasurement;
    // Asks for the command anew each time, since its state depends on the rows at the moment of
    // the call.
    const auto addEnabled = [&] {
        return Collection->Command(TValueCollectionCommandKind::AddMeasurements).Enabled;
    };
    EXPECT_TRUE(addEnabled());
    // With two allowed members the end is easy to reach: one row leaves smMin missing, two rows
    // leave nothing to add, and removing row 0 makes smMax available again.
    Collection->SetAllowedStdMeasurements({smMax, smMin});
    Collection->Add(smMax);
    EXPECT_TRUE(addEnabled());
    EXPECT_EQ(Collection->MissingStdMeasurements(), std::vector<TStdMeasurement>{smMin});
    Collection->Add(smMin);
    EXPECT_FALSE(addEnabled());
    Collection->RemoveMeasurement(0);
    EXPECT_TRUE(addEnabled());
    const TValueCollectionCommand copy =
        Collection->Command(TValueCollectionCommandKind::CopyToClipboard);
    EXPECT_EQ(copy.ImageIndex, 1);
    EXPECT_EQ(copy.Caption, UITexts.GetItem(0x1001B4));
    EXPECT_EQ(Collection->Command(TValueCollectionCommandKind::DBmReferenceResistance).Caption,
              u"Impedance...");
}

TEST_F(TValueCollectionTest, DBmReferenceResistanceTakesOnlyPositiveValues)
{
    // NaN compares false with any number, so a test for a value <= 0 would let it through. A
    // refused value leaves the former 600 in place.
    for (const double bad : {0.0, -5.0, std::nan("")}) {
        Collection->SetDBmRefResistance(bad);
        EXPECT_EQ(Collection->DBmRefResistance(), 600);
    }
    Collection->SetDBmRefResistance(50);
    EXPECT_EQ(Collection->DBmRefResistance(), 50);
}

// The bytes of the field `id` in the saved chunk stream, header included; empty when absent.
std::vector<std::uint8_t> FieldBytes(TMemoryStream &stream, const char *id)
{
    const std::uint8_t *begin = stream.Memory();
    const std::uint8_t *end = begin + stream.Size();
    // Takes the first place where the four letters occur, without walking the chunks, so the id
    // must not turn up earlier as data.
    const std::uint8_t *at = std::search(begin, end, id, id + 4);
    if (at == end) {
        return {};
    }
    // The size is little-endian and excludes the 8 bytes of id and size: 0C 00 00 00 means 12, so
    // 20 bytes are returned. The top byte is cast first because shifting it as an int could run
    // into the sign bit.
    const std::uint32_t size =
        at[4] | at[5] << 8 | at[6] << 16 | static_cast<std::uint32_t>(at[7]) << 24;
    return {at, at + 8 + size};
}

class TSavedCollection : public TValueCollectionTest
{
protected:
    // Runs before Stream is destroyed. The chunk stream works on Stream, so it has to be freed
    // first.
    ~TSavedCollection() override
    {
        if (IFF != nullptr) {
            IFF->Free();
        }
    }
    void Save()
    {
        // The former chunk stream is still bound to Stream, so it goes before the buffer is
        // emptied. A Save thus replaces IFF and Chunk, and code that kept the old ones has to take
        // the new ones.
        if (IFF != nullptr) {
            IFF->Free();
        }
        Stream.Clear();
        IFF = CreateObject<TIFFStream>(&Stream, false, false);
        Chunk = IFF->Root();
        bool parent = true;
        (void)Collection->SaveToIFFStream(IFF, Chunk, parent, 0);
    }
    // Reads from the chunk that the last Save left open, including edits made to it since, so a
    // Save has to come first.
    void Load() { (void)Collection->LoadFromIFFStream(IFF, Chunk, 0); }

    TMemoryStream Stream;
    TIFFStream *IFF = nullptr;
    PChunkItem Chunk = nullptr;
};

TEST_F(TSavedCollection, TheDefaultCursorSetIsWrittenByCodesWithoutDefaultFields)
{
    Collection->SetStdMeasurements(GetDefaultCursorStdMeasurements());
    Save();
    // The id DWAR, the size 12, then the 32-bit codes 2, 3 and 7 with the low byte first: one code
    // for each member of the set.
    EXPECT_EQ(FieldBytes(Stream, "DWAR"),
              (std::vector<std::uint8_t>{0x44, 0x57, 0x41, 0x52, 0x0C, 0, 0, 0, 2, 0,
                                         0,    0,    3,    0,    0,    0, 7, 0, 0, 0}));
    // The data range is written even at its default, while the domain and the resistance are left
    // out when unchanged.
    EXPECT_EQ(FieldBytes(Stream, "MDR "),
              (std::vector<std::uint8_t>{0x4D, 0x44, 0x52, 0x20, 4, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_TRUE(FieldBytes(Stream, "DOMN").empty());
    EXPECT_TRUE(FieldBytes(Stream, "DBMZ").empty());
}

TEST_F(TSavedCollection, NoRowsWriteAnEmptyListWhichEmptiesTheSetOnLoad)
{
    using enum TStdMeasurement;
    // With no rows the field is still written, as a bare header with size 0. Loading it clears the
    // set, whereas a chunk without the field leaves the rows as they are.
    Save();
    EXPECT_EQ(FieldBytes(Stream, "DWAR"),
              (std::vector<std::uint8_t>{0x44, 0x57, 0x41, 0x52, 0, 0, 0, 0}));
    Collection->SetStdMeasurements({smMax});
    Load();
    EXPECT_TRUE(Collection->GetStdMeasurements().Empty());
}

TEST_F(TSavedCollection, ChangedFieldsReadBack)
{
    using enum TStdMeasurement;
    Collection->SetDBmRefResistance(50);
    Collection->SetMeasurementDataRange(TMeasurementDataRange::mdrAllSamples);
    Collection->SetStdMeasurements({smMax, smPower});
    Save();
    // 8 bytes of header and 8 of the double.
    EXPECT_EQ(FieldBytes(Stream, "DBMZ").size(), 16u);
    // Each value is moved away from the saved one before loading, so a match has to come from the
    // stream.
    Collection->SetDBmRefResistance(600);
    Collection->SetMeasurementDataRange(TMeasurementDataRange::mdrPreSamplesOnly);
    Collection->SetStdMeasurements({});
    Load();
    EXPECT_EQ(Collection->DBmRefResistance(), 50);
    EXPECT_EQ(Collection->MeasurementDataRange(), TMeasurementDataRange::mdrAllSamples);
    EXPECT_EQ(Collection->GetStdMeasurements(), (TStdMeasurements{smMax, smPower}));
}

TEST_F(TSavedCollection, LoadingIgnoresFieldsOutOfRangeOrTooShort)
{
    using enum TStdMeasurement;
    Collection->SetStdMeasurements({smMax});
    // 50 differs from the default 600, so the cases can tell a value that was kept from one reset
    // to its default.
    Collection->SetDBmRefResistance(50);
    Save();
    TIFFHelper fields(IFF, Chunk);
    // Edit spoils one field of a fresh save, and What names the case in a failure message. The
    // other members are the state expected after loading.
    struct TCase
    {
        const char *What;
        std::function<void()> Edit;
        TDomain Domain;
        double DBm;
        TStdMeasurements Set;
    };
    // Shorter than a whole domain value, so loading has to skip the field instead of reading past
    // its end.
    const std::uint8_t shortBytes[2] = {1, 0};
    const std::uint8_t codes[6] = {2, 0, 0, 0, 99, 0};
    const std::vector<TCase> cases = {
        {"domain 2",
         [&] { fields.WriteLongInt(TFourChars::FromText("DOMN"), 2, true); },
         TDomain::dmTime,
         50,
         {smMax}},
        {"short domain",
         [&] { fields.Write(TFourChars::FromText("DOMN"), shortBytes, 2, true); },
         TDomain::dmTime,
         50,
         {smMax}},
        {"zero resistance",
         [&] { fields.WriteDouble(TFourChars::FromText("DBMZ"), 0, true); },
         TDomain::dmTime,
         50,
         {smMax}},
        {"infinite resistance",
         [&] { fields.WriteDouble(TFourChars::FromText("DBMZ"), INFINITY, true); },
         TDomain::dmTime,
         50,
         {smMax}},
        {"no list",
         [&] { fields.Remove(TFourChars::FromText("DWAR")); },
         TDomain::dmTime,
         50,
         {smMax}},
        {"one code and a half",
         [&] { fields.Write(TFourChars::FromText("DWAR"), codes, 6, true); },
         TDomain::dmTime,
         50,
         {smMaxMinMin}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.What);
        Collection->SetStdMeasurements({smMax});
        Collection->SetDBmRefResistance(50);
        Save();
        // Save has replaced IFF and Chunk, so the helper is pointed at the new ones before the
        // edit.
        fields.SetIFFChunk(IFF, Chunk);
        c.Edit();
        Load();
        EXPECT_EQ(Collection->Domain(), c.Domain);
        EXPECT_EQ(Collection->DBmRefResistance(), c.DBm);
        EXPECT_EQ(Collection->GetStdMeasurements(), c.Set);
    }
}

TEST_F(TValueCollectionTest, ClipboardLinesHoldValueAndUnitColumnsAndDashesForDisabledCells)
{
    using enum TStdMeasurement;
    ASSERT_EQ(Connect(AddSource("A")), ConnectDone);
    ASSERT_EQ(Connect(AddSource("B")), ConnectDone);
    Collection->SetStdMeasurements({smMax, smMin});
    const std::int32_t max = Row(smMax);
    const std::int32_t min = Row(smMin);
    Collection->SetMeasurementEnabled(min, 1, false);
    Collection->OnGetClipboardText = TGetTextLines(&Rec, &TRecorder::AppendMore);
    std::vector<WideString> lines;
    Collection->GetClipboardText(lines);
    const WideString a = Collection->GetSourceName(0);
    const WideString b = Collection->GetSourceName(1);
    const WideString maxCaption = StdMeasurementCaption(smMax);
    const WideString minCaption = StdMeasurementCaption(smMin);
    // A source takes two columns, value and unit, so the header leaves an empty cell after each
    // source name. With two sources the header and the rows both have four tabs. A disabled cell
    // fills its two columns with dashes.
    const std::vector<WideString> expected = {
        UITexts.GetItem(0x100037) + u"\t" + a + u"\t\t" + b + u"\t",
        maxCaption + u"\t" + Collection->GetValueStr(max, 0) + u"\t"
            + Collection->GetUnitStr(max, 0) + u"\t" + Collection->GetValueStr(max, 1) + u"\t"
            + Collection->GetUnitStr(max, 1),
        minCaption + u"\t" + Collection->GetValueStr(min, 0) + u"\t"
            + Collection->GetUnitStr(min, 0) + u"\t-\t-",
        u"more"};
    EXPECT_EQ(lines, expected);
    EXPECT_NE(Collection->GetValueStr(max, 1), u"-");

    // Both cells of the minimum are now off, which leaves the header, the row of the maximum and
    // the handler's line.
    Collection->SetMeasurementEnabled(min, 0, false);
    lines.clear();
    Collection->GetClipboardText(lines);
    EXPECT_EQ(lines.size(), 3u) << "a row without an enabled cell is left out";
}

TEST_F(TValueCollectionTest, TheListViewFollowsSourcesRowsAndDisabledCells)
{
    using enum TStdMeasurement;
    TFakeListView view;
    ASSERT_EQ(Connect(AddSource("A")), ConnectDone);
    Collection->SetStdMeasurements({smMax, smMin, smRMS});
    // The view is attached between the two sources: it is first filled with the existing rows and
    // column, and then has to follow B as it connects.
    Collection->SetSourceListView(&view);
    ASSERT_EQ(Connect(AddSource("B")), ConnectDone);
    ASSERT_EQ(view.Columns.size(), 3u);
    EXPECT_EQ(view.Columns[0].Caption, UITexts.GetItem(0x100037));
    EXPECT_FALSE(view.Columns[0].Right);
    EXPECT_TRUE(view.Columns[1].Right && view.Columns[2].Right);
    EXPECT_EQ(view.Columns[2].Caption, Collection->GetSourceName(1));
    ASSERT_EQ(view.Items.size(), 3u);
    EXPECT_EQ(view.Items[0].Caption, StdMeasurementCaption(smMax));
    EXPECT_EQ(view.Items[0].Image, StdMeasurementImageIndex[static_cast<std::size_t>(smMax)]);
    EXPECT_EQ(view.Items[0].Sub,
              (std::vector<WideString>{Collection->GetValueUnitStr(0, 0),
                                       Collection->GetValueUnitStr(0, 1)}));
    EXPECT_EQ(Collection->GetSourceValueFromArray(0, 1), 7);

    Collection->SetMeasurementEnabled(1, 1, false);
    EXPECT_EQ(view.Items[1].Sub[1], u"-");
    // Enabling computes the cell again from the samples and gives 0, the start of the ramp, in
    // place of the dash.
    Collection->SetMeasurementEnabled(1, 1, true);
    EXPECT_EQ(view.Items[1].Sub[1], Collection->GetValueUnitStr(1, 1));
    EXPECT_EQ(Collection->GetSourceValueFromArray(1, 1), 0);

    Collection->Remove(smMin);
    EXPECT_EQ(view.Items.size(), 2u);
    (void)Collection->DisconnectSource(Sources[0].Get());
    EXPECT_EQ(view.Columns.size(), 2u);
    EXPECT_EQ(view.Items[1].Sub.size(), 1u);
    // Detaching empties the view. It also has to happen before the local view goes out of scope,
    // because the fixture disconnects the sources later and the collection could then call a dead
    // object.
    Collection->SetSourceListView(nullptr);
    EXPECT_TRUE(view.Items.empty() && view.Columns.empty());
}

TEST_F(TValueCollectionTest, TheDateTimeIsCommonOrZero)
{
    TBufferSource *a = AddSource("A");
    TBufferSource *b = AddSource("B");
    a->SetDateTime(45000.5);
    b->SetDateTime(45000.5);
    ASSERT_EQ(Connect(a), ConnectDone);
    EXPECT_EQ(Collection->DateTime(), 45000.5);
    // Source b gets another date before it connects, so the two differ and the common date is 0.
    // Once b is gone, the date of a counts again.
    b->SetDateTime(45001);
    ASSERT_EQ(Connect(b), ConnectDone);
    EXPECT_EQ(Collection->DateTime(), 0);
    (void)Collection->DisconnectSource(b);
    EXPECT_EQ(Collection->DateTime(), 45000.5);
}

TEST_F(TValueCollectionTest, ReleaseContainerFiresOnce)
{
    Collection->OnReleaseContainer = TNotifyEvent(&Rec, &TRecorder::Count);
    // The event is spent after the first call, so a handler that lets go of the collection does
    // not run a second time.
    Collection->ReleaseContainer();
    Collection->ReleaseContainer();
    EXPECT_EQ(Rec.Notices, 1);
}

} // namespace
} // namespace kelvara
