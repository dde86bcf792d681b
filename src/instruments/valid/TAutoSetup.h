#pragma once

#include "foundation/CommonInterfaces.h"
#include "foundation/EventMethodTypes.h"
#include "foundation/TObject.h"
#include "foundation/TOwned.h"
#include "instruments/valid/AutoSetupRules.h"
#include "platform/rtl/TPublishedObject.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelvara {

class IChannelSettings;
class IInstrument;
class TInstrumentRef;
class TSourceEventsSingleSink;

// Sets an oscilloscope up for the signal on one channel: input ranges, sample frequency and
// record length, trigger level, hysteresis and time-out. It measures continuously and judges
// every new block of the channel, adjusting the next settings until three blocks in a row
// change nothing; then a one-shot set-up stops, a continuous one keeps following the signal.
// A cancelled one-shot set-up (too many blocks, too long a record) gives back what it
// changed. Every value goes through the instrument's settings, which validate it; the
// set-up reads back what was accepted. Values are physical: Hz, samples, the channel's
// unit, seconds.
//
// One object per automatic set-up action of an instrument tool bar, owned by the action;
// the instrument is referenced weakly and a set-up ends when its instrument goes. Every
// object is listed program-wide, so that the defaults set below reach all of them.
// Main thread only.
class TAutoSetup : public TObject
{
public:
    KELVARA_PUBLISHED_CLASS

    // Two-step phase settings: sample frequency (Hz) and record length of the amplitude
    // phases.
    static constexpr double Amplitude1SampleFrequency = 11133;
    static constexpr double Amplitude2SampleFrequency = 14558;
    static constexpr std::int64_t AmplitudeRecordLength = 1000;

    // Takes the program-wide defaults and joins the program-wide list.
    TAutoSetup();
    ~TAutoSetup() override;
    TAutoSetup(const TAutoSetup &) = delete;
    TAutoSetup &operator=(const TAutoSetup &) = delete;

    TComPtr<IInstrument> GetInstrument() const;
    // Raises an Exception when the instrument has no trigger system. A running set-up of
    // another instrument stops first.
    void SetInstrument(IInstrument *value);
    TSetupKinds GetSetupKinds() const noexcept { return FSetupKinds; }
    void SetSetupKinds(TSetupKinds value) noexcept { FSetupKinds = value; }
    TSetupStrategy GetSetupStrategy() const noexcept { return FSetupStrategy; }
    void SetSetupStrategy(TSetupStrategy value) noexcept { FSetupStrategy = value; }
    // The longest record duration (s) a one-shot and a continuous set-up may choose.
    double GetMeasureTimeMaxOnce() const noexcept { return FMeasureTimeMaxOnce; }
    void SetMeasureTimeMaxOnce(double value) noexcept { FMeasureTimeMaxOnce = value; }
    double GetMeasureTimeMaxContinuous() const noexcept { return FMeasureTimeMaxContinuous; }
    void SetMeasureTimeMaxContinuous(double value) noexcept { FMeasureTimeMaxContinuous = value; }
    // Fired whenever Busy changes.
    TNotifyEvent OnChanged;

    bool Busy() const noexcept { return FBusy; }

    // Starts a set-up on the lowest enabled channel that is a trigger source (else the
    // lowest enabled channel), one-shot with `bAutoStop`, continuous otherwise. Nothing
    // without an instrument, without an enabled channel or while a set-up runs.
    void Start(bool bAutoStop);
    // Ends a running set-up and keeps what it found: ranges, time base and trigger. A
    // measurement that the set-up started stops.
    void Stop();
    // Ends a running set-up and gives back the time base, trigger sources, time-out, the
    // channel's trigger level and hysteresis and, while the channel count is unchanged,
    // every channel's range and auto-ranging flag.
    void Cancel();

private:
    void InstrumentRemoving(TObject *sender);
    // The set-up channel's current settings report a new block; its samples follow with
    // the channel's own new-data notification, where the block is judged.
    void ChannelSettingsChanged(IInterface *sender, TSettingMask settings);
    void ChannelSourceChanged(TObject *sender, IInterface *source, std::uint32_t changes);
    void HandleBlock();
    void JudgeBlock(IInstrument &instrument);
    void ListenToChannel(IInstrument &instrument);
    void StopListening() noexcept;
    void SetBusy(bool value);

    TOwned<TInstrumentRef> FInstrumentRef;
    bool FBusy = false;
    TSetupKinds FSetupKinds;
    TSetupKinds FCurrentSetupKinds;
    TSetupStrategy FSetupStrategy = TSetupStrategy::ssTwoStep;
    TSetupStrategy FCurrentSetupStrategy = TSetupStrategy::ssTwoStep;
    TSetupPhase FSetupPhase = TSetupPhase::spAmplitude1;
    double FMeasureTimeMaxOnce = 0;
    double FMeasureTimeMaxContinuous = 0;
    std::int32_t FChannelNr = 0;
    double FLastRange = 0;
    bool FAutoStop = false;
    std::int32_t FTryCount = 0;
    std::int32_t FStableCount = 0;
    double FSignalMin = 0;
    double FSignalMax = 0;
    double FRange1 = 0;
    double FSrcMin1 = 0;
    double FSrcMax1 = 0;
    TRangeDirection FRangeDirection = TRangeDirection::rdUnknown;
    // What the set-up found at its start.
    std::int64_t FMeasuringCount = 0;
    double FSampleFrequency = 0;
    std::int64_t FDataSize = 0;
    std::vector<double> FRanges;
    std::vector<bool> FAutoRanging;
    double FTimeOut = 0;
    double FTrigLevel = 0;
    double FTrigHyst = 0;
    std::int64_t FSourceOR = 0;
    std::int64_t FSourceAND = 0;

    // The listened channel while busy: its current settings (holding the change handler)
    // and its source events.
    TComPtr<IChannelSettings> FHandlerSettings;
    std::unique_ptr<TSourceEventsSingleSink> FSourceEvents;
    bool FBlockPending = false;
    bool FJudging = false;
};

// The program-wide defaults of automatic set-up, also given to every existing object.
void SetAutoSetupDefaultKinds(TSetupKinds value);
void SetAutoSetupDefaultMeasureTimeMaxOnce(double value);
void SetAutoSetupDefaultMeasureTimeMaxContinuous(double value);
// Stops every running set-up of `instrument` (called before an instrument is changed from
// outside, such as by a load).
void StopAutoSetupOfInstrument(IInstrument *instrument);
// Shutdown of the instrument model: drops the program-wide list and restores the defaults
// (kinds all six, 2 s once, 0.5 s continuous). Objects that live on are no longer listed.
void FreeAutoSetupList() noexcept;

} // namespace kelvara
