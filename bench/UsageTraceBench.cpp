#include "common/TUsageStatistics.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

using namespace kelvara;

// Takes every submission at once, so that the stored lines stay below 50 as with a server
// that answers.
class TAcceptingSender final : public IUsageStatisticsSender
{
public:
    void Submit(const WideString &, std::vector<WideString>, TUsageSubmitDone done) override
    {
        done(true);
    }
};

// One trace of a 20-character text under two prefixes.
void BM_Trace(benchmark::State &state)
{
    SetUsageStatisticsSender(std::make_unique<TAcceptingSender>());
    CreateUsageStatistics(u"bench");
    TUsageStatistics &statistics = GlobalUsageStatistics();
    statistics.TracePrefixPush(u"MainMenu");
    statistics.TracePrefixPush(u"View");
    for (auto _ : state) {
        statistics.Trace(u"ShowObjectTreeToggle");
    }
    benchmark::DoNotOptimize(statistics.Traces().data());
    FreeUsageStatistics();
    SetUsageStatisticsSender(nullptr);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Trace);

// Reference: the same three fields formatted into a stack buffer.
void BM_SnprintfReference(benchmark::State &state)
{
    long long number = 0;
    double seconds = 12.25;
    for (auto _ : state) {
        char buffer[128];
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%lld|%0.3f|%s%s", number++,
                                               seconds, "MainMenu.View.", "ShowObjectTreeToggle"));
        benchmark::DoNotOptimize(buffer);
        seconds += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfReference);

} // namespace
