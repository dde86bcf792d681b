/*
 * Reads and writes a trigger and its optional input and output lists as one sequence in the
 * owner's chunk; loading and saving keep the same order: trigger, inputs, outputs.
 */
#include "instruments/trigger/TriggerLists.h"

#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"
#include "instruments/trigger/TTrigger.h"

namespace kelvara {

// Each result is discarded, so a part that reports failure does not stop the ones after it.
void LoadTriggerAndLists(TTrigger &trigger,
                         TCustomTriggerInputs *inputs,
                         TCustomTriggerOutputs *outputs,
                         TIFFStream *iff,
                         TChunkItem *chunk,
                         std::uint32_t options)
{
    (void)trigger.LoadFromIFFStream(iff, chunk, options);
    if (inputs) {
        (void)inputs->LoadFromIFFStream(iff, chunk, options);
    }
    if (outputs) {
        (void)outputs->LoadFromIFFStream(iff, chunk, options);
    }
}

void SaveTriggerAndLists(TTrigger &trigger,
                         TCustomTriggerInputs *inputs,
                         TCustomTriggerOutputs *outputs,
                         TIFFStream *iff,
                         TChunkItem *chunk,
                         std::uint32_t options)
{
    // A local copy: whatever the trigger's save does to its chunk argument, the lists below still
    // get the owner's chunk.
    TChunkItem *triggerChunk = chunk;
    bool parentChunk = false;
    (void)trigger.SaveToIFFStream(iff, triggerChunk, parentChunk, options);
    if (inputs) {
        (void)inputs->SaveToIFFStream(iff, chunk, options);
    }
    if (outputs) {
        (void)outputs->SaveToIFFStream(iff, chunk, options);
    }
}

} // namespace kelvara
