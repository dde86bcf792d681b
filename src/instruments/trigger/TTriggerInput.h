#pragma once

#include "instruments/trigger/TTrigger.h"
#include "instruments/trigger/TTriggerInputSettings.h"

namespace kelvara {

// The device functions behind trigger inputs: the native-supports questions of the current
// and next settings, and the indexed writes and reads of each group.
struct TTriggerInputFunctions
{
    TGetSupports NativeSupportsCurrent;
    TGetSupports NativeSupportsNext;
    TPutFunctionIndex PutCurrent;
    TGetFunctionIndex GetCurrent;
    TPutFunctionIndex PutNext;
    TGetFunctionIndex GetNext;
};

// One extra trigger connector or event source of a device, addressed by the device's
// indexed put and get functions under FIndex (the device's channel count plus the input's
// position). Its native-supports questions carry FIndex + 1 in bits 16 to 23. Owned by the
// device's input list; main thread only.
class TTriggerInput : public TTriggerWith<ITriggerInput>
{
public:
    KELVARA_CLASS_GUID("{5A0F2C7E-91B3-4E64-8D25-B7C3E16A9F02}")

    TTriggerInput(IInterface *controller, const TTriggerInputFunctions &functions);

    TSettingMask NativeSupportsCurrent(std::uint32_t options) override;
    TSettingMask NativeSupportsNext(std::uint32_t options) override;
    // Writes the input into a "TINP" container appended below `chunk` when `parentChunk`
    // (then `chunk` becomes that container and `parentChunk` false): "TIID", then the
    // settings chunks.
    std::int32_t SaveToIFFStream(TIFFStream *iff,
                                 TChunkItem *&chunk,
                                 bool &parentChunk,
                                 std::uint32_t options) override;

    // Resets the next settings: not used, with the first offered kind when there is one.
    void Init();
    TComPtr<ITriggerInputSettings> GetTriggerSettings(TSettingsGroup group);
    std::uint32_t GetID() override { return FID; }
    // Stores the identifier and names the input after it.
    void SetID(std::uint32_t value);
    WideString GetName() override { return FName; }
    TComPtr<ITriggerInputSettings> GetCurrentTriggerSettings() override;
    TComPtr<ITriggerInputSettings> GetNextTriggerSettings() override;

    // Set by the input list.
    std::int32_t FIndex = 0;
    WideString FName;

private:
    HRESULT PutCurrent(TSettingIndex setting, std::int64_t value);
    HRESULT GetCurrentValue(TSettingIndex setting, std::int64_t &value);
    HRESULT PutNext(TSettingIndex setting, std::int64_t value);
    HRESULT GetNextValue(TSettingIndex setting, std::int64_t &value);

    std::uint32_t FID = 0;
    TTriggerInputFunctions FFunctions;
};

} // namespace kelvara
