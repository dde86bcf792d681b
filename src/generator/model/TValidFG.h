#pragma once

#include "generator/model/GeneratorDescription.h"
#include "generator/model/TCustomTriggerFG.h"
#include "platform/messages/TJxTimerOneShot.h"
#include "platform/rtl/TMemIniFile.h"

#include <array>
#include <cstdint>
#include <vector>

namespace kelvara {

// A generator whose capabilities come from a description text (a model's built-in text or
// a custom one): it keeps every setting itself, accepts, clamps or refuses each write
// against the description's limits, switches its can-read and can-write masks with signal
// type, mode and burst mode, ends counted starts on a one-shot timer of the current message
// loop, and collects the changes a driver would write to hardware (WriteSettings, empty
// here). It simulates no output; subclasses add the waveform data and the simulation.
//
// Writes answer 0 (stored as given), 1 (clamped), E_INVALIDARG (impossible value) or
// E_NOTIMPL (not writable now); each write notifies once. Main thread.
class TValidFG : public TCustomTriggerFG
{
public:
    // Raises the conversion error of an unreadable number in the description and
    // Exception for impossible trigger counts.
    explicit TValidFG(const WideString &wsText = {});
    ~TValidFG() override;

    TGeneratorType GeneratorType() const noexcept { return FGeneratorType; }
    const TGeneratorLimits &Limits() const noexcept { return FLimits; }
    const TMemIniFile &InitINI() const noexcept { return FInitINI; }
    bool IsDataSizeModeDependent() const noexcept { return FIsDataSizeModeDependent; }
    // The description text in force (a model's built-in text for a recognised model).
    const WideString &DescriptionText() const noexcept { return FDescriptionText; }

    TSettingMask GetNativeSupports(std::uint32_t dwOptions) override;
    [[nodiscard]] HRESULT PutTriggerIndexCurrent(TSettingIndex aSetting,
                                                 std::int32_t nIndex,
                                                 std::int64_t value) override;
    [[nodiscard]] HRESULT GetTriggerIndexCurrent(TSettingIndex aSetting,
                                                 std::int32_t nIndex,
                                                 std::int64_t &value) override;

    // Waveform length of a standard signal at resolution `nResolution` and symmetry
    // `dSymmetry`, through ValidateDataSize.
    virtual std::int64_t GetDataSizeForSignal(TGeneratorSignalType aSignalType,
                                              TGeneratorMode aMode,
                                              std::int64_t nResolution,
                                              double dSymmetry);
    // The validations adjust a fixed-point value and answer 1 when they changed it, else 0.
    virtual int ValidateFrequency(std::int64_t &value,
                                  TGeneratorMode aMode,
                                  TGeneratorSignalType aSignalType,
                                  double dWidth);
    virtual int
    ValidateAmplitude(std::int64_t &value, TGeneratorSignalType aSignalType, std::int64_t nOffset);
    virtual int
    ValidateOffset(std::int64_t &value, TGeneratorSignalType aSignalType, std::int64_t nAmplitude);
    virtual int ValidateSymmetry(std::int64_t &value, TGeneratorSignalType aSignalType);
    virtual int ValidatePhase(std::int64_t &value, TGeneratorSignalType aSignalType);
    // Frequency in Hz, symmetry as a fraction, times in s.
    virtual int ValidateEdgeTime(std::int64_t &value,
                                 TGeneratorSignalType aSignalType,
                                 double dFrequency,
                                 double dSymmetry,
                                 double dWidth,
                                 double dOtherEdgeTime);
    virtual int ValidateLeadingEdgeTime(std::int64_t &value,
                                        TGeneratorSignalType aSignalType,
                                        double dFrequency,
                                        double dSymmetry,
                                        double dWidth,
                                        double dOtherEdgeTime);
    virtual int ValidateTrailingEdgeTime(std::int64_t &value,
                                         TGeneratorSignalType aSignalType,
                                         double dFrequency,
                                         double dSymmetry,
                                         double dWidth,
                                         double dOtherEdgeTime);
    virtual int
    ValidateWidth(std::int64_t &value, TGeneratorSignalType aSignalType, double dFrequency);
    virtual int ValidateDataSize(std::int64_t &value, TGeneratorMode aMode);
    [[nodiscard]] virtual HRESULT CheckDataSizeArbitrary(std::int64_t &value);

    // Rounds a signal frequency (Hz) to what the generator can set for a signal type (0: the
    // one in force), or a sample frequency for arbitrary data; answers 1 when it changed.
    [[nodiscard]] HRESULT VerifySignalFrequency(double &dSignalFrequency,
                                                std::uint32_t dwSignalType);
    [[nodiscard]] HRESULT VerifySampleFrequencyArbitrary(double &dSampleFrequency);

protected:
    void CreateSubObjects() override;
    void InitSubObjects() override;
    [[nodiscard]] std::uint32_t
    SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    [[nodiscard]] HRESULT GetFGCurrent(TSettingIndex aSetting, std::int64_t &value) override;
    [[nodiscard]] HRESULT SetFGCurrent(TSettingIndex aSetting, std::int64_t value) override;
    void FGCurrentChanging(TObject *sender) override;
    void TriggerSettingsChanged(std::int32_t nIndex, TSettingMask changes) override;

    // The counted start has run its time.
    virtual void TimerExpired();
    // Runs on the filled description before anything is read from it; nothing here.
    virtual void DescriptionRead(TMemIniFile &iniFile);
    // The arbitrary length changed; nothing here.
    virtual void DataSizeArbitraryChanged(std::int64_t value);
    // Writes changed settings to the hardware: kind 0 generator settings, 1 trigger
    // settings, of part nIndex (-1 the generator). Nothing here.
    virtual void WriteSettings(std::int32_t aKind, std::int32_t nIndex, TSettingMask aMask);

    // A generator setting as stored.
    std::int64_t Value(TSettingIndex index) const noexcept;
    TGeneratorMode CurrentMode() const noexcept;
    TGeneratorSignalType CurrentSignalType() const noexcept;
    // Stores a generator setting and reports it when it changed.
    void Store(TSettingIndex index, std::int64_t value);
    void ReportChanged(std::uint64_t bits);

    TGeneratorType FGeneratorType = TGeneratorType::gtNone;
    TGeneratorLimits FLimits;
    TMemIniFile FInitINI;
    WideString FDescriptionText;
    bool FIsDataSizeModeDependent = false;
    // Per part (0 the generator, then channels, then trigger inputs): native can-read and
    // can-write masks of the generator settings, then of the trigger settings.
    std::vector<std::array<TSettingMask, 4>> FNativeSupports;
    // Per part: 64 generator settings, then 64 trigger settings.
    std::vector<std::array<std::int64_t, 128>> FValues;
    std::vector<TGeneratorTriggerInputLimits> FTriggerInputLimits;
    bool FTriggerInputImplicitlyEnabled = false;
    std::vector<TGeneratorTriggerOutputLimits> FTriggerOutputLimits;
    // The frequency of the mode not in force.
    std::int64_t FOtherFrequencyValue = 0;
    // Per part: changes of the generator settings and of the trigger settings still to be
    // written.
    std::vector<std::array<TSettingMask, 2>> FChangeBackup;
    bool FImmediateHardwareUpdate = false;
    bool FCanHandleBurstComplete = false;
    TJxTimerOneShot FTimer;

private:
    void SetNativeMasksAndStartValues();
    void SetTriggerInputStartValues();
    [[nodiscard]] HRESULT CheckValue(TSettingIndex aSetting, std::int64_t &value);
    void ValueChanged(TSettingIndex aSetting, std::int64_t oldValue);
    void ModeChanged();
    void SetFrequencyLimits();
    void SignalTypeChanged(std::int64_t oldType);
    void BurstModeChanged();
    void UpdateWidthLimits();
    void UpdateEdgeTimeLimits();
    void FitEdgeTimesIntoPeriod();
    void StartCountTimer(std::int64_t count);
    // Running := 0 and the timer of a counted start stopped; reports indices 1, 3 and 4.
    void StopRunning();
    void FlushSettingChanges(std::int32_t aKind, std::int32_t nIndex, TSettingMask aMask);
    std::int64_t AllowedBurstModes() const noexcept;
    double SignalFrequency() const noexcept;
    double Fine(TSettingIndex index) const noexcept;
};

} // namespace kelvara
