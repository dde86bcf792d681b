#include "display/lines/CoupledScaleRules.h"

#include "chunkfiles/IFFRoutines.h"
#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "display/lines/ScaleChunks.h"
#include "platform/rtl/TMemoryStream.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace kelvara {
namespace {

TEST(CoupledScaleRulesTest, ValueRangeIsTheUnionAndLeavesReferencesOutOnlyWhenAsked)
{
    const TCoupledSourceRange a{-1, 1, false};
    const TCoupledSourceRange b{0, 5, false};
    const TCoupledSourceRange held{-100, 100, true};
    EXPECT_EQ((TBounds{-1, 5}), CoupledValueRange({a, b}, false, false));
    EXPECT_EQ((TBounds{-100, 100}), CoupledValueRange({held, a}, false, false));
    EXPECT_EQ((TBounds{-1, 1}), CoupledValueRange({held, a}, true, false));
    // A scale that shows only references uses their ranges.
    EXPECT_EQ((TBounds{-100, 100}), CoupledValueRange({held}, true, false));
    // Without sources the pair is reversed, so the scale keeps its old range.
    const TBounds none = CoupledValueRange({}, true, true);
    EXPECT_GT(none.rLow, none.rHigh);

    // A nice range is symmetric around 0 when the sources straddle it.
    const TBounds nice = CoupledValueRange({a, b}, false, true);
    EXPECT_EQ(-nice.rHigh, nice.rLow);
    EXPECT_GE(nice.rHigh, 5);
}

TEST(CoupledScaleRulesTest, DifferingUnitsShowAQuestionMark)
{
    const struct
    {
        std::vector<std::u16string> units;
        std::u16string shown;
    } cases[] = {
        {{}, u""},
        {{u"V"}, u"V"},
        {{u"V", u"V"}, u"V"},
        {{u"V", u"A"}, u"?"},
        {{u"V", u"V", u"v"}, u"?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.shown, CombinedUnit(c.units));
}

// Whether `value` is a step-series value: a mantissa of the series times a power of ten,
// within the single-precision rounding of the decade factor.
bool IsSeriesValue(double value)
{
    static constexpr std::array<double, 21> series{
        0.95, 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 10};
    const double magnitude = std::fabs(value);
    const double decade = std::pow(10.0, std::floor(std::log10(magnitude)));
    for (const double m : series)
        if (std::fabs(magnitude / decade - m) < 1e-6 * m)
            return true;
    return false;
}

TEST(CoupledScaleRulesTest, UnsnappedRangesShowEightTidyStepsFromATidyStart)
{
    const struct
    {
        double minVal, maxVal, dMin, dMax;
        bool startsOnZero;
    } cases[] = {
        {0, 10, 0.3, 0.67, false},
        {-3, 7, 0.25, 0.4, false},
        {0, 1e-3, 0.12, 0.5, false},
        {-250, -20, 0.33, 0.78, false},
        // Steps of 0.1 from -0.003: 0 is within 1.25 % of the span and nearer (counted a
        // third) than any tick to a series value.
        {-2, 8, 0.1997, 0.2797, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dMin);
        TSnapRequest request;
        request.minVal = c.minVal;
        request.maxVal = c.maxVal;
        request.dMin = c.dMin;
        request.dMax = c.dMax;
        request.mode = TSnapMode::snAlways;
        const std::optional<TBounds> result = SnappedBounds(request);
        ASSERT_TRUE(result);
        const double range = c.maxVal - c.minVal;
        const double step = (result->rHigh - result->rLow) * range / 8;
        EXPECT_TRUE(IsSeriesValue(step)) << step;
        // One of the nine ticks lies on a series value or on 0.
        const double start = c.minVal + range * result->rLow;
        const double tolerance = 1e-9 * range;
        bool tidy = false;
        bool onZero = false;
        for (int i = 0; i <= 8; ++i) {
            const double tick = start + i * step;
            onZero = onZero || std::fabs(tick) < tolerance;
            tidy = tidy || onZero || IsSeriesValue(tick);
        }
        EXPECT_TRUE(tidy) << start;
        if (c.startsOnZero) {
            EXPECT_NEAR(0, start, tolerance);
        }
        // The window stays near the request.
        EXPECT_NEAR(
            (c.dMin + c.dMax) / 2, (result->rLow + result->rHigh) / 2, (c.dMax - c.dMin) / 2);
    }
}

TEST(CoupledScaleRulesTest, AnUpperBarNearASixteenthSnapsTheRangeEndUnlessCtrlIsHeld)
{
    using enum TScaleDragState;
    TSnapRequest request;
    request.minVal = -3;
    request.maxVal = 7;
    request.drag = dsEnd;
    request.downBounds = {0.2, 1};
    request.current = {0.2, 1};
    request.dMin = 0.2;
    request.dMax = 1.003; // the range end lies 0.0037 below the window's top

    const std::optional<TBounds> snapped = SnappedBounds(request);
    ASSERT_TRUE(snapped);
    const double g = (1 - snapped->rLow) / (snapped->rHigh - snapped->rLow);
    EXPECT_NEAR(1.0, g, 1e-12);
    EXPECT_NE(0.2, snapped->rLow); // the lower end followed

    request.ctrl = true;
    EXPECT_EQ((TBounds{0.2, 1.003}), SnappedBounds(request));
    // Without a bar held, the default mode does not snap either.
    request.ctrl = false;
    request.drag = dsNone;
    EXPECT_EQ((TBounds{0.2, 1.003}), SnappedBounds(request));
}

TEST(CoupledScaleRulesTest, ASymmetricZoomThatRoundsTheOtherWayIsDropped)
{
    using enum TScaleDragState;
    TSnapRequest request;
    request.minVal = 0;
    request.maxVal = 10;
    request.drag = dsBegin;
    request.downBounds = {0.3, 0.7};
    request.current = {0.3, 0.7};

    // Zooming out to a step of 0.5125 rounds down to 0.5: narrower than now, so dropped.
    request.dMin = 0.295;
    request.dMax = 0.705;
    EXPECT_FALSE(SnappedBounds(request));

    // A step of 0.5375 rounds up to 0.55: wider, as asked, centred on the range's middle.
    request.dMin = 0.285;
    request.dMax = 0.715;
    const std::optional<TBounds> wider = SnappedBounds(request);
    ASSERT_TRUE(wider);
    EXPECT_NEAR(0.44, wider->rHigh - wider->rLow, 1e-6);
    EXPECT_NEAR(0.5, (wider->rLow + wider->rHigh) / 2, 1e-12);
}

TEST(CoupledScaleRulesTest, AWindowNarrowerThanTheMinimumWidensAroundItsMidpoint)
{
    TSnapRequest request;
    request.mode = TSnapMode::snNone;
    request.dMin = 0.5;
    request.dMax = 0.5 + 1e-6;
    const std::optional<TBounds> result = SnappedBounds(request);
    ASSERT_TRUE(result);
    EXPECT_DOUBLE_EQ(MinVisibleSpan, result->rHigh - result->rLow);
    EXPECT_DOUBLE_EQ(0.5 + 0.5e-6, (result->rLow + result->rHigh) / 2);

    // A scale without a value span is not snapped (nothing to divide by).
    request.mode = TSnapMode::snAlways;
    request.maxVal = request.minVal;
    request.dMin = 0.2;
    request.dMax = 0.4;
    EXPECT_EQ((TBounds{0.2, 0.4}), SnappedBounds(request));
}

TEST(CoupledScaleRulesTest, DraggingBarsAndMiddle)
{
    using enum TScaleDragState;
    const struct
    {
        TScaleDragState state;
        TBounds down;
        double h;
        TBounds expected;
    } cases[] = {
        // Pointer up by a tenth: the window pans down by a tenth of its span.
        {dsMid, {0.2, 0.6}, 0.1, {0.16, 0.56}},
        // Inside the range the bars zoom about the window's centre.
        {dsBegin, {0.2, 0.6}, 0.1, {0.16, 0.64}},
        {dsEnd, {0.2, 0.6}, 0.1, {0.24, 0.56}},
        // At the range ends they move the range end inside the window.
        {dsBegin, {0, 0.5}, 0.1, {-0.1 / 1.8, 0.9 / 1.8}},
        {dsEnd, {0.5, 1}, -0.1, {0.9 / 1.8, 1.9 / 1.8}},
        // Never below the minimum span (0.05): the range ends keep 0.05 apart.
        {dsBegin, {0, 0.5}, 0.98, {-19.5, 0.5}},
        {dsNone, {0.2, 0.6}, 0.1, {0.2, 0.6}},
    };
    for (const auto &c : cases) {
        const TBounds b = DragBounds(c.state, c.down, c.h, 0.05);
        EXPECT_NEAR(c.expected.rLow, b.rLow, 1e-12) << static_cast<int>(c.state);
        EXPECT_NEAR(c.expected.rHigh, b.rHigh, 1e-12) << static_cast<int>(c.state);
    }
}

TEST(CoupledScaleRulesTest, PressesFindTheBarOrTheMiddle)
{
    using enum TScaleDragState;
    const TMinMax lower{10, 20};
    const TMinMax upper{80, 90};
    const struct
    {
        double p;
        TScaleDragState state;
    } cases[] = {{15, dsBegin},
                 {85, dsEnd},
                 {50, dsMid},
                 {20, dsNone},
                 {80, dsNone},
                 {95, dsNone},
                 {5, dsNone}};
    for (const auto &c : cases)
        EXPECT_EQ(c.state, DragStateAt(c.p, lower, upper)) << c.p;
}

TEST(CoupledScaleRulesTest, AWheelNotchMovesOrNarrowsByEightPixels)
{
    const TBounds bounds{0.2, 0.8};
    // 121 usable pixels divide by 120: a notch (120) is 8 pixels' worth of the window.
    const TBounds scrolled = WheelBounds(bounds, 120, 121, false);
    EXPECT_NEAR(0.16, scrolled.rLow, 1e-12);
    EXPECT_NEAR(0.76, scrolled.rHigh, 1e-12);
    const TBounds zoomed = WheelBounds(bounds, 120, 121, true);
    EXPECT_NEAR(0.24, zoomed.rLow, 1e-12);
    EXPECT_NEAR(0.76, zoomed.rHigh, 1e-12);
    // Backwards, and on a scale too small to have pixels: finite, never a division by 0.
    const TBounds tiny = WheelBounds(bounds, -15, 1, false);
    EXPECT_NEAR(0.8, tiny.rLow, 1e-12);
    EXPECT_NEAR(1.4, tiny.rHigh, 1e-12);
    EXPECT_EQ(1, AxisDivisor(0));
    EXPECT_EQ(99, AxisDivisor(100));
}

TEST(CoupledScaleRulesTest, ThePointerIsKeptOffTheClipEdgesByTheDistanceItReallyMoved)
{
    EXPECT_EQ(10, EdgeWarp(103, 100, 500));
    EXPECT_EQ(0, EdgeWarp(300, 100, 500));
    EXPECT_EQ(-10, EdgeWarp(497, 100, 500));
    // Vertical axis positions count upwards: a pointer moved 10 up grows the position.
    EXPECT_EQ(60, AxisPositionAfterWarp(50, -10, true));
    EXPECT_EQ(40, AxisPositionAfterWarp(50, -10, false));
    // A warp that did not happen leaves the position.
    EXPECT_EQ(50, AxisPositionAfterWarp(50, 0, true));
}

TEST(CoupledScaleRulesTest, TriggerSymbolsFillTheStripFromTheGraphSide)
{
    const std::vector<TSymbolExtent> symbols{{true, 10, 4}, {false, 20, 5}, {true, 12, 6}};
    using enum TObjectPosition;
    const TSymbolStrip right =
        ArrangeSymbols(TObjectOrientation::ooVertical, opRight, 100, symbols);
    EXPECT_EQ(22, right.size);
    EXPECT_EQ((std::vector<std::int32_t>{0, -1, 10}), right.x);
    // On a left scale the last symbol lies at the right edge, next to the graph.
    const TSymbolStrip left = ArrangeSymbols(TObjectOrientation::ooVertical, opLeft, 100, symbols);
    EXPECT_EQ(22, left.size);
    EXPECT_EQ((std::vector<std::int32_t>{78, -1, 88}), left.x);
    const TSymbolStrip bottom =
        ArrangeSymbols(TObjectOrientation::ooHorizontal, opBottom, 100, symbols);
    EXPECT_EQ(10, bottom.size);

    EXPECT_EQ(44, ScaledStripSize(22, 14, 7));
    EXPECT_EQ(22, ScaledStripSize(22, 0, 7)); // measuring on the printer failed
}

TEST(CoupledScaleRulesTest, RemovingASymbolKeepsTheOtherLinesIndexesRight)
{
    std::vector<std::int32_t> indexes{0, -1, 1, 2};
    RenumberAfterRemovedSymbol(indexes, 1);
    EXPECT_EQ((std::vector<std::int32_t>{0, -1, -1, 1}), indexes);
}

// A scale's group in a chunk stream in memory.
struct LineNumbersFixture : ::testing::Test
{
    TMemoryStream stream;
    TIFFStream *iff = CreateObject<TIFFStream>(&stream, false, false);
    PChunkItem group = iff->AddStdChunkIn(iff->Root(), kIFFRiffID, ScaleGroupTypeID);
    ~LineNumbersFixture() override { iff->Free(); }
};

TEST_F(LineNumbersFixture, LineNumbersAreWrittenAsLittleEndianIntegersAndReadBack)
{
    WriteLineNumbers(iff, group, {7, 9});
    WriteLineNumbers(iff, group, {1, 3}); // replaces the first field
    TIFFHelper fields(iff, group);
    ASSERT_EQ(8u, fields.GetSize(LineNumbersID));
    std::array<std::uint8_t, 8> bytes{};
    ASSERT_TRUE(fields.Read(LineNumbersID, bytes.data(), 8));
    EXPECT_EQ((std::array<std::uint8_t, 8>{1, 0, 0, 0, 3, 0, 0, 0}), bytes);
    EXPECT_EQ((std::vector<std::int32_t>{1, 3}), ReadLineNumbers(iff, group));
}

TEST_F(LineNumbersFixture, MalformedLineNumbersAreIgnored)
{
    const std::array<std::uint8_t, 6> bytes{1, 0, 0, 0, 3, 0};
    const struct
    {
        const char *name;
        std::uint32_t size; // bytes of `bytes` written, none when ~0
    } cases[] = {{"missing", ~0u}, {"empty", 0}, {"not a multiple of 4", 6}};
    for (const auto &c : cases) {
        TIFFHelper fields(iff, group);
        fields.Remove(LineNumbersID);
        if (c.size != ~0u)
            fields.Write(LineNumbersID, bytes.data(), c.size, true);
        EXPECT_TRUE(ReadLineNumbers(iff, group).empty()) << c.name;
    }
}

} // namespace
} // namespace kelvara
