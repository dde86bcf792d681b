#pragma once

#include "generator/model/GeneratorWindowHook.h"
#include "generator/model/IFunctionGenerator.h"
#include "generator/model/TFGSettings.h"
#include "instruments/devices/IEnumDevice.h"
#include "instruments/devices/TCustomDevice.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class TCustomGeneratorExtension;

// The abstract function generator: a device that owns its current settings (it has no next
// ones), publishes them as interface items, lets its extensions watch and intercept every
// read and write of them (in the order they were added), owns its window while it is open
// and saves and loads itself as an "AWG " container. It decides nothing about values: its
// own GetFGCurrent and SetFGCurrent answer E_NOTIMPL; the validated generator fills them in.
//
// IAwgOld is declared here but offered only by generators that keep an arbitrary waveform,
// which override LockData and UnlockData. Made through CreateObject, alive while
// referenced; its hide notification stops it and switches its output off. Main thread.
class TCustomFG : public TCustomDevice, public IAwgOld
{
public:
    KELVARA_CLASS_GUID("{50BEA84F-9937-48F2-A4B5-650FB5532A22}")
    KELVARA_PUBLISHED_CLASS

    explicit TCustomFG(const WideString &path = {});
    ~TCustomFG() override;

    std::uint32_t GetProductID() override { return FProductID; }
    std::uint32_t GetSubID() override { return FSubID; }
    void GetCurrent(TComPtr<IFGSettings> &settings) override;
    void ShowControlForm() override;
    void CloseControlForm() override;
    TControlFormShowCloseEvent &GetOnControlFormShowClose() override
    {
        return FOnControlFormShowClose;
    }
    float *LockData(std::int32_t &dwCount) override;
    void UnlockData(bool bDataWasChanged) override;

    TFGSettings &CurrentSettings() noexcept { return *FCurrentSettings; }
    // The window while it is open, else nil.
    TGeneratorWindow *Form() const noexcept { return FForm.get(); }
    std::int32_t ChannelCount() const noexcept { return FChannelCount; }
    std::int32_t Resolution() const noexcept { return FResolution; }

    // Takes ownership; extensions are called in the order they were added.
    void AddExtension(std::unique_ptr<TCustomGeneratorExtension> extension);
    const std::vector<std::unique_ptr<TCustomGeneratorExtension>> &Extensions() const noexcept
    {
        return FExtensions;
    }

    virtual std::int32_t GetUserCount() { return 1; }
    // Native supports of the generator settings (options 0x800 read, 0x801 write) and of the
    // current trigger settings; nothing here.
    virtual TSettingMask GetNativeSupports(std::uint32_t dwOptions);
    // Native supports of next trigger settings; nothing (no next settings of its own).
    virtual TSettingMask GetNativeSupportsNext(std::uint32_t dwOptions);
    virtual TComPtr<IEnumDevice> GetEnumDevice() { return {}; }

    // The name with the number appended in brackets, directly ("Generator(1)"), unless
    // `options` asks for none.
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    WideString GetName() const override { return TCustomDevice::GetName(); }
    TFourChars GetChunkTypeID() const override;
    void HideNotify() noexcept override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        return TCustomDevice::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() noexcept override { return TCustomDevice::_AddRef(); }
    std::int32_t _Release() noexcept override { return TCustomDevice::_Release(); }
    bool GetAutoCreated() const override { return TCustomDevice::GetAutoCreated(); }
    void SetAutoCreated(bool value) override { TCustomDevice::SetAutoCreated(value); }
    std::uint32_t GetNumber() const override { return TCustomDevice::GetNumber(); }
    WideString GetNameShort() const override { return TCustomDevice::GetNameShort(); }
    WideString GetAlias() const override { return TCustomDevice::GetAlias(); }
    void SetAlias(const WideString &value) override { TCustomDevice::SetAlias(value); }
    WideString GetDescription() const override { return TCustomDevice::GetDescription(); }
    std::int32_t GetImageIndex() const override { return TCustomDevice::GetImageIndex(); }
    std::int32_t GetHelpContext() const override { return TCustomDevice::GetHelpContext(); }

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    void CreateSubObjects() override;
    void InitSubObjects() override;
    void AfterInitialize() override;
    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    // The generator's own read and write of a current setting.
    [[nodiscard]] virtual HRESULT GetFGCurrent(TSettingIndex aSetting, std::int64_t &value);
    [[nodiscard]] virtual HRESULT SetFGCurrent(TSettingIndex aSetting, std::int64_t value);
    // The OnChanging handler of the current settings: tells the extensions, then updates
    // the interface items.
    virtual void FGCurrentChanging(TObject *sender);

    // Updates the items of the settings whose bits are in `changes` (bit 0: visibility,
    // bit 1: enabled states, others: values and attributes).
    void UpdateInterfaceItems(TSettingMask changes);
    // True while a load writes the arbitrary length it found: a validating generator then
    // takes 0 as well (the load read no samples), which it refuses from other writers.
    bool LoadingDataSize() const noexcept { return FLoadingDataSize; }

    std::uint32_t FProductID = 0;
    std::uint32_t FSubID = 0;
    std::int32_t FChannelCount = 0;
    std::int32_t FResolution = 16;

private:
    // The functions the current settings forward to: extensions first, then the
    // generator, then the extensions' after-hooks.
    HRESULT FGCurrentPut(TSettingIndex aSetting, std::int64_t value);
    HRESULT FGCurrentGet(TSettingIndex aSetting, std::int64_t &value);
    // A write (or read) of a current setting through the extensions: every extension's
    // before-hook in order, of which one may answer at once; else the generator's own answer
    // (S_OK gives way to a success code with information that a hook left), then the
    // after-hooks in order until one stops the walk.
    HRESULT ThroughExtensions(TSettingIndex aSetting, std::int64_t &value, bool write);
    void CreateControlForm();
    void FormClosed();
    void RegisterSettingItems();
    void LoadWindow(TIFFStream *aIFF, PChunkItem aChunk);
    [[nodiscard]] std::uint32_t LoadSettings(TIFFStream *aIFF, PChunkItem aChunk);
    void LoadSamples(TIFFStream *aIFF, PChunkItem aChunk);
    // Writes the arbitrary length for a load; a refused write is logged, not dropped unseen.
    void WriteLoadedDataSize(std::uint32_t count);
    [[nodiscard]] bool SaveSamples(TIFFStream *aIFF, PChunkItem aChunk);

    TOwned<TFGSettings> FCurrentSettings;
    std::vector<std::unique_ptr<TCustomGeneratorExtension>> FExtensions;
    std::unique_ptr<TGeneratorWindow> FForm;
    TControlFormShowCloseEvent FOnControlFormShowClose;
    bool FLoadingDataSize = false;
};

} // namespace kelvara
