#include "instruments/trigger/TCustomTriggerOutputs.h"

#include "instruments/hw/InstrumentShared_p.h"
#include "instruments/trigger/TCustomTriggerInputs.h"
#include "instruments/trigger/TTrigger.h"

namespace kelvara {

std::int32_t TCustomTriggerOutputs::LoadFromIFFStream(TIFFStream *iff,
                                                      TChunkItem *chunk,
                                                      std::uint32_t /*options*/)
{
    for (TChunkItem *form : TriggerForms(chunk, TFourChars::FromText("TOUT"))) {
        const std::optional<std::uint32_t> id =
            ReadTriggerID(iff, form, TFourChars::FromText("TOID"));
        if (!id) {
            continue;
        }
        for (const TOwned<TCustomTriggerOutput> &output : FOutputObjects) {
            if (TriggerIDsMatch(*id, output->GetID())) {
                output->LoadFromIFFStream(iff, form);
                break;
            }
        }
    }
    return 0;
}

std::int32_t TCustomTriggerOutputs::SaveToIFFStream(TIFFStream *iff,
                                                    TChunkItem *chunk,
                                                    std::uint32_t /*options*/)
{
    for (const TOwned<TCustomTriggerOutput> &output : FOutputObjects) {
        TChunkItem *container = chunk;
        bool parentChunk = true;
        output->SaveToIFFStream(iff, container, parentChunk);
    }
    return 0;
}

std::int32_t TCustomTriggerOutputs::GetCount()
{
    return static_cast<std::int32_t>(FOutputObjects.size());
}

void TCustomTriggerOutputs::SetCount(std::int32_t value)
{
    for (auto i = static_cast<std::int32_t>(FOutputObjects.size()); i < value; ++i) {
        TOwned<TCustomTriggerOutput> output = FOutputObjectClass(GetController().Get());
        output->SetIndex(i);
        FOutputObjects.push_back(std::move(output));
    }
}

TComPtr<ITriggerOutput> TCustomTriggerOutputs::GetOutput(std::int32_t index)
{
    return TComPtr<ITriggerOutput>(GetOutputObject(index));
}

TCustomTriggerOutput *TCustomTriggerOutputs::GetOutputObject(std::int32_t index) const noexcept
{
    return OwnedAt(FOutputObjects, index);
}

} // namespace kelvara
