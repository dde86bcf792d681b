/*
 * Chains four inner workers: one edge detector per track, a merger that puts both edge streams on
 * common positions, and a counter that writes its result straight into the output slot. The stream
 * state lives in these workers rather than here, so DoWork must run them in that order, and level
 * settings and resets are passed down to them.
 */
#include "protocols/decoders/TWorkerPulseDecoder.h"

#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerEdgesToCount.h"
#include "protocols/decoders/TWorkerSameIndexBase.h"

#include <array>

namespace kelvara {

constexpr TPublishedProperty WorkerPulseDecoderProperties[] = {
    PublishedProperty<&TWorkerPulseDecoder::GetHighLevel, &TWorkerPulseDecoder::SetHighLevel>(
        "HighLevel", TypeInfoDouble),
    PublishedProperty<&TWorkerPulseDecoder::GetLowLevel, &TWorkerPulseDecoder::SetLowLevel>(
        "LowLevel", TypeInfoDouble),
};
constinit const TPublishedClass TWorkerPulseDecoder::Published{
    &TJXDataWorkerMISO::Published, WorkerPulseDecoderProperties, {}};

TWorkerPulseDecoder::TWorkerPulseDecoder()
    : FWorkerDetectEdgesA(NewWorker<TWorkerDetectEdges>())
    , FWorkerDetectEdgesB(NewWorker<TWorkerDetectEdges>())
    , FWorkerSameIndexBase(NewWorker<TWorkerSameIndexBase>())
    , FWorkerEdgesToCount(NewWorker<TWorkerEdgesToCount>())
{
    // Detector A alone is wired: the setters write the same value to both detectors, so a second
    // handler would announce one change twice.
    FWorkerDetectEdgesA->FOnPropertyChanged =
        TOnPropertyChanged(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
}

TWorkerPulseDecoder::~TWorkerPulseDecoder()
{
    // The handler points at this object; it is removed first so that nothing the detector does
    // while being freed, or later for another holder, reaches a destroyed worker.
    FWorkerDetectEdgesA->FOnPropertyChanged = {};
    FWorkerDetectEdgesA->Free();
    FWorkerDetectEdgesB->Free();
    FWorkerSameIndexBase->Free();
    FWorkerEdgesToCount->Free();
}

double TWorkerPulseDecoder::GetHighLevel() const noexcept
{
    return FWorkerDetectEdgesA->GetHighLevel();
}

double TWorkerPulseDecoder::GetLowLevel() const noexcept
{
    return FWorkerDetectEdgesA->GetLowLevel();
}

void TWorkerPulseDecoder::SetHighLevel(double value)
{
    FWorkerDetectEdgesA->SetHighLevel(value);
    FWorkerDetectEdgesB->SetHighLevel(value);
}

void TWorkerPulseDecoder::SetLowLevel(double value)
{
    FWorkerDetectEdgesA->SetLowLevel(value);
    FWorkerDetectEdgesB->SetLowLevel(value);
}

void TWorkerPulseDecoder::InvalidateCache()
{
    TJXDataWorkerMISO::InvalidateCache();
    FWorkerDetectEdgesA->InvalidateCache();
    FWorkerDetectEdgesB->InvalidateCache();
    FWorkerSameIndexBase->InvalidateCache();
}

TComPtr<IJXData> TWorkerPulseDecoder::GetEmptyResult()
{
    return FWorkerEdgesToCount->GetEmptyResult();
}

void TWorkerPulseDecoder::DoWork()
{
    // A missing track stays null here, and the merger is run all the same.
    std::array<TComPtr<IJXData>, 2> edges;
    if (FInputCount > 0) {
        FWorkerDetectEdgesA->Process(edges[0], GetInput(0).Get());
    }
    if (FInputCount > 1) {
        FWorkerDetectEdgesB->Process(edges[1], GetInput(1).Get());
    }
    std::array<TComPtr<IJXData>, 2> merged;
    const std::array<PIJXData, 2> slots{&merged[0], &merged[1]};
    FWorkerSameIndexBase->Process(edges, slots);
    if (const PIJXData slot = GetOutput(0)) {
        FWorkerEdgesToCount->Process(*slot, merged);
    }
}

} // namespace kelvara
