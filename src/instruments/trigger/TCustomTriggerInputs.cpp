#include "instruments/trigger/TCustomTriggerInputs.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "instruments/hw/InstrumentShared_p.h"

namespace kelvara {

std::optional<std::uint32_t> ReadTriggerID(TIFFStream *iff, TChunkItem *container, TFourChars id)
{
    std::uint32_t value = 0;
    if (!TIFFHelper(iff, container).Read(id, &value, sizeof value)) {
        return std::nullopt;
    }
    return value;
}

std::vector<TChunkItem *> TriggerForms(TChunkItem *chunk, TFourChars type)
{
    std::vector<TChunkItem *> forms;
    for (TChunkItem *child = chunk ? chunk->pDeeper : nullptr; child; child = child->pLower) {
        if (child->sID == TFourChars::FromText("RIFF") && child->sTypeID == type) {
            forms.push_back(child);
        }
    }
    return forms;
}

TCustomTriggerInputs::TCustomTriggerInputs(IInterface *controller,
                                           const TTriggerInputFunctions &functions)
    : TInterfaced(controller)
    , FFunctions(functions)
{}

std::int32_t
TCustomTriggerInputs::LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options)
{
    HoldChanges();
    try {
        for (TChunkItem *form : TriggerForms(chunk, InputFormID)) {
            const std::optional<std::uint32_t> id = ReadTriggerID(iff, form, InputIDChunkID);
            if (!id) {
                continue;
            }
            for (const TOwned<TTriggerInput> &input : FInputObjects) {
                if (TriggerIDsMatch(*id, input->GetID())) {
                    input->LoadFromIFFStream(iff, form, options);
                    break;
                }
            }
        }
    } catch (...) {
        ReleaseChanges();
        throw;
    }
    ReleaseChanges();
    return 0;
}

std::int32_t
TCustomTriggerInputs::SaveToIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options)
{
    for (const TOwned<TTriggerInput> &input : FInputObjects) {
        TChunkItem *container = chunk;
        bool parentChunk = true;
        input->SaveToIFFStream(iff, container, parentChunk, options);
    }
    return 0;
}

void TCustomTriggerInputs::Init()
{
    for (const TOwned<TTriggerInput> &input : FInputObjects) {
        input->Init();
    }
}

void TCustomTriggerInputs::HoldChanges()
{
    for (const TOwned<TTriggerInput> &input : FInputObjects) {
        input->SettingsObject(TSettingsGroup::sgCur)->HoldChanges();
        input->SettingsObject(TSettingsGroup::sgNext)->HoldChanges();
    }
}

void TCustomTriggerInputs::ReleaseChanges()
{
    for (const TOwned<TTriggerInput> &input : FInputObjects) {
        input->SettingsObject(TSettingsGroup::sgCur)->ReleaseChanges();
        input->SettingsObject(TSettingsGroup::sgNext)->ReleaseChanges();
    }
}

std::int32_t TCustomTriggerInputs::GetCount()
{
    return static_cast<std::int32_t>(FInputObjects.size());
}

void TCustomTriggerInputs::SetCount(std::int32_t value)
{
    for (auto i = static_cast<std::int32_t>(FInputObjects.size()); i < value; ++i) {
        TOwned<TTriggerInput> input = CreateOwned<TTriggerInput>(GetController().Get(), FFunctions);
        input->FIndex = i + FIndexOffset;
        input->FName = u"Input " + WideString(1, static_cast<char16_t>(48 + i));
        FInputObjects.push_back(std::move(input));
    }
}

TComPtr<ITriggerInput> TCustomTriggerInputs::GetInput(std::int32_t index)
{
    return TComPtr<ITriggerInput>(GetInputObject(index));
}

TTriggerInput *TCustomTriggerInputs::GetInputObject(std::int32_t index) const noexcept
{
    return OwnedAt(FInputObjects, index);
}

} // namespace kelvara
