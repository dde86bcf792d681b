#pragma once

#include "platform/rtl/TEnumSet.h"
#include "platform/com/TGUID.h"
#include "signals/IWorkerResamplingMethod.h"
#include "signals/TJXDataWorkerSISO.h"

#include <cstdint>

namespace kelvara {

class IJXDataLinear;

using TResampleModes = TEnumSet<TResampleMode, 3>;

// Base of the resampling methods: puts sampled data onto a new regular grid of R output
// samples per input sample (R > 1 up-samples). It brings ratio and output sample frequency
// into line for each input, checks the input (numeric data over a linear root axis, directly
// or through 32- or 64-bit index data), builds the output on an axis of its own that stays
// the same for the blocks of a stream, keeps the output indices of a stream running without
// gap or overlap and applies the input's scaling. The element-wise work is the method's:
// GetOutputElementType and ResampleArray.
//
// Output index m stands at input position m / R: the output axis has the input root axis's
// start and the step 1 / OutputSampleFrequency. The index arithmetic is in ResamplingIndex.h.
//
// Data without base counts as data over the plain sample index. Main thread, one stream at a
// time, as every worker.
class TCustomWorkerResamplingMethod
    : public TJXDataInterfaced<TJXDataWorkerSISO, IWorkerResamplingMethod>
{
public:
    TCustomWorkerResamplingMethod();

    // The input resized by ratio with a fresh method of class T (rmRatio): the input itself
    // for ratio 1, nil when anything fails. Never raises.
    template <class T>
    static TComPtr<IJXData> PerformWith(IJXData *input, double ratio) noexcept
    {
        if (ratio == 1) {
            return TComPtr<IJXData>(input);
        }
        try {
            return RunOnce(NewWorker<T, TCustomWorkerResamplingMethod>(), input, ratio);
        } catch (...) {
            return nullptr;
        }
    }

    double GetRatio() override { return FRatio; }
    double GetOutputSampleFrequency() override { return FOutputSampleFrequency; }
    TResampleMode GetMode() override { return FMode; }
    // Values <= 0, NaN and the current value are ignored without notice; a change starts the
    // stream afresh and is reported by name.
    void SetRatio(double value) override;
    void SetOutputSampleFrequency(double value) override;
    void SetMode(TResampleMode value) override;
    // The output axis of rmLinearBase; a change starts the stream afresh, without notice.
    TComPtr<IJXDataLinear> GetLinearBase() const { return FLinearBase; }
    void SetLinearBase(TComPtr<IJXDataLinear> value);

    // Forgets the stream: the output axis and the last output index, and the carried values
    // of the method.
    void InvalidateCache() override;
    bool HasEmptyResult() override { return true; }
    // Empty Float32 numeric data in unit "?".
    TComPtr<IJXData> GetEmptyResult() override;

    // The smallest and largest of the first nCount values a method wrote into its output,
    // where it kept them while writing (bKnown).
    struct TWrittenExtremes
    {
        bool bKnown = false;
        std::int64_t nCount = 0;
        double Min = 0;
        double Max = 0;
    };

protected:
    // Runs method once over input at ratio and frees it; nil when the work raises.
    static TComPtr<IJXData>
    RunOnce(TComPtr<TCustomWorkerResamplingMethod> method, IJXData *input, double ratio) noexcept;

    // The element type of the output for input elements of aInputType shown as
    // value * aGain + aOffset; vtUndefined when the method cannot take them.
    virtual TJXVarType
    GetOutputElementType(TJXVarType aInputType, double aGain, double aOffset) = 0;
    // Fills aOutput (low index: the first output index, length: the most this block can
    // give) from aInput; aIndexBase is the input's index data, nil over a regular axis.
    // aOutputData is the memory of aOutput's elements, written directly, or nil: then they
    // are written through an accessor.
    // Answers how many elements it wrote from aOutput's start, never more than its length.
    // A method that put the scaling into the values sets aGain to 1 and aOffset to 0. A
    // method that kept the extremes of what it wrote puts them into FWrittenExtremes (cleared
    // before each call), which the output array then carries for readers of its value range.
    virtual std::int64_t ResampleArray(IArrayNew *aInput,
                                       IJXData *aIndexBase,
                                       IArrayNew *aOutput,
                                       void *aOutputData,
                                       double &aGain,
                                       double &aOffset) = 0;

    // The run over one block. Raises EJXDUnsupportedInputData for input that is not numeric,
    // lies on no linear root axis or on another kind of index base, or in rmLinearBase
    // without a linear base; EJXDUnsupportedInputDataType where the method has no output type.
    void DoWork() override;

    bool FIsAnyDataTypeSupported = false;
    TWrittenExtremes FWrittenExtremes;
    TComPtr<IJXDataLinear> FCacheLinBase;
    std::int64_t FLastOutputIndex = -1;
    TResampleMode FMode = rmRatio;
    double FRatio = 1;
    double FOutputSampleFrequency = 1000000;
    TComPtr<IJXDataLinear> FLinearBase;
};

} // namespace kelvara
