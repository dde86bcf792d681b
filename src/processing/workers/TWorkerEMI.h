#pragma once

#include "platform/rtl/TypeInfo.h"
#include "processing/workers/TWorkerAverage.h"
#include "processing/workers/TWorkerFourier.h"
#include "processing/workers/TWorkerMaxDetector.h"
#include "signals/TJXDataWorkerSIMO.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// How the EMI worker keeps its spectrum across records: each record alone, the maximum
// held, or the mean of 2, 4, 8, 16 or 32 records.
enum class TWorkerEMIMode : std::uint8_t {
    WorkerEMIMode_Normal,
    WorkerEMIMode_MaxHold,
    WorkerEMIMode_Average2,
    WorkerEMIMode_Average4,
    WorkerEMIMode_Average8,
    WorkerEMIMode_Average16,
    WorkerEMIMode_Average32
};
inline constexpr std::array<std::string_view, 7> WorkerEMIModeNames{"WorkerEMIMode_Normal",
                                                                    "WorkerEMIMode_MaxHold",
                                                                    "WorkerEMIMode_Average2",
                                                                    "WorkerEMIMode_Average4",
                                                                    "WorkerEMIMode_Average8",
                                                                    "WorkerEMIMode_Average16",
                                                                    "WorkerEMIMode_Average32"};
// Its display texts are registered by RegisterProcessingWorkers.
inline constexpr TTypeInfo TypeInfoWorkerEMIMode =
    EnumerationTypeInfo("TWorkerEMIMode", WorkerEMIModeNames);

// The decibel unit the EMI worker shows its spectrum and limit lines in.
enum class TWorkerEMIOutputUnit : std::uint8_t {
    WorkerEMIOutputUnit_dB,
    WorkerEMIOutputUnit_dBV,
    WorkerEMIOutputUnit_dBmV,
    WorkerEMIOutputUnit_dBuV,
    WorkerEMIOutputUnit_dBuVdivm_at10m,
    WorkerEMIOutputUnit_dBm
};
inline constexpr std::array<std::string_view, 6> WorkerEMIOutputUnitNames{
    "WorkerEMIOutputUnit_dB",
    "WorkerEMIOutputUnit_dBV",
    "WorkerEMIOutputUnit_dBmV",
    "WorkerEMIOutputUnit_dBuV",
    "WorkerEMIOutputUnit_dBuVdivm_at10m",
    "WorkerEMIOutputUnit_dBm"};
// Its display texts are registered by RegisterProcessingWorkers.
inline constexpr TTypeInfo TypeInfoWorkerEMIOutputUnit =
    EnumerationTypeInfo("TWorkerEMIOutputUnit", WorkerEMIOutputUnitNames);

// What the EMI tool shows: the emission spectrum of one channel in a decibel unit
// (output 0) and the radiated-emission limit lines of class A (output 1) and class B
// (output 2) on the same frequency axis. The spectrum is 20·log10 of the peak amplitude per
// bin through the flat-top window, in the input's unit, without the bins below
// FrequencyMin; by Mode it is held at its maximum or averaged over records. Every output
// carries the display range of the unit, shifted by the input's range and lowered by the
// attenuations, which do not change the values.
//
// The limit lines stand on an axis from 30 MHz in steps of 10 MHz that reaches the end of
// the spectrum: index data at 30 MHz, 230 MHz and 1 GHz carries the two levels of each
// class.
class TWorkerEMI : public TJXDataWorkerSIMO
{
public:
    // Mode, AntennaAttenuation, ProbeAttenuation, ADCSpurCompensation, OutputUnit,
    // FrequencyMin and the method Clear.
    KELVARA_PUBLISHED_CLASS

    TWorkerEMI();
    ~TWorkerEMI() override;

    // The owned spectrum worker, through which the window type is offered.
    TWorkerFourier *GetWorkerFourier() const noexcept { return FWorkerFourier.Get(); }

    TWorkerEMIMode GetMode() const noexcept { return FMode; }
    // Restarts the held and averaged spectra; the averaging modes set the averaging count.
    void SetMode(TWorkerEMIMode value);
    double GetAntennaAttenuation() const noexcept { return FAntennaAttenuation; }
    void SetAntennaAttenuation(double value);
    double GetProbeAttenuation() const noexcept { return FProbeAttenuation; }
    void SetProbeAttenuation(double value);
    bool GetADCSpurCompensation() const noexcept { return FADCSpurCompensation; }
    // Restarts the held and averaged spectra.
    void SetADCSpurCompensation(bool value);
    TWorkerEMIOutputUnit GetOutputUnit() const noexcept { return FOutputUnit; }
    // Takes effect on the next record; the held spectrum stays.
    void SetOutputUnit(TWorkerEMIOutputUnit value);
    double GetFrequencyMin() const noexcept { return FFrequencyMin; }
    void SetFrequencyMin(double value);

    // Kept by the EMI block with its settings and reset by it when new data arrives; the
    // computation does not read them. Plain settings without notification.
    std::uint16_t GetADCSpurCompensationOffsetBranchCount() const noexcept
    {
        return FADCSpurCompensationOffsetBranchCount;
    }
    void SetADCSpurCompensationOffsetBranchCount(std::uint16_t value) noexcept
    {
        FADCSpurCompensationOffsetBranchCount = value;
    }
    std::uint16_t GetADCSpurCompensationGainBranchCount() const noexcept
    {
        return FADCSpurCompensationGainBranchCount;
    }
    void SetADCSpurCompensationGainBranchCount(std::uint16_t value) noexcept
    {
        FADCSpurCompensationGainBranchCount = value;
    }

    // The held and averaged spectra restart.
    void Clear();

    bool HasEmptyResult() override { return true; }
    // Float64 data ranged −120 … 0 dB on an empty frequency axis.
    TComPtr<IJXData> GetEmptyResult(std::int32_t nOutputIndex) override;

    // The unit text of a unit; "?" for an ordinal outside the enumeration.
    static WideString EMIOutputUnitText(TWorkerEMIOutputUnit unit);
    // The display range of a unit for an input of range inputRange (its peak value): the
    // unit's range shifted by the input range in dB relative to 0.2, rounded to a multiple
    // of 10 (halves to even). No shift for a range that is not positive.
    static void
    EMIDisplayRange(TWorkerEMIOutputUnit unit, double inputRange, double &min, double &max);

protected:
    void DoWork() override;

private:
    TComPtr<TWorkerFourier> FWorkerFourier;
    TComPtr<TWorkerMaxDetector> FWorkerMaxHold;
    TComPtr<TWorkerAverage> FWorkerAverage;
    std::uint16_t FADCSpurCompensationOffsetBranchCount = 0;
    std::uint16_t FADCSpurCompensationGainBranchCount = 0;
    TWorkerEMIMode FMode = TWorkerEMIMode::WorkerEMIMode_Normal;
    double FAntennaAttenuation = 0;
    double FProbeAttenuation = 0;
    bool FADCSpurCompensation = true;
    TWorkerEMIOutputUnit FOutputUnit = TWorkerEMIOutputUnit::WorkerEMIOutputUnit_dBuV;
    double FFrequencyMin = 100000;
};

} // namespace kelvara
