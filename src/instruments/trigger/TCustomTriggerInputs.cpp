/*
 * Keeps a device's trigger inputs as one list that creates them and passes start-up, saving and
 * loading on to them. SetCount builds the inputs around one shared set of device functions, and a
 * load then hands each matching stored container to its input. Changes are held across the whole
 * list while loading, so listeners see the finished state and not each step towards it.
 */
#include "instruments/trigger/TCustomTriggerInputs.h"

#include "instruments/hw/InstrumentShared_p.h"

namespace kelvara {

TCustomTriggerInputs::TCustomTriggerInputs(IInterface *controller,
                                           const TTriggerInputFunctions &functions)
    : TTriggerPartList(controller)
    , FFunctions(functions)
{}

std::int32_t
TCustomTriggerInputs::LoadFromIFFStream(TIFFStream *iff, TChunkItem *chunk, std::uint32_t options)
{
    // Held before the try block, so that the handler below releases only what was really held
    // before it passes the exception on.
    HoldChanges();
    try {
        LoadMatchingForms(
            iff, chunk, InputFormID, InputIDChunkID, [&](TTriggerInput &input, TChunkItem *form) {
                input.LoadFromIFFStream(iff, form, options);
            });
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
    for (const TOwned<TTriggerInput> &input : FItems) {
        TChunkItem *container = chunk;
        bool parentChunk = true;
        input->SaveToIFFStream(iff, container, parentChunk, options);
    }
    return 0;
}

void TCustomTriggerInputs::Init()
{
    for (const TOwned<TTriggerInput> &input : FItems) {
        input->Init();
    }
}

// Pairs with ReleaseChanges over the same items. An input added between the two calls would be
// released without having been held.
void TCustomTriggerInputs::HoldChanges()
{
    for (const TOwned<TTriggerInput> &input : FItems) {
        input->SettingsObject(TSettingsGroup::sgCur)->HoldChanges();
        input->SettingsObject(TSettingsGroup::sgNext)->HoldChanges();
    }
}

void TCustomTriggerInputs::ReleaseChanges()
{
    for (const TOwned<TTriggerInput> &input : FItems) {
        input->SettingsObject(TSettingsGroup::sgCur)->ReleaseChanges();
        input->SettingsObject(TSettingsGroup::sgNext)->ReleaseChanges();
    }
}

void TCustomTriggerInputs::SetCount(std::int32_t value)
{
    Grow(value, [this](std::int32_t i) {
        // FIndexOffset is read here, once per input, so it must be set before: with offset 4,
        // position 2 gets index 6 and the name "Input 2".
        TOwned<TTriggerInput> input = CreateOwned<TTriggerInput>(GetController().Get(), FFunctions);
        input->FIndex = i + FIndexOffset;
        input->FName = u"Input " + WideString(1, static_cast<char16_t>(48 + i));
        return input;
    });
}

TComPtr<ITriggerInput> TCustomTriggerInputs::GetInput(std::int32_t index)
{
    return TComPtr<ITriggerInput>(GetInputObject(index));
}

} // namespace kelvara
