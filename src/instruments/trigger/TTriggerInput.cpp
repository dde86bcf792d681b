/*
 * Joins the cached settings of one trigger input to its device's indexed functions. A read or
 * write that a settings object passes on reaches one of the four private handlers, which add
 * FIndex and call the matching function in FFunctions. Native-supports questions go through
 * TTrigger instead, with the index packed into the options. FIndex therefore has to be set before
 * Init or other access to the settings, or the device is asked about index 0.
 */
#include "instruments/trigger/TTriggerInput.h"

#include "chunkfiles/TIFFHelper.h"
#include "chunkfiles/TIFFStream.h"
#include "instruments/hw/InstrumentShared_p.h"
#include "instruments/trigger/TriggerTexts.h"

namespace kelvara {

TTriggerInput::TTriggerInput(IInterface *controller, const TTriggerInputFunctions &functions)
    : TTriggerWith(controller, functions.NativeSupportsCurrent, functions.NativeSupportsNext)
    , FFunctions(functions)
{
    MakeSettings<TTriggerInputSettings>(controller,
                                        TPutFunction(this, &TTriggerInput::PutCurrent),
                                        TGetFunction(this, &TTriggerInput::GetCurrentValue),
                                        TPutFunction(this, &TTriggerInput::PutNext),
                                        TGetFunction(this, &TTriggerInput::GetNextValue));
}

TSettingMask TTriggerInput::NativeSupportsCurrent(std::uint32_t options)
{
    // With FIndex 4 this ORs in 5 << 16, or 0x50000. The added 1 keeps index 0 distinct from
    // options that carry no index.
    return TTrigger::NativeSupportsCurrent(options
                                           | (static_cast<std::uint32_t>(FIndex + 1) << 16));
}

TSettingMask TTriggerInput::NativeSupportsNext(std::uint32_t options)
{
    return TTrigger::NativeSupportsNext(options | (static_cast<std::uint32_t>(FIndex + 1) << 16));
}

std::int32_t TTriggerInput::SaveToIFFStream(TIFFStream *iff,
                                            TChunkItem *&chunk,
                                            bool &parentChunk,
                                            std::uint32_t options)
{
    // Both parameters are references, so the base call below writes into the new container and the
    // caller sees it too.
    if (parentChunk) {
        chunk = iff->AddStdChunkIn(chunk, TFourChars::FromText("RIFF"), InputFormID);
        parentChunk = false;
    }
    TIFFHelper(iff, chunk).WriteDWORD(InputIDChunkID, FID, /*replaceIfPresent=*/true);
    return TTrigger::SaveToIFFStream(iff, chunk, parentChunk, options);
}

void TTriggerInput::Init()
{
    TCachedSettings &next = *FSettings[1];
    WithHeldChanges(next, [&] {
        (void)next.Put(trigger_input_index::Used, 0);
        std::int64_t kinds = 0;
        // Offered kinds 0b1100 have lowest bit 2, so Kind becomes 4. After a failed read or an
        // empty mask Kind stays as it was, as there is no bit to shift by.
        if (Succeeded(next.Get(trigger_input_index::Kinds, kinds)) && kinds != 0) {
            (void)next.Put(trigger_input_index::Kind,
                           std::int64_t{1} << LowestSetBitIndex(static_cast<std::uint64_t>(kinds)));
        }
    });
}

TComPtr<ITriggerInputSettings> TTriggerInput::GetTriggerSettings(TSettingsGroup group)
{
    // The downcast holds because the constructor makes both groups with TTriggerInputSettings; a
    // nil object stays nil.
    return TComPtr<ITriggerInputSettings>(
        static_cast<TTriggerInputSettings *>(SettingsObject(group)));
}

void TTriggerInput::SetID(std::uint32_t value)
{
    FID = value;
    FName = TriggerInputName(value, {}, /*english=*/false);
}

TComPtr<ITriggerInputSettings> TTriggerInput::GetCurrentTriggerSettings()
{
    return GetTriggerSettings(TSettingsGroup::sgCur);
}

TComPtr<ITriggerInputSettings> TTriggerInput::GetNextTriggerSettings()
{
    return GetTriggerSettings(TSettingsGroup::sgNext);
}

HRESULT TTriggerInput::PutCurrent(TSettingIndex setting, std::int64_t value)
{
    // FIndex is read at each call, so an index assigned after construction takes effect.
    return FFunctions.PutCurrent ? FFunctions.PutCurrent(setting, FIndex, value) : E_NOTIMPL;
}

HRESULT TTriggerInput::GetCurrentValue(TSettingIndex setting, std::int64_t &value)
{
    return FFunctions.GetCurrent ? FFunctions.GetCurrent(setting, FIndex, value) : E_NOTIMPL;
}

HRESULT TTriggerInput::PutNext(TSettingIndex setting, std::int64_t value)
{
    return FFunctions.PutNext ? FFunctions.PutNext(setting, FIndex, value) : E_NOTIMPL;
}

HRESULT TTriggerInput::GetNextValue(TSettingIndex setting, std::int64_t &value)
{
    return FFunctions.GetNext ? FFunctions.GetNext(setting, FIndex, value) : E_NOTIMPL;
}

} // namespace kelvara
