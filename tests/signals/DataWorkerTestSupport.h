#pragma once

#include "data/arrays/JXDataExceptions.h"
#include "data/objects/JXDataCreation.h"
#include "data/objects/JXDataRoutines.h"
#include "data/objects/JXNestedData.h"
#include "data/objects/NestedDataTestSupport.h"
#include "signals/TJXDataWorkerMO.h"
#include "signals/TJXDataWorkerSIMO.h"
#include "signals/TJXDataWorkerSISO.h"
#include "signals/TJXDataWorkerSO.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kelvara::worker_test {

using namespace data_test;

// Numeric data over values from index low, with the given flags.
inline TComPtr<IJXData> Values(std::vector<double> values,
                               std::uint32_t flags = DataFlagEnds,
                               std::int64_t low = 0,
                               const WideString &unit = u"V")
{
    auto data = Numeric(Make<double>(std::move(values), low), unit.c_str());
    data->SetFlags(flags);
    return data;
}

// A worker of kind Kind that logs its hooks, fails the test when a result slot is not nil
// as the work starts, writes its results (Produce) and then raises when asked to.
template <class Kind>
class TLoggingWorker : public Kind
{
public:
    std::vector<std::string> Log;
    bool Raise = false;

protected:
    void BeforeWork() override { Log.push_back("before"); }
    void AfterWork() override { Log.push_back("after"); }
    void DoWork() override
    {
        for (std::int32_t i = 0; i < this->FOutputCount; ++i) {
            if (this->GetOutput(i) && *this->GetOutput(i)) {
                ADD_FAILURE() << "result " << i << " was not nil as the work started";
            }
        }
        Log.push_back("work");
        Produce();
        if (Raise) {
            throw EJXDInvalidData();
        }
    }
    virtual void Produce() = 0;
};

// Multiplies the values of its input by 2; nothing for an input without values. Nested
// input that reaches the work passes through unchanged.
class TGainWorker : public TLoggingWorker<TJXDataWorkerSISO>
{
public:
    using TJXDataWorkerSISO::FCanHandleNesting;
    using TJXDataWorkerSISO::FPackElementType;
    using TJXDataWorkerSISO::FPackNested;
    using TJXDataWorkerSISO::FWorkHandlesEmptyInput;
    bool InStream() const { return FInStream; }

    void InvalidateCache() override
    {
        Log.push_back("invalidate");
        TJXDataWorkerSISO::InvalidateCache();
    }

protected:
    void Produce() override
    {
        TComPtr<IJXData> input = GetInput(0);
        if (IsNestedData(input.Get())) {
            *GetOutput(0) = input;
            return;
        }
        if (!input || input->GetArray()->GetLength() == 0) {
            return;
        }
        std::vector<double> values = ValuesOf(input.Get());
        for (double &value : values) {
            value *= 2;
        }
        *GetOutput(0) = Values(
            values, input->GetFlags(), input->GetArray()->GetLow(), GetDataUnit(input.Get()));
    }
};

// Result i is the one value i + the first value of the input.
class TSplitWorker : public TLoggingWorker<TJXDataWorkerSIMO>
{
protected:
    void Produce() override
    {
        const double first = ValuesOf(GetInput(0).Get()).front();
        for (std::int32_t i = 0; i < FOutputCount; ++i) {
            if (PIJXData slot = GetOutput(i)) {
                *slot = Values({first + i});
            }
        }
    }
};

// Result i is the one value i.
class TCounterSourceWorker : public TLoggingWorker<TJXDataWorkerMO>
{
protected:
    void Produce() override
    {
        for (std::int32_t i = 0; i < FOutputCount; ++i) {
            if (PIJXData slot = GetOutput(i)) {
                *slot = Values({double(i)});
            }
        }
    }
};

// The one value 42.
class TConstantSourceWorker : public TLoggingWorker<TJXDataWorkerSO>
{
protected:
    void Produce() override { *GetOutput(0) = Values({42}); }
};

} // namespace kelvara::worker_test
