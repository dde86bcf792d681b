#pragma once

#include "generator/model/IFunctionGenerator.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/devices/IEnumDevice.h"
#include "instruments/settings/HWInterfaces.h"
#include "instruments/valid/TValidHWJXData.h"
#include "platform/messages/TJxTimerOneShot.h"

namespace kelvara {

class TDemoChannel;
class TObjectRef;

// An oscilloscope that exists only in software: a measured-data instrument built from an
// instrument description (normally a model's short name), so that it offers exactly that
// model's settings, ranges, record lengths and trigger possibilities. Its driver operations
// compute, from the settings and the simulated signals, the moment at which the trigger
// would occur, and a one-shot timer on the main thread delivers the measurement when it
// would be complete; each channel then computes its block. The first channel can follow a
// linked demonstration generator. Times are seconds of GetTimeSeconds (the program clock).
// Made through CreateObject; main thread only.
class TDemoHW : public TInterfaced<TValidHWJXData, IDemoInstrument>
{
public:
    KELVARA_CLASS_GUID("{05C48B71-1481-404A-B810-B81763652CE3}")

    explicit TDemoHW(const WideString &wsPath);
    ~TDemoHW() override;

    HRESULT QueryInterface(const TGUID &iid, void **obj) noexcept override;

    TComPtr<IEnumDevice> GetEnumDevice();
    TDemoChannel *DemoChannel(std::int32_t channel) const noexcept;

    // IDemoInstrument.
    TScopeType GetScopeType() override { return Description().FScopeType; }
    TComPtr<IDemoCoupler> GetCoupler() override { return FCoupler; }
    void SetCoupler(IDemoCoupler *aCoupler) override;
    double GetStartTime() override { return FStartTime; }
    void SetStartTime(double value) override { FStartTime = value; }
    double GetTriggerTime() override { return FTriggerTime; }
    void SetTriggerTime(double value) override { FTriggerTime = value; }
    double CalcTriggerTime() override;
    void TriggerAt(double aTime) override;

    // Driver operations.
    void Start() override;
    bool Stop() override;
    void ForceTrigger() override;
    bool IsTriggered() override;
    std::int64_t ValidPreSamples() override;

    // The linked demonstration generator (nil: none). Linking subscribes to its current
    // settings; when it hides, the link goes.
    TComPtr<IFunctionGenerator> GetDemoGenerator() const { return FDemoGenerator; }
    void SetDemoGenerator(IFunctionGenerator *value);
    // A channel's simulated signal changed: a running block measurement restarts, so the
    // new signal shows at once.
    void DemoSignalChanged();

    TJxTimerOneShot &Timer() noexcept { return FTimer; }
    double TriggerTimeOfStart() const noexcept { return FTriggerTimeOfStart; }
    // The first block of a run sets the phase reference of all channels.
    void SetTriggerTimeOfStart(double value) noexcept { FTriggerTimeOfStart = value; }

protected:
    void CreateSubObjects() override;
    [[nodiscard]] std::uint32_t
    SaveData(TIFFStream *aIFF, PChunkItem aChunk, std::uint32_t dwOptions) override;
    void BeforeDestruction() noexcept override;

private:
    void ArmTimer();
    void TimerFired();
    void GeneratorSettingsChanged(IInterface *sender, TSettingMask changes);
    void GeneratorHiding(TObject *sender);
    void DropGenerator();
    double Setting(THWTR kind, std::int32_t position, TSettingIndex index, int bits) const;

    TJxTimerOneShot FTimer;
    TComPtr<IDemoCoupler> FCoupler;
    TComPtr<ICoupling> FCoupling;
    TObjectRef *FDemoGeneratorObjectRef = nullptr;
    TComPtr<IFunctionGenerator> FDemoGenerator;
    TComPtr<IFGSettings> FDemoGeneratorSettings;
    double FStartTime = 0;
    double FTriggerTime = 0;
    double FTriggerTimeOfStart = 0;
};

// Start-up of the demonstration instruments: the display texts of their enumerations, the
// clone hook (an instrument's Clone gives a demonstration oscilloscope of its model) and
// the seed of the simulated calibrations from the clock.
void RegisterInstrumentsDemo();

} // namespace kelvara
