#pragma once

#include "foundation/IHide.h"
#include "instruments/hw/HWObjectInterfaces.h"
#include "instruments/settings/TChannelSettings.h"
#include "signals/ISource2.h"
#include "signals/TCustomSource.h"

#include <array>
#include <memory>
#include <vector>

namespace kelvara {

class TCustomHW;
class TSourceDataBaseCache;

// The class identifier of the automatic numbered-saving sink: a connection from it alone
// does not enable a channel.
inline constexpr TGUID AutoSaveSinkClassGUID =
    TGUID::FromText("{24A0D302-D91C-4A8E-9DEF-AE15A9E47240}");

// The registry of connector pictures: the image index of a connector picture in a colour.
// Answers -1 until the program installs one.
using TConnectorImageIndex = std::int32_t (*)(TConnectorKind kind, std::int32_t color);
void SetConnectorImageIndexFunction(TConnectorImageIndex function) noexcept;

// One input channel of an instrument and a source of the signal graph. Owns a current and a
// next channel settings object whose reads and writes go to its instrument with its
// channel index; enables itself when a consumer other than the automatic-saving sink is
// connected and disables itself when the last goes; colours itself from the channel
// colour pool; its probe gain scales the value range of voltage couplings. Made by its
// instrument (which holds it and keeps it in channel order); the instrument pointer is
// cleared when the instrument ends first. Main thread only.
class TCustomChannel
    : public TInterfaced<TSignalInterfaced<TCustomSource, ISource2>, IChannel, IProbeGainWorkAround>
{
public:
    KELVARA_CLASS_GUID("{6287A053-5838-4EF0-8DF5-3EC0FBDBD369}")
    KELVARA_PUBLISHED_CLASS

    TCustomChannel(TCustomHW *parentHW, std::int32_t channelNr);
    ~TCustomChannel() override;

    // ICurNext and IChannel.
    TComPtr<ISettings> GetCurrent() override { return GetSettings(TSettingsGroupEx::sgCur); }
    TComPtr<ISettings> GetNext() override { return GetSettings(TSettingsGroupEx::sgNext); }
    TComPtr<ISettings> GetSettings(TSettingsGroupEx group) override;
    TComPtr<IChannelSettings> GetCurrentChannelSettings() override;
    TComPtr<IChannelSettings> GetNextChannelSettings() override;
    TComPtr<IChannelSettings> GetChannelSettings(TSettingsGroup group) override;
    TComPtr<IInstrument> GetInstrument() override;
    std::int32_t GetChannelNr() override { return FChannelNr; }
    double GetProbeGain() override { return FProbeGain; }
    // A different value (or NaN on either side) notifies the probe-gain handlers.
    void SetProbeGain(double value) override;
    TConnectorKind GetConnectorKind() override { return FConnectorKind; }
    bool GetIsDifferential() override { return FIsDifferential; }

    // IProbeGainWorkAround.
    bool GetProbeGainEnabled() override;
    void AddProbeGainChangedHandler(const TProbeGainChangedHandler &handler) override;
    void RemoveProbeGainChangedHandler(const TProbeGainChangedHandler &handler) override;

    TChannelSettings *ChannelSettingsObject(TSettingsGroup group) const noexcept;
    TCustomHW *ParentHW() const noexcept { return FParentHW; }
    // Renumbers the channel: number, automatic colour, a name change.
    virtual void SetChannelNr(std::int32_t value);
    void SetConnectorKind(TConnectorKind value);
    void SetShowProbeGain(bool value) noexcept { FShowProbeGain = value; }
    // The value range of the group's settings: -range .. range (0 .. range for ohm), a
    // voltage range times the absolute probe gain. False without such settings.
    bool GetRangeBounds(TSettingsGroup group, double &rangeMin, double &rangeMax);
    // Fills the samples with silence and reports new data.
    virtual void ClearData();
    void Clear() { ClearData(); }

    // -1 takes the pool colour of the channel index.
    void SetColor(std::int32_t value) override;
    double GetSampleFrequency() override;
    TDateTime GetDateTime() override;
    std::int32_t GetResolution() override;
    bool Compatible(ISink *aSink) override;
    void Changed(std::uint32_t dwChanges) override;
    void HoldAllChanges(bool bFireChanging) override;
    void ReleaseAllChanges() override;
    // Padded numbers from ten channels on; the instrument's name in front unless the
    // options say no prefix.
    WideString GetName(std::int32_t nDepth, TNameFlags options) const override;
    WideString GetName() const override { return TCustomSource::GetName(); }
    // The data of the last block, built on first demand over the instrument's shared base
    // (which it becomes when there is none yet) and kept until the next block.
    TComPtr<IJXData> GetData() override;
    bool IsLastDataStream() const noexcept { return FIsLastDataStream; }
    bool IsLastDataEndStream() const noexcept { return FIsLastDataEndStream; }

    // The set-up steps the instrument runs for the channels it made during its own.
    void InitSubObjectsFromInstrument();
    void AfterInitializeFromInstrument();
    // The instrument has ended while the channel lives on.
    void DetachInstrument() noexcept { FParentHW = nullptr; }

    // Published lists for the property items' attributes.
    std::vector<double> FBandwidths;
    std::vector<double> FBandwidthAliasKeyArray;
    std::vector<std::uint32_t> FBandwidthAliasStringOrIDArray;
    std::vector<double> FRanges;
    double FSafeGroundThresholdMin = 0;
    double FSafeGroundThresholdMax = 0;
    std::vector<double> FSafeGroundThresholds;

protected:
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    void Initialize() override;
    void CreateSubObjects() override;
    void InitSubObjects() override;
    void AfterInitialize() override;
    TCustomSignal *NewInstance() const override;
    void SinkConnected() override;
    void SinkDisconnected() override;
    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    void BeforeSave(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t &dwOptions) override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

    virtual void ProbeGainChanged();
    // Called at once on every change of the current settings, also while they are held.
    virtual void CurrentSettingsChanged(TSettingMask changes);
    virtual void UpdateValueRange();
    virtual void NextSettingsChanged(TSettingMask changes);
    // The native-supports questions of the channel's settings, with the channel number
    // plus one in bits 16 to 23.
    virtual TSettingMask GetNativeSupportsCurrent(std::uint32_t options);
    virtual TSettingMask GetNativeSupportsNext(std::uint32_t options);
    // True when the chunk has direct children "FMT " and "DATA".
    bool HasDataChunks(TIFFStream *iff, PChunkItem chunk);

    TConnectorKind FConnectorKind = TConnectorKind::ckBNC;
    bool FIsDifferential = false;
    std::uint32_t FLastBuffer = 0;
    bool FDisablePending = false;
    std::array<TOwned<TCachedSettings>, 2> FSpecialSettings;

private:
    HRESULT PutCurrentOwn(TSettingIndex setting, std::int64_t value);
    HRESULT GetCurrentOwn(TSettingIndex setting, std::int64_t &value);
    HRESULT PutNextOwn(TSettingIndex setting, std::int64_t value);
    HRESULT GetNextOwn(TSettingIndex setting, std::int64_t &value);
    void CurrentSettingsChangedCalled(TObject *sender, TSettingMask changes);
    void NextSettingsChanging(TObject *sender);
    void RegisterSettingItems();
    // The "Range" item also shows the range per graph division, in the coupling's unit.
    void SetRangePerDivision();
    void SetNextEnabled(bool value);
    bool OnlyAutoSaveSinks();

    TCustomHW *FParentHW;
    std::int32_t FChannelNr;
    TOwned<TChannelSettingsEx> FCurrentSettings;
    TOwned<TChannelSettings> FNextSettings;
    bool FShowProbeGain = false;
    double FProbeGain = 1.0;
    double FProbeGainPrevious = 1.0;
    std::vector<TProbeGainChangedHandler> FOnProbeGainChanged;
    std::unique_ptr<TSourceDataBaseCache> FWorkAroundCache;
    TComPtr<IJXData> FJXData;
    bool FIsLastDataStream = false;
    bool FIsLastDataEndStream = false;
};

} // namespace kelvara
