/*
 * Compares the four searches for the first sample meeting a threshold with a plain loop, over ten
 * sample types and with the wide path off and on. Random data is built around the threshold, and
 * each search must return the same index as the loop, or the count when no sample qualifies. A
 * separate test pins down NaN and equal samples with fixed values. The path choice is a setting
 * that outlives a test, so the fixture puts it back.
 */
#include "platform/vector/SkipAheadSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace kelvara {
namespace {

template <class T>
class SkipAheadSearchTest : public ::testing::Test
{
protected:
    // The typed test leaves the switch wherever its last pass put it; turning it on here keeps
    // later tests independent of that, even after a failure.
    void TearDown() override { SetWideSkipAhead(true); }
};

using SampleTypes = ::testing::Types<std::int8_t,
                                     std::int16_t,
                                     std::int32_t,
                                     std::int64_t,
                                     std::uint8_t,
                                     std::uint16_t,
                                     std::uint32_t,
                                     std::uint64_t,
                                     float,
                                     double>;
TYPED_TEST_SUITE(SkipAheadSearchTest, SampleTypes);

// Small values around the threshold, so that every test meets and misses often, with NaNs
// in the float types and extremes of the type now and then.
template <class T>
std::vector<T> Samples(std::mt19937_64 &random, std::size_t count, T threshold, int density)
{
    std::vector<T> v(count);
    for (T &x : v) {
        // The draw is split into bands. With density 30, draws 0 to 29 give threshold - 1,
        // threshold or threshold + 1, 30 to 49 the threshold itself, 50 to 59 NaN, 60 to 64 the
        // maximum, and the rest the lowest value. Integer types have no NaN, so there 50 to 64 all
        // give the maximum.
        const int pick = static_cast<int>(random() % 1000);
        if (pick < density) {
            x = static_cast<T>(threshold + static_cast<T>(pick % 3) - static_cast<T>(1));
        } else if (pick < density + 20) {
            x = threshold;
        } else if (pick < density + 30 && std::is_floating_point_v<T>) {
            x = std::numeric_limits<T>::quiet_NaN();
        } else if (pick < density + 35) {
            x = std::numeric_limits<T>::max();
        } else {
            x = std::numeric_limits<T>::lowest();
        }
    }
    return v;
}

template <class T, class Test>
std::size_t PlainLoop(const T *p, std::size_t count, Test test)
{
    // Comparisons with NaN are false, so the loop steps over NaNs, and it ends at count when
    // nothing meets the test.
    std::size_t i = 0;
    while (i < count && !test(p[i])) {
        ++i;
    }
    return i;
}

TYPED_TEST(SkipAheadSearchTest, EqualsThePlainLoopOnBothPaths)
{
    using T = TypeParam;
    // Unsigned types need a threshold above zero: with 10, both threshold - 1 and the type's
    // lowest value lie below it without wrapping.
    const T threshold = static_cast<T>(std::is_signed_v<T> ? 0 : 10);
    for (const bool wide : {false, true}) {
        // A result that differs from the request means the path did not take effect, so the pass
        // is skipped instead of testing the other path twice.
        if (SetWideSkipAhead(wide) != wide) {
            continue;
        }
        // Seeding inside the loop gives both paths the same data for a type.
        std::mt19937_64 random(0x5EED + sizeof(T));
        for (const int density : {0, 2, 30, 500}) {
            // Lengths up to 89 are used as they are, while 90 to 100 become counts of 1170 to
            // 1300.
            for (std::size_t length = 0; length <= 100; ++length) {
                // Long enough that the wide path runs several steps before the hit.
                const std::size_t count = length < 90 ? length : length * 13;
                // The three spare samples let the search start up to three elements in, at
                // differing alignments, and still have count samples to read.
                const std::vector<T> data = Samples<T>(random, count + 3, threshold, density);
                for (std::size_t start = 0; start < 4 && start <= 3; ++start) {
                    const T *p = data.data() + start;
                    SCOPED_TRACE(::testing::Message() << "wide " << wide << " length " << count
                                                    << " start " << start << " density "
                                                    << density);
                    EXPECT_EQ(FindFirstAtLeast(p, count, threshold),
                              PlainLoop(p, count, [&](T x) { return x >= threshold; }));
                    EXPECT_EQ(FindFirstAtMost(p, count, threshold),
                              PlainLoop(p, count, [&](T x) { return x <= threshold; }));
                    EXPECT_EQ(FindFirstBelow(p, count, threshold),
                              PlainLoop(p, count, [&](T x) { return x < threshold; }));
                    EXPECT_EQ(FindFirstAbove(p, count, threshold),
                              PlainLoop(p, count, [&](T x) { return x > threshold; }));
                }
            }
        }
    }
}

TEST(SkipAheadSearch, NanMeetsNoTestAndAnEqualSampleOnlyTheInclusiveOnes)
{
    std::vector<double> v(300, std::nan(""));
    v[257] = 1.0;
    EXPECT_EQ(FindFirstAtLeast(v.data(), v.size(), 1.0), 257u);
    // A search written as "stop unless above" would already end at the NaN in index 0; reaching
    // 257 shows that the NaNs are passed over.
    EXPECT_EQ(FindFirstAtMost(v.data(), v.size(), 1.0), 257u);
    EXPECT_EQ(FindFirstBelow(v.data(), v.size(), 1.0), v.size());
    EXPECT_EQ(FindFirstAbove(v.data(), v.size(), 1.0), v.size());
    EXPECT_EQ(FindFirstAbove(v.data(), 0, 0.0), 0u);
}

} // namespace
} // namespace kelvara
