#pragma once

#include "processing/workers/IWorkerResample.h"
#include "processing/workers/TCustomWorkerResamplingMethodList.h"
#include "signals/TJXDataWorkerSISO.h"

namespace kelvara {

// The resampling worker of the resampling block: holds one resampling method (MethodUp, at
// first the first registered one) and hands every block to it. Ratio, OutputSampleFrequency
// and Mode are the method's; setting Ratio or OutputSampleFrequency also sets the mode that
// uses it. The method's change events arrive as this worker's own, so the method's
// recomputed ratio or frequency reaches the block. The worker's own stream state is
// inherited; the method keeps its stream through its own processing.
//
// AvailableMethods is the program's list of methods the user picks from. Main thread.
class TWorkerResample : public TJXDataInterfaced<TJXDataWorkerSISO, IWorkerResample>
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerResample();
    ~TWorkerResample() override;

    // The program's method list, made on first use.
    static TCustomWorkerResamplingMethodList &AvailableMethods();
    // Shut-down: frees the list.
    static void FreeAvailableMethods() noexcept;

    TCustomWorkerResamplingMethod *GetMethodUp() override { return FWorkerResamplingMethod; }
    void SetMethodUp(TComPtr<TCustomWorkerResamplingMethod> value) override;

    // The method's settings; without a method the getters give the defaults and the setters
    // do nothing.
    double GetRatio() override;
    double GetOutputSampleFrequency() override;
    TResampleMode GetMode() override;
    void SetRatio(double value) override;
    void SetOutputSampleFrequency(double value) override;
    void SetMode(TResampleMode value) override;

    // The readers of the published settings.
    double RatioValue() const;
    double OutputSampleFrequencyValue() const;
    TResampleMode ModeValue() const;

    bool HasEmptyResult() override;
    TComPtr<IJXData> GetEmptyResult() override;

    // A new method of the class; nil when the class makes none.
    static TComPtr<TCustomWorkerResamplingMethod>
    NewMethod(const TWorkerResamplingMethodClass &aClass);

protected:
    // Output 0 := the method's result of input 0. Raises EJXDUnsupportedInputData without a
    // method.
    void DoWork() override;

private:
    void Disconnect() noexcept;

    // Not counted: FWorker holds the same object.
    TCustomWorkerResamplingMethod *FWorkerResamplingMethod = nullptr;
    TComPtr<IJXDataWorkerSISO> FWorker;
};

} // namespace kelvara
