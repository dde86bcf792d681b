/*
 * Forwards resampling settings and data blocks to one exchangeable method object, which keeps the
 * real state. Installing a method carries the settings over from its predecessor and routes its
 * change events to this worker, so the event links must be cut before either object goes. Settings
 * reads fall back to fixed values while no method is held, whereas processing raises an exception.
 * The list of selectable methods is shared by all workers and built on demand.
 */
#include "processing/workers/TWorkerResample.h"

#include "data/arrays/JXDataExceptions.h"
#include "platform/rtl/PublishedMembers.h"
#include "processing/workers/TCustomWorkerResamplingMethod.h"

#include <memory>

namespace kelvara {

namespace {

std::unique_ptr<TCustomWorkerResamplingMethodList> gAvailableMethods;

} // namespace

// When the properties are written in table order, Mode comes last and so overrides the mode that
// each of the two setters before it imposes.
constexpr TPublishedProperty WorkerResampleProperties[] = {
    PublishedProperty<&TWorkerResample::RatioValue, &TWorkerResample::SetRatio>("Ratio",
                                                                                TypeInfoDouble),
    PublishedProperty<&TWorkerResample::OutputSampleFrequencyValue,
                      &TWorkerResample::SetOutputSampleFrequency>("OutputSampleFrequency",
                                                                  TypeInfoDouble),
    PublishedProperty<&TWorkerResample::ModeValue, &TWorkerResample::SetMode>("Mode",
                                                                              TypeInfoResampleMode),
};
constinit const TPublishedClass TWorkerResample::Published{
    &TJXDataWorkerSISO::Published, WorkerResampleProperties, {}};

TWorkerResample::TWorkerResample()
{
    // With an empty list the worker starts without a method, and DoWork raises until SetMethodUp
    // supplies one.
    const TCustomWorkerResamplingMethodList &methods = AvailableMethods();
    if (methods.GetCount() > 0) {
        SetMethodUp(NewMethod(methods.GetItems(0)->ClassType));
    }
}

TComPtr<TCustomWorkerResamplingMethod>
TWorkerResample::NewMethod(const TWorkerResamplingMethodClass &aClass)
{
    if (!aClass.Create) {
        return nullptr;
    }
    // The local reference keeps the new object alive until the returned pointer holds its own; an
    // object of another class fails the cast and gives null.
    const TComPtr<IWorkerResamplingMethod> method = aClass.Create();
    return TComPtr<TCustomWorkerResamplingMethod>(
        dynamic_cast<TCustomWorkerResamplingMethod *>(method.Get()));
}

TWorkerResample::~TWorkerResample()
{
    // Another owner may keep the method alive longer than this worker, and its handlers would then
    // call into a destroyed object.
    Disconnect();
}

TCustomWorkerResamplingMethodList &TWorkerResample::AvailableMethods()
{
    if (!gAvailableMethods) {
        gAvailableMethods = std::make_unique<TCustomWorkerResamplingMethodList>();
    }
    return *gAvailableMethods;
}

void TWorkerResample::FreeAvailableMethods() noexcept
{
    // A later AvailableMethods call builds a new list instead of returning a dangling reference.
    gAvailableMethods.reset();
}

void TWorkerResample::SetMethodUp(TComPtr<TCustomWorkerResamplingMethod> value)
{
    if (!value) {
        return;
    }
    // Copied before the handlers are attached below, so a newly made method does not report these
    // changes through this worker.
    if (TCustomWorkerResamplingMethod *held = FWorkerResamplingMethod) {
        value->SetMode(held->GetMode());
        value->SetRatio(held->GetRatio());
        value->SetOutputSampleFrequency(held->GetOutputSampleFrequency());
    }
    // Must precede the attaching: if value is the method already held, clearing afterwards would
    // remove its new handlers.
    Disconnect();
    value->FOnPropertyChanged =
        TOnPropertyChanged(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
    value->FOnPropertyAttributeChanged = TOnPropertyAttributeChanged(
        static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyAttributeChanged);
    FWorkerResamplingMethod = value.Get();
    // Replacing this reference may destroy the previous method, so the uncounted pointer has
    // already moved on.
    FWorker = TComPtr<IJXDataWorkerSISO>(value.Get());
    PropertyChanged("MethodUp");
}

void TWorkerResample::Disconnect() noexcept
{
    if (FWorkerResamplingMethod) {
        FWorkerResamplingMethod->FOnPropertyChanged = {};
        FWorkerResamplingMethod->FOnPropertyAttributeChanged = {};
    }
}

double TWorkerResample::GetRatio()
{
    return RatioValue();
}

double TWorkerResample::GetOutputSampleFrequency()
{
    return OutputSampleFrequencyValue();
}

TResampleMode TWorkerResample::GetMode()
{
    return ModeValue();
}

double TWorkerResample::RatioValue() const
{
    return FWorkerResamplingMethod ? FWorkerResamplingMethod->GetRatio() : 1.0;
}

double TWorkerResample::OutputSampleFrequencyValue() const
{
    return FWorkerResamplingMethod ? FWorkerResamplingMethod->GetOutputSampleFrequency() : 1e6;
}

TResampleMode TWorkerResample::ModeValue() const
{
    return FWorkerResamplingMethod ? FWorkerResamplingMethod->GetMode() : rmRatio;
}

void TWorkerResample::SetRatio(double value)
{
    if (FWorkerResamplingMethod) {
        // A method running in rmSampleFrequency is switched over before it receives the ratio.
        FWorkerResamplingMethod->SetMode(rmRatio);
        FWorkerResamplingMethod->SetRatio(value);
    }
}

void TWorkerResample::SetOutputSampleFrequency(double value)
{
    if (FWorkerResamplingMethod) {
        FWorkerResamplingMethod->SetMode(rmSampleFrequency);
        FWorkerResamplingMethod->SetOutputSampleFrequency(value);
    }
}

void TWorkerResample::SetMode(TResampleMode value)
{
    if (FWorkerResamplingMethod) {
        FWorkerResamplingMethod->SetMode(value);
    }
}

bool TWorkerResample::HasEmptyResult()
{
    return FWorkerResamplingMethod && FWorkerResamplingMethod->HasEmptyResult();
}

TComPtr<IJXData> TWorkerResample::GetEmptyResult()
{
    if (!FWorkerResamplingMethod) {
        return TJXDataWorkerSISO::GetEmptyResult();
    }
    return FWorkerResamplingMethod->GetEmptyResult();
}

void TWorkerResample::DoWork()
{
    if (!FWorker) {
        throw EJXDUnsupportedInputData();
    }
    const TComPtr<IJXData> input = GetInput(0);
    // Without an output slot the method never sees the block, so its stream state does not
    // advance.
    if (const PIJXData slot = GetOutput(0)) {
        FWorker->Process(*slot, input.Get());
    }
}

} // namespace kelvara
