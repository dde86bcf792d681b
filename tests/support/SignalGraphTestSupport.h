#pragma once

#include "common/SampleRoutines.h"
#include "data/arrays/JXDataExceptions.h"
#include "data/objects/NestedDataTestSupport.h"
#include "signals/TCustomSource.h"
#include "signals/TJXDataWorkerMISO.h"
#include "signals/TJXDataWorkerSIMO.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstring>
#include <vector>

namespace kelvara::graph_test {

// A device-like source over Float64 samples of its own, announcing its blocks itself.
class TSampleSource : public TCustomSource
{
public:
    explicit TSampleSource(IInterface *controller = nullptr)
        : TCustomSource(controller)
    {
        SetDataTypeSI(dtFloat64);
        SetSampleFrequency(1000);
        SetResolution(64);
    }

    // The block that the next announcement reports.
    void SetBlock(std::vector<double> samples)
    {
        Samples = std::move(samples);
        SetDataSize(static_cast<std::int64_t>(Samples.size()));
    }
    // New data (0x80000000) with the stream bits given (0x40000000 continues a stream,
    // 0x20000000 ends one).
    void Announce(std::uint32_t dwChanges) { Changed(dwChanges); }
    void *GetDataPointer() override { return Samples.empty() ? nullptr : Samples.data(); }

    std::vector<double> Samples;

protected:
    TCustomSignal *NewInstance() const override { return CreateObject<TSampleSource>(); }
};

// The input's values times Gain on the input's axis, with the input's flags. Records the
// flags of every input it processed; raises on request; a change of Gain is announced as
// "Gain".
class TGainWorker : public TJXDataWorkerSISO
{
public:
    void SetGain(double value)
    {
        Gain = value;
        PropertyChanged("Gain");
    }
    // Announce a change of Gain from inside the next runs.
    bool ChangeWhileRunning = false;
    bool Raise = false;
    bool OffersEmptyResult = false;
    double Gain = 2;
    std::vector<std::uint32_t> InputFlags;

    bool HasEmptyResult() override { return OffersEmptyResult; }
    TComPtr<IJXData> GetEmptyResult() override { return Scaled(nullptr, {}); }

protected:
    void DoWork() override
    {
        TComPtr<IJXData> input = GetInput(0);
        InputFlags.push_back(input->GetFlags());
        if (ChangeWhileRunning) {
            SetGain(Gain);
        }
        if (Raise) {
            throw EJXDInvalidData();
        }
        std::vector<double> values = data_test::ValuesOf(input.Get());
        for (double &value : values) {
            value *= Gain;
        }
        *GetOutput(0) = Scaled(input.Get(), std::move(values));
    }

private:
    static TComPtr<IJXData> Scaled(IJXData *input, std::vector<double> values)
    {
        auto data = data_test::Numeric(
            data_test::Make<double>(std::move(values), input ? input->GetArray()->GetLow() : 0));
        if (input) {
            data->SetBase(input->GetBase());
            data->SetFlags(input->GetFlags());
        }
        return data;
    }
};

// Sums the values of its inputs' first indices into one value; records which inputs were
// given per run; raises EJXDUnsupportedInputCount above MaxInputs inputs.
class TSumWorker : public TJXDataWorkerMISO
{
public:
    std::int32_t MaxInputs = 8;
    // Per run, the number of inputs that were not nil.
    std::vector<std::int32_t> GivenInputs;

protected:
    void DoWork() override
    {
        if (FInputCount > MaxInputs) {
            throw EJXDUnsupportedInputCount();
        }
        double sum = 0;
        std::int32_t given = 0;
        for (std::int32_t i = 0; i < FInputCount; ++i) {
            if (TComPtr<IJXData> input = GetInput(i)) {
                ++given;
                sum += data_test::ValuesOf(input.Get()).front();
            }
        }
        GivenInputs.push_back(given);
        *GetOutput(0) = data_test::Numeric(data_test::Make<double>({sum}));
    }
};

// Result i is the input's first value plus i.
class TSplitWorker : public TJXDataWorkerSIMO
{
public:
    std::int32_t Runs = 0;

protected:
    void DoWork() override
    {
        ++Runs;
        const double first = data_test::ValuesOf(GetInput(0).Get()).front();
        for (std::int32_t i = 0; i < FOutputCount; ++i) {
            if (PIJXData slot = GetOutput(i)) {
                *slot = data_test::Numeric(data_test::Make<double>({first + i}));
            }
        }
    }
};

} // namespace kelvara::graph_test
