#pragma once

#include "platform/rtl/TEnumSet.h"
#include "generator/model/IFGSettings.h"
#include "instruments/demo/DemoSignal.h"
#include "instruments/demo/IDemoInstrument.h"
#include "instruments/demo/TDemoCalibrationValues.h"
#include "instruments/valid/TValidHWJXData.h"
#include "synthesis/TWorkerSignalGenerator.h"

#include <memory>
#include <string_view>

namespace kelvara {

class TDemoHW;

using TDemoSignalTypeAndSources = TEnumSet<TDemoSignalTypeAndSource, 4>;

// The category of a demonstration channel's items of its simulated signal.
inline constexpr TUICategory DemoSignalCategory = 5500;

// The names of those items: each property in the group of text 0x100066, whose decimal form
// begins every name, so that a combined instrument's channel finds them all by that group.
namespace demo_signal_items {
inline constexpr std::uint32_t GroupTextID = 0x100066;
inline constexpr std::string_view DemoSignalSource = "1048678.DemoSignalSource";
inline constexpr std::string_view SignalTypeDemo = "1048678.SignalTypeDemo";
inline constexpr std::string_view FrequencyDemo = "1048678.FrequencyDemo";
inline constexpr std::string_view AmplitudeDemo = "1048678.AmplitudeDemo";
inline constexpr std::string_view OffsetDemo = "1048678.OffsetDemo";
inline constexpr std::string_view SymmetryDemo = "1048678.SymmetryDemo";
inline constexpr std::string_view PhaseDemo = "1048678.PhaseDemo";
inline constexpr std::string_view DemoSignalTypeAndSource = "1048678.DemoSignalTypeAndSource";
} // namespace demo_signal_items

// A channel of the demonstration oscilloscope: each measurement it computes its block with
// the signal generator worker over the instrument's common time axis: a sine, triangle or
// square wave with the channel's frequency, amplitude, offset, symmetry and phase, noise,
// and the quantisation and range of the simulated input, continuous in time from block to
// block. The first channel can take its signal from a linked demonstration generator
// instead. Setters ignore values outside their limits and unchanged values. Main thread.
class TDemoChannel : public TInterfaced<TValidChannelJXData, IDemoChannel>
{
public:
    KELVARA_PUBLISHED_CLASS

    TDemoChannel(TValidHW *owner, std::int32_t channel);
    ~TDemoChannel() override;

    TDemoSignalSource GetDemoSignalSource() const noexcept { return FDemoSignalSource; }
    void SetDemoSignalSource(TDemoSignalSource value);
    TDemoSignalKind GetSignalTypeDemo() const noexcept { return FSig.Kind; }
    void SetSignalTypeDemo(TDemoSignalKind value);
    // Hz, 0.01 to 5e8; channel 1 takes the channels still at its old frequency along.
    double GetFrequencyDemo() const noexcept { return FSig.Frequency; }
    void SetFrequencyDemo(double value);
    // -1000 to 1000.
    double GetAmplitudeDemo() const noexcept { return FSig.Amplitude; }
    void SetAmplitudeDemo(double value);
    double GetOffsetDemo() const noexcept { return FSig.Offset; }
    void SetOffsetDemo(double value);
    // 0 to 1.
    double GetSymmetryDemo() const noexcept { return FSig.Symmetry; }
    void SetSymmetryDemo(double value);
    // Periods; stored as the truncating fraction of value + 1 (so -0.25 gives 0.75, and
    // values below -1 keep a negative fraction).
    double GetPhaseDemo() const noexcept { return FSig.Phase; }
    void SetPhaseDemo(double value);
    TDemoSignalTypeAndSource GetDemoSignalTypeAndSource() const noexcept;
    void SetDemoSignalTypeAndSource(TDemoSignalTypeAndSource value);
    TDemoSignalTypeAndSources GetDemoSignalTypeAndSources() const noexcept
    {
        return FDemoSignalTypeAndSources;
    }
    const TDemoSignal &Signal() const noexcept { return FSig; }
    // The calibration of a channel whose range maximum is reachable; nil otherwise.
    TDemoCalibrationValues *CalibrationValues() const noexcept { return FCalibrationValues.get(); }
    TWorkerSignalGenerator &DataGenerator() noexcept { return *FDataGenerator; }

    void LoadDemoSignal(TIFFStream *aStream, PChunkItem aChunk) override;
    void ReceiveMeasurement() override;
    void GetRawLimits(TSettingsGroupEx group,
                      std::int64_t &rawMin,
                      std::int64_t &rawMid,
                      std::int64_t &rawMax) override;

    // The instrument's generator link changed: the offered choices and the source item.
    void GeneratorLinkChanged(bool linked);
    // Copies the generator's current waveform (only while the source is the generator).
    void CopyGeneratorWaveform(IFGSettings &generator);

protected:
    void CreateSubObjects() override;
    void InitSubObjects() override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    TDemoHW *OwnerDemo() const noexcept;
    bool IsFirst() { return GetChannelNr() == 0; }
    // Notifies the item and tells the instrument that the simulated signal changed.
    void SignalChanged(std::string_view item);
    void UpdateSourceItems();
    void RegisterItems();
    void FillCalibrationTable();

    TComPtr<TWorkerSignalGenerator> FDataGenerator;
    std::unique_ptr<TDemoCalibrationValues> FCalibrationValues;
    TDemoSignalSource FDemoSignalSource = TDemoSignalSource::dssInternal;
    TDemoSignal FSig;
    TDemoSignalTypeAndSources FDemoSignalTypeAndSources{TDemoSignalTypeAndSource::dkSine,
                                                        TDemoSignalTypeAndSource::dkTriangle,
                                                        TDemoSignalTypeAndSource::dkBlock};
};

} // namespace kelvara
