/*
 * Checks the EMI rule functions against tables of expected results, calling them directly with no
 * worker or signal behind them. The first tests cover record lengths, modes, input ranges and zoom
 * arithmetic. The range texts need the global unit texts, so that test runs in a fixture that sets
 * them up and takes them down again. The chunk tests pin the byte layout written for the settings,
 * then read back both that layout and bytes that do not fit it.
 */
#include "processing/blocks/EMIRules.h"

#include "common/UnitTexts.h"
#include "support/CatalogueTexts.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace kelvara {
namespace {

TEST(EMIRulesTest, BandwidthsAndRecordLengths)
{
    // The lengths are powers of two from 2^19 to 2^25, so at 1 GHz the bandwidths run from about
    // 1907 Hz down to about 30 Hz.
    const std::array<double, 7> bandwidths = EMIResolutionBandwidths(1e9);
    for (std::size_t i = 0; i < bandwidths.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(bandwidths[i], 1e9 / std::ldexp(1.0, 19 + static_cast<int>(i)));
        // A listed bandwidth gives back exactly its record length.
        EXPECT_EQ(EMIRecordLengthFor(1e9, bandwidths[i]), EMIRecordLengths[i]);
    }
    EXPECT_NEAR(1e9 / static_cast<double>(EMIDefaultRecordLength), 476.84, 0.005);
    // Halves round to even.
    EXPECT_EQ(EMIRecordLengthFor(5, 2), 2);
    // The quotient 3.5 goes up to 4, while 2.5 above goes down to 2; plain rounding up of halves
    // would give 3 there.
    EXPECT_EQ(EMIRecordLengthFor(7, 2), 4);
    // These bandwidths have no usable length. 1e30 is positive and finite, but 1e9 / 1e30 rounds
    // to zero samples.
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1e30}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(EMIRecordLengthFor(1e9, bad));
    }
}

TEST(EMIRulesTest, MeasureStateFollowsTheCount)
{
    struct TCase
    {
        std::int64_t n;
        TEMIMeasureState state;
    };
    // In these rows the first flag is set for -1 alone and the second for a positive count. Zero
    // sets the last two, so it is neither continuous nor a fixed count.
    const TCase cases[] = {
        {-1, {true, false, true, false}},
        {0, {false, false, true, true}},
        {8, {false, true, false, true}},
        // Another negative count is no continuous measurement, but still one that runs.
        {-2, {false, false, true, false}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(EMIMeasureState(c.n), c.state);
    }
}

TEST(EMIRulesTest, ModeTables)
{
    using enum TWorkerEMIMode;
    struct TCase
    {
        TWorkerEMIMode mode;
        std::int32_t count;
        bool averaging;
        std::int32_t picture;
    };
    // Max hold takes one shot like the normal mode and does not average. The picture numbers do
    // not follow the order of the modes, so they cannot be computed from the shot count.
    const TCase cases[] = {
        {WorkerEMIMode_Normal, 1, false, 1},
        {WorkerEMIMode_MaxHold, 1, false, 11},
        {WorkerEMIMode_Average2, 2, true, 3},
        {WorkerEMIMode_Average4, 4, true, 5},
        {WorkerEMIMode_Average8, 8, true, 6},
        {WorkerEMIMode_Average16, 16, true, 2},
        {WorkerEMIMode_Average32, 32, true, 4},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(EMINShotCount(c.mode), c.count);
        EXPECT_EQ(EMIIsAveragingMode(c.mode), c.averaging);
        EXPECT_EQ(EMIModePicture(c.mode), c.picture);
    }
}

TEST(EMIRulesTest, InputRangeSteps)
{
    // Steps lead through 0.2, 2 and 20. Past either end the result is empty instead of the end
    // value repeated.
    EXPECT_EQ(EMIInputRangeUp(0.2), 2);
    EXPECT_EQ(EMIInputRangeUp(2), 20);
    EXPECT_FALSE(EMIInputRangeUp(20));
    EXPECT_EQ(EMIInputRangeDown(20), 2);
    EXPECT_EQ(EMIInputRangeDown(2), 0.2);
    EXPECT_FALSE(EMIInputRangeDown(0.2));
    // A range between the table's values steps to the next one in that direction.
    EXPECT_EQ(EMIInputRangeUp(0.8), 2);
    EXPECT_EQ(EMIInputRangeDown(0.8), 0.2);
    // A value below the lowest range still steps up to that range.
    EXPECT_EQ(EMIInputRangeUp(0), 0.2);
}

TEST(EMIRulesTest, ZoomArithmeticAndPictures)
{
    struct TRangeCase
    {
        double ratio;
        double low;
        TEMIZoomRange range;
    };
    // The width is 1 / ratio, and a range that would pass 1 is moved back whole. Ratio 5 from 0.9
    // would end at 1.1, so it becomes 0.8 to 1.0 and keeps its width of 0.2.
    const TRangeCase ranges[] = {
        {5, 0.9, {0.8, 1.0}},
        {5, 0.1, {0.1, 0.3}},
        {1, 0.4, {0, 1}},
        {2, 0.5, {0.5, 1}},
    };
    for (const TRangeCase &c : ranges) {
        SCOPED_TRACE(c.low);
        const TEMIZoomRange range = EMIZoomRange(c.ratio, c.low);
        EXPECT_NEAR(range.rLow, c.range.rLow, 1e-12);
        EXPECT_NEAR(range.rHigh, c.range.rHigh, 1e-12);
    }

    // 1 / (0.5 - 0.2) is 3.33, which is no entry of the ratio table, so it gets picture 24, a
    // number that the table's entries do not use.
    const double dragged = EMIZoomRatio(0.2, 0.5, 1);
    EXPECT_NEAR(dragged, 3.3333333, 1e-6);
    EXPECT_EQ(EMIZoomPicture(dragged), 24);
    // A range of no width keeps the ratio it had.
    EXPECT_EQ(EMIZoomRatio(0.5, 0.5, 10), 10);
    // A low end above the high end counts as no width too, which avoids a negative ratio.
    EXPECT_EQ(EMIZoomRatio(0.6, 0.5, 10), 10);

    // Indexed in step with EMIZoomRatios, so a ratio added there needs its picture here at the
    // same place.
    const std::int32_t pictures[] = {25, 19, 20, 21, 22, 23};
    for (std::size_t i = 0; i < EMIZoomRatios.size(); ++i) {
        SCOPED_TRACE(EMIZoomRatios[i]);
        // A ratio computed from a range matches its entry within the tolerance.
        EXPECT_EQ(EMIZoomPicture(EMIZoomRatio(0.1, 0.1 + 1 / EMIZoomRatios[i], 0)), pictures[i]);
    }
    // At a ratio of 5 the tolerance lies between 5e-10 and 2e-9, wide enough for rounding and far
    // too narrow to join two entries.
    EXPECT_TRUE(EMIZoomRatioMatches(5, 5 + 5e-10));
    EXPECT_FALSE(EMIZoomRatioMatches(5, 5 + 2e-9));
}

class EMITextsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The catalogue has to fill the text tables before the unit texts are initialised.
        test::FillTextTablesFromCatalogue();
        InitUnitTexts();
    }
    void TearDown() override { DoneUnitTexts(); }
};

TEST_F(EMITextsTest, InputRangeTextsFollowTheUnit)
{
    using enum TWorkerEMIOutputUnit;
    struct TCase
    {
        TWorkerEMIOutputUnit unit;
        std::array<const char16_t *, 3> ranges;
    };
    // The span is 100 in each row and neighbouring ranges lie 20 apart. Against dB, the dBuV
    // limits are 120 higher and the dBm limits 10 higher.
    const TCase cases[] = {
        {WorkerEMIOutputUnit_dB, {u"-120 .. -20", u"-100 .. 0", u"-80 .. 20"}},
        {WorkerEMIOutputUnit_dBuV, {u"0 .. 100", u"20 .. 120", u"40 .. 140"}},
        {WorkerEMIOutputUnit_dBm, {u"-110 .. -10", u"-90 .. 10", u"-70 .. 30"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        const std::array<WideString, 3> texts = EMIInputRangeTexts(c.unit);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(texts[i],
                      WideString(c.ranges[i]) + u" " + TWorkerEMI::EMIOutputUnitText(c.unit));
        }
    }
}

TEST(EMIChunkTest, WrittenLayoutAndReadBack)
{
    using enum TWorkerEMIOutputUnit;
    TEMISettings settings;
    settings.WindowType = TWindowType::wtHanning;
    settings.dAntennaAttenuation = 3;
    settings.dProbeAttenuation = 20;
    settings.bADCSpurCompensation = false;
    settings.nOffsetBranchCount = 5;
    settings.nGainBranchCount = 7;
    settings.OutputUnit = WorkerEMIOutputUnit_dBm;
    const auto bytes = WriteEMIChunk(settings);

    // Starting from zeros also checks that bytes without a value are written as 0. The doubles
    // stand at offsets 4 and 12, not on multiples of 8, so they are copied as bytes.
    std::vector<unsigned char> expected(EMIChunkSize, 0);
    const std::int32_t window = static_cast<std::int32_t>(TWindowType::wtHanning);
    const double antenna = 3;
    const double probe = 20;
    std::memcpy(expected.data(), &window, 4);
    std::memcpy(expected.data() + 4, &antenna, 8);
    std::memcpy(expected.data() + 12, &probe, 8);
    // Bytes 20 and 21 hold the spur compensation and stay 0 while it is off. The branch counts and
    // the unit follow at 22, 24 and 26.
    expected[22] = 5;
    expected[24] = 7;
    expected[26] = 5;
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(ReadEMIChunk(bytes), settings);

    // The truth value is -1 when on.
    settings.bADCSpurCompensation = true;
    EXPECT_EQ(WriteEMIChunk(settings)[20], 0xFF);
    EXPECT_EQ(WriteEMIChunk(settings)[21], 0xFF);
}

TEST(EMIChunkTest, ForeignBytesGiveUsableSettings)
{
    using enum TWorkerEMIOutputUnit;
    std::array<unsigned char, EMIChunkSize> bytes{};
    // No window type has this number, so reading falls back to the rectangle; likewise the
    // attenuation that is not a number reads as 0.
    const std::int32_t window = 9;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::memcpy(bytes.data(), &window, 4);
    std::memcpy(bytes.data() + 4, &nan, 8);
    // Writing stores 0xFFFF for on, but reading accepts another nonzero value as on.
    bytes[20] = 1;
    // Only the low byte of the unit counts: 0x0102 is dBV.
    bytes[26] = 1;
    bytes[27] = 1;
    TEMISettings read = ReadEMIChunk(bytes);
    EXPECT_EQ(read.WindowType, TWindowType::wtRectangle);
    EXPECT_EQ(read.dAntennaAttenuation, 0);
    EXPECT_TRUE(read.bADCSpurCompensation);
    EXPECT_EQ(read.OutputUnit, WorkerEMIOutputUnit_dBV);

    bytes[26] = 6;
    EXPECT_EQ(ReadEMIChunk(bytes).OutputUnit, WorkerEMIOutputUnit_dBuV);
    // A short chunk keeps the defaults beyond its end; an empty one is all defaults.
    const TEMISettings defaults;
    // Four bytes hold the window type and nothing else, so the probe attenuation comes from the
    // defaults.
    EXPECT_EQ(ReadEMIChunk(std::span(bytes).first(4)).dProbeAttenuation,
              defaults.dProbeAttenuation);
    EXPECT_EQ(ReadEMIChunk({}), defaults);
}

} // namespace
} // namespace kelvara
