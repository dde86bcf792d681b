/*
 * Runs the real DFT planner from eight threads at once and checks both the transforms and the
 * planner's counters. Inputs and reference bins are computed on the main thread before any worker
 * starts, so the workers only read the two maps. Each worker writes to its own slot of the result
 * vectors, and the main thread judges them after the joins. The number of cached plans is compared
 * as an absolute value, which relies on the layer being finalized first.
 */
#include "platform/vector/RealDft.h"
#include "platform/vector/VectorLayer.h"
#include "support/ReferenceDft.h"
#include "support/VecBuffer.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <latch>
#include <map>
#include <thread>
#include <vector>

namespace kelvara {
namespace {

// Eight threads start together and each requests and transforms three lengths they share
// and one of its own, twice over. The planner makes each plan exactly once, the
// requesting threads only wait for it, and every result is right.
TEST(RealDftThreadsTest, ThreadsRequestingAtOnceShareOnePlanPerKey)
{
    FinalizeVectorLayer();
    constexpr int threads = 8;
    const std::vector<std::int32_t> shared = {240, 256, 1000};
    std::map<std::int32_t, std::vector<double>> samples;
    std::map<std::int32_t, std::vector<test::TLongComplex>> references;
    auto lengthsOf = [&shared](int thread) {
        std::vector<std::int32_t> lengths = shared;
        // The threads' own lengths run from 300 to 307 and meet none of the shared ones, which
        // makes 3 + 8 = 11 distinct keys.
        lengths.push_back(300 + thread);
        return lengths;
    };
    for (int t = 0; t < threads; ++t) {
        for (const std::int32_t n : lengthsOf(t)) {
            // Shared lengths come up once per thread but are stored once, so the size of the map
            // is the number of plans expected below.
            if (!samples.contains(n)) {
                samples[n] = test::RandomValues(n, static_cast<std::uint32_t>(n));
                references[n] = test::ReferenceDftOfReal(samples[n]);
            }
        }
    }
    const TRealDftStatistics before = RealDftStatistics();

    std::latch start(threads);
    std::vector<long double> worstRelative(threads, 0);
    std::vector<int> failures(threads, 0);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            const std::vector<std::int32_t> lengths = lengthsOf(t);
            // Sized for the longest length in place: 1000 real samples become 501 complex bins,
            // which take 1002 doubles.
            test::TVecBuffer data(2 * (1000 / 2 + 1));
            start.arrive_and_wait();
            for (int round = 0; round < 2; ++round) {
                for (const std::int32_t n : lengths) {
                    // The transform overwrites its input, so the samples are copied in anew each
                    // time. The copy comes before the plan request, so a planner that disturbed
                    // the buffer would show up as a wrong result. Reading with at() never inserts,
                    // which keeps the shared maps unchanged while the threads run.
                    std::copy(samples.at(n).begin(), samples.at(n).end(), data.Data());
                    const TRealDftPlan plan = PrepareRealDft(n, data.Data(), data.Data());
                    if (RealDftForward(plan, data.Data(), data.Data()) != RealDftOk) {
                        ++failures[t];
                        continue;
                    }
                    const auto &reference = references.at(n);
                    const std::size_t count = static_cast<std::size_t>(n) / 2 + 1;
                    // The error is taken relative to the largest reference bin, so lengths with
                    // different bin sizes share one limit.
                    worstRelative[t] = std::max(worstRelative[t],
                                                test::LargestError(data.Data(), reference, count)
                                                    / test::LargestBin(reference, count));
                }
            }
        });
    }
    for (std::thread &worker : workers) {
        worker.join();
    }

    for (int t = 0; t < threads; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(failures[t], 0);
        EXPECT_LE(worstRelative[t], 1e-12L);
    }
    const TRealDftStatistics after = RealDftStatistics();
    EXPECT_EQ(after.nPlansMade - before.nPlansMade, static_cast<std::int64_t>(samples.size()));
    EXPECT_EQ(after.nCachedPlans, static_cast<std::int32_t>(samples.size()));
    EXPECT_EQ(after.nPlannerStarts - before.nPlannerStarts, 1);
    FinalizeVectorLayer();
}

} // namespace
} // namespace kelvara
