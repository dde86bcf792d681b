#pragma once

#include "instruments/settings/ConnectionTestInterfaces.h"
#include "instruments/settings/ControlInterface.h"
#include "instruments/settings/TConTestChanIndependent.h"
#include "instruments/settings/TConTestIns.h"
#include "instruments/settings/TControlSettings.h"
#include "instruments/trigger/TCustomTriggerChannel.h"
#include "instruments/trigger/TCustomTriggerHW.h"
#include "instruments/valid/InstrumentDescription.h"
#include "instruments/valid/MeasuringCycle.h"
#include "instruments/valid/TValidSettingsStore.h"
#include "platform/messages/TJxTimerOneShot.h"
#include "platform/rtl/Variant.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace kelvara {

class TValidHW;

// The messages a validated instrument shows the user: the text-table identifiers, joined
// by line breaks and formatted with the arguments (WideFormat). The program's dialog layer
// installs the function (a message box whose answer can be remembered); without one nothing
// is shown.
struct TInstrumentMessage
{
    std::vector<std::uint32_t> TextIDs;
    std::vector<Variant> Args;
};
using TInstrumentMessageFunction = std::function<void(const TInstrumentMessage &message)>;
void SetInstrumentMessageFunction(TInstrumentMessageFunction function);

// The instrument-error and SafeGround texts.
inline constexpr std::uint32_t InstrumentErrorTextIDs[] = {0x180140, 0x180141, 0x180142};
inline constexpr std::uint32_t SafeGroundTrippedTextID = 0x180143;

// The channel of a validated instrument: its settings live in the instrument. Reads the
// connector and differential input of its description, offers its connection-test result
// when the description gives it one, and follows the instrument's record length.
class TValidChannel : public TCustomTriggerChannel
{
public:
    KELVARA_CLASS_GUID("{7B3E51C4-2D9A-4F86-B0E7-19C4A6D8E253}")

    TValidChannel(TValidHW *owner, std::int32_t channel);
    ~TValidChannel() override;

    // IChannelConnectionTest is the connection-test object's.
    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    TConTestChanIndependent *ConnectionTest() const noexcept { return FConnectionTest.get(); }
    TValidHW *OwnerHW() const noexcept { return FOwnerHW; }
    // Sets the next record length of the channel and the instrument, marking it for the next
    // start where it differs from the current one; then the source's data size.
    void SetDataSize(std::int64_t value) override;
    // A measurement with new data arrived for the enabled channel; empty here.
    virtual void ReceiveMeasurement() {}
    // Takes the record length of a measurement without touching the settings.
    void TakeDataSize(std::int64_t value);
    // ClearData for a channel that the measurement left switched off: its empty block
    // describes no samples.
    void ClearDataSwitchedOff();

protected:
    void InitSubObjects() override;

    // False while the source description follows a block or is loaded: its length is the
    // block's, not a record length to set.
    bool FDataSizeIsSetting = true;
    // True within ClearDataSwitchedOff.
    bool FSwitchedOff = false;

private:
    TValidHW *FOwnerHW;
    TOwned<TConTestChanIndependent> FConnectionTest;
};

// Makes the channel objects of a validated instrument (its descendants make their own).
using TValidChannelClass = TValidChannel *(*)(TValidHW *owner, std::int32_t channel);

// An oscilloscope whose abilities come from an instrument description and which keeps every
// setting itself: for the instrument, its channels and trigger inputs, the ordinary and the
// trigger settings of the current, next and device groups. Reads answer from the store;
// writes are checked and adjusted against the description and bring the dependent settings
// into line, notifying once per write. The device is reached only through the driver
// operations, which do nothing here: a driver (or the demonstration oscilloscope) derives
// from it, implements them, calls WriteChangedSettings when it can take settings and
// reports through MeasurementReady, DeviceError, ConnectionTestDone and SafeGroundTripped.
//
// Measuring: writing the measure count while idle hands the next settings to the device
// group and calls Start; each MeasurementReady makes the device group current, notifies
// the settings, triggers and channels, and schedules the next start, at once in stream mode
// and otherwise no earlier than the control interval after the previous one (through the
// one-shot start timer on the current message loop). Main thread only.
class TValidHW : public TCustomTriggerHW, public IControl
{
public:
    KELVARA_CLASS_GUID("{C2F4A8E1-6B07-4D39-9A5E-3F18D7B2C640}")

    // Builds the instrument from a description text (a model's short name, optionally with
    // ini text to merge, or a whole custom description); `hooks` may add to the parse and
    // `channelClass` makes the channels. Raises the description errors.
    explicit TValidHW(const WideString &description,
                      TValidChannelClass channelClass = nullptr,
                      TDescriptionHooks *hooks = nullptr);
    ~TValidHW() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;
    std::int32_t _AddRef() noexcept override { return TCustomTriggerHW::_AddRef(); }
    std::int32_t _Release() noexcept override { return TCustomTriggerHW::_Release(); }

    // IControl.
    TComPtr<IControlSettings> GetControlSettings() override;

    const TInstrumentDescription &Description() const noexcept { return FDescription; }
    TValidSettingsStore &Store() noexcept { return FStore; }
    const TValidSettingsStore &Store() const noexcept { return FStore; }
    TValidChannel *ValidChannel(std::int32_t channel) const noexcept;
    TMeasuringMode Mode() const noexcept { return FMode; }
    bool Measuring() const noexcept;
    TJxTimerOneShot &StartTimer() noexcept { return FStartTimer; }
    bool IsStartTimerUsedForConnectionTest() const noexcept
    {
        return FIsStartTimerUsedForConnectionTest;
    }
    std::int64_t Interval() const noexcept { return FInterval; }
    std::int64_t InitState() const noexcept { return FInitState; }
    const TConnectionTestCountdown &ConnectionTestCountdown() const noexcept
    {
        return FConnectionTestCountdown;
    }
    TConTestIns *ConnectionTestSettings() const noexcept { return FConnectionTest.get(); }
    // The channel's range list of a group.
    std::vector<std::int64_t> &Ranges(std::int32_t channel, TSettingsGroupEx group);

    // Device-level settings operations, answered from the store.
    TSettingMask GetNativeSupports(std::uint32_t options, TSettingsGroup group) override;
    [[nodiscard]] HRESULT
    PutCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    PutNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    GetCurrentSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;
    [[nodiscard]] HRESULT
    GetNextSetting(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;
    [[nodiscard]] HRESULT VerifyNextSetting(TSettingIndex setting, std::int64_t &value) override;
    [[nodiscard]] HRESULT
    PutTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    GetTriggerIndexCurrent(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;
    [[nodiscard]] HRESULT
    PutTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t value) override;
    [[nodiscard]] HRESULT
    GetTriggerIndexNext(TSettingIndex setting, std::int32_t index, std::int64_t &value) override;
    TDateTime GetMeasurementStartTime() override;
    // What a clone is made from: the model's short name, then the whole description text.
    // Clone makes a demonstration oscilloscope from it through the clone hook.
    WideString CloneDescription() const;

    // Driver side: hands every position's changed device-group settings to WriteSettings,
    // the channels' Enabled and SafeGround settings first.
    virtual void WriteChangedSettings();
    // Driver operations.
    virtual void WriteSettings(THWTR kind, TSettingMask mask, std::int32_t position);
    virtual void Start() {}
    // Stops the start timer and the device; answers whether something was stopped.
    virtual bool Stop();
    virtual void ForceTrigger() {}
    virtual bool IsTriggered() { return false; }
    virtual void MeasurementDone() {}
    virtual bool StopDevice() { return false; }
    virtual void StartConnectionTest() {}
    // One result per channel (TTriState ordinal), entries 0 .. last.
    virtual void GetConnectionTestResults(std::vector<std::int32_t> &results, std::int32_t last);

    // The checks and adjustments of the time base and channels over the description.
    [[nodiscard]] virtual HRESULT AdjustSampleFrequency(TSettingsGroupEx group,
                                                        std::int64_t &value);
    [[nodiscard]] virtual HRESULT AdjustSampleFrequencyFor(std::int64_t &value,
                                                           TMeasuringMode mode,
                                                           std::int32_t resolutionMode,
                                                           std::int64_t resolution,
                                                           std::uint64_t channelMask);
    virtual std::int32_t AdjustSampleFrequencies(std::vector<std::int64_t> &list,
                                                 std::int32_t last,
                                                 TMeasuringMode mode,
                                                 std::int32_t resolutionMode,
                                                 std::int64_t resolution,
                                                 std::uint64_t channelMask);
    [[nodiscard]] virtual HRESULT AdjustDataSize(TSettingsGroupEx group, std::int64_t &value);
    [[nodiscard]] virtual HRESULT
    AdjustDataSizeFor(std::int64_t &value, TMeasuringMode mode, std::int64_t resolution);
    [[nodiscard]] virtual HRESULT AdjustSafeGroundThreshold(std::int32_t channel,
                                                            std::int64_t &value);
    virtual bool CanEnableChannel(std::int32_t channel,
                                  TMeasuringMode mode,
                                  std::int64_t sampleFrequency,
                                  std::int64_t resolution,
                                  std::uint64_t channelMask);
    virtual bool CanUseChannelTrigger(std::int32_t position,
                                      TMeasuringMode mode,
                                      std::int64_t sampleFrequency,
                                      std::int64_t resolution,
                                      std::uint64_t channelMask,
                                      std::uint64_t triggerSourceMask);
    [[nodiscard]] virtual HRESULT AdjustTimeOut(std::int64_t &value);
    [[nodiscard]] virtual HRESULT
    AdjustTimeOutFor(std::int64_t &value, TMeasuringMode mode, std::int64_t sampleFrequency);
    [[nodiscard]] virtual HRESULT
    AdjustHoldOff(std::int64_t &value, TMeasuringMode mode, std::int64_t sampleFrequency);
    [[nodiscard]] virtual HRESULT AdjustDelay(std::int64_t &value);
    [[nodiscard]] virtual HRESULT
    AdjustDelayFor(std::int64_t &value, TMeasuringMode mode, std::int64_t sampleFrequency);
    [[nodiscard]] virtual HRESULT
    AdjustConditionTime(std::int32_t position, bool second, std::int64_t &value);
    [[nodiscard]] virtual HRESULT AdjustConditionTimeFor(std::int64_t &value,
                                                         TMeasuringMode mode,
                                                         std::int64_t sampleFrequency,
                                                         std::int64_t kind,
                                                         std::int64_t condition,
                                                         bool second);

    // Reports the instrument trigger's index 13 as changed in its current settings.
    virtual void TriggerStateChanged();
    // Driver notifications.
    virtual void MeasurementReady();
    virtual void DeviceError();
    virtual void ConnectionTestDone();
    virtual void SafeGroundTripped(std::int32_t channel);
    std::int64_t PostTriggerMilliseconds();
    virtual void StartTimerFired();

    // Hands the next settings to the device group and calls Start.
    void StartMeasurement();
    // Decides and starts or arms the next start.
    void ScheduleNextStart();

    // The write paths of the instrument and channel settings (`channel` -1 the instrument)
    // and of the trigger settings (-1, a channel, ChannelCount + input).
    [[nodiscard]] virtual HRESULT
    PutHW(TSettingsGroupEx group, TSettingIndex setting, std::int32_t channel, std::int64_t value);
    [[nodiscard]] HRESULT PutTrigger(TSettingsGroupEx group,
                                     TSettingIndex setting,
                                     std::int32_t channel,
                                     std::int64_t value);
    // Brings the settings that depend on a written one into line.
    virtual void ValidateChange(THWTR kind,
                                TSettingsGroupEx group,
                                TSettingIndex setting,
                                std::int32_t channel,
                                std::int64_t value);
    // Tells every settings object, trigger and channel its changed indices, in one batch.
    void NotifyChanges();

    // The control settings: the start interval and the initialising state.
    [[nodiscard]] virtual HRESULT PutControl(TSettingIndex setting, std::int64_t value);
    [[nodiscard]] virtual HRESULT GetControl(TSettingIndex setting, std::int64_t &value);
    virtual TSettingMask GetControlNativeSupports(std::uint32_t options);

    // True while the device keeps the start interval itself.
    bool FCanHandleInterval = false;
    // The device delivers block data by itself.
    bool FAsynchronousDataDownload = false;

protected:
    void CreateSubObjects() override;
    void InitSubObjects() override;
    KELVARA_JX_LOAD_HOOK_OVERRIDES;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;
    void BeforeDestruction() noexcept override;

    // The store as the settings read it: the can-write mask adjusted for measuring, mode
    // and the initialising state.
    std::uint64_t CanWriteMask(std::int32_t position, THWTR kind, TSettingsGroupEx group) const;
    std::int64_t
    Value(std::int32_t position, THWTR kind, TSettingsGroupEx group, TSettingIndex index) const
    {
        return FStore.Value(position, kind, group, index);
    }
    // Stores a value, marking it changed when it differs.
    void Assign(std::int32_t position,
                THWTR kind,
                TSettingsGroupEx group,
                TSettingIndex index,
                std::int64_t value)
    {
        FStore.Assign(position, kind, group, index, value);
    }
    // Marks indices changed without storing.
    void MarkChanged(std::int32_t position, THWTR kind, TSettingsGroupEx group, std::uint64_t bits);

    TInstrumentDescription FDescription;
    TValidSettingsStore FStore;
    TMeasuringMode FMode = TMeasuringMode::mmBlock;
    bool FNewStart = false;
    bool FStartNext = false;
    bool FStartPending = false;
    bool FRangeChangeByAutoRanging = false;

private:
    TSettingMask GetControlSupports(std::uint32_t options)
    {
        return GetControlNativeSupports(options);
    }
    [[nodiscard]] HRESULT PutConnectionTest(TSettingIndex setting, std::int64_t value);
    [[nodiscard]] HRESULT GetConnectionTest(TSettingIndex setting, std::int64_t &value);
    TSettingMask GetConnectionTestNativeSupports(std::uint32_t options);
    void ConnectionTestChanging(TObject *sender);
    bool StreamMeasuring() const noexcept;

    HRESULT GetHW(TSettingsGroupEx group,
                  TSettingIndex setting,
                  std::int32_t position,
                  std::int64_t &value);
    HRESULT GetTR(TSettingsGroupEx group,
                  TSettingIndex setting,
                  std::int32_t position,
                  std::int64_t &value);
    void ChannelReceives(std::int32_t channel, std::uint64_t flags, std::uint64_t triggerChanges);

    // The write path's parts.
    HRESULT CheckAndAdjustHW(TSettingsGroupEx group,
                             TSettingIndex setting,
                             std::int32_t position,
                             std::int64_t &value);
    HRESULT CheckAndAdjustTrigger(TSettingsGroupEx group,
                                  TSettingIndex setting,
                                  std::int32_t position,
                                  std::int64_t &value);
    void ReportStreamCountChange();
    bool RestartNeededHW() const;
    void StopAndRestart();
    void RestartIfNotTriggered();
    void SwitchMode(TMeasuringMode mode);
    void RestoreStack(TValidSettingsStore::TSettingsStack &stack);
    void SetAside(TValidSettingsStore::TSettingsStack &stack,
                  std::int32_t position,
                  THWTR kind,
                  TSettingIndex index);
    void SetAsideAndSet(TValidSettingsStore::TSettingsStack &stack,
                        std::int32_t position,
                        THWTR kind,
                        TSettingIndex index,
                        std::int64_t value);
    void MaximumSampleFrequencyStep();
    void MaximumDataSizeStep();
    void HoldOffMaxStep(TSettingsGroupEx group);
    void DelayMaxStep(TSettingsGroupEx group);
    void ApplyFixedBaseFor(TSettingIndex setting);
    // Sets or clears an index in the can-write (`write`) or can-read mask, as natively allowed.
    void SetAllowed(std::int32_t position,
                    THWTR kind,
                    TSettingsGroupEx group,
                    TSettingIndex index,
                    bool write,
                    bool allowed);
    void CouplingChanged(std::int32_t channel, TSettingsGroupEx group);
    void RangeChanged(std::int32_t channel, TSettingsGroupEx group);
    void RangeCountChanged(std::int32_t channel, TSettingsGroupEx group);
    void EnabledWritability();
    void TriggerSources(bool instrumentChange);
    void TriggerGroupStep(TSettingsGroupEx g,
                          TSettingsGroupEx written,
                          THWTR kind,
                          TSettingIndex setting,
                          std::int32_t position);
    void RememberTriggerSettings(std::int32_t channel, std::int64_t coupling, std::int64_t kind);
    void TakeOverTriggerSettings(std::int32_t channel);
    TValidSettingsStore::TChannelTriggerSettings *
    TriggerRecord(std::int32_t channel, std::int64_t coupling, std::int64_t kind);
    void Mirror(THWTR kind, TSettingsGroupEx group);
    void InitializeRecord(std::int32_t channel,
                          TValidSettingsStore::TChannelTriggerSettings &record);
    // The trigger-source bit of a channel or trigger input; 0 for none.
    std::uint64_t SourceBitOf(std::int32_t position) const;
    // The frequency list of the group's selected clock source or output.
    const std::vector<double> &SelectedFrequencies(bool output, TSettingsGroupEx group) const;

    TValidChannelClass FChannelClass;
    TOwned<TControlSettings> FCurrentControlSettings;
    std::int64_t FInterval = 0;
    std::int64_t FInitState = 0;
    TJxTimerOneShot FStartTimer;
    bool FIsStartTimerUsedForConnectionTest = false;
    TOwned<TConTestIns> FConnectionTest;
    TConnectionTestCountdown FConnectionTestCountdown;
    std::int32_t FConnectionTestIntervalPrevious = 0;
    bool FConnectionTestAllChannels = false;
    // Indices of each position and kind that the device group holds (handed over at a start).
    std::vector<std::array<std::uint64_t, 2>> FDeviceValid;
    std::array<std::int64_t, 2> FOldCoupling{};
    std::array<std::int64_t, 2> FOldRange{};
    std::array<std::int64_t, 2> FOldTriggerKind{};
};

} // namespace kelvara
