#pragma once

#include "processing/blocks/BlockMarkers.h"
#include "signals/TCustomMIMO.h"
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

// A processing block of one input and one output offering the marker M.
template <class M>
class TFakeMarkedMIMO : public TInterfaced<TCustomMIMO, M>
{
protected:
    void CreateSubObjects() override
    {
        TCustomMIMO::CreateSubObjects();
        this->SetMaxSourceCount(1);
        (void)this->AddOutput(0x80000, &NewCustomOutput<TCustomOutput>, -1);
    }
};

// Reference hold and logarithm blocks saved under the class identifiers of the program's
// blocks, for loading what graphs saved.
class TFakeHoldMIMO : public TFakeMarkedMIMO<IMemHold>
{
public:
    KELVARA_CLASS_GUID("{F02274C2-0209-463D-B1BE-D46B81E6D050}")
    void Sample() override {}
    std::int32_t GetSourceLineColor() override { return -1; }
    void SetSourceLineColor(std::int32_t) override {}

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeHoldMIMO>(); }
};

class TFakeLogMIMO : public TFakeMarkedMIMO<ILog>
{
public:
    KELVARA_CLASS_GUID("{6B0E646D-6742-4295-B5B5-CA1E45334F95}")

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TFakeLogMIMO>(); }
};

} // namespace kelvara::block_test
