/*
 * Runs a pure noise signal through the generator on four threads that draw from one program-wide
 * random sequence. The workers only store samples; after they are joined, the test replays the
 * generator's recurrence inside each block, then compares the sorted union of the blocks with one
 * unbroken run from the same start. The final state must also match, so a draw that is lost,
 * repeated or split between blocks shows up.
 */
#include "platform/rtl/ProgramRandom.h"
#include "synthesis/DoGenerate.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// Blocks computed on several threads at once share the program-wide sequence: each block is
// an unbroken run of it, and together they use every draw once.
TEST(ConcurrentDrawsTest, BlocksOnSeveralThreadsShareOneSequence)
{
    constexpr int threads = 4;
    constexpr int blocks = 50;
    constexpr int count = 257;
    const std::uint32_t start = 2024;
    SetRandomState(start);
    // A noise signal from 0 to 1 stores the draws themselves.
    std::vector<std::vector<double>> values(threads, std::vector<double>(blocks * count));
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&values, t] {
            for (int b = 0; b < blocks; ++b) {
                double rangeMin = 0.0;
                double rangeMax = 0.0;
                double phase = 0.0;
                DoGenerate_F<std::uint8_t, double>(nullptr,
                                                   values[t].data() + b * count,
                                                   count,
                                                   rangeMin,
                                                   rangeMax,
                                                   sgstNoise,
                                                   0.0,
                                                   0.0,
                                                   phase,
                                                   0.5,
                                                   0.5,
                                                   0.5,
                                                   0.0);
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    std::vector<double> all;
    for (const std::vector<double> &v : values) {
        for (int b = 0; b < blocks; ++b) {
            for (int i = 1; i < count; ++i) {
                // A draw is the 32-bit state divided by 2^32, which a double holds exactly, so
                // multiplying back recovers the state. The loop starts at 1 because another
                // thread's block may lie between two blocks of this thread.
                const auto previous = static_cast<std::uint32_t>(v[b * count + i - 1] * 0x1p32);
                ASSERT_EQ(v[b * count + i], (previous * 134775813u + 1u) * 0x1p-32);
            }
        }
        all.insert(all.end(), v.begin(), v.end());
    }
    TRandomDraws sequence(start);
    std::vector<double> expected(all.size());
    sequence.Fill(expected.data(), static_cast<std::uint32_t>(expected.size()));
    // Which thread gets which run is left to the scheduler, so the 4 * 50 * 257 = 51400 values are
    // compared without regard to order.
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
    EXPECT_EQ(RandomState(), sequence.State());
}

} // namespace
} // namespace kelvara
