/*
 * Checks the sample generator by running blocks of samples and comparing the stored elements, the
 * phase, the written-back range and the random state with values worked out by hand or with a slow
 * sample-by-sample reference. Most tests fill a TBlock and call Run; those that use the reference
 * go through ExpectMatchesReference, often with settings from Scaled. The cases aim at the places
 * where the fast loops could differ from the plain one: run ends, corners, ties, clamps, chunk
 * borders and huge phases. Every test is repeated per kernel level, which is program-wide state
 * that the fixture sets and restores.
 */
#include "synthesis/DoGenerate.h"

#include "data/arrays/KernelLevel.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/ProgramRandom.h"
#include "synthesis/SampleBlocks.h"
#include "synthesis/SampleReference.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace kelvara {
namespace {

using reference::TSettings;
using testing::TBlock;
using testing::TInput;

constexpr double Pi = 3.141592653589793;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// Unsigned 64-bit elements are missing here on purpose of the contract: they can modulate but not
// be generated, and DispatchTable expects a null entry for them. Nine outputs and ten inputs give
// the 90 pairs tested below.
constexpr TJXVarType OutputTypes[] = {
    vtUInt8, vtUInt16, vtUInt32, vtInt8, vtInt16, vtInt32, vtInt64, vtFloat32, vtFloat64};
constexpr TJXVarType InputTypes[] = {
    vtUInt8, vtUInt16, vtUInt32, vtUInt64, vtInt8, vtInt16, vtInt32, vtInt64, vtFloat32, vtFloat64};

bool IsFloat(TJXVarType type)
{
    return type == vtFloat32 || type == vtFloat64;
}

// Every test runs at each kernel level this processor has.
class DoGenerateTest : public ::testing::TestWithParam<TKernelLevel>
{
protected:
    // The level in force is saved before it is changed. GoogleTest calls TearDown even when SetUp
    // skips the test, so FLevel has to be valid by then as well.
    void SetUp() override
    {
        FLevel = ActiveKernelLevel();
        if (!SetActiveKernelLevel(GetParam())) {
            GTEST_SKIP() << "the processor lacks this level";
        }
    }
    void TearDown() override { SetActiveKernelLevel(FLevel); }

private:
    TKernelLevel FLevel = TKernelLevel::Baseline;
};

INSTANTIATE_TEST_SUITE_P(Loops,
                         DoGenerateTest,
                         ::testing::ValuesIn(KernelLevels),
                         [](const auto &info) {
                             // GoogleTest needs a distinct name for each parameter. A further
                             // kernel level must get a case of its own, since falling through to
                             // the default would produce a second "Baseline" and stop the test
                             // program.
                             switch (info.param) {
                             case TKernelLevel::X86_64_V3:
                                 return "X86_64_V3";
                             case TKernelLevel::X86_64_V4:
                                 return "X86_64_V4";
                             default:
                                 return "Baseline";
                             }
                         });

// Float64 examples worked out by hand; values to rounding precision.
struct TExample
{
    const char *name;
    TSettings settings;
    std::vector<double> input; // empty: no modulation
    double phase;
    std::vector<double> values;
    // For a sine this is in radians, for the other shapes in periods: five samples at an increment
    // of 0.25 leave 5 * 0.25 * 2 * Pi = 2.5 * Pi for the sine, but 1.25 for the triangle.
    double phaseAfter;
};

// Covers each shape and phase mode with few enough samples to check on paper. The number of
// expected values also sets the block's length, so an example is extended simply by listing more
// values.
TEST_P(DoGenerateTest, HandWorkedShapes)
{
    const double third = 1.0 / 3.0;
    // Settings are listed as type, slope, increment, amplitude, offset, symmetry and noise. In the
    // sweep the position of sample i is increment * i + slope * i * i / 2, here 0, 0.5, 1.5 and 3,
    // so the levels are 1, -1, -1, 1 and the phase after four samples is 5. With modulation the
    // phase moves before the sample is taken, by increment + slope * element, so the first sample
    // of the modulated triangle lies at 0.25 and not at 0.
    const TExample examples[] = {
        {"sine", {sgstSine, 0, 0.25}, {}, 0, {0, 1, 0, -1, 0}, 2.5 * Pi},
        {"triangle", {sgstTriangle, 0, 0.25}, {}, 0, {0, 1, 0, -1, 0}, 1.25},
        {"square", {sgstSquare, 0, 0.25}, {}, 0, {1, 1, -1, -1, 1}, 1.25},
        {"triangle modulated", {sgstTriangle, 0.25, 0}, {1, 1, 1, 1}, 0, {1, 0, -1, 0}, 1.0},
        {"triangle S 0.25",
         {sgstTriangle, 0, 0.125, 1, 0, 0.25},
         {},
         0,
         {0, 1, 2 * third, third, 0, -third, -2 * third, -1},
         1.0},
        {"square S 0.25: low at 0.25",
         {sgstSquare, 0, 0.125, 1, 0, 0.25},
         {},
         0,
         {1, 1, -1, -1, -1, -1, -1, -1},
         1.0},
        {"square S 0", {sgstSquare, 0, 0.25, 1, 0, 0}, {}, 0, {-1, -1, -1}, 0.75},
        {"square S 1", {sgstSquare, 0, 0.25, 1, 0, 1}, {}, 0, {1, 1, 1}, 0.75},
        {"triangle S 0: falling ramp",
         {sgstTriangle, 0, 0.25, 1, 0, 0},
         {},
         0,
         {1, 0.5, 0, -0.5, 1},
         1.25},
        {"triangle S 1: rising ramp",
         {sgstTriangle, 0, 0.25, 1, 0, 1},
         {},
         0,
         {0, 0.5, -1, -0.5, 0},
         1.25},
        {"triangle at quarter phases",
         {sgstTriangle, 0, 0.25, 2, 3, 0.5},
         {},
         0.25,
         {5, 3, 1, 3},
         1.25},
        {"sine O + A sin",
         {sgstSine, 0, 0.1, 2, 1},
         {},
         0,
         {1, 1 + 2 * std::sin(0.2 * Pi), 1 + 2 * std::sin(0.4 * Pi)},
         0.6 * Pi},
        {"sweep", {sgstSquare, 0.5, 0.25}, {}, 0, {1, -1, -1, 1}, 5.0},
        {"modulated, slope 0: one increment ahead",
         {sgstSquare, 0, 0.25},
         {7, 7, 7},
         0,
         {1, -1, -1},
         0.75},
    };
    for (const TExample &e : examples) {
        SCOPED_TRACE(e.name);
        TBlock block;
        block.count = static_cast<int>(e.values.size());
        block.phase = e.phase;
        // An empty TInput selects the plain or sweep mode. An input whose elements have no effect
        // is not the same thing: even at slope 0 it puts the samples one increment ahead, as the
        // last example shows.
        block.Run(e.input.empty() ? TInput() : TInput(vtFloat64, e.input), e.settings);
        const std::vector<double> stored = block.Stored();
        for (std::size_t i = 0; i < stored.size(); ++i) {
            EXPECT_NEAR(stored[i], e.values[i], 1e-15) << "sample " << i;
        }
        EXPECT_NEAR(block.phase, e.phaseAfter, 1e-15);
    }
}

// A draw lies in [0, 1) and maps to offset + amplitude * (2 * draw - 1), so -1 can occur but 1
// cannot, hence the strict upper comparison. The noise setting of 5 must not widen the band, and
// the increment must not move the phase, because this signal type uses neither.
TEST_P(DoGenerateTest, NoiseSignalStaysInItsBandAndKeepsThePhase)
{
    TBlock block;
    block.count = 10000;
    block.phase = 0.3;
    block.Run(TInput(), {sgstNoise, 0, 0.1, 1, 0, 0.5, 5});
    const std::vector<double> stored = block.Stored();
    EXPECT_GE(*std::min_element(stored.begin(), stored.end()), -1.0);
    EXPECT_LT(*std::max_element(stored.begin(), stored.end()), 1.0);
    EXPECT_EQ(block.phase, 0.3);
}

// Settings scaled to the output type so that blocks cross the type's limits or the range
// and the clamped and unclamped loops both run.
TSettings Scaled(TJXVarType output, TSoftGeneratorSignalType type, double slope, bool noisy)
{
    // For integers the signal spans 10.2 - 90.3 = -80.1 to 100.5, or -105.6 to 126 with noise.
    // That fits an Int8 with no clamping but falls below 0 for the unsigned types. The fractional
    // amplitude and offset also make sure that rounding takes part.
    if (IsFloat(output)) {
        return {type, slope, 0.0123, 1.3, 0.2, 0.3, noisy ? 0.25 : 0.0};
    }
    return {type, slope, 0.0123, 90.3, 10.2, 0.3, noisy ? 25.5 : 0.0};
}

// A sine value within 1e-9 of a half-integer may round either way after a one-ulp
// difference in the cosine.
bool NearTie(double value)
{
    // Subtracting the floor gives a fraction in [0, 1) for negative values too: -3.5 has the floor
    // -4 and the fraction 0.5, so it counts as a tie just as 3.5 does.
    return std::fabs(value - std::floor(value) - 0.5) < 1e-9;
}

// Runs the block and holds it against the reference computed from the same starting point. Samples
// must be equal bit for bit in value, except for sines, whose cosine may differ in the last place
// between kernel levels. Phase, both range ends and the random state are compared as well, so a
// loop that stores the right samples but leaves the wrong state for the next block still fails.
void ExpectMatchesReference(
    TBlock &block, const TInput &input, const TSettings &s, double rangeMin, double rangeMax)
{
    // Run replaces the phase and may replace both range ends, so the reference has to be given the
    // values from before the run, not those left in the block.
    const double phaseIn = block.phase;
    block.rangeMin = rangeMin;
    block.rangeMax = rangeMax;
    block.Run(input, s);
    const reference::TResult expected = block.Expected(input, s, rangeMin, rangeMax, phaseIn);
    const std::vector<double> stored = block.Stored();
    const bool sine = s.type == sgstSine;
    int mismatches = 0;
    // Stops after five mismatches, since one wrong loop can spoil thousands of samples and flood
    // the log.
    for (int i = 0; i < block.count && mismatches < 5; ++i) {
        const double want = expected.stored[i];
        bool equal = stored[i] == want;
        if (sine && block.outputType == vtFloat64) {
            // Float64 sines get an absolute margin of a few units in the last place near 1.
            // Float32 sines get a relative one of about one unit in the last place, 2^-23 being
            // roughly 1.19e-7.
            equal = std::fabs(stored[i] - want) <= 1e-15;
        } else if (sine && block.outputType == vtFloat32) {
            equal = std::fabs(stored[i] - want) <= 1.2e-7 * std::fabs(want);
        } else if (sine && NearTie(expected.values[i])) {
            equal = true;
        }
        if (!equal) {
            ++mismatches;
            ADD_FAILURE() << "sample " << i << ": " << stored[i] << " instead of " << want;
        }
    }
    // The margin grows with the phase, because the spacing of doubles does; below 1 it stays at
    // 1e-12 so that a phase near 0 does not demand exact equality.
    EXPECT_NEAR(block.phase, expected.phase, 1e-12 * std::max(1.0, std::fabs(expected.phase)));
    EXPECT_EQ(block.rangeMin, expected.rangeMin);
    EXPECT_EQ(block.rangeMax, expected.rangeMax);
    EXPECT_EQ(block.stateAfter, expected.state);
}

// Without modulation: every output type, shape, phase mode, noise and range choice.
TEST_P(DoGenerateTest, EveryOutputTypeMatchesTheReference)
{
    // Makes 9 * 4 * 2 * 2 * 2 = 288 combinations at each kernel level. The slope of 3e-5 is small
    // but matters over 700 samples: it adds 3e-5 * 700 * 700 / 2 = 7.35 periods to the 8.61 of the
    // fixed increment.
    for (TJXVarType output : OutputTypes) {
        for (auto type : {sgstSine, sgstTriangle, sgstSquare, sgstNoise}) {
            for (double slope : {0.0, 3e-5}) {
                for (bool noisy : {false, true}) {
                    for (bool ranged : {false, true}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "output " << int(output) << " type " << int(type)
                                     << " slope " << slope << " noisy " << noisy << " range "
                                     << ranged);
                        TBlock block;
                        block.outputType = output;
                        block.count = 700;
                        block.phase = 0.7;
                        // Integer outputs get the range -54.3 to 66.4, which cuts the -80.1 to
                        // 100.5 of the signal and has fractional ends that must be rounded
                        // inwards. Float outputs get -1.2 to 1.5, which cuts the signal once noise
                        // widens it to -1.35 to 1.75. Passing 0 for both ends means no range.
                        const double scale = IsFloat(output) ? 1.0 : 60.0;
                        ExpectMatchesReference(block,
                                               TInput(),
                                               Scaled(output, type, slope, noisy),
                                               ranged ? -0.9 * scale - 0.3 : 0.0,
                                               ranged ? 1.1 * scale + 0.4 : 0.0);
                    }
                }
            }
        }
    }
}

// A square without noise at a fixed frequency is written run by run; every run must end
// exactly where the sample-by-sample comparison changes level, for rising and falling
// phases, runs of one sample, runs longer than the block and phases whose fraction starts
// on the symmetry or just below a whole number. Phases beyond the exact whole numbers go
// sample by sample.
TEST_P(DoGenerateTest, SquareRunsEndWhereTheLevelChanges)
{
    struct TCase
    {
        const char *name;
        double increment;
        double phase;
        double symmetry;
        int count;
    };
    // Some rows depend on how doubles are spaced. The fraction of -1e-17 is 1 - 1e-17, which
    // rounds to 1 itself. Near 1e12 neighbouring doubles are 2^-13, about 0.00012, apart, so with
    // an increment of 1e-7 over a thousand samples in a row share one position. From 2^51 on the
    // spacing is 0.5, and the last row starts 1.5 below that, so it crosses over after about 150
    // of its 300 samples.
    const TCase cases[] = {
        {"many periods over several chunks", 0.001234, 0.7, 0.5, 20000},
        {"falling phase", -0.0173, 0.2, 0.3, 3000},
        {"one high sample per period", 0.01, 0.0, 0.01, 3000},
        {"fraction starting on the symmetry", 0.01, 0.25, 0.25, 1000},
        {"phase just below a whole number", 0.02, -1e-17, 0.5, 500},
        {"falling from just above a whole number", -0.02, 3 + 1e-15, 0.5, 500},
        {"runs longer than the block", 1e-9, 0.3, 0.5, 5000},
        {"no increment", 0.0, 0.4, 0.5, 100},
        {"symmetry 0", 0.01, 0.1, 0.0, 300},
        {"symmetry 1", -0.01, 0.1, 1.0, 300},
        {"symmetry beyond 1", 0.01, 0.1, 1.5, 300},
        {"symmetry below 0", -0.01, 0.1, -0.5, 300},
        {"increment at the run limit", 1.0 / 16, 0.1, 0.5, 1000},
        {"increment above the run limit", 0.3, 0.1, 0.5, 1000},
        {"increment below the phase's precision", 1e-7, 1e12 + 0.3, 0.5, 200000},
        {"phase beyond the exact whole numbers", 0.01, 0x1p51 + 0.5, 0.5, 300},
        {"block reaching beyond them", 0.01, 0x1p51 - 1.5, 0.5, 300},
    };
    for (TJXVarType output : {vtUInt8, vtInt8, vtInt16, vtInt64, vtFloat32, vtFloat64}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", output " << int(output));
            // Only the type-dependent amplitude and offset are kept from Scaled. Noise has to stay
            // off and the slope at 0, because otherwise the samples are computed one at a time and
            // the run-by-run code is not reached.
            TSettings s = Scaled(output, sgstSquare, 0, false);
            s.increment = c.increment;
            s.symmetry = c.symmetry;
            TBlock block;
            block.outputType = output;
            block.count = c.count;
            block.phase = c.phase;
            ExpectMatchesReference(block, TInput(), s, 0, 0);
        }
    }
}

// A triangle without noise at a fixed frequency is computed edge by edge, and into integer
// elements stepped in fixed point group by group (byte elements from steps split at the
// fixed point); every sample must still equal the sample-by-sample value and rounding:
// groups cut at the corners, edges shorter than a group, values on halves (ties to even),
// halves found only far into long edges, values clamped by the type or a range, falling
// phases, negative amplitudes, symmetries at and beyond the ends, far phases whose roundings
// widen the margin, odd lengths, increments too high or too low for the steps, and float
// elements. Nothing is written past the block.
TEST_P(DoGenerateTest, TriangleStepsEqualTheSampleLoop)
{
    struct TCase
    {
        const char *name;
        double increment;
        double phase;
        double amplitude; // scaled to the output type, as the offset
        double offset;
        double symmetry;
        int count;
        bool onHalves; // half a step added after scaling
        bool ranged;   // limited to 80 % of the swing
    };
    // With an amplitude of 64 and an increment of 1 / 1024 a byte signal moves 4 * 64 / 1024 =
    // 0.25 per sample, so every fourth value lies exactly on a half once 0.5 is added. A step that
    // is off by the smallest amount then rounds to the wrong neighbour, which is what these rows
    // are meant to expose.
    const TCase cases[] = {
        {"many periods over several chunks", 0.001234, 0.7, 120, 0, 0.5, 20000, false, false},
        {"falling phase", -0.0173, 0.2, 100, 10, 0.3, 3001, false, false},
        {"values on halves", 1.0 / 1024, 0.125, 64, 0, 0.5, 4096, true, false},
        {"falling on halves", -1.0 / 512, 0.375, 60, 3, 0.25, 4099, true, false},
        {"halves far into long edges", 1.0 / 2048, 0.125, 100.25, 1.0 / 64, 0.5, 8192, true, false},
        {"falling, halves far in", -1.0 / 2048, 0.875, 100.25, 1.0 / 64, 0.5, 8193, true, false},
        {"clamped by the type", 0.003, 0.1, 200, 30, 0.5, 5000, false, false},
        {"clamped by a range", 0.002, 0.4, 110, 0, 0.7, 5003, false, true},
        {"negative amplitude", 0.0021, 0.9, -90, -5, 0.4, 2049, false, false},
        {"edges shorter than a group", 0.02, 0.05, 100, 0, 0.5, 3000, false, false},
        {"increment above the steps' limit", 0.3, 0.1, 100, 0, 0.5, 2000, false, false},
        {"long edges", 1e-7, 0.3, 100, 0, 0.5, 5000, false, false},
        {"no increment", 0.0, 0.4, 100, 0, 0.5, 1500, false, false},
        {"phase just below a whole number", 0.0013, -1e-17, 100, 0, 0.5, 4000, false, false},
        {"far phase", 0.00071, 1e9 + 0.3, 100, 0, 0.5, 4000, false, false},
        {"farther phase", 0.00071, 3e10 + 0.3, 100, 0, 0.5, 20000, false, false},
        // Positions so coarse that some edges end a sample before their estimate, the corners
        // on halves.
        {"farther phase, many edges", 0.0017, 5e10 + 0.7, 100, -0.5, 0.5, 100000, false, false},
        {"symmetry 0", 0.0011, 0.1, 100, 0, 0.0, 3000, false, false},
        {"symmetry 1", -0.0011, 0.1, 100, 0, 1.0, 3000, false, false},
        {"symmetry beyond 1", 0.0011, 0.1, 100, 0, 1.5, 3000, false, false},
        {"symmetry below 0", -0.0011, 0.1, 100, 0, -0.5, 3000, false, false},
        {"one group and a bit", 0.0005, 0.6, 100, 0, 0.5, 1025, false, false},
        // Corners on halves: every 3125th value lies on a half, all through the block.
        {"corners on halves", 0.001234, 0.25, 120, -0.5, 0.5, 60000, false, false},
    };
    for (TJXVarType output :
         {vtUInt8, vtInt8, vtUInt16, vtInt16, vtInt32, vtInt64, vtFloat32, vtFloat64}) {
        const bool bytes = output == vtUInt8 || output == vtInt8;
        // One table serves all element sizes: an amplitude of 120 becomes 30720 for the wider
        // integers and 1.875 for floats. For the unsigned types the middle moves the signal to the
        // centre of their span, so that it is not cut at 0 for half of each period.
        const double scale = IsFloat(output) ? 1.0 / 64 : bytes ? 1.0 : 256.0;
        const double middle = output == vtUInt8 ? 128.0 : output == vtUInt16 ? 32768.0 : 0.0;
        for (const TCase &c : cases) {
            SCOPED_TRACE(::testing::Message() << c.name << ", output " << int(output));
            TSettings s{sgstTriangle, 0, c.increment, c.amplitude * scale, c.offset * scale};
            // The half is added after scaling. Added to the table's offset it would be multiplied
            // by 256 for the wider integers, and their values would no longer lie on ties.
            s.offset = s.offset + middle + (c.onHalves ? 0.5 : 0.0);
            s.symmetry = c.symmetry;
            // The range is laid around the shifted offset. For the row with amplitude 110 the
            // swing is 88, so UInt8 samples are limited to 128 - 88 = 40 and 128 + 88 = 216, well
            // inside the type, and it is the range that clamps and not the type.
            const double swing = std::fabs(s.amplitude) * 0.8;
            TBlock block;
            block.outputType = output;
            block.count = c.count;
            block.phase = c.phase;
            ExpectMatchesReference(block,
                                   TInput(),
                                   s,
                                   c.ranged ? s.offset - swing : 0,
                                   c.ranged ? s.offset + swing : 0);
            // The last byte of the buffer must still hold its fill pattern. Counts such as 3001
            // and 1025 leave a remainder for any even group width, where storing one more full
            // group would run over the end.
            EXPECT_EQ(block.bytes.back(), 0xA5);
        }
    }
}

// Plain-mode positions near and beyond the whole numbers that a double holds exactly: the
// loops that skip the checks for large and non-finite positions must not run there.
TEST_P(DoGenerateTest, PlainPhasesAroundTheExactWholeNumbers)
{
    // The first two phases keep a fraction, the third lies where doubles are 0.5 apart, and from
    // 2^52 on each double is a whole number, so the fraction is 0. Noise is switched on below so
    // that the per-sample loops are the ones tested, not the run and edge code.
    for (double phase : {0x1p50 - 200.25, -0x1p50 + 0.75, 0x1p51 + 0.5, 0x1p52 + 2.0, 0x1p60}) {
        for (auto type : {sgstTriangle, sgstSquare}) {
            for (TJXVarType output : {vtInt16, vtFloat64}) {
                SCOPED_TRACE(::testing::Message() << "phase " << phase << " type " << int(type)
                                                  << " output " << int(output));
                TBlock block;
                block.outputType = output;
                block.count = 400;
                block.phase = phase;
                ExpectMatchesReference(block, TInput(), Scaled(output, type, 0, true), 0, 0);
            }
        }
    }
    // Positions that are not numbers or infinite take the fraction 0.
    for (const auto &[phase, increment] : {std::pair{Inf, 0.01}, std::pair{0.5, NaN}}) {
        SCOPED_TRACE(::testing::Message() << "phase " << phase << " increment " << increment);
        TSettings s = Scaled(vtFloat64, sgstTriangle, 0, false);
        s.increment = increment;
        TBlock block;
        block.count = 50;
        block.phase = phase;
        block.Run(TInput(), s);
        // Only the samples are compared. ExpectMatchesReference would also compare the phases with
        // EXPECT_NEAR, and a NaN fails that test even against another NaN.
        EXPECT_EQ(block.Stored(), block.Expected(TInput(), s, 0, 0, phase).stored);
    }
}

// With modulation: all 90 pairs of modulation and output element types.
TEST_P(DoGenerateTest, EveryModulationTypeMatchesTheReference)
{
    std::vector<double> pattern;
    for (int i = 0; i < 700; ++i) {
        // Gives whole numbers from 0 to 100, and all of them, since 37 and 101 have no common
        // factor. Each input type, Int8 included, holds them exactly, so one pattern serves all
        // ten. With the slope of 2e-4 the step varies between 0.0123 and 0.0323.
        pattern.push_back((i * 37) % 101);
    }
    for (TJXVarType inputType : InputTypes) {
        const TInput input(inputType, pattern);
        for (TJXVarType output : OutputTypes) {
            for (auto type : {sgstSine, sgstTriangle, sgstSquare}) {
                for (bool noisy : {false, true}) {
                    SCOPED_TRACE(::testing::Message()
                                 << "input " << int(inputType) << " output " << int(output)
                                 << " type " << int(type) << " noisy " << noisy);
                    TBlock block;
                    block.outputType = output;
                    block.count = 700;
                    block.phase = 0.7;
                    ExpectMatchesReference(block, input, Scaled(output, type, 2e-4, noisy), 0, 0);
                }
            }
        }
    }
}

// Tests element conversion in isolation, by reading it back from the phase, where no rounding to
// an output type can hide an error.
TEST_P(DoGenerateTest, ModulationElementsConvertToTheirValues)
{
    // A square with slope 1 and no step: the phase after one sample is the element's value.
    struct TCase
    {
        TJXVarType type;
        double element;
        double expected;
    };
    // Each element sits where a wrong reading gives a visibly different number: 2^63 taken as
    // signed would be -2^63, 4294967295 would be -1, and the Int8 -128 taken as unsigned would be
    // 128. The Float32 row expects the single-precision neighbour of 0.1, not 0.1 itself.
    const TCase cases[] = {
        {vtUInt64, 9223372036854775808.0, 9223372036854775808.0},
        {vtInt64, -9223372036854775808.0, -9223372036854775808.0},
        {vtUInt32, 4294967295.0, 4294967295.0},
        {vtInt8, -128.0, -128.0},
        {vtFloat32, 0.1f, 0.100000001490116119384765625},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.type));
        const TInput input(c.type, {c.element});
        EXPECT_EQ(input.asDoubles[0], c.expected);
        TBlock block;
        block.count = 1;
        block.Run(input, {sgstSquare, 1.0, 0.0});
        EXPECT_EQ(block.phase, c.expected);
    }
}

// Ranges: what is written back and where the samples are limited.
struct TRangeCase
{
    const char *name;
    TJXVarType output;
    double rangeMin;
    double rangeMax;
    TSettings settings;
    // What the caller's range variables hold after the run. Integer outputs round the ends inwards
    // and cut them to the type, so 0.2 to 300.7 becomes 1 to 255 for UInt8; float outputs leave
    // them alone.
    double writtenMin;
    double writtenMax;
    double lowest; // smallest and largest sample stored
    double highest;
};

TEST_P(DoGenerateTest, RangesLimitAndWriteBack)
{
    const TSettings wide{sgstTriangle, 0, 0.01, 400, 100};
    // The two levels are 5000000000 and -1, one beyond each end of UInt32. The upper limit does
    // not fit a signed 32-bit integer, so clamping in that type would give a wrong maximum.
    const TSettings levels{sgstSquare, 0, 0.25, 2500000000.5, 2499999999.5};
    // The reversed row rounds 0.5 up to 1 and 0.7 down to 0, so the low end lies above the high
    // one; levels of 5 and -5 then still land on these two ends. In the Float32 row the variable
    // keeps the double 0.1 while the largest sample is the nearest single-precision value, which
    // is slightly larger.
    const TRangeCase cases[] = {
        {"UInt8 without range", vtUInt8, 0, 0, wide, 0, 0, 0, 255},
        {"Int16 half ends",
         vtInt16,
         -1000.5,
         1000.5,
         {sgstTriangle, 0, 0.01, 2000},
         -1000,
         1000,
         -1000,
         1000},
        {"UInt8 0.2..300.7", vtUInt8, 0.2, 300.7, wide, 1, 255, 1, 255},
        {"UInt8 -1000..1000", vtUInt8, -1000, 1000, wide, 0, 255, 0, 255},
        {"UInt32 full range", vtUInt32, 0, 4294967295.0, levels, 0, 4294967295.0, 0, 4294967295.0},
        {"UInt32 without range", vtUInt32, 0, 0, levels, 0, 0, 0, 4294967295.0},
        {"Int64 3e9", vtInt64, -3e9, 3e9, {sgstTriangle, 0, 0.01, 4e9}, -3e9, 3e9, -3e9, 3e9},
        {"Int8 -0.5..0.5: all zero",
         vtInt8,
         -0.5,
         0.5,
         {sgstSine, 0, 0.01, 100, 0, 0.5, 3},
         0,
         0,
         0,
         0},
        {"reversed 0.5..0.7", vtInt16, 0.5, 0.7, {sgstSquare, 0, 0.25, 5}, 1, 0, 0, 1},
        {"Float32 0..0.1",
         vtFloat32,
         0,
         0.1,
         {sgstTriangle, 0, 0.01, 1},
         0,
         0.1,
         0,
         0.100000001490116119384765625},
        {"Float64 -1..1", vtFloat64, -1, 1, {sgstTriangle, 0, 0.01, 2}, -1, 1, -1, 1},
        {"Float64 without range",
         vtFloat64,
         0,
         0,
         {sgstSquare, 0, 0.25, 1e300, 0.5},
         0,
         0,
         0.5 - 1e300,
         0.5 + 1e300},
    };
    for (const TRangeCase &c : cases) {
        SCOPED_TRACE(c.name);
        TBlock block;
        block.outputType = c.output;
        // At an increment of 0.01 this is two full periods, enough for a triangle to pass both its
        // corners and reach both limits.
        block.count = 200;
        block.rangeMin = c.rangeMin;
        block.rangeMax = c.rangeMax;
        block.Run(TInput(), c.settings);
        EXPECT_EQ(block.rangeMin, c.writtenMin);
        EXPECT_EQ(block.rangeMax, c.writtenMax);
        const std::vector<double> stored = block.Stored();
        EXPECT_EQ(*std::min_element(stored.begin(), stored.end()), c.lowest);
        EXPECT_EQ(*std::max_element(stored.begin(), stored.end()), c.highest);
    }
    // A range that holds only 0 makes every sample of every signal 0.
    for (auto type : {sgstSine, sgstTriangle, sgstSquare, sgstNoise}) {
        for (double noise : {0.0, 3.0}) {
            SCOPED_TRACE(::testing::Message() << "zero range, type " << int(type) << " " << noise);
            TBlock block;
            block.outputType = vtInt8;
            block.count = 100;
            block.rangeMin = -0.5;
            block.rangeMax = 0.5;
            block.Run(TInput(), {type, 0, 0.01, 100, 0, 0.5, noise});
            EXPECT_EQ(block.Stored(), std::vector<double>(100, 0.0));
        }
    }
}

TEST_P(DoGenerateTest, TiesRoundToEven)
{
    struct TCase
    {
        double offset;
        double amplitude;
        double low;
        double high;
    };
    // Traced by row: 3.5 goes to 4 and 2.5 to 2; -2.5 goes to -2; 0.5 and -0.5 both go to 0; -0.5
    // goes to 0 and -1.5 to -2. Rounding halves away from zero would fail in every row.
    const TCase cases[] = {{3, 0.5, 2, 4}, {-2.5, 0, -2, -2}, {0, 0.5, 0, 0}, {-1, 0.5, -2, 0}};
    for (TJXVarType output : {vtInt8, vtInt32, vtInt64}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(::testing::Message() << int(output) << " " << c.offset);
            for (double noise : {0.0, 1e-300}) { // the level loop and the per-sample loop
                TBlock block;
                block.outputType = output;
                block.count = 4;
                // A noise of 1e-300 is lost when added to values of this size, so it changes the
                // loop that runs but not the result. Both loops must therefore round alike.
                block.Run(TInput(), {sgstSquare, 0, 0.25, c.amplitude, c.offset, 0.5, noise});
                EXPECT_EQ(block.Stored(), (std::vector<double>{c.high, c.high, c.low, c.low}));
            }
        }
    }
}

// A block wholly at or beyond one end is filled with it: no phase change, no draws, no look
// at the signal type.
TEST_P(DoGenerateTest, WholeBlockFill)
{
    struct TCase
    {
        const char *name;
        TJXVarType output;
        double rangeMin;
        double rangeMax;
        TSettings settings;
        double filled;
    };
    // The test is on the signal's whole span, noise included by its magnitude. In the second row
    // the bottom is 15 - 3 - 2 = 10, equal to the high end; in the third the top is -15 + 3 + 2 =
    // -10 despite the negative noise. The reversed row rounds its low end to 6, and the top of 5.3
    // + 0.39 = 5.69 lies below that, so 6 is stored. The unknown type raises nothing because its
    // top of -49 is below 0.
    const TCase cases[] = {
        {"Int8 above its limit", vtInt8, 0, 0, {sgstSine, 0, 0.1, 100, 300}, 127},
        {"bottom equal to the high end",
         vtInt16,
         -10,
         10,
         {sgstTriangle, 0, 0.1, 3, 15, 0.5, 2},
         10},
        {"top equal to the low end",
         vtFloat64,
         -10,
         10,
         {sgstSquare, 0, 0.1, 3, -15, 0.5, -2},
         -10},
        {"reversed range: the low end itself",
         vtInt8,
         5.2,
         5.6,
         {sgstTriangle, 0, 0.1, 0.39, 5.3},
         6},
        {"unknown signal type", vtUInt16, 0, 0, {TSoftGeneratorSignalType(4), 0, 0.1, 1, -50}, 0},
        {"Int64 above 2^63", vtInt64, 0, 0, {sgstNoise, 0, 0, 1e18, 1.1e19}, 9223372036854775807.0},
        {"Float32 range end rounded",
         vtFloat32,
         0,
         0.1,
         {sgstSine, 0, 0.1, 0, 0.2},
         0.100000001490116119384765625},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TBlock block;
        block.outputType = c.output;
        block.count = 50;
        block.rangeMin = c.rangeMin;
        block.rangeMax = c.rangeMax;
        // A phase other than 0 makes both an advance and a reset visible.
        block.phase = 1.75;
        block.Run(TInput(), c.settings);
        EXPECT_EQ(block.Stored(), std::vector<double>(50, c.filled));
        EXPECT_EQ(block.phase, 1.75);
        EXPECT_EQ(block.stateAfter, block.stateBefore);
    }
    // The Int64 fill stores the exact limit, which no double holds.
    std::int64_t elements[3] = {};
    double rangeMin = 0;
    double rangeMax = 0;
    double phase = 0;
    // Called directly instead of through TBlock, because the elements have to be compared as
    // integers: as a double the limit 2^63 - 1 would round to 2^63. Without modulation data the
    // input element type has no effect, so UInt8 stands in.
    DoGenerate_I<std::uint8_t, std::int64_t>(
        nullptr, elements, 3, rangeMin, rangeMax, sgstSine, 0, 0.1, phase, 1, 1e19, 0.5, 0);
    EXPECT_EQ(elements[2], std::numeric_limits<std::int64_t>::max());
}

// The signal of -1 to 1 lies inside the range of -5.5 to 5.5, so the whole-block fill does not
// apply and the type has to be looked at. The order this fixes is: round and write back an integer
// range, reject the type, and only then draw, store or move the phase.
TEST_P(DoGenerateTest, UnsupportedSignalTypeRaisesBeforeWriting)
{
    for (TJXVarType output : {vtInt16, vtFloat32}) {
        SCOPED_TRACE(int(output));
        TBlock block;
        block.outputType = output;
        block.count = 3;
        block.rangeMin = -5.5;
        block.rangeMax = 5.5;
        block.phase = 0.5;
        try {
            block.Run(TInput(), {TSoftGeneratorSignalType(4), 0, 0.1, 1});
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidOp &) {
            ADD_FAILURE() << "wrong class";
        } catch (const Exception &e) {
            EXPECT_EQ(std::string(e.ClassName()), "Exception");
            EXPECT_EQ(std::string(e.what()),
                      IsFloat(output)
                          ? "WrkSignalGeneratorRaw_DoGenerate_F : Unsupported signal type."
                          : "WrkSignalGeneratorRaw_DoGenerate_I : Unsupported signal type.");
        }
        EXPECT_TRUE(block.Untouched(0));
        EXPECT_EQ(block.phase, 0.5);
        EXPECT_EQ(block.stateAfter, block.stateBefore);
        // Integer outputs have written their range back, float outputs never do.
        EXPECT_EQ(block.rangeMin, IsFloat(output) ? -5.5 : -5.0);
    }
}

TEST_P(DoGenerateTest, DrawCounts)
{
    struct TCase
    {
        const char *name;
        TSettings settings;
        int draws;
    };
    // The sine takes one draw per sample even when its noise is 0, while triangle and square draw
    // only when noise is on. A NaN noise counts as on, as it is not equal to 0.
    const TCase cases[] = {
        {"sine without noise", {sgstSine, 0, 0.1, 1, 0, 0.5, 0}, 321},
        {"sine with noise", {sgstSine, 0, 0.1, 1, 0, 0.5, 0.1}, 321},
        {"triangle without noise", {sgstTriangle, 0, 0.1}, 0},
        {"triangle with noise", {sgstTriangle, 0, 0.1, 1, 0, 0.5, 0.1}, 321},
        {"square without noise", {sgstSquare, 0, 0.1}, 0},
        {"square with NaN noise", {sgstSquare, 0, 0.1, 1, 0, 0.5, NaN}, 321},
        {"noise signal", {sgstNoise, 0, 0.1}, 321},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TBlock block;
        block.count = 321;
        block.Run(TInput(), c.settings, 77);
        // The sequence is shared by the whole program, so a loop that saved or added draws would
        // change the noise of everything generated afterwards, even if its own samples were right.
        EXPECT_EQ(block.stateAfter, AdvanceRandomState(77, c.draws));
    }
}

// With a count of 0 the phase and the random state stay as they are, but the range is still
// rounded and written back: 0.5 to 20.5 becomes 1 to 20. An early return for empty blocks must
// come after that step.
TEST_P(DoGenerateTest, EmptyBlockChangesNothing)
{
    for (auto type : {sgstSine, sgstTriangle, sgstSquare, sgstNoise}) {
        TBlock block;
        block.count = 0;
        block.phase = 0.3;
        block.rangeMin = 0.5;
        block.outputType = vtInt8;
        block.rangeMax = 20.5;
        block.Run(TInput(), {type, 0.1, 0.1, 1, 5, 0.3, 0.1});
        EXPECT_EQ(block.phase, 0.3);
        EXPECT_EQ(block.stateAfter, block.stateBefore);
        EXPECT_EQ(block.rangeMin, 1.0);
        EXPECT_EQ(block.rangeMax, 20.0);
    }
}

// A sine of 12000 samples runs in chunks of 5000, 5000 and 2000; the reference computes it
// in one pass, with the running phase of the modulated mode carried across.
TEST_P(DoGenerateTest, SineChunksAreInvisible)
{
    std::vector<double> pattern;
    for (int i = 0; i < 12000; ++i) {
        pattern.push_back(std::sin(i * 0.01) * 5.0);
    }
    const TInput modulation(vtFloat64, pattern);
    // A null pointer stands for the unmodulated mode. The noise of 0.125 in the settings makes the
    // order of draws part of the check, so each chunk has to carry on both the phase and the
    // random sequence where the previous one stopped.
    for (const TInput *input : {static_cast<const TInput *>(nullptr), &modulation}) {
        for (double slope : {0.0, 1e-6}) {
            SCOPED_TRACE(::testing::Message() << (input ? "modulated" : "plain") << slope);
            TBlock block;
            block.count = 12000;
            block.phase = 0.4;
            ExpectMatchesReference(block,
                                   input ? *input : TInput(),
                                   {sgstSine, slope, 0.00731, 1.5, 0.25, 0.4, 0.125},
                                   0,
                                   0);
        }
    }
}

// Two blocks of n samples, the second from the phase and generator state that the first
// left, equal one block of 2n.
TEST_P(DoGenerateTest, BlocksJoinWithoutASeam)
{
    constexpr int n = 3000;
    std::vector<double> pattern;
    for (int i = 0; i < 2 * n; ++i) {
        pattern.push_back((i * 13) % 7 - 3.0);
    }
    const std::vector<double> firstHalf(pattern.begin(), pattern.begin() + n);
    const std::vector<double> secondHalf(pattern.begin() + n, pattern.end());
    for (auto type : {sgstSine, sgstTriangle, sgstSquare}) {
        for (int mode = 0; mode < 3; ++mode) { // plain, sweep, modulated
            SCOPED_TRACE(::testing::Message() << "type " << int(type) << " mode " << mode);
            // The sweep and the modulated mode share this slope. In the sweep it raises the
            // increment from 0.0123 to 0.0123 + 3000 * 1e-5 = 0.0423 by the middle, which is the
            // step the second block has to begin with.
            const double slope = mode == 0 ? 0.0 : 1e-5;
            const TSettings s{type, slope, 0.0123, 1, 0, 0.35, 0.01};
            auto input = [&](const std::vector<double> &v) {
                return mode == 2 ? TInput(vtFloat64, v) : TInput();
            };
            TBlock whole;
            whole.count = 2 * n;
            whole.phase = 0.2;
            whole.Run(input(pattern), s, 99);
            TBlock first;
            first.count = n;
            first.phase = 0.2;
            // Starts from the same state, 99, as the whole block. The second block must run after
            // this one, since it takes over the phase and the random state found here.
            first.Run(input(firstHalf), s, 99);
            TBlock second;
            second.count = n;
            second.phase = first.phase;
            TSettings next = s;
            if (mode == 1) {
                next.increment = s.increment + n * slope; // a sweep restarts at its step
            }
            second.Run(input(secondHalf), next, first.stateAfter);
            std::vector<double> joined = first.Stored();
            const std::vector<double> rest = second.Stored();
            joined.insert(joined.end(), rest.begin(), rest.end());
            const std::vector<double> expected = whole.Stored();
            for (int i = 0; i < 2 * n; ++i) {
                // Not tested for equality: the halves reach a position by other sums than the
                // whole block does, so the last bits of the phase may differ. A lost or doubled
                // sample at the seam would be off by far more than 1e-9.
                ASSERT_NEAR(joined[i], expected[i], 1e-9) << "sample " << i;
            }
            EXPECT_NEAR(second.phase, whole.phase, 1e-9);
            EXPECT_EQ(second.stateAfter, whole.stateAfter);
        }
    }
}

// Phases below zero give fractions in [0, 1), as for positive phases: the shapes stay in
// their band and integer loops never wrap.
TEST_P(DoGenerateTest, NegativePhasesStayInTheBand)
{
    std::vector<double> falling(400, -3.0);
    for (auto type : {sgstSine, sgstTriangle, sgstSquare}) {
        for (bool modulated : {false, true}) {
            SCOPED_TRACE(::testing::Message() << int(type) << " " << modulated);
            TBlock block;
            block.outputType = vtInt8;
            block.count = 400;
            block.phase = -2.3;
            // The modulated step is -0.0137 + 0.01 * -3 = -0.0437, so in both modes the phase
            // keeps falling from -2.3 and does not climb back above zero during the block.
            const TSettings s{type, modulated ? 0.01 : 0.0, -0.0137, 100, 0, 0.3};
            const TInput input = modulated ? TInput(vtInt8, falling) : TInput();
            ExpectMatchesReference(block, input, s, 0, 0);
            const std::vector<double> stored = block.Stored();
            EXPECT_GE(*std::min_element(stored.begin(), stored.end()), -100);
            EXPECT_LE(*std::max_element(stored.begin(), stored.end()), 100);
        }
    }
}

// Where a run ends on a floating-point fault. `written` samples are stored before it.
struct TFaultCase
{
    const char *name;
    TJXVarType output;
    double rangeMin;
    double rangeMax;
    TSettings settings;
    bool overflow; // EOverflow, else EInvalidOp
    int written;
};

TEST_P(DoGenerateTest, FloatingPointFaults)
{
    // Faults known from the settings or the range alone come before the first sample, so nothing
    // is written. In the rows with one written sample the triangle starts at 0, which is stored,
    // and reaches its full amplitude at the second sample: 1e20 is beyond 64 bits and 1e39 is
    // beyond single precision. An infinite amplitude fails at once, since infinity times 0 is NaN.
    // A range end for integer outputs must lie strictly between -2^63 and 2^63.
    const TFaultCase cases[] = {
        {"NaN amplitude, integer", vtInt32, 0, 0, {sgstSquare, 0, 0.1, NaN}, false, 0},
        {"NaN offset, float range", vtFloat64, -1, 1, {sgstSquare, 0, 0.1, 1, NaN}, false, 0},
        {"NaN noise, integer", vtUInt8, 0, 0, {sgstNoise, 0, 0.1, 1, 0, 0.5, NaN}, false, 0},
        {"NaN symmetry, sine", vtFloat64, 0, 0, {sgstSine, 0, 0.1, 1, 0, NaN}, false, 0},
        {"NaN symmetry, triangle", vtFloat32, 0, 0, {sgstTriangle, 0, 0.1, 1, 0, NaN}, false, 0},
        {"NaN symmetry, square", vtInt16, 0, 0, {sgstSquare, 0, 0.1, 1, 0, NaN, 1}, false, 0},
        {"NaN range end", vtFloat64, NaN, 1, {sgstSine}, false, 0},
        {"NaN range end, integer", vtInt8, 0, NaN, {sgstSine}, false, 0},
        {"integer range end 2^63", vtInt64, -1, 0x1p63, {sgstSine}, false, 0},
        {"integer range end -2^63", vtInt16, -0x1p63, 1, {sgstSine}, false, 0},
        {"Float32 range end beyond Single", vtFloat32, -1, 1e39, {sgstSine}, true, 0},
        {"integer beyond 64 bits at a sample",
         vtInt64,
         0,
         0,
         {sgstTriangle, 0, 0.25, 1e20},
         false,
         1},
        {"Float32 beyond Single at a sample",
         vtFloat32,
         0,
         0,
         {sgstTriangle, 0, 0.25, 1e39},
         true,
         1},
        {"NaN at a float clamp", vtFloat64, -1, 1, {sgstTriangle, 0, 0.25, Inf}, false, 0},
    };
    for (const TFaultCase &c : cases) {
        SCOPED_TRACE(c.name);
        TBlock block;
        block.outputType = c.output;
        block.count = 4;
        block.rangeMin = c.rangeMin;
        block.rangeMax = c.rangeMax;
        if (c.overflow) {
            EXPECT_THROW(block.Run(TInput(), c.settings), EOverflow);
        } else {
            EXPECT_THROW(block.Run(TInput(), c.settings), EInvalidOp);
        }
        for (int i = 0; i < block.count; ++i) {
            // Checks both directions: samples before the fault must have been stored, and those
            // from the fault on must still hold the fill pattern.
            EXPECT_EQ(block.Untouched(i), i >= c.written) << "sample " << i;
        }
    }
}

// The counterpart to the NaN rows above: with a range the clamp's comparison raises, but with no
// range a Float64 block has nothing to compare or convert, so the NaN goes straight into the
// samples.
TEST_P(DoGenerateTest, FloatWithoutRangeStoresWhatItComputes)
{
    TBlock block;
    block.count = 3;
    block.Run(TInput(), {sgstSquare, 0, 0.25, NaN});
    for (double value : block.Stored()) {
        EXPECT_TRUE(std::isnan(value));
    }
}

// The first argument is the modulation type and the second the output type. An undefined
// modulation type shares the entry of UInt8, as the input type is irrelevant when there is no
// input. Pairs with an unsupported type on either side give a null pointer, which a caller has to
// test for before calling.
TEST_P(DoGenerateTest, DispatchTable)
{
    EXPECT_EQ(DoGenerateProc(vtUndefined, vtInt16), DoGenerateProc(vtUInt8, vtInt16));
    EXPECT_NE(DoGenerateProc(vtFloat64, vtFloat64), nullptr);
    EXPECT_EQ(DoGenerateProc(vtUInt8, vtUInt64), nullptr);
    EXPECT_EQ(DoGenerateProc(vtBool8, vtInt16), nullptr);
    EXPECT_EQ(DoGenerateProc(vtUInt8, vtIndex32), nullptr);
}

} // namespace
} // namespace kelvara
