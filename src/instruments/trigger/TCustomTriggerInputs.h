#pragma once

#include "instruments/trigger/TTriggerInput.h"
#include "instruments/trigger/TTriggerPartList.h"

namespace kelvara {

// The trigger inputs of a device. The owner creates the list with its functions, sets
// FIndexOffset to its channel count, calls SetCount and then SetID of each input.
class TCustomTriggerInputs : public TTriggerPartList<ITriggerInputs, TTriggerInput>
{
public:
    KELVARA_CLASS_GUID("{C4E8A2D1-3F76-4B09-8E5A-1D92B7F06C34}")

    // Every input reaches the device through `functions`.
    TCustomTriggerInputs(IInterface *controller, const TTriggerInputFunctions &functions);

    // Restores every "TINP" container among the direct children of `chunk` into the first
    // input whose identifier matches its "TIID"; the inputs notify once at the end.
    virtual std::int32_t
    LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options);
    // Every input into a container of its own below `chunk`.
    virtual std::int32_t SaveToIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options);

    void Init();
    // The current, then the next settings of every input.
    void HoldChanges();
    void ReleaseChanges();
    // Appends inputs up to `value`, each with FIndex = position + FIndexOffset and the
    // name "Input " followed by the character of code 48 + position.
    void SetCount(std::int32_t value);
    TComPtr<ITriggerInput> GetInput(std::int32_t index) override;
    // Nil outside 0 .. count - 1.
    TTriggerInput *GetInputObject(std::int32_t index) const noexcept { return ItemAt(index); }

    std::int32_t FIndexOffset = 0;

private:
    TTriggerInputFunctions FFunctions;
};

} // namespace kelvara
