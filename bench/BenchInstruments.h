#pragma once

#include "platform/system/IKeepAwakeService.h"
#include "signals/ISource.h"
#include "signals/ISource2.h"
#include "signals/TCustomSink.h"

#include <benchmark/benchmark.h>
#include <cstdint>

namespace kelvara::bench {

// Keep-awake requests that go nowhere.
class TQuietKeepAwake final : public IKeepAwakeService
{
public:
    bool RequestAwake(bool) override { return true; }
    void ReleaseAwake() override {}
};

// Counts the blocks it is told of; with TakeData it also takes each block's data, as a graph
// would.
class TCountingSink : public TCustomSink
{
public:
    std::int64_t Blocks = 0;
    bool TakeData = false;

protected:
    bool Compatible(ISource *) override { return true; }
    void SourceChanged(ISource *aSource, std::uint32_t dwChanges) override
    {
        if ((dwChanges & 0x80000000u) != 0) {
            ++Blocks;
            if (TakeData) {
                if (const TComPtr<ISource2> source = Query<ISource2>(aSource)) {
                    benchmark::DoNotOptimize(source->GetData().Get());
                }
            }
        }
        TCustomSink::SourceChanged(aSource, dwChanges);
    }
};

} // namespace kelvara::bench
