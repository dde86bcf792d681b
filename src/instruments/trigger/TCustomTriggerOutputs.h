#pragma once

#include "foundation/TOwned.h"
#include "instruments/trigger/TCustomTriggerOutput.h"
#include "instruments/trigger/TTriggerPartList.h"

#include <functional>

namespace kelvara {

// Makes one output of a device's class, aggregated by the given controller.
using TTriggerOutputClass = TOwned<TCustomTriggerOutput> (*)(IInterface *controller);

template <class T>
TOwned<TCustomTriggerOutput> CreateTriggerOutput(IInterface *controller)
{
    return CreateOwned<T>(controller);
}

// The trigger outputs of a device. The owner sets FOutputObjectClass, calls SetCount and then
// SetID of each output.
class TCustomTriggerOutputs : public TTriggerPartList<ITriggerOutputs, TCustomTriggerOutput>
{
public:
    KELVARA_CLASS_GUID("{8B2D5E73-C61F-4A07-9D38-E4F2A0B95C16}")

    using TTriggerPartList::TTriggerPartList;

    // Restores every "TOUT" container among the direct children of `chunk` into the first
    // output whose identifier matches its "TOID".
    std::int32_t LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options);
    // Every output into a container of its own below `chunk`.
    std::int32_t SaveToIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options);
    // Appends outputs of FOutputObjectClass up to `value`, each told its position.
    void SetCount(std::int32_t value);
    TComPtr<ITriggerOutput> GetOutput(std::int32_t index) override;
    // Nil outside 0 .. count - 1.
    TCustomTriggerOutput *GetOutputObject(std::int32_t index) const noexcept
    {
        return ItemAt(index);
    }

    TTriggerOutputClass FOutputObjectClass = &CreateTriggerOutput<TCustomTriggerOutput>;
};

} // namespace kelvara
