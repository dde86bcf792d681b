/*
 * Recovers the bits of a clocked data line by chaining three kinds of inner worker, with no signal
 * arithmetic of its own. DoWork sends each input through its own edge detector, passes both edge
 * streams to the merge and lets the sampler write the outputs. The properties are forwarded to the
 * inner workers, which hold the actual values. Stream state lives in those workers too, so they
 * are kept for the decoder's whole life and reset together.
 */
#include "protocols/decoders/TWorkerSynchronousDataDecoder.h"

#include "data/arrays/JXDataExceptions.h"
#include "platform/rtl/PublishedMembers.h"
#include "protocols/decoders/TWorkerDetectEdges.h"
#include "protocols/decoders/TWorkerSameIndexBase.h"

namespace kelvara {

constexpr TPublishedProperty WorkerSynchronousDataDecoderProperties[] = {
    PublishedProperty<&TWorkerSynchronousDataDecoder::GetHighLevel,
                      &TWorkerSynchronousDataDecoder::SetHighLevel>("HighLevel", TypeInfoDouble),
    PublishedProperty<&TWorkerSynchronousDataDecoder::GetLowLevel,
                      &TWorkerSynchronousDataDecoder::SetLowLevel>("LowLevel", TypeInfoDouble),
    PublishedProperty<&TWorkerSynchronousDataDecoder::GetClockEdge,
                      &TWorkerSynchronousDataDecoder::SetClockEdge>("ClockEdge",
                                                                    TypeInfoEdgesToBooleanClockEdge),
};
// constinit has this record initialised at compile time, so it is ready before any dynamic
// initialiser runs, whatever the order of the translation units.
constinit const TPublishedClass TWorkerSynchronousDataDecoder::Published{
    &TJXDataWorkerMIMO::Published, WorkerSynchronousDataDecoderProperties, {}};

TWorkerSynchronousDataDecoder::TWorkerSynchronousDataDecoder()
    : FWorkerDetectEdges{NewWorker<TWorkerDetectEdges>(), NewWorker<TWorkerDetectEdges>()}
    , FWorkerSameIndexBase(NewWorker<TWorkerSameIndexBase>())
    , FWorkerEdgesToBoolean(NewWorker<TWorkerEdgesToBoolean>())
{
    // The clock's detector speaks for both; the data line's gets every value after it.
    const TOnPropertyChanged announce(static_cast<TJXDataWorker *>(this), &TJXDataWorker::DoPropertyChanged);
    FWorkerDetectEdges[0]->FOnPropertyChanged = announce;
    FWorkerEdgesToBoolean->FOnPropertyChanged = announce;
    // Set through the decoder's own setters so that both detectors start with the same thresholds.
    SetLowLevel(0.8);
    SetHighLevel(2.0);
}

TWorkerSynchronousDataDecoder::~TWorkerSynchronousDataDecoder()
{
    // The handlers point to this object. They are cleared before any worker is released, so that
    // no late announcement can reach a decoder that is being destroyed.
    FWorkerDetectEdges[0]->FOnPropertyChanged = {};
    FWorkerEdgesToBoolean->FOnPropertyChanged = {};
    for (const TComPtr<TWorkerDetectEdges> &detector : FWorkerDetectEdges) {
        detector->Free();
    }
    FWorkerSameIndexBase->Free();
    FWorkerEdgesToBoolean->Free();
}

double TWorkerSynchronousDataDecoder::GetHighLevel() const noexcept
{
    return FWorkerDetectEdges[0]->GetHighLevel();
}

// Both detectors must hold the same value, since GetHighLevel reads only the first. A change made
// directly on the second would not show in the property.
void TWorkerSynchronousDataDecoder::SetHighLevel(double value)
{
    for (const TComPtr<TWorkerDetectEdges> &detector : FWorkerDetectEdges) {
        detector->SetHighLevel(value);
    }
}

double TWorkerSynchronousDataDecoder::GetLowLevel() const noexcept
{
    return FWorkerDetectEdges[0]->GetLowLevel();
}

void TWorkerSynchronousDataDecoder::SetLowLevel(double value)
{
    for (const TComPtr<TWorkerDetectEdges> &detector : FWorkerDetectEdges) {
        detector->SetLowLevel(value);
    }
}

TEdgesToBooleanClockEdge TWorkerSynchronousDataDecoder::GetClockEdge() const noexcept
{
    return FWorkerEdgesToBoolean->GetClockEdge();
}

void TWorkerSynchronousDataDecoder::SetClockEdge(TEdgesToBooleanClockEdge value)
{
    FWorkerEdgesToBoolean->SetClockEdge(value);
}

// The stages have to be reset together: a detector or merge that kept its state would combine
// edges of the old stream with those of the new one.
void TWorkerSynchronousDataDecoder::InvalidateCache()
{
    TJXDataWorkerMIMO::InvalidateCache();
    for (const TComPtr<TWorkerDetectEdges> &detector : FWorkerDetectEdges) {
        detector->InvalidateCache();
    }
    FWorkerSameIndexBase->InvalidateCache();
    FWorkerEdgesToBoolean->InvalidateCache();
}

TComPtr<IJXData> TWorkerSynchronousDataDecoder::GetEmptyResult(std::int32_t nOutputIndex)
{
    return FWorkerEdgesToBoolean->GetEmptyResult(nOutputIndex);
}

void TWorkerSynchronousDataDecoder::DoWork()
{
    const std::int32_t inputs = FInputCount;
    // Checked before the loop, because the input number indexes arrays of two elements.
    if (inputs > static_cast<std::int32_t>(FWorkerDetectEdges.size())) {
        throw EJXDUnsupportedInputCount();
    }
    std::array<TComPtr<IJXData>, 2> edges;
    // Input i goes to detector i in each call, as a detector's state belongs to one line. A slot
    // that its detector leaves unfilled goes to the merge as an empty pointer.
    for (std::int32_t i = 0; i < inputs; ++i) {
        FWorkerDetectEdges[static_cast<std::size_t>(i)]->Process(edges[static_cast<std::size_t>(i)],
                                                                  GetInput(i).Get());
    }
    const auto count = static_cast<std::size_t>(inputs);
    std::array<TComPtr<IJXData>, 2> merged;
    const std::array<PIJXData, 2> mergedSlots{&merged[0], &merged[1]};
    // Only the first count slots are passed, so with one input the merge sees one stream and one
    // output, and the second element of each array stays unused.
    FWorkerSameIndexBase->Process(std::span(edges.data(), count), std::span(mergedSlots.data(), count));
    // Collects the decoder's own output slots, so the sampler stores its results directly in them
    // and nothing has to be copied afterwards.
    std::vector<PIJXData> outputs(static_cast<std::size_t>(FOutputCount));
    for (std::int32_t d = 0; d < FOutputCount; ++d) {
        outputs[static_cast<std::size_t>(d)] = GetOutput(d);
    }
    FWorkerEdgesToBoolean->Process(std::span(merged.data(), count), outputs);
}

} // namespace kelvara
