/*
 * Drives a sink meter through its public calls and compares its columns, display groups, menus,
 * window calls and stored chunks with exact expectations. The base fixture sets up the global
 * tables, hands out meters and sources and keeps them alive; a fake window writes the meter's row,
 * column and display calls into a log that the fixture owns. A derived fixture saves a meter into
 * a memory stream, where a test can inspect or alter the chunks before loading them into a second
 * meter. A loaded meter shows its stored columns only once sources connect, so those tests load
 * first, then connect, then compare.
 */
#include "display/meters/TSinkMeter.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/RangeVariant.h"
#include "common/RectRoutines.h"
#include "common/UnitTexts.h"
#include "display/meters/MeterTestSupport.h"
#include "display/meters/TMeterGaugeModel.h"
#include "display/meters/TMeterSegmentModel.h"
#include "foundation/IJxProperty.h"
#include "foundation/TJxInterfaceItemListObjectForward.h"
#include "platform/rtl/TMemoryStream.h"
#include "signals/TObjectDrag.h"
#include "support/CatalogueTexts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using signal_test::TBufferSource;

// A window that records what the meter tells it.
class TFakeMeterWindow final : public TMeterWindow
{
public:
    explicit TFakeMeterWindow(std::vector<std::string> &log)
        : Log(log)
    {}
    void SetCaption(const WideString &caption) override { Caption = caption; }
    void SetBackGroundColor(TColor color) override { Color = color; }
    void SetAlwaysOnTop(bool value) override { OnTop = value; }
    TRect BoundsRect() const override { return Bounds; }
    void SetBoundsRect(const TRect &bounds) override { Bounds = bounds; }
    bool HasForm() const override { return true; }
    void AddRow() override { Log.push_back("row"); }
    void AddColumn(std::int32_t row, ISource *) override
    {
        // Only the row is logged, so a test can tell where a column went but not which source it
        // belongs to.
        Log.push_back("column in " + std::to_string(row));
    }
    void RemoveColumn(std::int32_t column) override
    {
        Log.push_back("remove column " + std::to_string(column));
    }
    void AddDisplay(std::int32_t, TCustomMeterDisplayModel &, TCustomMeterDisplayModel *replaced)
        override
    {
        // A non-null `replaced` means that the new display takes over an existing tile, and the
        // log tells that apart from a plain addition.
        Log.push_back(replaced != nullptr ? "replace display" : "display");
    }
    void RemoveDisplay(std::int32_t, TCustomMeterDisplayModel &) override
    {
        Log.push_back("remove display");
    }
    // These four notifications leave no log entry, so tests comparing the whole log do not depend
    // on how often they come.
    void ColumnChanged(std::int32_t) override {}
    void SourceChanged(std::int32_t, std::uint32_t) override {}
    void CaptionSettingsChanged() override {}
    void LayoutRows() override {}

    // Refers to the fixture's log, so the entries outlive the window that wrote them.
    std::vector<std::string> &Log;
    WideString Caption;
    // Differs from the black a new meter uses, so finding black here proves that the meter passed
    // its colour on. `OnTop` starts false for the same reason.
    TColor Color = 0x123456;
    bool OnTop = false;
    TRect Bounds{0, 0, 10, 10};
};

class TSinkMeterTest : public ::testing::Test
{
protected:
    // The meter comes last because it is built on top of the texts, the variant type and the
    // presets. The destructor undoes the presets, the type and the unit texts in the opposite
    // order.
    TSinkMeterTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
        RegisterRangeVariantType();
        CreateMeterSettingsPresets();
        Meter = NewMeter();
    }
    ~TSinkMeterTest() override
    {
        // `Meters` holds plain pointers that are kept alive by `Refs`, so this loop has to run
        // before `Refs` is cleared.
        for (TSinkMeter *meter : Meters) {
            (void)meter->DisconnectSources();
        }
        // Cleared by hand because members are destroyed only after this body ends, by which time
        // the presets and unit texts are already gone.
        Refs.clear();
        Sources.clear();
        // The installed factory captures this fixture, so it must not stay registered once the
        // fixture is destroyed.
        SetMeterWindowFactory(nullptr);
        SetDesktopRectFunction(nullptr);
        FreeMeterSettingsPresets();
        UnregisterRangeVariantType();
        DoneUnitTexts();
    }

    // Returns a plain pointer for convenience; the reference stored in `Refs` keeps the meter
    // alive until the fixture ends.
    TSinkMeter *NewMeter()
    {
        TSinkMeter *meter = CreateObject<TSinkMeter>();
        Refs.emplace_back(static_cast<ISink *>(meter));
        Meters.push_back(meter);
        return meter;
    }
    TBufferSource *AddSource(const char *name, TDomain domain = TDomain::dmTime)
    {
        return meter_test::AddSource(Sources, name, domain);
    }
    // Call this before a meter's first source connects, since that is when the window is made.
    void InstallFakeWindows()
    {
        SetMeterWindowFactory([this](TSinkMeter &, bool) {
            auto window = std::make_unique<TFakeMeterWindow>(WindowLog);
            // The plain pointer is taken before ownership leaves with the return value. It always
            // names the window made last, so with two meters it is the second one's, and it
            // dangles once that window is destroyed.
            Window = window.get();
            return window;
        });
    }
    // Each entry of a column as "measurement:type type ...".
    static std::vector<std::string> Entries(const TSinkMeter &meter, std::size_t column)
    {
        std::vector<std::string> result;
        for (const TDisplayMeasurement &entry : meter.Columns()[column]->DisplayMeasurements) {
            std::string text = std::to_string(static_cast<int>(entry.Measurment)) + ":";
            for (const TCustomMeterDisplayModel *display : entry.DisplayLst) {
                // The type digits follow each other without a separator: an entry with a display
                // of type 0 and then one of type 1 ends in ":01".
                text += std::to_string(display->DisplayType());
            }
            result.push_back(text);
        }
        return result;
    }
    // Builds the expected text in the form `Entries` produces, so that tests name the measurement
    // instead of its number.
    static std::string Code(TStdMeasurement m, const std::string &types)
    {
        return std::to_string(static_cast<int>(m)) + ":" + types;
    }

    TSinkMeter *Meter = nullptr;
    std::vector<TSinkMeter *> Meters;
    std::vector<TComPtr<ISink>> Refs;
    std::vector<TComPtr<ISource>> Sources;
    std::vector<std::string> WindowLog;
    TFakeMeterWindow *Window = nullptr;
};

TEST_F(TSinkMeterTest, ANewMeterStartsWithItsDocumentedState)
{
    using enum TStdMeasurement;
    EXPECT_TRUE(Meter->AlwaysOnTop());
    EXPECT_EQ(Meter->GetImageIndex(), 91);
    EXPECT_EQ(Meter->GetStdMeasurements(), (TStdMeasurements{smRMS, smMean}));
    // Looks at the lowest seven bits of the mask; none of them may be allowed, even with no source
    // connected yet.
    EXPECT_EQ(StdMeasurementsToMask(Meter->AllowedStdMeasurements()) & 0x7F, 0u);
    EXPECT_EQ(Meter->GetClassGUID(), TGUID::FromText("{4AD8C86D-34A7-42FB-B57B-ABFF397F831D}"));
    // A meter enters the global list when it is created, before it has a source or a window.
    EXPECT_NE(std::find(MeterList().begin(), MeterList().end(), Meter), MeterList().end());
    EXPECT_EQ(Meter->Settings().BackGroundColor(), clBlack);
}

TEST_F(TSinkMeterTest, ColumnsTakeTheDefaultSetAndLaterColumnsTheMeterSet)
{
    using enum TStdMeasurement;
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    ASSERT_EQ(Meter->Columns().size(), 1u);
    EXPECT_EQ(Entries(*Meter, 0), (std::vector<std::string>{Code(smRMS, "0"), Code(smMean, "0")}));

    // Adding a display to column 0 also widens the meter's own set, which is why source B starts
    // with three entries although A started with two.
    Meter->AddDisplay(0, smFrequency);
    ASSERT_EQ(Meter->ConnectSource(AddSource("B")), 0);
    EXPECT_EQ(Entries(*Meter, 1),
              (std::vector<std::string>{
                  Code(smRMS, "0"), Code(smMean, "0"), Code(smFrequency, "0")}));
    // Values reach the displays.
    const double rms = Meter->Columns()[1]->DisplayMeasurements[0].DisplayLst[0]->Value();
    // 4.1833 is the square root of 17.5, the mean square of the test samples; the tolerance covers
    // the rounding of the written figure.
    EXPECT_NEAR(rms, 4.1833, 1e-3);
}

TEST_F(TSinkMeterTest, DisplaysAreAddedRemovedMovedAndRetyped)
{
    using enum TStdMeasurement;
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    ASSERT_EQ(Meter->ConnectSource(AddSource("B")), 0);
    // Mean square aside, RMS is already shown here, so the new display joins its entry, giving
    // "00", and no third entry appears.
    Meter->AddDisplay(0, smRMS);
    EXPECT_EQ(Entries(*Meter, 0), (std::vector<std::string>{Code(smRMS, "00"), Code(smMean, "0")}));

    // One action with the state expected after it: `Column0` describes the first column only,
    // while `Set` covers the whole meter, including what column B still shows.
    struct TStep
    {
        const char *What;
        std::function<void()> Run;
        std::vector<std::string> Column0;
        TStdMeasurements Set;
    };
    // Looks the display up at the moment a step runs. The indexes therefore refer to the state the
    // previous steps left, and no reference is held across a step that may replace or remove the
    // display.
    auto display = [this](std::size_t entry, std::size_t index) -> TCustomMeterDisplayModel & {
        return *Meter->Columns()[0]->DisplayMeasurements[entry].DisplayLst[index];
    };
    // The steps build on each other and cannot be reordered or run alone. The last two make the
    // same call: first entry 1 is the mean, and once that has gone entry 1 is the period.
    const std::vector<TStep> steps{
        {"removing one of two keeps the measurement",
         [&] { Meter->RemoveDisplay(display(0, 1)); },
         {Code(smRMS, "0"), Code(smMean, "0")},
         {smRMS, smMean}},
        {"a new measurement joins the set",
         [&] { Meter->AddDisplay(0, smMax); },
         {Code(smRMS, "0"), Code(smMean, "0"), Code(smMax, "0")},
         {smRMS, smMean, smMax}},
        {"switching to a shown measurement joins its group and empties the old one",
         [&] { Meter->ShowMeasurement(display(2, 0), smMean); },
         {Code(smRMS, "0"), Code(smMean, "00")},
         {smRMS, smMean}},
        {"switching to a new one adds an entry",
         [&] { Meter->ShowMeasurement(display(1, 1), smPeriod); },
         {Code(smRMS, "0"), Code(smMean, "0"), Code(smPeriod, "0")},
         {smRMS, smMean, smPeriod}},
        {"a gauge is appended after the other displays of its measurement",
         [&] {
             // A second RMS display is needed to see the move: retyping the first of "00" gives
             // "01", where keeping its place in the group would give "10".
             Meter->AddDisplay(0, smRMS);
             Meter->SetDisplayType(display(0, 0), 1);
         },
         {Code(smRMS, "01"), Code(smMean, "0"), Code(smPeriod, "0")},
         {smRMS, smMean, smPeriod}},
        {"removing the last display switches the measurement off; B still shows it",
         [&] { Meter->RemoveDisplay(display(1, 0)); },
         {Code(smRMS, "01"), Code(smPeriod, "0")},
         {smRMS, smMean, smPeriod}},
        {"a measurement no column shows leaves the set",
         [&] { Meter->RemoveDisplay(display(1, 0)); },
         {Code(smRMS, "01")},
         {smRMS, smMean}},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.What);
        step.Run();
        EXPECT_EQ(Entries(*Meter, 0), step.Column0);
        EXPECT_EQ(Meter->GetStdMeasurements(), step.Set);
        // The flat list `Displays` and the groups must describe the same tiles. After the gauge
        // step the groups hold 2 + 1 + 1 displays, so the list must hold 4.
        std::size_t count = 0;
        for (const auto &entry : Meter->Columns()[0]->DisplayMeasurements) {
            count += entry.DisplayLst.size();
        }
        EXPECT_EQ(Meter->Columns()[0]->Displays.size(), count);
    }
}

TEST_F(TSinkMeterTest, RetypingKeepsPlaceAndColour)
{
    InstallFakeWindows();
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    TCustomMeterDisplayModel &first = *Meter->Columns()[0]->Displays[0];
    first.SetDisplayColor(0x00FF00);
    // Drops the entries made while connecting, leaving just those caused by the retyping.
    WindowLog.clear();
    Meter->SetDisplayType(first, 1);
    // Fetched again because retyping puts a different object in this place; `first` must not be
    // used after the call.
    const TCustomMeterDisplayModel &gauge = *Meter->Columns()[0]->Displays[0];
    EXPECT_EQ(gauge.DisplayType(), 1u);
    EXPECT_EQ(gauge.DisplayColor(), 0x00FF00u);
    // A single entry shows that the tile was exchanged in one call, not removed and then added,
    // which could have cost it its place.
    EXPECT_EQ(WindowLog, (std::vector<std::string>{"replace display"}));
}

TEST_F(TSinkMeterTest, MenusOfferOnlyWhatTheFirstSourcesDomainAllows)
{
    using enum TStdMeasurement;
    for (const TDomain domain : {TDomain::dmTime, TDomain::dmFrequency}) {
        SCOPED_TRACE(static_cast<int>(domain));
        // Each domain gets a fresh meter, because the first source connected decides what the
        // menus offer.
        TSinkMeter *meter = NewMeter();
        ASSERT_EQ(meter->ConnectSource(AddSource("A", domain)), 0);
        const TStdMeasurements allowed = meter->CurrentlyAllowedStdMeasurements();
        const TMeterColumnMenuState column = meter->ColumnMenuState(0);
        const TMeterDisplayMenuState display =
            meter->DisplayMenuState(*meter->Columns()[0]->Displays[0]);
        EXPECT_TRUE(column.AddDisplayEnabled);
        for (unsigned k = 0; k < StdMeasurementCount; ++k) {
            const auto m = static_cast<TStdMeasurement>(k);
            EXPECT_EQ(column.AddDisplayVisible[k], allowed.Contains(m)) << k;
            EXPECT_EQ(display.MeasurementVisible[k], allowed.Contains(m)) << k;
            // The measurements up to `smSlope` must stay hidden in both domains, whatever the
            // allowed set contains.
            if (k <= static_cast<unsigned>(smSlope)) {
                EXPECT_FALSE(column.AddDisplayVisible[k]) << k;
                EXPECT_FALSE(display.MeasurementVisible[k]) << k;
            }
        }
        EXPECT_TRUE(display.TypeChecked[0]);
        EXPECT_FALSE(display.TypeChecked[1]);
        const TStdMeasurement shown = meter->Columns()[0]->DisplayMeasurements[0].Measurment;
        // The tick is required only when the menu offers the measurement; a shown measurement that
        // the domain does not allow passes without one.
        EXPECT_TRUE(display.MeasurementChecked[static_cast<std::size_t>(shown)] || !allowed.Contains(shown));
        (void)meter->DisconnectSources();
    }
}

TEST_F(TSinkMeterTest, DragsOfAnIncompatibleSourceAreRefusedAndCompatibleOnesConnect)
{
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    TObjectDrag mixed;
    mixed.AddObject(static_cast<ISource *>(AddSource("B")));
    mixed.AddObject(static_cast<ISource *>(AddSource("F", TDomain::dmFrequency)));
    // One unsuitable source refuses the whole drag, even though B alone would match the time
    // domain of A.
    EXPECT_FALSE(Meter->AcceptsDrag(mixed));
    // An empty drag has nothing incompatible in it but is refused as well.
    EXPECT_FALSE(Meter->AcceptsDrag(TObjectDrag()));
    TObjectDrag one;
    one.AddObject(static_cast<ISource *>(AddSource("C")));
    ASSERT_TRUE(Meter->AcceptsDrag(one));
    Meter->DropSources(one);
    // One column from A and one from C: asking about the refused drags has connected nothing.
    EXPECT_EQ(Meter->Columns().size(), 2u);
}

TEST_F(TSinkMeterTest, TheWindowComesWithTheFirstSourceAndGoesWithTheLast)
{
    InstallFakeWindows();
    TBufferSource *a = AddSource("A");
    ASSERT_EQ(Meter->ConnectSource(a), 0);
    ASSERT_NE(Meter->Window(), nullptr);
    EXPECT_TRUE(Window->OnTop);
    EXPECT_EQ(Window->Color, clBlack);
    EXPECT_FALSE(Window->Caption.empty());
    // The order counts: the row must exist before the column, and the column before its two
    // displays, RMS and mean.
    EXPECT_EQ(WindowLog,
              (std::vector<std::string>{"row", "column in 0", "display", "display"}));
    Meter->SetAlias(u"Volts");
    EXPECT_EQ(Window->Caption, u"Volts");
    (void)Meter->DisconnectSource(a);
    // Asks the meter, not the fixture's `Window`, which no longer points to a usable object here.
    EXPECT_EQ(Meter->Window(), nullptr);
    EXPECT_NE(std::find(MeterList().begin(), MeterList().end(), Meter), MeterList().end());
}

// The bytes of the first chunk `id` in the stream, header included; empty when absent.
std::vector<std::uint8_t> ChunkBytes(TMemoryStream &stream, const char *id)
{
    const std::uint8_t *begin = stream.Memory();
    const std::uint8_t *end = begin + stream.Size();
    // Compares plain bytes without walking the chunk tree, so the first place where the four
    // letters occur is taken.
    const std::uint8_t *at = std::search(begin, end, id, id + 4);
    if (at == end) {
        return {};
    }
    // The size is stored lowest byte first, so 16, 0, 0, 0 reads as 16. The top byte is widened to
    // unsigned before the shift, as a value of 128 or more would not fit a signed int.
    const std::uint32_t size =
        at[4] | at[5] << 8 | at[6] << 16 | static_cast<std::uint32_t>(at[7]) << 24;
    // The size leaves out the 8 header bytes: a chunk holding two doubles has size 16 and comes
    // back as 24 bytes.
    return {at, at + 8 + size};
}

// The bytes of the first container of type `type`, from its "RIFF" header on.
std::vector<std::uint8_t> ContainerBytes(TMemoryStream &stream, const char *type)
{
    const std::uint8_t *begin = stream.Memory();
    const std::uint8_t *end = begin + stream.Size();
    const std::uint8_t *at = std::search(begin, end, type, type + 4);
    // The type stands behind the 4 letters of "RIFF" and 4 size bytes; with fewer than 8 bytes
    // before it there is no room for that header.
    if (at == end || at - begin < 8) {
        return {};
    }
    at -= 8;
    const std::uint32_t size =
        at[4] | at[5] << 8 | at[6] << 16 | static_cast<std::uint32_t>(at[7]) << 24;
    // At least 12 bytes remain from the header on, so the subtraction cannot wrap below zero. A
    // size reaching past the stream gives an empty result.
    if (size > static_cast<std::uint32_t>(end - at) - 8) {
        return {};
    }
    return {at, at + 8 + size};
}

// Keeps the last saved meter as an open chunk tree, so tests can edit stored values before loading
// them.
class TSavedMeter : public TSinkMeterTest
{
protected:
    // Runs before the members and the base fixture are destroyed, so the chunk stream is freed
    // while the memory stream it works on still exists.
    ~TSavedMeter() override
    {
        if (IFF != nullptr) {
            IFF->Free();
        }
    }
    // Every call discards the previous save, so chunk pointers taken from an earlier one must not
    // be used afterwards.
    void Save(TSinkMeter &meter)
    {
        if (IFF != nullptr) {
            IFF->Free();
        }
        Stream.Clear();
        IFF = CreateObject<TIFFStream>(&Stream, false, false);
        bool parent = true;
        PChunkItem root = IFF->Root();
        (void)meter.SaveToIFFStream(IFF, root, parent, 0);
        // The meter's own chunk is the first child of the root, and it is what the load functions
        // are given.
        Chunk = IFF->Root()->pDeeper;
    }

    TMemoryStream Stream;
    TIFFStream *IFF = nullptr;
    PChunkItem Chunk = nullptr;
};

TEST_F(TSavedMeter, DefaultsWriteNoAlwaysOnTopAndAnEmptyDisplay)
{
    // Without a resolution the RMS display takes the automatic prefix, its default.
    TBufferSource *a = AddSource("A");
    a->SetResolution(0);
    ASSERT_EQ(Meter->ConnectSource(a), 0);
    // Entry 1 is the mean; without it the column holds a single display, which keeps the expected
    // bytes short.
    Meter->RemoveDisplay(*Meter->Columns()[0]->DisplayMeasurements[1].DisplayLst[0]);
    Save(*Meter);
    EXPECT_TRUE(ChunkBytes(Stream, "ATOP").empty());
    EXPECT_TRUE(ChunkBytes(Stream, "RECT").empty());
    // The column's size of 16 is 4 bytes for its type plus 12 for the nested display. That
    // display's size of 4 covers its type alone, so no setting was written for it.
    EXPECT_EQ(ContainerBytes(Stream, "COL "),
              (std::vector<std::uint8_t>{'R', 'I', 'F', 'F', 16, 0, 0, 0, 'C', 'O', 'L', ' ',
                                         'R', 'I', 'F', 'F', 4,  0, 0, 0, 'D', 'I', 'S', 'P'}));
    Meter->SetAlwaysOnTop(false);
    Save(*Meter);
    EXPECT_EQ(ChunkBytes(Stream, "ATOP"),
              (std::vector<std::uint8_t>{'A', 'T', 'O', 'P', 4, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TSavedMeter, AStoredMeterComesBackAsItsSourcesConnect)
{
    using enum TStdMeasurement;
    InstallFakeWindows();
    TBufferSource *a = AddSource("A");
    TBufferSource *b = AddSource("B");
    ASSERT_EQ(Meter->ConnectSource(a), 0);
    ASSERT_EQ(Meter->ConnectSource(b), 0);
    // Column 1: RMS as a gauge of user range -1 .. 1 in green, mean with 5 digits.
    auto &entries = Meter->Columns()[1]->DisplayMeasurements;
    Meter->SetDisplayType(*entries[0].DisplayLst[0], 1);
    auto &gauge = static_cast<TMeterGaugeModel &>(*entries[0].DisplayLst[0]);
    gauge.ApplyUserRange(-1, 1);
    gauge.SetDisplayColor(0x00FF00);
    static_cast<TMeterSegmentModel &>(*entries[1].DisplayLst[0]).SetDigitCount(5);
    // A rectangle 300 wide and 200 high, far left of and above the desktop; it must be set before
    // saving to reach the file.
    Window->Bounds = {-5000, -5000, -4700, -4800};
    Save(*Meter);
    const std::vector<std::uint8_t> visr = ChunkBytes(Stream, "VISR");
    ASSERT_EQ(visr.size(), 24u);

    // The second column stored in row 2.
    const std::array<TFourChars, 2> pair{kIFFRiffID, TFourChars::FromText("COL ")};
    // The inner search finds the first column in the meter's chunk, and the outer one continues
    // from there to the next.
    PChunkItem second = IFF->FindStdChunkBelow(IFF->FindStdChunkIn(Chunk, pair, 0), pair, 0);
    ASSERT_NE(second, nullptr);
    TIFFHelper(IFF, second).WriteLongInt(TFourChars::FromText("ROW "), 2, true);

    // A fixed desktop makes the result independent of the screen the test runs on.
    SetDesktopRectFunction([] { return TRect{0, 0, 1920, 1080}; });
    TSinkMeter *loaded = NewMeter();
    (void)loaded->LoadFromIFFStream(IFF, Chunk, 0);
    // From here on the log concerns the loaded meter, so the rows counted at the end are those of
    // its window.
    WindowLog.clear();
    ASSERT_EQ(loaded->ConnectSource(a), 0);
    ASSERT_EQ(loaded->ConnectSource(b), 0);
    ASSERT_EQ(loaded->Columns().size(), 2u);
    EXPECT_EQ(loaded->Columns()[1]->Row, 2);
    // Rows count from 0, so a column in row 2 needs three rows, although no column stands in row
    // 1.
    EXPECT_EQ(loaded->RowCount(), 3);
    EXPECT_EQ(Entries(*loaded, 1), (std::vector<std::string>{Code(smRMS, "1"), Code(smMean, "0")}));
    const auto &back = loaded->Columns()[1]->DisplayMeasurements;
    const auto &g = static_cast<const TMeterGaugeModel &>(*back[0].DisplayLst[0]);
    EXPECT_FALSE(g.AutoRange());
    EXPECT_EQ(g.UserRangeMin(), -1);
    EXPECT_EQ(g.UserRangeMax(), 1);
    EXPECT_EQ(g.DisplayColor(), 0x00FF00u);
    EXPECT_EQ(static_cast<const TMeterSegmentModel &>(*back[1].DisplayLst[0]).DigitCount(), 5);
    // The rectangle lay off every screen: it was moved onto the desktop, keeping its size.
    const TRect r = Window->Bounds;
    // `Window` is now the loaded meter's. The width is -4700 minus -5000, the height -4800 minus
    // -5000.
    EXPECT_EQ(r.Right - r.Left, 300);
    EXPECT_EQ(r.Bottom - r.Top, 200);
    EXPECT_GE(r.Left, 0);
    EXPECT_GE(r.Top, 0);
    EXPECT_EQ(std::count(WindowLog.begin(), WindowLog.end(), "row"), 3);
}

// The measurement each display of a column shows, top to bottom.
std::vector<TStdMeasurement> ShownTopDown(const TSinkMeter &meter, std::size_t column)
{
    std::vector<TStdMeasurement> shown;
    const TMeterColumnModel &c = *meter.Columns()[column];
    // Walks the tiles in their standing order and looks up the group of each; reading the groups
    // directly would give the order of the measurements instead.
    for (const auto &display : c.Displays) {
        for (const TDisplayMeasurement &entry : c.DisplayMeasurements) {
            if (std::find(entry.DisplayLst.begin(), entry.DisplayLst.end(), display.get())
                != entry.DisplayLst.end()) {
                shown.push_back(entry.Measurment);
            }
        }
    }
    return shown;
}

// The tiles come back in the order they stand, whichever the user changed first.
TEST_F(TSavedMeter, TilesComeBackInTheOrderTheyStand)
{
    using enum TStdMeasurement;
    struct TCase
    {
        const char *What;
        bool BottomFirst;
    };
    for (const TCase c :
         {TCase{"top tile changed first", false}, TCase{"bottom tile changed first", true}}) {
        SCOPED_TRACE(c.What);
        TSinkMeter *meter = NewMeter();
        TBufferSource *a = AddSource("A");
        ASSERT_EQ(meter->ConnectSource(a), 0);
        ASSERT_EQ(ShownTopDown(*meter, 0), (std::vector<TStdMeasurement>{smRMS, smMean}));
        TCustomMeterDisplayModel &top = *meter->Columns()[0]->Displays[0];
        TCustomMeterDisplayModel &bottom = *meter->Columns()[0]->Displays[1];
        // Changing the bottom tile first makes the two orders differ: with new groups added last,
        // the groups end as `smMaxMinMin`, `smFrequency`, while the tiles still stand as
        // `smFrequency`, `smMaxMinMin`. Saving by group alone would swap them.
        if (c.BottomFirst) {
            meter->ShowMeasurement(bottom, smMaxMinMin);
            meter->ShowMeasurement(top, smFrequency);
        } else {
            meter->ShowMeasurement(top, smFrequency);
            meter->ShowMeasurement(bottom, smMaxMinMin);
        }
        const std::vector<TStdMeasurement> expected{smFrequency, smMaxMinMin};
        ASSERT_EQ(ShownTopDown(*meter, 0), expected);
        Save(*meter);
        TSinkMeter *loaded = NewMeter();
        (void)loaded->LoadFromIFFStream(IFF, Chunk, 0);
        ASSERT_EQ(loaded->ConnectSource(a), 0);
        EXPECT_EQ(ShownTopDown(*loaded, 0), expected);
    }
}

TEST_F(TSavedMeter, DamagedStoredValuesAreRepairedOrIgnored)
{
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    Meter->SetDisplayType(*Meter->Columns()[0]->Displays[0], 1);
    Save(*Meter);
    const std::array<TFourChars, 2> colPair{kIFFRiffID, TFourChars::FromText("COL ")};
    const std::array<TFourChars, 2> dispPair{kIFFRiffID, TFourChars::FromText("DISP")};
    PChunkItem column = IFF->FindStdChunkIn(Chunk, colPair, 0);
    TIFFHelper(IFF, column).WriteLongInt(TFourChars::FromText("ROW "), 1000000, true);
    PChunkItem first = IFF->FindStdChunkIn(column, dispPair, 0);
    PChunkItem second = IFF->FindStdChunkBelow(first, dispPair, 0);
    // The mean display: an unknown type and a huge digit count; the gauge: a reversed range.
    const PChunkItem segment = second;
    TIFFHelper(IFF, segment).WriteLongInt(TFourChars::FromText("DITY"), 7, true);
    const PChunkItem gaugeChunk = first;
    TIFFHelper gauge(IFF, gaugeChunk);
    const std::array<double, 2> reversed{1, -1};
    // Two doubles, 16 bytes, with the minimum 1 above the maximum -1.
    gauge.Write(TFourChars::FromText("VISR"), reversed.data(), 16, true);

    TSinkMeter *loaded = NewMeter();
    (void)loaded->LoadFromIFFStream(IFF, Chunk, 0);
    ASSERT_EQ(loaded->ConnectSource(AddSource("B")), 0);
    // A row number of a million: a new row below the window's first.
    EXPECT_EQ(loaded->Columns()[0]->Row, 1);
    EXPECT_EQ(loaded->RowCount(), 2);
    const auto &entries = loaded->Columns()[0]->DisplayMeasurements;
    ASSERT_EQ(entries.size(), 2u);
    // The reversed user range is dropped and the gauge falls back to its automatic range.
    EXPECT_TRUE(entries[0].DisplayLst[0]->AutoRange());
    // The unknown type 7 becomes type 0, and the display itself is kept.
    EXPECT_EQ(entries[1].DisplayLst[0]->DisplayType(), 0u);
}

TEST_F(TSavedMeter, TheSamplesMeasuredAreAnItemOfTheMeterAndComeBackFromItsFile)
{
    using enum TMeasurementDataRange;
    // The setting is reached by its item name, which checks that the item and the meter's own
    // accessor share one value.
    const TComPtr<IJxProperty> item =
        Query<IJxProperty>(Meter->InterfaceItems().InterfaceItemOf("MeasurementDataRange"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->GetItemDisplayName(), u"Samples used");
    // After the trigger until the user chooses.
    EXPECT_EQ(Meter->MeasurementDataRange(), mdrPostSamplesOnly);
    item->SetValue(Variant(static_cast<std::int32_t>(mdrAllSamples)));
    EXPECT_EQ(Meter->MeasurementDataRange(), mdrAllSamples);

    Save(*Meter);
    TSinkMeter *loaded = NewMeter();
    (void)loaded->LoadFromIFFStream(IFF, Chunk, 0);
    EXPECT_EQ(loaded->MeasurementDataRange(), mdrAllSamples);
    // A second value, again not the default, shows that the load follows the file.
    Meter->SetMeasurementDataRange(mdrPreSamplesOnly);
    Save(*Meter);
    loaded = NewMeter();
    (void)loaded->LoadFromIFFStream(IFF, Chunk, 0);
    EXPECT_EQ(loaded->MeasurementDataRange(), mdrPreSamplesOnly);

    // A meter saved before it had the choice measures after the trigger.
    TIFFHelper(IFF, Chunk).Remove(TFourChars::FromText("MDR "));
    TSinkMeter *older = NewMeter();
    // Set to something other than the default first, so that the load has to reset the value and
    // cannot pass by leaving it alone.
    older->SetMeasurementDataRange(mdrAllSamples);
    (void)older->LoadFromIFFStream(IFF, Chunk, 0);
    EXPECT_EQ(older->MeasurementDataRange(), mdrPostSamplesOnly);
}

TEST_F(TSinkMeterTest, PresetsAndSettingsReachTheDisplays)
{
    ASSERT_NE(MeterSettingsPreset(u"Arctic"), nullptr);
    for (std::size_t i = 0; i < MeterPresetCount; ++i) {
        EXPECT_NE(MeterSettingsPreset(i), nullptr);
    }
    ASSERT_NE(CurrentMeterSettings(), nullptr);
    EXPECT_EQ(CurrentMeterSettings()->DisplayColor(), clWhite);

    InstallFakeWindows();
    ASSERT_EQ(Meter->ConnectSource(AddSource("A")), 0);
    Meter->ApplySettings(*MeterSettingsPreset(u"Arctic"));
    const TMeterSettings &s = Meter->Settings();
    EXPECT_EQ(s.BackGroundColor(), clWhite);
    EXPECT_EQ(Window->Color, clWhite);
    EXPECT_EQ(s.CaptionSettings().LabelBackGroundColor(), clWhite);
    EXPECT_EQ(s.CaptionSettings().LabelBorderColor(), 0x808080u);
    EXPECT_EQ(s.CaptionSettings().LabelTextColor(), clBlack);
    TCustomMeterDisplayModel &display = *Meter->Columns()[0]->Displays[0];
    EXPECT_EQ(display.Settings().DefaultColor(), clBlack);
    EXPECT_EQ(display.Settings().BackGroundColor(), clWhite);

    Meter->Settings().SetBackGroundColor(0x600000);
    EXPECT_EQ(Window->Color, 0x600000u);
    EXPECT_EQ(Meter->Settings().CaptionSettings().BackGroundColor(), 0x600000u);
    EXPECT_EQ(display.Settings().BackGroundColor(), 0x600000u);

    Meter->Settings().SetDisplayColor(0x0000FF);
    // The display has no colour of its own and says so; the effective colour then comes from the
    // meter's settings.
    EXPECT_EQ(display.DisplayColor(), NoDisplayColor);
    EXPECT_EQ(display.EffectiveColor(), 0x0000FFu);

    // Changes the shared preset itself; the fixture frees and recreates the presets, so later
    // tests do not see it.
    MeterSettingsPreset(u"Ocean")->SetScaleCaption(true);
    SetMeterSettingsForAll(*MeterSettingsPreset(u"Ocean"));
    EXPECT_EQ(CurrentMeterSettings()->BackGroundColor(), 0x600000u);
    // The background would prove nothing, since this meter already had 0x600000 from the direct
    // change above; the caption scaling can only have come from the preset.
    EXPECT_TRUE(Meter->Settings().ScaleCaption());
}

TEST(MeterMeasurementRules, PrefixResolutionAndCounts)
{
    using enum TStdMeasurement;
    EXPECT_TRUE(StdMeasurementAllowsPrefix(smRMS));
    EXPECT_FALSE(StdMeasurementAllowsPrefix(smDBm));
    EXPECT_FALSE(StdMeasurementAllowsPrefix(smEdgeCountFalling));
    EXPECT_TRUE(StdMeasurementUsesResolution(smStdDev));
    EXPECT_TRUE(StdMeasurementUsesResolution(smPower));
    EXPECT_FALSE(StdMeasurementUsesResolution(smFrequency));
    EXPECT_FALSE(StdMeasurementUsesResolution(smDBm));
    EXPECT_TRUE(StdMeasurementIsCount(smPeriodCount));
    EXPECT_FALSE(StdMeasurementIsCount(smDBm));
    // 0xC00 is 0x800 + 0x400, bits 10 and 11, so the default set has exactly two measurements,
    // matching the RMS and mean of a new meter.
    EXPECT_EQ(StdMeasurementsToMask(GetDefaultMeterStdMeasurements()), 0xC00u);
}

} // namespace
} // namespace kelvara
