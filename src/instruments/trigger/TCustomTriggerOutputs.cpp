/*
 * Creates a device's trigger outputs and saves and restores them as a list. Each output writes a
 * container that carries its identifier, and loading pairs containers with outputs by that
 * identifier, so the identifiers must be set before a load. Outputs take their values directly
 * through their setters, without the holding of changes that the input list needs.
 */
#include "instruments/trigger/TCustomTriggerOutputs.h"

namespace kelvara {

std::int32_t TCustomTriggerOutputs::LoadFromIFFStream(TIFFStream *iff,
                                                      TChunkItem *chunk,
                                                      std::uint32_t /*options*/)
{
    LoadMatchingForms(iff,
                      chunk,
                      TFourChars::FromText("TOUT"),
                      TFourChars::FromText("TOID"),
                      [iff](TCustomTriggerOutput &output, TChunkItem *form) {
                          output.LoadFromIFFStream(iff, form);
                      });
    return 0;
}

std::int32_t TCustomTriggerOutputs::SaveToIFFStream(TIFFStream *iff,
                                                    TChunkItem *chunk,
                                                    std::uint32_t /*options*/)
{
    for (const TOwned<TCustomTriggerOutput> &output : FItems) {
        TChunkItem *container = chunk;
        // Set afresh for each output, because saving changes both variables; otherwise the second
        // container would end up inside the first.
        bool parentChunk = true;
        output->SaveToIFFStream(iff, container, parentChunk);
    }
    return 0;
}

void TCustomTriggerOutputs::SetCount(std::int32_t value)
{
    // The output class must be chosen before this call, as outputs already in the list are not
    // made again. SetIndex is virtual and runs on the finished object, so a descendant's override
    // is reached.
    Grow(value, [this](std::int32_t i) {
        TOwned<TCustomTriggerOutput> output = FOutputObjectClass(GetController().Get());
        output->SetIndex(i);
        return output;
    });
}

TComPtr<ITriggerOutput> TCustomTriggerOutputs::GetOutput(std::int32_t index)
{
    return TComPtr<ITriggerOutput>(GetOutputObject(index));
}

} // namespace kelvara
