#pragma once

#include <cstdint>

namespace kelvara {

class TCustomTriggerInputs;
class TCustomTriggerOutputs;
class TIFFStream;
class TTrigger;
struct TChunkItem;

// The trigger settings of an instrument, a channel or a generator in the owner's chunk,
// followed by its trigger inputs and outputs; a list the owner does not have (null) is
// passed over.
void LoadTriggerAndLists(TTrigger &trigger,
                         TCustomTriggerInputs *inputs,
                         TCustomTriggerOutputs *outputs,
                         TIFFStream *iff,
                         TChunkItem *chunk,
                         std::uint32_t options);
void SaveTriggerAndLists(TTrigger &trigger,
                         TCustomTriggerInputs *inputs,
                         TCustomTriggerOutputs *outputs,
                         TIFFStream *iff,
                         TChunkItem *chunk,
                         std::uint32_t options);

} // namespace kelvara
