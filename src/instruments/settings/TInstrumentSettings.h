#pragma once

#include "instruments/settings/HWInterfaces.h"
#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TFreeStandingSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"

#include <array>
#include <vector>

namespace kelvara {

// The settings of an instrument with typed accessors in physical units (Hz, s). Each
// accessor reads or writes one index through the virtual Get and Put; a failed read gives
// 0. Setters of frequencies clamp (2^39 Hz and above: the largest value; 2^-24 Hz and
// below: 1); the other scaled setters saturate at the Int64 ends. A NaN is written nowhere.
// Created by the instrument for its current and next settings. Main thread only.
class TInstrumentSettings
    : public TSettingsInterfaces<TCachedSettings, IInstrumentSettings, IScopeHWSettings>
{
public:
    KELVARA_CLASS_GUID("{3B0E8C4A-1D7F-4E26-9A53-C81F0B6D2E47}")
    KELVARA_PUBLISHED_CLASS

    using TSettingsInterfaces::TSettingsInterfaces;

    TMeasuringMode GetMode() override;
    void SetMode(TMeasuringMode value) override;
    double GetSampleFrequency() override;
    void SetSampleFrequency(double value) override;
    // Entry 0 of the sample-frequency list.
    double SampleFrequencyMax();
    double GetSampleFrequencies(std::int32_t i) override;
    std::int32_t GetSampleFrequencyCount() override;
    std::int64_t GetDataSize() override;
    void SetDataSize(std::int64_t value) override;
    std::int64_t GetDataSizeMax() override;
    TFixedBaseSettings GetFixedBaseSettings() override;
    void SetFixedBaseSettings(TFixedBaseSettings value) override;
    double GetMeasurementTime() override;
    void SetMeasurementTime(double value) override;
    // The shortest record (1 sample, or what the verify function makes of it) at the
    // highest sample frequency; 0 when there is none.
    double GetMeasurementTimeMin() override;
    // The longest record at the lowest sample frequency (1 Hz, or what the verify function
    // makes of it).
    double GetMeasurementTimeMax() override;
    TResolutionModes GetResolutionModes() override;
    std::int32_t GetResolutionMode() override;
    void SetResolutionMode(TResolutionMode value) override;
    std::uint32_t GetResolution() override;
    void SetResolution(std::uint32_t value) override;
    std::uint32_t GetResolutions(std::int32_t i) override;
    std::int32_t GetResolutionCount() override;
    TClockSource GetClockSource() override;
    void SetClockSource(TClockSource value) override;
    double GetClockSourceFrequency() override;
    void SetClockSourceFrequency(double value) override;
    double GetClockSourceFrequencies(std::int32_t i) override;
    std::int32_t GetClockSourceFrequencyCount() override;
    TClockOutput GetClockOutput() override;
    void SetClockOutput(TClockOutput value) override;
    double GetClockOutputFrequency() override;
    void SetClockOutputFrequency(double value) override;
    double GetClockOutputFrequencies(std::int32_t i) override;
    std::int32_t GetClockOutputFrequencyCount() override;

    // Loads the next settings from a settings chunk in two passes: first mode, resolution,
    // resolution mode and fixed base settings, then the rest but the measure counts, where
    // sample frequency, record length and measurement time follow the fixed base settings
    // just loaded (the measurement time only when not both others are fixed). Answers the
    // indices of the second pass that were not restored.
    TSettingMask LoadInstrumentSettings(TIFFStream *iff, TChunkItem *chunk);

    // Filled by the instrument for display.
    std::vector<double> FSampleFrequencys;
    std::vector<double> FMeasurementTimes;
    std::vector<double> FClockSourceFrequencys;
    std::vector<double> FClockOutputFrequencys;
    // List queries of the allowed clock sources and outputs; empty when the query fails.
    TClockSources GetClockSources();
    TClockOutputs GetClockOutputs();

protected:
    TSettingMask SaveMask() const noexcept override;
};

// Instrument settings that hold their own values, to read a saved settings chunk without an
// instrument: every read answers S_OK (0 for values never written), every write is stored
// without notifying, and everything counts as natively supported.
class TInstrumentSettingsVirtual final : public TFreeStandingSettings<TInstrumentSettings>
{
public:
    KELVARA_CLASS_GUID("{6A2D4F81-0C3B-4E95-B7D2-19E4A5C8F036}")
};

} // namespace kelvara
