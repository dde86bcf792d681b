/*
 * Runs the array kernels (conversion, fill, comparison, minimum and maximum, search for extremes,
 * placement) at the baseline level and again at each other level that can be switched on, and
 * requires equal results. A test wraps its kernel call in a lambda that writes into a given buffer
 * and returns the answer as text. ExpectSameAtEveryLevel switches the active level and hands the
 * lambda to Outcome, which records buffer, answer and exception for comparison. The baseline has
 * to run first because it is the reference; the tests hold no expected values of their own. The
 * active level outlives a single call, so the fixture puts it back after each test.
 */
#include "data/arrays/KernelLevel.h"

#include "data/arrays/ArrayCompare.h"
#include "data/arrays/ArrayConvert.h"
#include "data/arrays/ArrayFill.h"
#include "data/arrays/ArrayMinMax.h"
#include "data/arrays/DataKernels.h"
#include "data/arrays/JXRecords.h"

#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace kelvara {
namespace {

// What a kernel run leaves behind: the bytes of its output, its answer and the class of
// what it raised.
struct TOutcome
{
    // The whole buffer, including bytes the kernel did not write.
    std::string Bytes;
    // Stays empty when the run raises, since the assignment is then never reached.
    std::string Answer;
    // Empty when nothing was raised. Only the class is kept, so messages may differ between
    // levels.
    std::string Raised;

    // Compares all three members, so two runs that raise the same class must still leave the same
    // bytes behind.
    bool operator==(const TOutcome &) const = default;
};

using TRun = std::function<std::string(std::vector<unsigned char> &out)>;

TOutcome Outcome(const TRun &run, std::size_t outBytes)
{
    // A fixed pattern instead of zeros: untouched bytes are equal in every run, and a level that
    // writes a zero where the baseline writes nothing shows up as a difference.
    std::vector<unsigned char> out(outBytes, 0xA5);
    TOutcome outcome;
    try {
        outcome.Answer = run(out);
    } catch (const std::exception &e) {
        // typeid on the caught reference names the class actually thrown, not std::exception. What
        // does not derive from std::exception passes through and ends the test.
        outcome.Raised = typeid(e).name();
    }
    // Taken after the catch, so the output written before a fault is compared too. This is what
    // ties a fault to its element.
    outcome.Bytes.assign(out.begin(), out.end());
    return outcome;
}

// Element bytes for every numeric type: random integers, and for the floats values that
// fit a 16-bit integer, values that do not, and (with faults) a NaN and an infinity.
std::vector<unsigned char> Elements(TJXVarType type, std::size_t count, bool faults)
{
    // The seed depends on count and type alone, so a repeated call gives the same bytes, and the
    // variants with and without faults differ in no more than the two planted elements.
    std::mt19937_64 random(count + type);
    const std::size_t size = static_cast<std::size_t>(JXVarTypeSize(type));
    std::vector<unsigned char> bytes(count * size);
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char *at = bytes.data() + i * size;
        // Int16 ends at -32768 and 32767, so somewhat under a fifth of these values lie outside
        // it. The draw is made for integers as well, where the value goes unused.
        const double value = std::uniform_real_distribution<double>(-40000, 40000)(random);
        if (type == vtFloat64 || type == vtSectionFloat64 || type == vtIndexFloat64) {
            std::memcpy(at, &value, sizeof value);
        } else if (type == vtFloat32 || type == vtSectionFloat32 || type == vtIndexFloat32) {
            const auto single = static_cast<float>(value);
            std::memcpy(at, &single, sizeof single);
        } else {
            // Types other than the six floating-point ones get a fresh draw for each byte, of
            // which the low eight bits are kept, so any bit pattern can occur.
            for (std::size_t b = 0; b < size; ++b) {
                at[b] = static_cast<unsigned char>(random());
            }
        }
    }
    // Index and section floats stay finite even when faults are asked for.
    if (faults && (type == vtFloat64 || type == vtFloat32)) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const float nanSingle = std::numeric_limits<float>::quiet_NaN();
        const float infSingle = std::numeric_limits<float>::infinity();
        if (type == vtFloat64) {
            // The fixed places 600 and 301 need a count above 600. The infinity comes first, so a
            // kernel that stops at its first fault meets it before the NaN.
            std::memcpy(bytes.data() + 600 * size, &nan, sizeof nan);
            std::memcpy(bytes.data() + 301 * size, &inf, sizeof inf);
        } else {
            std::memcpy(bytes.data() + 600 * size, &nanSingle, sizeof nanSingle);
            std::memcpy(bytes.data() + 301 * size, &infSingle, sizeof infSingle);
        }
    }
    return bytes;
}

// Every kernel run at each level the processor supports gives exactly what the baseline
// gives: the same bytes, the same answer, the same fault at the same element.
class KernelLevelTest : public ::testing::Test
{
protected:
    // Runs after a failed assertion too, so a level set by one test does not leak into the next.
    void TearDown() override { SetActiveKernelLevel(FSaved); }

    // Calls run once per level, so run must give the same result each time and build any input it
    // overwrites by itself. An outBytes of 0 suits kernels that only return an answer.
    void ExpectSameAtEveryLevel(const std::string &name, const TRun &run, std::size_t outBytes)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SetActiveKernelLevel(TKernelLevel::Baseline));
        const TOutcome baseline = Outcome(run, outBytes);
        for (TKernelLevel level : KernelLevels) {
            // A level that cannot be switched on is skipped, so the test also passes on a
            // processor that has the baseline alone. The baseline is tested for first and is not
            // switched on again.
            if (level == TKernelLevel::Baseline || !SetActiveKernelLevel(level)) {
                continue;
            }
            SCOPED_TRACE("level " + std::to_string(static_cast<int>(level)));
            EXPECT_EQ(Outcome(run, outBytes), baseline);
        }
    }

    // Being odd, it leaves a tail for any even block length: 777 is 97 blocks of 8 and 1 over. It
    // also has to exceed 600, the highest element Elements overwrites.
    static constexpr std::size_t Count = 777; // several blocks and a tail

private:
    // Read while the fixture is constructed, before the test body changes the level.
    TKernelLevel FSaved = ActiveKernelLevel();
};

TEST_F(KernelLevelTest, ConversionsOfEveryPairAndScaling)
{
    struct Scaling
    {
        double Gain, Offset;
    };
    // Walks the enumerators by number, so the types covered are those numbered from vtBool8 to
    // vtSectionFloat64.
    for (int s = vtBool8; s <= vtSectionFloat64; ++s) {
        for (bool faults : {false, true}) {
            const auto src = static_cast<TJXVarType>(s);
            const auto in = Elements(src, Count, faults);
            for (int d = vtBool8; d <= vtSectionFloat64; ++d) {
                const auto dst = static_cast<TJXVarType>(d);
                // No scaling, offset alone, gain alone, both together, and magnitudes that fit
                // Float64 but neither Float32 nor an integer type.
                for (Scaling scaling : {Scaling{1, 0},
                                        Scaling{1, 0.5},
                                        Scaling{-2.5, 0},
                                        Scaling{0.001, -1.5},
                                        Scaling{1e300, 1e300}}) {
                    ExpectSameAtEveryLevel(
                        std::to_string(s) + " to " + std::to_string(d) + " by "
                            + std::to_string(scaling.Gain) + ", " + std::to_string(scaling.Offset),
                        [&](std::vector<unsigned char> &out) {
                            return std::to_string(ConvertValues(in.data(),
                                                                out.data(),
                                                                src,
                                                                dst,
                                                                std::int32_t(Count),
                                                                scaling.Gain,
                                                                scaling.Offset));
                        },
                        Count * static_cast<std::size_t>(JXVarTypeSize(dst)));
                }
            }
        }
    }
}

// The wide kernels convert the elements before the destination's first 32-byte boundary
// one by one: destinations at every 8-byte step of that boundary, runs shorter and longer
// than the steps before it.
TEST_F(KernelLevelTest, ScaledIntegersIntoFloat64AtEveryAlignment)
{
    for (TJXVarType src : {vtInt16, vtUInt16, vtInt8, vtUInt8}) {
        const auto in = Elements(src, Count, /*faults=*/false);
        // Eight steps of 8 bytes span 64 bytes, so each of the four places within a 32-byte
        // stretch comes up twice, wherever the buffer happens to start.
        for (std::size_t shift = 0; shift < 8; ++shift) {
            // The longest run is 769 elements. With the largest shift of 7 it ends at element 776
            // of the 777 in the buffer.
            for (std::int32_t count : {1, 3, 21, std::int32_t(Count) - 8}) {
                ExpectSameAtEveryLevel(
                    std::to_string(src) + " shifted by " + std::to_string(shift) + ", "
                        + std::to_string(count),
                    [&](std::vector<unsigned char> &out) {
                        // The buffer keeps its full size for each shift and count, so the filler
                        // before and after the run is compared as well and reveals a write outside
                        // it.
                        return std::to_string(ConvertValues(
                            in.data(), out.data() + 8 * shift, src, vtFloat64, count, 0.001, -1.5));
                    },
                    8 * Count);
            }
        }
    }
}

TEST_F(KernelLevelTest, ConversionInPlace)
{
    const auto in = Elements(vtFloat64, Count, /*faults=*/true);
    ExpectSameAtEveryLevel(
        "Float64 to Int16 in place",
        [&](std::vector<unsigned char> &out) {
            // Copied inside the run because the conversion overwrites its own source; each level
            // needs the original values again.
            std::memcpy(out.data(), in.data(), in.size());
            // Element i is read from byte 8i and written to byte 2i, so a forward pass never
            // overwrites a value it has yet to read: element 4 lands in bytes 8 and 9, where
            // element 1 was.
            return std::to_string(
                ConvertValues(out.data(), out.data(), vtFloat64, vtInt16, Count, 2, 0.5));
        },
        in.size());
}

TEST_F(KernelLevelTest, FillCompareAndExtremesOfEveryKind)
{
    for (int t = vtBool8; t <= vtSectionFloat64; ++t) {
        const auto type = static_cast<TJXVarType>(t);
        const auto size = static_cast<std::size_t>(JXVarTypeSize(type));
        const auto in = Elements(type, Count, /*faults=*/false);
        const auto withFaults = Elements(type, Count, /*faults=*/true);
        // A value with a fraction, a zero whose sign only a comparison of bytes can tell, and one
        // too large for Float32 and the integers.
        for (double value : {1234.5, -0.0, 1e300}) {
            ExpectSameAtEveryLevel(
                "fill " + std::to_string(t) + " with " + std::to_string(value),
                [&](std::vector<unsigned char> &out) {
                    FillValues(out.data(), type, Count, value);
                    return std::string();
                },
                Count * size);
        }
        auto other = in;
        // Changes one bit of element 500, so the arrays differ in a single element behind 500
        // equal ones.
        other[500 * size] ^= 1;
        ExpectSameAtEveryLevel(
            "compare " + std::to_string(t),
            [&](std::vector<unsigned char> &) {
                // One answer for unequal and one for equal arrays, joined into a single text.
                // Nothing is written, hence the buffer of 0 bytes.
                return std::to_string(CompareValues(in.data(), other.data(), type, Count, 0))
                       + std::to_string(CompareValues(in.data(), in.data(), type, Count, 0));
            },
            0);
        // The two arrays differ for Float64 and Float32 only; for the other types the second pass
        // repeats the first.
        for (const auto *data : {&in, &withFaults}) {
            ExpectSameAtEveryLevel(
                "extremes " + std::to_string(t),
                [&](std::vector<unsigned char> &) {
                    double min;
                    double max;
                    ArrayMinMaxValue(type, data->data(), Count - 3, 3, min, max);
                    std::int64_t imin;
                    std::int64_t imax;
                    ArrayMinMaxValueInt64(type, data->data(), Count, imin, imax);
                    // All five results form one answer. If one of the calls raises, the answer
                    // stays empty and the exception's class is compared instead.
                    return std::to_string(min) + " " + std::to_string(max) + " "
                           + std::to_string(imin) + " " + std::to_string(imax) + " "
                           + std::to_string(ArrayMaxValue(type, data->data(), Count, 0));
                },
                0);
        }
    }
}

TEST_F(KernelLevelTest, TurnsAndPlacement)
{
    std::mt19937 random(5);
    std::vector<double> samples(Count);
    for (double &x : samples) {
        x = std::uniform_real_distribution<double>(-1, 1)(random);
    }
    ExpectSameAtEveryLevel(
        "turns",
        [&](std::vector<unsigned char> &out) {
            // The buffer holds 777 / 2 = 388 positions. That is enough, as two valleys cannot be
            // neighbours and neither end of the samples has a neighbour on both sides.
            const std::int32_t found = TDataKernels<double>::FindExtremes(
                samples.data(), Count, 10, out.data(), vtInt64, /*valleys=*/true, 0.25);
            return std::to_string(found);
        },
        (Count / 2) * sizeof(std::int64_t));

    std::vector<TIndex64> positions(Count);
    std::vector<TSection64> sections(Count);
    std::int64_t at = 5;
    for (std::size_t i = 0; i < Count; ++i) {
        positions[i].nIndex = at;
        sections[i].nBegin = at;
        // Steps of 1 to 4 keep the positions strictly rising and the sections touching without
        // overlap. From 5, a step of 3 gives the section 5..7 and the next position 8.
        at += 1 + static_cast<std::int64_t>(random() % 4);
        sections[i].nEnd = at - 1;
    }
    struct Placement
    {
        const void *Positions;
        // Tells the kernel how to read the untyped Positions, so it must match the array the
        // pointer came from.
        TJXVarType Type;
        bool Hold;
    };
    for (Placement p : {Placement{positions.data(), vtIndex64, false},
                        Placement{positions.data(), vtIndex64, true},
                        Placement{sections.data(), vtSection64, false}}) {
        ExpectSameAtEveryLevel(
            "placement by " + std::to_string(p.Type) + (p.Hold ? " with hold" : ""),
            [&](std::vector<unsigned char> &out) {
                // The 2000 has to agree with the 2000 doubles requested for the buffer below. As
                // the samples lie between -1 and 1, a -7 in the output cannot have come from one
                // of them.
                TDataKernels<double>::Place(samples.data(),
                                            p.Positions,
                                            p.Type,
                                            Count,
                                            reinterpret_cast<double *>(out.data()),
                                            3,
                                            2000,
                                            p.Hold,
                                            -7.0);
                return std::string();
            },
            2000 * sizeof(double));
        ExpectSameAtEveryLevel(
            "placement into a new grid by " + std::to_string(p.Type) + (p.Hold ? " with hold" : ""),
            [&](std::vector<unsigned char> &out) {
                // Gets the same arguments as Place, so both routines meet the same three
                // placements.
                TDataKernels<double>::PlaceGrid(samples.data(),
                                                p.Positions,
                                                p.Type,
                                                Count,
                                                reinterpret_cast<double *>(out.data()),
                                                3,
                                                2000,
                                                p.Hold,
                                                -7.0);
                return std::string();
            },
            2000 * sizeof(double));
    }
}

} // namespace
} // namespace kelvara
