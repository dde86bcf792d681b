/*
 * Tests the real-input Fourier transform and the aligned memory it works on. A caller requests a
 * plan for a length and a pair of arrays, then runs transforms with it; plans are cached by
 * length, alignment and whether both arrays are the same. Results are compared with a reference
 * transform, while the layer's counters show when a plan was made, shared, dropped or made again.
 * The counters are read as differences between two points in a test, since other tests in the
 * process move them too. The last tests cover block alignment, sizes that cannot be met and huge
 * pages.
 */
#include "platform/vector/RealDft.h"

#include "platform/vector/VectorLayer.h"
#include "support/ReferenceDft.h"
#include "support/VecBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace kelvara {
namespace {

using test::TVecBuffer;

// Exactly representable in a double, so an untouched element compares equal without a tolerance.
constexpr double Guard = 12345.5;

// Each test starts with an empty plan cache and a stopped planner.
class RealDftTest : public ::testing::Test
{
protected:
    void SetUp() override { FinalizeVectorLayer(); }
};

void ExpectMatchesReference(const double *bins, const std::vector<double> &samples)
{
    const auto reference = test::ReferenceDftOfReal(samples);
    // Real input gives a conjugate-symmetric spectrum, so the first n/2 + 1 bins describe it
    // completely. The error is measured against the largest bin, which makes the limit independent
    // of the signal's scale.
    const std::size_t count = samples.size() / 2 + 1;
    EXPECT_LE(test::LargestError(bins, reference, count),
              1e-12L * test::LargestBin(reference, count));
}

// Out of place and in place, over odd, even, prime and composite lengths: the bins equal the
// reference, the imaginary parts that must vanish are exactly zero, and nothing behind the
// n/2 + 1 complex values changes.
TEST_F(RealDftTest, BinsMatchTheReferenceAndNothingBehindThemIsWritten)
{
    for (const std::int32_t n : {1, 2, 7, 8, 30, 1000, 1021, 4096}) {
        SCOPED_TRACE(n);
        // Each bin takes two doubles: n = 7 gives 4 bins and 8 doubles, n = 8 gives 5 bins and 10.
        const std::size_t doubles = 2 * (static_cast<std::size_t>(n) / 2 + 1);
        const auto samples = test::RandomValues(n, static_cast<std::uint32_t>(n));

        TVecBuffer source(n);
        std::copy(samples.begin(), samples.end(), source.Data());
        TVecBuffer target(doubles + 4);
        std::fill_n(target.Data(), doubles + 4, Guard);
        // The source is filled before the plan is requested, so the checks below would notice
        // planning that disturbed it.
        const TRealDftPlan outOfPlace = PrepareRealDft(n, source.Data(), target.Data());
        ASSERT_EQ(RealDftForward(outOfPlace, source.Data(), target.Data()), RealDftOk);
        ExpectMatchesReference(target.Data(), samples);
        // Bin 0 is the plain sum of real samples and has no imaginary part.
        EXPECT_EQ(target.Data()[1], 0.0);
        if (n % 2 == 0) {
            // For even n the last bin is the sum with alternating signs, again real. With n = 8
            // its imaginary part is element 9.
            EXPECT_EQ(target.Data()[doubles - 1], 0.0);
        }
        EXPECT_TRUE(std::all_of(target.Data() + doubles, target.Data() + doubles + 4, [](double v) {
            return v == Guard;
        }));
        // Out of place, the input must survive the transform.
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), source.Data()));

        TVecBuffer both(doubles + 4);
        std::fill_n(both.Data(), doubles + 4, Guard);
        // The samples fill the first n doubles; the one or two behind them still hold the guard
        // value and are overwritten by the last bin.
        std::copy(samples.begin(), samples.end(), both.Data());
        const TRealDftPlan inPlace = PrepareRealDft(n, both.Data(), both.Data());
        EXPECT_TRUE(inPlace.InPlace());
        ASSERT_EQ(RealDftForward(inPlace, both.Data(), both.Data()), RealDftOk);
        for (std::size_t i = 0; i < doubles; ++i) {
            // This is another plan than the one out of place and may round differently, hence a
            // tolerance that grows with n.
            EXPECT_NEAR(both.Data()[i], target.Data()[i], 1e-12 * n) << i;
        }
        EXPECT_TRUE(std::all_of(
            both.Data() + doubles, both.Data() + doubles + 4, [](double v) { return v == Guard; }));
    }
}

TEST_F(RealDftTest, ASecondTransformOfTheSameKeyMakesNoPlan)
{
    constexpr std::int32_t n = 96;
    TVecBuffer first(2 * (n / 2 + 1));
    TVecBuffer second(2 * (n / 2 + 1));
    const auto samples = test::RandomValues(n, 7);
    const TRealDftStatistics before = RealDftStatistics();

    std::copy(samples.begin(), samples.end(), first.Data());
    const TRealDftPlan plan = PrepareRealDft(n, first.Data(), first.Data());
    ASSERT_EQ(RealDftForward(plan, first.Data(), first.Data()), RealDftOk);
    EXPECT_TRUE(plan.Ready());
    // Another array of the same alignment class shares the plan.
    std::copy(samples.begin(), samples.end(), second.Data());
    const TRealDftPlan again = PrepareRealDft(n, second.Data(), second.Data());
    // Ready before its first transform, because the cached plan is already made.
    EXPECT_TRUE(again.Ready());
    ASSERT_EQ(RealDftForward(again, second.Data(), second.Data()), RealDftOk);
    ExpectMatchesReference(second.Data(), samples);

    const TRealDftStatistics after = RealDftStatistics();
    EXPECT_EQ(after.nPlansMade - before.nPlansMade, 1);
    // Whether the first transform had to wait for its plan is left open; the second must not add a
    // wait.
    EXPECT_LE(after.nWaits - before.nWaits, 1);
    EXPECT_EQ(after.nCachedPlans, 1);
    EXPECT_GT(after.PlanningTime, before.PlanningTime);
}

// The new-array execute needs a plan made for the arrays' alignment: an input at 8 mod 16
// gets a plan of its own, and a plan refuses arrays of another shape.
TEST_F(RealDftTest, AnInputOffTheVectorBoundaryGetsAPlanOfItsOwnKey)
{
    constexpr std::int32_t n = 64;
    TVecBuffer block(n + 2);
    TVecBuffer target(n + 2);
    double *aligned = block.Data();
    // One double further on is 8 bytes off the boundary. The block's two spare doubles keep the
    // shifted samples inside it.
    double *shifted = block.Data() + 1;
    const auto samples = test::RandomValues(n, 11);
    std::copy(samples.begin(), samples.end(), shifted);
    const TRealDftStatistics before = RealDftStatistics();

    const TRealDftPlan alignedPlan = PrepareRealDft(n, aligned, target.Data());
    const TRealDftPlan shiftedPlan = PrepareRealDft(n, shifted, target.Data());
    ASSERT_EQ(RealDftForward(shiftedPlan, shifted, target.Data()), RealDftOk);
    ExpectMatchesReference(target.Data(), samples);
    // The input is whatever the block now holds, so just the status and the plan count matter
    // here.
    ASSERT_EQ(RealDftForward(alignedPlan, aligned, target.Data()), RealDftOk);
    EXPECT_EQ(RealDftStatistics().nPlansMade - before.nPlansMade, 2);
    EXPECT_EQ(RealDftStatistics().nCachedPlans, 2);

    EXPECT_EQ(RealDftForward(alignedPlan, shifted, target.Data()), RealDftShapeMismatch);
    // The arrays are aligned as planned, but input and output are the same while the plan was made
    // for two different arrays.
    EXPECT_EQ(RealDftForward(alignedPlan, aligned, aligned), RealDftShapeMismatch);
    EXPECT_EQ(RealDftForward(alignedPlan, aligned, target.Data() + 1), RealDftShapeMismatch);
}

TEST_F(RealDftTest, TheSizeQueryAnswersWithoutPlanning)
{
    const struct
    {
        std::int32_t n;
        int status;
    } cases[] = {
        {1, RealDftOk},
        {7, RealDftOk},
        {RealDftMaxLength, RealDftOk},
        {0, RealDftBadLength},
        {-5, RealDftBadLength},
        {RealDftMaxLength + 1, RealDftBadLength},
    };
    const TRealDftStatistics before = RealDftStatistics();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.n);
        TRealDftSizes sizes;
        // A marker that shows whether a refused query leaves the caller's structure alone.
        sizes.nWorkBufferSize = -1;
        ASSERT_EQ(RealDftGetSize(c.n, sizes), c.status);
        if (c.status == RealDftOk) {
            EXPECT_GT(sizes.nPlanSize, 0);
            EXPECT_EQ(sizes.nInitBufferSize, 0);
            EXPECT_EQ(sizes.nWorkBufferSize, 0);
        } else {
            EXPECT_EQ(sizes.nWorkBufferSize, -1);
        }
    }
    const TRealDftStatistics after = RealDftStatistics();
    // Refused lengths are counted as queries too.
    EXPECT_EQ(after.nSizeQueries - before.nSizeQueries, std::size(cases));
    EXPECT_EQ(after.nPlansMade, before.nPlansMade);
    // Even the largest length is answered without starting the planner.
    EXPECT_EQ(after.nPlannerStarts, before.nPlannerStarts);
}

TEST_F(RealDftTest, RefusedRequestsGiveAnEmptyPlanAndErrorStatuses)
{
    TVecBuffer data(16);
    EXPECT_FALSE(PrepareRealDft(0, data.Data(), data.Data()));
    EXPECT_FALSE(PrepareRealDft(-3, data.Data(), data.Data()));
    EXPECT_FALSE(PrepareRealDft(RealDftMaxLength + 1, data.Data(), data.Data()));
    EXPECT_FALSE(PrepareRealDft(8, nullptr, data.Data()));
    EXPECT_FALSE(PrepareRealDft(8, data.Data(), nullptr));

    // A default-constructed plan has length 0 and is refused by its own status, although the
    // arrays are valid.
    const TRealDftPlan empty;
    EXPECT_EQ(empty.Length(), 0);
    EXPECT_EQ(RealDftForward(empty, data.Data(), data.Data()), RealDftNoPlan);
    const TRealDftPlan plan = PrepareRealDft(8, data.Data(), data.Data());
    EXPECT_EQ(plan.Length(), 8);
    // One null array also differs from the in-place shape of this plan; the null status has to win
    // over the mismatch.
    EXPECT_EQ(RealDftForward(plan, nullptr, data.Data()), RealDftNullArray);
    EXPECT_EQ(RealDftForward(plan, data.Data(), nullptr), RealDftNullArray);
}

// The cache keeps the sixteen most recently requested plans; a plan it lets go still serves
// the handles that hold it, and a new request for its key plans again.
TEST_F(RealDftTest, TheCacheLetsTheOldestPlanGoWhileItsHandleStillTransforms)
{
    constexpr std::int32_t first = 40;
    // Gives 114 doubles, while the largest length used here, 56, needs 58 in place.
    TVecBuffer data(2 * (first + 17));
    const TRealDftPlan oldest = PrepareRealDft(first, data.Data(), data.Data());
    // Lengths 41 to 56 are sixteen newer keys, just enough to push length 40 out of the cache.
    for (std::int32_t n = first + 1; n <= first + 16; ++n) {
        const TRealDftPlan plan = PrepareRealDft(n, data.Data(), data.Data());
        ASSERT_EQ(RealDftForward(plan, data.Data(), data.Data()), RealDftOk);
    }
    EXPECT_EQ(RealDftStatistics().nCachedPlans, 16);

    const auto samples = test::RandomValues(first, 3);
    // The loop transformed this same array in place, so the samples have to be written afresh.
    std::copy(samples.begin(), samples.end(), data.Data());
    ASSERT_EQ(RealDftForward(oldest, data.Data(), data.Data()), RealDftOk);
    ExpectMatchesReference(data.Data(), samples);

    // Read after the old handle's transform, so the difference below belongs to the renewed
    // request alone.
    const std::int64_t made = RealDftStatistics().nPlansMade;
    const TRealDftPlan renewed = PrepareRealDft(first, data.Data(), data.Data());
    ASSERT_EQ(RealDftForward(renewed, data.Data(), data.Data()), RealDftOk);
    EXPECT_EQ(RealDftStatistics().nPlansMade, made + 1);
}

// Finalisation destroys every plan, also one a handle holds; that handle plans again on its
// next transform, on a planner started anew.
TEST_F(RealDftTest, AHandleHeldOverTheFinalisationPlansAgain)
{
    constexpr std::int32_t n = 50;
    TVecBuffer data(n + 2);
    const TRealDftPlan plan = PrepareRealDft(n, data.Data(), data.Data());
    ASSERT_EQ(RealDftForward(plan, data.Data(), data.Data()), RealDftOk);
    // Taken after the first transform, so the differences at the end count what happens from the
    // finalisation on.
    const TRealDftStatistics before = RealDftStatistics();

    FinalizeVectorLayer();
    // The handle stays usable but has no plan behind it until its next transform.
    EXPECT_FALSE(plan.Ready());
    EXPECT_EQ(RealDftStatistics().nCachedPlans, 0);
    const auto samples = test::RandomValues(n, 5);
    std::copy(samples.begin(), samples.end(), data.Data());
    ASSERT_EQ(RealDftForward(plan, data.Data(), data.Data()), RealDftOk);
    ExpectMatchesReference(data.Data(), samples);

    const TRealDftStatistics after = RealDftStatistics();
    EXPECT_EQ(after.nPlannerStarts - before.nPlannerStarts, 1);
    EXPECT_EQ(after.nPlansMade - before.nPlansMade, 1);
    // The transform itself has to wait here, since no request went ahead of it to get the plan
    // made.
    EXPECT_EQ(after.nWaits - before.nWaits, 1);
}

TEST(VecAllocTest, BlocksLieOnTheVectorBoundaryAndImpossibleSizesFail)
{
    // The sizes include zero, which still yields a block, and both neighbours of 64.
    for (const std::size_t bytes : {std::size_t{0},
                                    std::size_t{1},
                                    std::size_t{63},
                                    std::size_t{64},
                                    std::size_t{65},
                                    std::size_t{1} << 20}) {
        SCOPED_TRACE(bytes);
        void *block = VecAlloc(bytes);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % VecAlignment, 0u);
        VecFree(block);
    }
    EXPECT_EQ(VecAlloc(static_cast<std::size_t>(-1)), nullptr);
    // Rounding this size up to a multiple of 64, for example, would wrap around to 0, so the
    // allocation must fail rather than return a tiny block.
    EXPECT_EQ(VecAlloc(static_cast<std::size_t>(-1) - 10), nullptr);
    // Freeing null must be accepted.
    VecFree(nullptr);
}

// The flags of the mapping that holds `address`, from the process's memory map; empty when
// it cannot be read.
std::string MappingFlags(const void *address)
{
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    bool inside = false;
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t first = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        // A mapping begins with a line such as "7f00-8000 rw-p"; the attribute lines after it do
        // not parse as two hexadecimal numbers joined by a dash.
        if (range >> std::hex >> first >> dash >> end && dash == '-') {
            // The end address is exclusive. The result stays in force for the attribute lines
            // until the next mapping begins.
            inside = first <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line;
        }
    }
    return {};
}

// Blocks for streamed values: small ones as VecAlloc's, from a huge page on whole huge
// pages on their boundary, every byte writable, and (where the kernel has huge pages) the
// mapping marked for them.
TEST(VecAllocTest, StreamBlocksFromAHugePageOnLieInAdvisedHugePages)
{
    const bool kernelHasHugePages =
        std::filesystem::exists("/sys/kernel/mm/transparent_hugepage/enabled");
    // The sizes sit on both sides of the huge page limit, and the last one runs 16 bytes past 8
    // MiB.
    for (const std::size_t bytes : {std::size_t{0},
                                    std::size_t{100},
                                    VecHugePageBytes - 1,
                                    VecHugePageBytes,
                                    (std::size_t{8} << 20) + 16}) {
        SCOPED_TRACE(bytes);
        void *block = VecAllocStream(bytes);
        ASSERT_NE(block, nullptr);
        const bool large = bytes >= VecHugePageBytes;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block)
                      % (large ? VecHugePageBytes : VecAlignment),
                  0u);
        // Writes the whole block, so a mapping shorter than requested would show up here.
        std::memset(block, 0x5A, bytes);
        if (large && kernelHasHugePages) {
            // "hg" among the VmFlags is the kernel's mark for a mapping advised to use huge pages.
            EXPECT_NE(MappingFlags(block).find(" hg"), std::string::npos) << MappingFlags(block);
            // Looks up the last byte as well, so the advice has to cover the tail of the block and
            // not just its start.
            EXPECT_NE(MappingFlags(static_cast<char *>(block) + bytes - 1).find(" hg"),
                      std::string::npos);
        }
        VecFree(block);
    }
    // A size this close to the limit cannot be rounded up to whole huge pages without overflowing.
    EXPECT_EQ(VecAllocStream(static_cast<std::size_t>(-1) - 10), nullptr);
}

} // namespace
} // namespace kelvara
