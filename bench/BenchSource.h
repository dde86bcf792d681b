#pragma once

#include "signals/TCustomSource.h"

#include <vector>

namespace kelvara::bench {

// A source over a sample buffer of its own; the benchmark sets its description.
class TBenchSource : public TCustomSource
{
public:
    void *GetDataPointer() override { return Samples.data(); }
    std::vector<double> Samples;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TBenchSource>(); }
};

} // namespace kelvara::bench
