#pragma once

#include "data/arrays/JXVarType.h"
#include "data/objects/JXDataInterfaces.h"
#include "foundation/PublishedTypes.h"
#include "signals/TJXDataWorkerSISO.h"
#include "synthesis/SignalGeneratorRawTypes.h"

#include <cstdint>

namespace kelvara {

// The raw signal generator: each Process yields one block of sine, triangle, square or noise
// samples of DataType, placed on the index and time axis of a linear base.
//
// The input of a run places the block: an input without base is itself the axis (a linear
// one); linear input data lend their base and, with gimFrequencyModulation, a linear sweep
// (start = frequency, step = slope per index); other numeric data lend their base, bound the
// block to their array and, with gimFrequencyModulation, give each sample's frequency (with
// a scaled view's gain and offset). Whenever the input has a base the block also stays
// within the index range that base covers. Modulating samples pair with output samples by
// index, so a block ends where the modulating array does.
//
// Frequencies are in cycles per base unit (Hz on an axis in seconds); the phase in cycles.
// Inside a stream (Process tells from the input's flags) a block continues at the phase the
// previous one left; otherwise it starts at Phase + first index * frequency. The block's
// flags are DataFlagsExtra or 1, with the block type of the modulating data, or "continues"
// when the block starts right after the previous one; its time stamp is the base's plus the
// time of its first index.
//
// The settings are plain: no checks, no notification; the owners validate them. Owned by
// the signal generator worker or used directly by a sweep; one thread at a time.
class TWorkerSignalGeneratorRaw : public TJXDataWorkerSISO
{
public:
    // Symmetry 0.5; everything else 0, empty or nil (DataType vtUndefined: set one first).
    TWorkerSignalGeneratorRaw() noexcept;

    bool HasEmptyResult() override { return true; }
    // An empty block of DataType in Unit_ at index 0 (flags 4), ranged when RangeMin or
    // RangeMax is not 0, on DefaultLinearBase. Raises the array factory's error for a type
    // it cannot make.
    TComPtr<IJXData> GetEmptyResult() override;

    TGeneratorInputMode GetInputMode() const noexcept { return FInputMode; }
    void SetInputMode(TGeneratorInputMode value) noexcept { FInputMode = value; }
    bool GetAutoIncrementLow() const noexcept { return FAutoIncrementLow; }
    void SetAutoIncrementLow(bool value) noexcept { FAutoIncrementLow = value; }
    bool GetUseInputBaseLow() const noexcept { return FUseInputBaseLow; }
    void SetUseInputBaseLow(bool value) noexcept { FUseInputBaseLow = value; }
    bool GetUseInputBaseLength() const noexcept { return FUseInputBaseLength; }
    void SetUseInputBaseLength(bool value) noexcept { FUseInputBaseLength = value; }
    std::uint32_t GetDataFlagsExtra() const noexcept { return FDataFlagsExtra; }
    void SetDataFlagsExtra(std::uint32_t value) noexcept { FDataFlagsExtra = value; }
    std::int64_t GetLowIndex() const noexcept { return FLowIndex; }
    void SetLowIndex(std::int64_t value) noexcept { FLowIndex = value; }
    TJXVarType GetDataType() const noexcept { return FDataType; }
    void SetDataType(TJXVarType value) noexcept { FDataType = value; }
    // Samples per block where the input does not set the length; a run raises
    // EJXDNegativeLength for a negative one.
    std::int32_t GetDataLength() const noexcept { return FDataLength; }
    void SetDataLength(std::int32_t value) noexcept { FDataLength = value; }
    const WideString &GetUnit_() const noexcept { return FUnit_; }
    void SetUnit_(WideString value) { FUnit_ = std::move(value); }
    // Both exactly 0: no range.
    double GetRangeMin() const noexcept { return FRangeMin; }
    void SetRangeMin(double value) noexcept { FRangeMin = value; }
    double GetRangeMax() const noexcept { return FRangeMax; }
    void SetRangeMax(double value) noexcept { FRangeMax = value; }
    TSoftGeneratorSignalType GetSignalType() const noexcept { return FSignalType; }
    void SetSignalType(TSoftGeneratorSignalType value) noexcept { FSignalType = value; }
    double GetFrequency() const noexcept { return FFrequency; }
    void SetFrequency(double value) noexcept { FFrequency = value; }
    TAngle GetPhase() const noexcept { return FPhase; }
    void SetPhase(TAngle value) noexcept { FPhase = value; }
    double GetAmplitude() const noexcept { return FAmplitude; }
    void SetAmplitude(double value) noexcept { FAmplitude = value; }
    double GetOffset() const noexcept { return FOffset; }
    void SetOffset(double value) noexcept { FOffset = value; }
    double GetSymmetry() const noexcept { return FSymmetry; }
    void SetSymmetry(double value) noexcept { FSymmetry = value; }
    double GetNoiseAmplitude() const noexcept { return FNoiseAmplitude; }
    void SetNoiseAmplitude(double value) noexcept { FNoiseAmplitude = value; }

protected:
    // One block. Raises, before anything of the worker changes: EJXDNegativeLength for a
    // negative DataLength, EJXDUnsupportedInputData for numeric input without array,
    // EJXDUnsupportedInputDataType for modulating elements the sample routine does not read,
    // ERangeError for a block longer than 2^31 - 1 samples or ending beyond the index range;
    // EJXDUnsupportedInputBase for an axis that is not linear data. Then the array factory's
    // error, EJXDUnsupportedOutputDataType for an output type outside the nine, and the
    // sample routine's errors leave the phase, FLastIndex and LowIndex as they were (a base
    // taken in the run stays).
    void DoWork() override;

    TCacheSignalGeneratorRaw FCache;
    TGeneratorInputMode FInputMode = gimNoModulation;
    bool FAutoIncrementLow = false;
    bool FUseInputBaseLow = false;
    bool FUseInputBaseLength = false;
    std::uint32_t FDataFlagsExtra = 0;
    // Always linear data, or nil before the first base.
    TComPtr<IJXData> FBase;
    TComPtr<IJXDataLinear> FBaseLinear;
    // Base units per index step, read when the base object changes.
    double FBaseDelta = 0;
    // Nanoseconds since 1970-01-01, read when the base object changes.
    std::int64_t FBaseTimeStamp = 0;
    std::int64_t FLowIndex = 0;
    TJXVarType FDataType = vtUndefined;
    std::int32_t FDataLength = 0;
    WideString FUnit_;
    double FRangeMin = 0;
    double FRangeMax = 0;
    TSoftGeneratorSignalType FSignalType = sgstSine;
    double FFrequency = 0;
    TAngle FPhase = 0;
    double FAmplitude = 0;
    double FOffset = 0;
    double FSymmetry = 0.5;
    double FNoiseAmplitude = 0;
    // Last index of the previous block; 0 at creation and after each change of base.
    std::int64_t FLastIndex = 0;

private:
    // Takes base as the axis unless it is the one held already; raises
    // EJXDUnsupportedInputBase, changing nothing, when it is not linear data (nil included).
    void SetBase(IJXData *base);
    void SetBaseLinear(TComPtr<IJXDataLinear> baseLinear);
};

} // namespace kelvara
