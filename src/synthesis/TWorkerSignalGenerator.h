#pragma once

#include "synthesis/TWorkerSignalGeneratorRaw.h"

#include <cstdint>

namespace kelvara {

// The signal generator in physical units: its user states range, unit, amplitude, offset
// and noise amplitude, and one code format: a code width in bits (Resolution 1..64), an
// integer code range (RawMin..RawMax, not both 0), or none (physical mode: Float32 values).
// Before every run and every empty result it derives the element type, a gain and an offset
// from them, hands the signal in codes to the raw worker it owns, and returns the raw block
// scaled so that each value reads code * gain + offset in Unit_. The other settings pass
// straight through to the raw worker, which keeps its phase and block placement from run to
// run.
//
// The settings are plain: no checks, no notification; Process and GetEmptyResult raise for
// settings that do not fit together. Used by one thread at a time.
class TWorkerSignalGenerator : public TJXDataWorkerSISO
{
public:
    TWorkerSignalGenerator();
    ~TWorkerSignalGenerator() override;

    bool HasEmptyResult() override { return true; }
    // An empty block with the element type, range and unit that a run would yield now.
    TComPtr<IJXData> GetEmptyResult() override;

    std::int32_t GetResolution() const noexcept { return FResolution; }
    void SetResolution(std::int32_t value) noexcept { FResolution = value; }
    std::int64_t GetRawMin() const noexcept { return FRawMin; }
    void SetRawMin(std::int64_t value) noexcept { FRawMin = value; }
    std::int64_t GetRawMax() const noexcept { return FRawMax; }
    void SetRawMax(std::int64_t value) noexcept { FRawMax = value; }
    // False: RawMax is one past the highest code produced.
    bool GetIsRangeMaxReachable() const noexcept { return FIsRangeMaxReachable; }
    void SetIsRangeMaxReachable(bool value) noexcept { FIsRangeMaxReachable = value; }
    const WideString &GetUnit_() const noexcept { return FUnit_; }
    void SetUnit_(WideString value) { FUnit_ = std::move(value); }
    // Derive the range from amplitude and offset before each run, unless there is noise.
    bool GetAutoDetermineRange() const noexcept { return FAutoDetermineRange; }
    void SetAutoDetermineRange(bool value) noexcept { FAutoDetermineRange = value; }
    double GetRangeMin() const noexcept { return FRangeMin; }
    void SetRangeMin(double value) noexcept { FRangeMin = value; }
    double GetRangeMax() const noexcept { return FRangeMax; }
    void SetRangeMax(double value) noexcept { FRangeMax = value; }
    double GetAmplitude() const noexcept { return FAmplitude; }
    void SetAmplitude(double value) noexcept { FAmplitude = value; }
    double GetOffset() const noexcept { return FOffset; }
    void SetOffset(double value) noexcept { FOffset = value; }
    double GetNoiseAmplitude() const noexcept { return FNoiseAmplitude; }
    void SetNoiseAmplitude(double value) noexcept { FNoiseAmplitude = value; }

    TGeneratorInputMode GetInputMode() const noexcept { return Raw().GetInputMode(); }
    void SetInputMode(TGeneratorInputMode value) noexcept { Raw().SetInputMode(value); }
    bool GetAutoIncrementLow() const noexcept { return Raw().GetAutoIncrementLow(); }
    void SetAutoIncrementLow(bool value) noexcept { Raw().SetAutoIncrementLow(value); }
    bool GetUseInputBaseLow() const noexcept { return Raw().GetUseInputBaseLow(); }
    void SetUseInputBaseLow(bool value) noexcept { Raw().SetUseInputBaseLow(value); }
    bool GetUseInputBaseLength() const noexcept { return Raw().GetUseInputBaseLength(); }
    void SetUseInputBaseLength(bool value) noexcept { Raw().SetUseInputBaseLength(value); }
    std::uint32_t GetDataFlagsExtra() const noexcept { return Raw().GetDataFlagsExtra(); }
    void SetDataFlagsExtra(std::uint32_t value) noexcept { Raw().SetDataFlagsExtra(value); }
    std::int64_t GetLowIndex() const noexcept { return Raw().GetLowIndex(); }
    void SetLowIndex(std::int64_t value) noexcept { Raw().SetLowIndex(value); }
    std::int32_t GetDataLength() const noexcept { return Raw().GetDataLength(); }
    void SetDataLength(std::int32_t value) noexcept { Raw().SetDataLength(value); }
    TSoftGeneratorSignalType GetSignalType() const noexcept { return Raw().GetSignalType(); }
    void SetSignalType(TSoftGeneratorSignalType value) noexcept { Raw().SetSignalType(value); }
    double GetFrequency() const noexcept { return Raw().GetFrequency(); }
    void SetFrequency(double value) noexcept { Raw().SetFrequency(value); }
    double GetPhase() const noexcept { return Raw().GetPhase(); }
    void SetPhase(double value) noexcept { Raw().SetPhase(value); }
    double GetSymmetry() const noexcept { return Raw().GetSymmetry(); }
    void SetSymmetry(double value) noexcept { Raw().SetSymmetry(value); }

protected:
    // Runs the raw worker on this run's input and scales its block.
    void DoWork() override;

private:
    TWorkerSignalGeneratorRaw &Raw() const noexcept { return *FWorkerSignalGeneratorRaw; }
    // Derives the code format and writes the raw worker's element type, unit, range,
    // amplitude, offset and noise; gives the gain and offset that turn its codes into
    // physical values. With AutoDetermineRange and no noise it first stores the range
    // Offset -/+ Amplitude. Raises EInvalidOp for a range bound that is not a number,
    // Exception for RangeMin > RangeMax and for raw codes in the wrong order or equal and not
    // both 0, before the raw worker changes; EZeroDivide (or EInvalidOp with amplitude 0) for
    // a zero-width range in resolution or raw-code mode, before the raw worker runs.
    void PrepareRawWorker(double &gain, double &offset);

    TComPtr<TWorkerSignalGeneratorRaw> FWorkerSignalGeneratorRaw;
    std::int32_t FResolution = 0;
    std::int64_t FRawMin = 0;
    std::int64_t FRawMax = 0;
    bool FIsRangeMaxReachable = true;
    WideString FUnit_;
    bool FAutoDetermineRange = false;
    double FRangeMin = 0;
    double FRangeMax = 0;
    double FAmplitude = 0;
    double FOffset = 0;
    double FNoiseAmplitude = 0;
};

} // namespace kelvara
