#pragma once

#include "generator/extensions/SweepArithmetic.h"
#include "generator/extensions/TCustomGeneratorExtensionData.h"
#include "platform/rtl/TypeInfo.h"

#include <array>
#include <memory>
#include <string_view>

namespace kelvara {

class TJxCustomTask;
class TJxDataWorkerTaskSO;
class TJxDataWorkerTaskSISO;
class TWorkerSignalGeneratorRaw;
struct TSweepHandOver;

inline constexpr std::array<std::string_view, 3> SweepModeNames{
    "smOff", "smLinear", "smLogarithmic"};
inline constexpr TTypeInfo TypeInfoSweepMode = EnumerationTypeInfo("TSweepMode", SweepModeNames);

// A frequency sweep for a generator with arbitrary data: a sine, triangle or square wave
// whose frequency runs linearly or logarithmically from SweepFrequency1 to SweepFrequency2
// in SweepDuration seconds, again and again, playing from SweepFrequencyStart on.
//
// The generator has no sweep of its own: every change of a parameter computes the whole
// sweep as one waveform on the task pool (the frequency course, then the wave), and the
// finished waveform is loaded as the generator's arbitrary data, played in sample-frequency
// mode. The generator plays the previous sweep until the new one is loaded; a change while
// a computation runs cancels it, and the waveform of a cancelled computation is never
// loaded. While the sweep is on, the generator's signal type, symmetry and phase describe
// the swept wave, its mode and frequency are neither readable nor writable, and only the
// burst modes disabled, count and gated periods are offered; another signal type switches
// the sweep off. Switching off gives the generator the swept wave's type, symmetry and
// phase and leaves the last waveform loaded.
//
// The parameters are published properties (the keys of section "TGeneratorExtensionSweep"
// of the generator's settings text) and the generator's interface items of category 8000.
// Owned by its generator's extension list. Main thread.
class TGeneratorExtensionSweep : public TCustomGeneratorExtensionData
{
public:
    KELVARA_PUBLISHED_CLASS

    explicit TGeneratorExtensionSweep(TValidFGJXData *generator);
    ~TGeneratorExtensionSweep() override;

    TSweepMode GetSweepMode() const noexcept { return FSweepMode; }
    void SetSweepMode(TSweepMode value);
    // Values that are not finite numbers change nothing.
    double GetSweepFrequency1() const noexcept { return FSweepFrequency1; }
    void SetSweepFrequency1(double value);
    double GetSweepFrequency2() const noexcept { return FSweepFrequency2; }
    void SetSweepFrequency2(double value);
    double GetSweepFrequencyStart() const noexcept { return FSweepFrequencyStart; }
    void SetSweepFrequencyStart(double value);
    double GetSweepDuration() const noexcept { return FSweepDuration; }
    void SetSweepDuration(double value);

    double GetSweepFrequencyMin() const noexcept { return FSweepFrequencyMin; }
    double GetSweepFrequencyMax() const noexcept { return FSweepFrequencyMax; }
    double GetSweepFrequencyStartMin() const noexcept;
    double GetSweepFrequencyStartMax() const noexcept;
    double GetSweepDurationMin() const noexcept { return FDurationMin; }
    double GetSweepDurationMax() const noexcept { return FDurationMax; }

    // A computation is under way (its waveform not yet loaded).
    bool Computing() const noexcept { return FDataGenerationTask != nullptr; }

    void GeneratorChanged(std::uint64_t aChanges) override;
    bool HookAfterGetFGCurrent(TSettingIndex aSetting,
                               std::int64_t &value,
                               HRESULT &hrResult) override;
    bool HookBeforeSetFGCurrent(TSettingIndex aSetting,
                                std::int64_t &value,
                                HRESULT &hrResult) override;

protected:
    // Starts the computation of the sweep as it is set now.
    void DoUpdate() override;
    // An older text's "SweepEnabled" becomes SweepMode=smLinear.
    void BeforeLoadIni(TMemIniFile &aIni) override;

private:
    bool HooksActive() const noexcept;
    // Reads and writes reach the generator's own settings while `body` runs.
    template <class F>
    void WithOriginalSettings(F &&body);
    void SetUseOriginalSettings(bool value);
    void SetEndFrequency(double &field, std::string_view itemName, double value);
    void SetStart(double value, bool bForce);
    double StartPhase() const noexcept;
    void UpdateDurationLimits();
    void ShowParameterItems();
    void CancelComputation() noexcept;
    void DataReady(TJxCustomTask &sender);
    void FreeTasks() noexcept;

    TSweepMode FSweepMode = TSweepMode::smOff;
    bool FSweepModeChanged = false;
    double FSweepFrequency1 = 1000;
    double FSweepFrequency2 = 2000;
    double FSweepFrequencyStart = 1000;
    double FSweepDuration = 1;
    double FSweepFrequencyMin = 0.000001;
    double FSweepFrequencyMax = 10000000000;
    double FDurationMin = 0;
    double FDurationMax = 1000000;
    // Holds the swept wave's signal type, symmetry and phase; each computation works on a
    // copy of its own, so a cancelled run that is still finishing shares nothing.
    TComPtr<TWorkerSignalGeneratorRaw> FWorkerSignalGeneratorRaw;
    bool FUseOriginalSettings = false;
    // The running computation: the course task starts the waveform task through the
    // hand-over, which cancelling closes first.
    TJxDataWorkerTaskSO *FModulatorGenerationTask = nullptr;
    TJxDataWorkerTaskSISO *FDataGenerationTask = nullptr;
    std::shared_ptr<TSweepHandOver> FHandOver;
    double FNextSampleFrequency = 0;
};

// Installs the sweep for every demonstration generator made from now on, registers the
// display texts of TSweepMode and takes the program-wide sweep limits. Main thread.
void RegisterGeneratorSweep(const TSweepLimits &limits);
// No generator made from now on gets a sweep.
void UnregisterGeneratorSweep() noexcept;

} // namespace kelvara
