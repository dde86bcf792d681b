#pragma once

// A source of Float64 samples at 10 MSa/s for the analysers' benchmarks: it shows a block
// that the benchmark owns (no copy of its samples) and announces changes on request.

#include "common/SampleRoutines.h"
#include "signals/TCustomSource.h"

#include <cstdint>
#include <vector>

namespace kelvara::bench {

class TBenchBlockSource : public TCustomSource
{
public:
    explicit TBenchBlockSource(IInterface *controller = nullptr)
        : TCustomSource(controller)
    {
        SetDataTypeSI(dtFloat64);
        SetResolution(64);
        SetSampleFrequency(10e6);
    }
    void SetSamples(const std::vector<double> *samples)
    {
        FSamples = samples;
        SetDataSize(static_cast<std::int64_t>(samples->size()));
    }
    void Announce(std::uint32_t changes) { Changed(changes); }
    void *GetDataPointer() override { return const_cast<double *>(FSamples->data()); }

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TBenchBlockSource>(); }

private:
    const std::vector<double> *FSamples = nullptr;
};

} // namespace kelvara::bench
