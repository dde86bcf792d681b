#include "instruments/trigger/TriggerLists.h"

#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TCustomTriggerOutputs.h"

namespace kelvara {

void LoadTriggerLists(TCustomTriggerInputs *inputs,
                      TCustomTriggerOutputs *outputs,
                      TIFFStream *iff,
                      TChunkItem *chunk,
                      std::uint32_t options)
{
    if (inputs) {
        (void)inputs->LoadFromIFFStream(iff, chunk, options);
    }
    if (outputs) {
        (void)outputs->LoadFromIFFStream(iff, chunk, options);
    }
}

void SaveTriggerLists(TCustomTriggerInputs *inputs,
                      TCustomTriggerOutputs *outputs,
                      TIFFStream *iff,
                      TChunkItem *chunk,
                      std::uint32_t options)
{
    if (inputs) {
        (void)inputs->SaveToIFFStream(iff, chunk, options);
    }
    if (outputs) {
        (void)outputs->SaveToIFFStream(iff, chunk, options);
    }
}

} // namespace kelvara
