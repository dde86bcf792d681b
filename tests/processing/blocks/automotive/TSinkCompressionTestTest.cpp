/*
 * Tests the compression sink from a connected source through to its three result rows, its stored
 * cylinder count and its window. A synthetic engine signal supplies known swings, and a fake view
 * replaces the real window through the factory hook. The fixture holds references to the sinks and
 * sources it hands out, so the tests can work with raw pointers until teardown.
 */
#include "processing/blocks/automotive/TSinkCompressionTest.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "common/SampleRoutines.h"
#include "common/UnitTexts.h"
#include "platform/rtl/TMemoryStream.h"
#include "processing/blocks/automotive/EngineTestSignal.h"
#include "processing/workers/RecordTestData.h"
#include "signals/SignalFlags.h"
#include "signals/SignalTestSupport.h"
#include "signals/TActiveSignals.h"
#include "support/CatalogueTexts.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace kelvara {
namespace {

using signal_test::TBufferSource;
using test::ValuesOf;

constexpr TFourChars CylinderChunk = TFourChars::FromText("CPTS");

// A view that records what the sink tells it.
class TFakeView final : public TCompressionTestView
{
public:
    void SetCaption(const WideString &caption) override { Caption = caption; }
    bool IsShown() const override { return Shown; }
    void Show() override { Shown = true; }
    // Only the number of updates is kept, not the data. The row indexes the array of three
    // directly, so it must be 0 to 2.
    void SetRowData(std::int32_t row, IJXData *) override { ++RowUpdates[row]; }
    void Realign() override {}

    WideString Caption;
    bool Shown = false;
    int RowUpdates[3] = {};
};

class TSinkCompressionTestTest : public ::testing::Test
{
protected:
    TSinkCompressionTestTest()
    {
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    ~TSinkCompressionTestTest() override
    {
        // The raw pointers in Sinks are valid only while Refs holds the objects, so disconnecting
        // comes before the clearing. The sources are still alive at that point too.
        for (TSinkCompressionTest *sink : Sinks) {
            (void)sink->DisconnectSources();
        }
        Refs.clear();
        Sources.clear();
        // The factory set by the window test captures a local variable of that test by reference,
        // so it must not outlast the test.
        SetCompressionTestWindowFactory(nullptr);
        DoneUnitTexts();
    }

    // The returned pointer is borrowed: Refs keeps the sink alive until the fixture is torn down.
    TSinkCompressionTest *NewSink()
    {
        TSinkCompressionTest *sink = CreateObject<TSinkCompressionTest>();
        Refs.emplace_back(static_cast<ISink *>(sink));
        Sinks.push_back(sink);
        return sink;
    }

    TBufferSource *Engine(double seconds,
                          const std::vector<double> &heights,
                          std::uint32_t type = dtFloat64,
                          TDomain domain = TDomain::dmTime)
    {
        return test::EngineSource(Sources, seconds, heights, type, domain);
    }

    // Row 0 is amplitude, row 1 duration and row 2 compression.
    static std::vector<double> Row(TSinkCompressionTest *sink, std::int32_t row)
    {
        return ValuesOf(sink->GetRowData(row).Get());
    }

    std::vector<TComPtr<ISource>> Sources;
    std::vector<TComPtr<ISink>> Refs;
    std::vector<TSinkCompressionTest *> Sinks;
};

TEST_F(TSinkCompressionTestTest, WeakCylinderShowsInTheRows)
{
    TSinkCompressionTest *sink = NewSink();
    // Swings last 0.25 s, so the first second holds four of them, exactly one round of the four
    // cylinders. Swing 4 therefore has heights[0] again. The weak cylinder has 80 for amplitude
    // and about 100 for duration, which makes a compression near 90.
    ASSERT_GE(sink->ConnectSource(Engine(3.5, {10, 8, 10, 10})), 0);
    const std::vector<double> amplitude = Row(sink, 0);
    const std::vector<double> compression = Row(sink, 2);
    ASSERT_EQ(amplitude.size(), 4U);
    ASSERT_EQ(compression.size(), 4U);
    // The swings after 1 s start with the first cylinder.
    EXPECT_NEAR(amplitude[0], 100, 1);
    EXPECT_NEAR(amplitude[1], 80, 2);
    EXPECT_NEAR(amplitude[2], 100, 1);
    EXPECT_NEAR(amplitude[3], 100, 1);
    EXPECT_NEAR(compression[1], 90, 2);
}

TEST_F(TSinkCompressionTestTest, ShortSignalShowsZeros)
{
    TSinkCompressionTest *sink = NewSink();
    // After the first second 0.9 s remain, which is three complete swings of 0.25 s. That is one
    // too few for the default of four cylinders, so the rows hold zeros instead of a partial
    // result.
    ASSERT_GE(sink->ConnectSource(Engine(1.9, {10, 8, 10, 10})), 0);
    for (std::int32_t row = 0; row < 3; ++row) {
        EXPECT_EQ(Row(sink, row), std::vector<double>(4, 0)) << "row " << row;
    }
    EXPECT_FALSE(sink->GetRowData(3));
}

TEST_F(TSinkCompressionTestTest, CylinderCountIsClampedAndRecomputesOnlyOnAChange)
{
    TSinkCompressionTest *sink = NewSink();
    // Six heights do not fit evenly into the skipped second. The first swing used is swing 4 with
    // height 10, and swing 5 with height 8 follows, so the weak cylinder appears at index 1.
    TBufferSource *source = Engine(4, {10, 10, 10, 10, 10, 8});
    ASSERT_GE(sink->ConnectSource(source), 0);
    sink->SetCylinderCount(6);
    EXPECT_EQ(Row(sink, 0).size(), 6U);
    EXPECT_NEAR(Row(sink, 0)[1], 80, 2);
    // Holding the old row keeps its address in use. A recalculation could not put a new object
    // there, so equal pointers prove that none took place.
    const TComPtr<IJXData> before = sink->GetRowData(2);
    sink->SetCylinderCount(6);
    EXPECT_EQ(sink->GetRowData(2).Get(), before.Get());
    sink->SetCylinderCount(1);
    EXPECT_EQ(sink->GetCylinderCount(), 2U);
    sink->SetCylinderCount(100);
    EXPECT_EQ(sink->GetCylinderCount(), 24U);
}

TEST_F(TSinkCompressionTestTest, RefusesOtherDomainsAndSampleTypes)
{
    TSinkCompressionTest *sink = NewSink();
    EXPECT_FALSE(sink->Compatible(Engine(3, {1}, dtFloat64, TDomain::dmFrequency)));
    EXPECT_FALSE(sink->Compatible(Engine(3, {1}, dtInt16)));
    EXPECT_TRUE(sink->Compatible(Engine(3, {1})));
}

TEST_F(TSinkCompressionTestTest, CylinderCountIsSavedUnlessDefault)
{
    // Four is the default and leaves no chunk behind. The loading sink is set to 12 beforehand, so
    // getting 4 shows that a missing chunk resets the count rather than leaving it alone.
    for (const auto &[count, stored] : {std::pair{6U, true}, std::pair{4U, false}}) {
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        TSinkCompressionTest *sink = NewSink();
        sink->SetCylinderCount(count);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)sink->SaveToIFFStream(iff, chunk, parent, 0);
        TIFFHelper fields(iff, chunk);
        EXPECT_EQ(fields.Contains(CylinderChunk), stored);
        TSinkCompressionTest *loaded = NewSink();
        loaded->SetCylinderCount(12);
        (void)loaded->LoadFromIFFStream(iff, chunk, 0);
        EXPECT_EQ(loaded->GetCylinderCount(), count);
        // The chunk stream works on the local memory stream, so it has to be freed before that
        // goes out of scope.
        iff->Free();
    }
}

// "CPTS" of any size and value: short chunks read as 4, values are clamped.
TEST_F(TSinkCompressionTestTest, StoredCountsOfAnyShape)
{
    struct TCase
    {
        std::vector<std::uint8_t> Bytes;
        std::uint32_t Expected;
    };
    // The bytes are a little-endian 32-bit number. Four bytes of 0xFF give 2 and not 24, so the
    // value is taken as signed, -1, before clamping. With 30 and two extra bytes only the first
    // four count, and 30 is cut to 24.
    const TCase cases[] = {
        {{}, 4},
        {{6, 0}, 4},
        {{1, 0, 0, 0}, 2},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 2},
        {{30, 0, 0, 0, 9, 9}, 24},
        {{8, 0, 0, 0}, 8},
    };
    for (const TCase &c : cases) {
        TMemoryStream stream;
        TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
        PChunkItem chunk = iff->Root();
        bool parent = true;
        (void)NewSink()->SaveToIFFStream(iff, chunk, parent, 0);
        // The sink just saved has the default count and wrote no "CPTS" itself, so the chunk holds
        // only the bytes of the case.
        TIFFHelper(iff, chunk)
            .Write(CylinderChunk, c.Bytes.data(), static_cast<std::uint32_t>(c.Bytes.size()), true);
        TSinkCompressionTest *loaded = NewSink();
        (void)loaded->LoadFromIFFStream(iff, chunk, 0);
        EXPECT_EQ(loaded->GetCylinderCount(), c.Expected);
        iff->Free();
    }
}

TEST_F(TSinkCompressionTestTest, WindowShowsOnDataAndClosingItRemovesTheSink)
{
    TFakeView *view = nullptr;
    SetCompressionTestWindowFactory([&view](TSinkCompressionTest &) {
        auto made = std::make_unique<TFakeView>();
        // The test only observes the view; ownership passes to the caller with the returned
        // pointer.
        view = made.get();
        return made;
    });
    TActiveSignals *active = CreateObject<TActiveSignals>();
    // This reference keeps the list alive for the membership check after the sink has left it.
    const TComPtr<IInterface> holdActive(static_cast<IInterface *>(active));
    TSinkCompressionTest *sink = NewSink();
    active->Add(static_cast<ISink *>(sink));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Caption, sink->WindowCaption());
    EXPECT_FALSE(view->Shown);
    ASSERT_GE(sink->ConnectSource(Engine(3, {10})), 0);
    EXPECT_TRUE(view->Shown);
    EXPECT_GE(view->RowUpdates[2], 1);
    // The fake view never reports being closed, so the test makes the call itself. From here on
    // `view` must not be read, as the sink has let go of its window.
    sink->WindowDestroyed();
    EXPECT_EQ(sink->Window(), nullptr);
    EXPECT_FALSE(active->IsInList(static_cast<ISink *>(sink)));
}

} // namespace
} // namespace kelvara
