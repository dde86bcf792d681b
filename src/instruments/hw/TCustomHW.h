#pragma once

#include "instruments/devices/DeviceRecords.h"
#include "instruments/devices/TCustomDevice.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/TInstrumentSettings.h"
#include "signals/IMIMO.h"

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvara {

class IJXData;
class TCustomChannel;
class TColorPool;

// Load and save options and results of instruments and channels.
namespace instrument_load {
// Saving: no measured data; a channel's load result: it loaded none.
inline constexpr std::uint32_t NoData = 0x1000;
// The current settings and the measured data are left alone.
inline constexpr std::uint32_t SettingsOnly = 0x8000;
// Load results: the saved instrument was measuring; a saved channel that this instrument
// lacks was enabled.
inline constexpr std::uint32_t WasMeasuring = 0x2000000;
inline constexpr std::uint32_t MissingChannelEnabled = 0x4000000;
} // namespace instrument_load

// The abstract oscilloscope. Owns its channels (made by the subclass in its constructor)
// and a current and a next instrument settings object, and routes every settings read and
// write of itself and of its channels to the device-level operations below, addressed by
// a part index: -1 the instrument, 0 .. C - 1 its C channels (subclasses add trigger
// inputs behind them). Here those answer E_ACCESSDENIED while the object is destroyed,
// E_INVALIDARG for a part that does not exist and E_NOTIMPL otherwise; the validated
// instrument implements them.
//
// Publishes a property item for every setting the next settings can natively be written,
// visible and enabled as the can-read and can-write masks say; holds a busy cookie while
// its measure count is not 0; names itself "name(serial)"; saves itself with its channels
// as an "INST" form. As a source container its outputs are its channels, so that saved
// connections name a channel by its instrument and number. Main thread only.
class TCustomHW : public TCustomDevice,
                  public IInstrument,
                  public IInstrumentInternal,
                  public ISourceContainer
{
public:
    KELVARA_CLASS_GUID("{97A833CD-9A43-451B-8AEF-A15DE5606AF0}")
    KELVARA_PUBLISHED_CLASS

    explicit TCustomHW(const WideString &path = {});
    ~TCustomHW() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override
    {
        return TCustomDevice::QueryInterface(iid, obj);
    }
    std::int32_t _AddRef() noexcept override { return TCustomDevice::_AddRef(); }
    std::int32_t _Release() noexcept override { return TCustomDevice::_Release(); }

    // ICurNext: the instrument settings.
    TComPtr<ISettings> GetCurrent() override { return GetSettings(TSettingsGroupEx::sgCur); }
    TComPtr<ISettings> GetNext() override { return GetSettings(TSettingsGroupEx::sgNext); }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx group) override;

    // IInstrument.
    std::uint32_t GetProductID() override { return FDeviceInfo->DeviceBase.dwKind; }
    std::uint32_t GetSubID() override { return FDeviceInfo->DeviceBase.dwSubKind; }
    // The name without number, then "(" number ")" unless the options say no number.
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    WideString GetName() const override { return TCustomDevice::GetName(); }
    // The record's serial number when its version field is 0, else 0.
    std::uint32_t GetNumber() const override;
    std::uint32_t GetSerialNumber() override { return GetNumber(); }
    double GetCalDate() override { return TCustomDevice::GetCalDate(); }
    TVersionNumber GetDriverVersion() override { return TCustomDevice::GetDriverVersion(); }
    TVersionNumber GetFirmwareVersion() override { return TCustomDevice::GetFirmwareVersion(); }
    TComPtr<IChannel> GetChannel(std::int32_t index) override;
    std::int32_t GetChannelCount() override { return static_cast<std::int32_t>(FChannelCount); }
    std::int32_t GetChannelCountNative() override { return GetChannelCount(); }

    // ISourceContainer: the channels.
    TComPtr<ISource> GetOutput(std::int32_t nIndex) override;
    std::int32_t GetOutputCount() override { return GetChannelCount(); }
    std::int32_t IndexOfOutput(IInterface *aOutput) override;
    TComPtr<IInstrumentSettings> GetCurrentInstrumentSettings() override;
    TComPtr<IInstrumentSettings> GetNextInstrumentSettings() override;
    TComPtr<IInstrumentSettings> GetInstrumentSettings(TSettingsGroup group) override;
    void SetMeasureCount(std::int64_t value) override;
    void SetRemainingMeasureCount(std::int64_t value) override;
    // Nil until a higher library installs the hook that makes instruments of a model.
    TComPtr<IInstrument> Clone() override;

    // IInstrumentInternal.
    TDateTime GetLastMeasurementTime() override { return FLastMeasurementTime; }
    void SetLastMeasurementTime(TDateTime value) override { FLastMeasurementTime = value; }

    // The channel objects in channel order; nil outside the range.
    TCustomChannel *ChannelObject(std::int32_t index) const noexcept;
    TInstrumentSettings *InstrumentSettingsObject(TSettingsGroup group) const noexcept;
    const TDeviceInstrument &DeviceInfo() const noexcept { return *FDeviceInfo; }
    TDeviceInstrument &DeviceInfo() noexcept { return *FDeviceInfo; }
    // The data base shared by the channels of the last measurement; nil until a channel
    // made its data.
    TComPtr<IJXData> &Base() noexcept { return FBase; }
    bool Initialized() const noexcept { return FInitialized; }

    // Now less the record duration of the current settings; now when that fails.
    virtual TDateTime GetMeasurementStartTime();
    // A measurement is complete: stamps its time and drops the shared base.
    virtual void MarkNewMeasurement();
    virtual std::int32_t GetUserCount() { return 1; }
    TDeviceInstrument GetDeviceInfo() const { return *FDeviceInfo; }

    // Native-supports questions: bit 0 readable (0) or writable (1); bits 8 to 15 the kind
    // of settings of the part (0 ordinary); bits 16 to 23 the part's channel number plus
    // one (0 the instrument).
    virtual TSettingMask GetNativeSupportsCurrent(std::uint32_t options);
    virtual TSettingMask GetNativeSupportsNext(std::uint32_t options);
    virtual TSettingMask GetNativeSupports(std::uint32_t options, TSettingsGroup group);

    // The device-level operations; `index` -1 the instrument, 0 .. C - 1 a channel.
    [[nodiscard]] virtual HRESULT
    PutCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t value);
    [[nodiscard]] virtual HRESULT
    PutNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t value);
    [[nodiscard]] virtual HRESULT
    GetCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value);
    [[nodiscard]] virtual HRESULT
    GetNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value);
    // Sample frequency (12) and record length (15) below 1 become 1 (0x20000001); every
    // other index E_NOTIMPL.
    [[nodiscard]] virtual HRESULT VerifyNextSetting(TSettingIndex setting, std::int64_t &value);

    // Room in the mask arrays for the instrument and channels 0 .. n.
    virtual void SetPartCountPlus2(std::int32_t n);
    virtual void SetPartCountPlus1(std::int32_t n);
    // Updates the property items after a change of the next settings.
    virtual void NextSettingsChanged(TSettingMask changes);
    // Every channel clears its data; no measurement time.
    virtual void ClearData();
    virtual void Clear();

    // Channel list maintenance of the channel constructors and destructors; removing also
    // drops the instrument's own reference to the channel.
    void InsertChannel(std::int32_t index, TCustomChannel *channel);
    void RemoveChannel(TCustomChannel *channel) noexcept;

    TFourChars GetChunkTypeID() const override { return TFourChars::FromText("INST"); }
    void HideNotify() noexcept override;

    // Published: the resolution list for display.
    std::vector<std::int32_t> FResolutions;

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    void CreateSubObjects() override;
    void InitSubObjects() override;
    void AfterInitialize() override;
    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    void BeforeSave(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    std::vector<TSettingMask> FSupportsGet;
    std::vector<TSettingMask> FSupportsSet;
    std::array<TOwned<TCachedSettings>, 2> FSpecialSettings;

    // The check every device-level operation makes first: E_ACCESSDENIED while destroyed,
    // E_INVALIDARG outside -1 .. lastIndex (setting *value to 0 for both); S_OK when the part
    // exists, and then the caller answers for itself.
    HRESULT CheckPart(std::int32_t index, std::int32_t lastIndex, std::int64_t *value) const noexcept;
    std::int32_t LastChannel() const noexcept;

private:
    HRESULT PutCurrentOwn(TSettingIndex setting, std::int64_t value);
    HRESULT GetCurrentOwn(TSettingIndex setting, std::int64_t &value);
    HRESULT PutNextOwn(TSettingIndex setting, std::int64_t value);
    HRESULT GetNextOwn(TSettingIndex setting, std::int64_t &value);
    void CurrentSettingsChanging(TObject *sender);
    void NextSettingsChanging(TObject *sender);
    void ColorPoolChanged(TColorPool *sender);
    void RegisterSettingItems();
    void TakeBusyCookie();

    bool FInitialized = false;
    std::array<TOwned<TInstrumentSettings>, 2> FSettings;
    std::vector<TComPtr<IChannel>> FChannels;
    std::vector<TCustomChannel *> FChannelsObj;
    std::uint32_t FChannelCount = 0;
    std::unique_ptr<TDeviceInstrument> FDeviceInfo;
    TDateTime FLastMeasurementTime = 0;
    TComPtr<IJXData> FBase;
    TComPtr<IInterface> FBusyCookie;
};

// The hook through which a higher library makes a new instrument of a known model for
// Clone; nil answers nil.
using TInstrumentCloneHook = TComPtr<IInstrument> (*)(TCustomHW &instrument);
void SetInstrumentCloneHook(TInstrumentCloneHook hook) noexcept;

} // namespace kelvara
