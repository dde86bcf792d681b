#include "display/graph/core/TIOSlice.h"

#include "display/graph/core/TWorkerSlice.h"

namespace kelvara {

TIOSlice::TIOSlice(IInterface *controller)
    : TCustomWorkerSISO(&NewWorker<TWorkerSlice, TJXDataWorkerSISO>, nullptr, controller)
    , FWorkerSlice(static_cast<TWorkerSlice *>(FWorker.Get()))
{}

TComPtr<IJXData> TIOSlice::GetRange() const
{
    return FWorkerSlice->GetRange();
}

void TIOSlice::SetRange(TComPtr<IJXData> value)
{
    FWorkerSlice->SetRange(std::move(value));
}

TCustomSignal *TIOSlice::NewInstance() const
{
    return CreateObject<TIOSlice>();
}

void TIOSlice::CreateSubObjects()
{
    TCustomWorkerSISO::CreateSubObjects();
    SetNameID(0x100311);
    SetDescriptionID(0x1003F3);
    SetHelpContext(0);
    FImageIndex = 77;
}

// A block whose cut failed (or that got no data) shows no data rather than the last cut
// of another range.
void TIOSlice::SetResult(IJXData *aData)
{
    if (aData) {
        TCustomWorkerSISO::SetResult(aData);
    } else {
        TCustomWorkerSISO::SetResult(FWorkerSlice->GetEmptyResult().Get());
    }
}

} // namespace kelvara
