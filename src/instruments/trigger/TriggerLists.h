#pragma once

#include <cstdint>

namespace kelvara {

class TCustomTriggerInputs;
class TCustomTriggerOutputs;
class TIFFStream;
struct TChunkItem;

// The trigger inputs and outputs of an instrument or a generator in the owner's chunk, after
// the owner's own trigger settings; a list the owner does not have (null) is passed over.
void LoadTriggerLists(TCustomTriggerInputs *inputs,
                      TCustomTriggerOutputs *outputs,
                      TIFFStream *iff,
                      TChunkItem *chunk,
                      std::uint32_t options);
void SaveTriggerLists(TCustomTriggerInputs *inputs,
                      TCustomTriggerOutputs *outputs,
                      TIFFStream *iff,
                      TChunkItem *chunk,
                      std::uint32_t options);

} // namespace kelvara
