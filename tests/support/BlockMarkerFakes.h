#pragma once

#include "processing/blocks/BlockMarkers.h"
#include "signals/TCustomSink.h"

namespace kelvara::block_test {

// A memory-hold block that only records its calls; its outputs are any sources whose
// container it is made.
class TFakeMemHold : public TInterfaced<TCustomSink, IMemHold>
{
public:
    void Sample() override { ++Samples; }
    std::int32_t GetSourceLineColor() override { return LineColor; }
    void SetSourceLineColor(std::int32_t value) override { LineColor = value; }

    int Samples = 0;
    std::int32_t LineColor = -1;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeMemHold>(); }
};

// A block offering the marker M, with one sink input of its own.
template <class M>
class TFakeMarkedBlock : public TInterfaced<TCustomSink, M>
{
public:
protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeMarkedBlock>(); }
};

using TFakeLogBlock = TFakeMarkedBlock<ILog>;
using TFakeEMIBlock = TFakeMarkedBlock<IIOEMI>;

} // namespace kelvara::block_test
