#pragma once

#include "generator/model/IFGSettings.h"
#include "instruments/settings/TCachedSettings.h"
#include "instruments/settings/TFreeStandingSettings.h"
#include "instruments/settings/TSettingsInterfaces.h"

#include <array>
#include <cstdint>

namespace kelvara {

// The current settings of a function generator with typed accessors in physical units. Each
// accessor is one Put or Get of one index (table in IFGSettings.h); a failed read gives 0.
// Only the symmetry (0 .. 1) and the phase (-1 .. 1) are clamped by their setters; the
// other scaled setters saturate at the Int64 ends and write nothing for NaN. The output
// range, the amplitude range's symmetry and the present width and edge-time limits are
// fields the owning generator keeps. Created and freed by its generator, which aggregates
// it. Main thread only.
class TFGSettings : public TSettingsInterfaces<TCachedSettings, IFGSettings>
{
public:
    KELVARA_CLASS_GUID("{3B0E9C61-7D42-4E8A-9F15-2C6A8D4B1E73}")
    KELVARA_PUBLISHED_CLASS

    TFGSettings(IInterface *controller,
                TPutFunction putFunction,
                TGetFunction getFunction,
                TGetSupports nativeSupportsGetFunction);

    // The owner's native-supports function with the generator selector (0x800, 0x801).
    TSettingMask GetNativeSupportsGet() override;
    TSettingMask GetNativeSupportsSet() override;

    void SetOutputOn(bool value) override;
    void SetOutputInvert(bool value) override;
    void StartCount(std::int64_t aCount) override;
    // StartCount(-1).
    void Start();
    void Stop() override;
    void SetMode(TGeneratorMode value) override;
    void SetBurstMode(TBurstMode value) override;
    void SetBurstCount(std::int32_t value) override;
    void SetBurstSampleCount(std::uint32_t value) override;
    void SetSignalType(TGeneratorSignalType value) override;
    void SetFrequency(double value) override;
    // SetFrequency(1 / value); nothing for 0.
    void SetPeriod(double value) override;
    void SetAmplitude(double value) override;
    void SetOffset(double value) override;
    void SetSymmetry(TPercentage value) override;
    void SetPhase(TAngle value) override;
    void SetLeadingEdgeTime(double value) override;
    void SetTrailingEdgeTime(double value) override;
    void SetWidth(double value) override;
    void SetDataSizeArbitrary(std::uint32_t value) override;

    bool GetOutputOn() override;
    bool GetOutputInvert() override;
    TGeneratorMode GetMode() override;
    TBurstMode GetBurstMode() override;
    TBurstModes GetBurstModes() override;
    std::int32_t GetBurstCount() override;
    std::uint32_t GetBurstCountMax() override;
    std::uint32_t GetBurstSampleCount() override;
    std::uint32_t GetBurstSampleCountMax() override;
    TGeneratorSignalType GetSignalType() override;
    TGeneratorSignalTypes GetSignalTypes() override;
    double GetFrequency() override;
    double GetFrequencyMin() override;
    double GetFrequencyMax() override;
    double GetPeriod() override;
    double GetPeriodMin() override;
    double GetPeriodMax() override;
    double GetAmplitude() override;
    double GetAmplitudeMax() override;
    // Minus the largest amplitude with a symmetrical amplitude range, else 0.
    double GetAmplitudeMin();
    double GetOffset() override;
    double GetOffsetMin() override;
    double GetOffsetMax() override;
    double GetOutputValueMin() override { return FOutputValueMin; }
    double GetOutputValueMax() override { return FOutputValueMax; }
    TPercentage GetSymmetry() override;
    TAngle GetPhase() override;
    double GetLeadingEdgeTime() override;
    double GetTrailingEdgeTime() override;
    double GetWidth() override;
    bool GetEnabled() override;
    std::uint32_t GetDataSizeArbitrary() override;
    std::uint32_t GetDataSizeArbitraryMax() override;
    std::uint32_t GetDataSizeCurrent() override;
    std::uint32_t GetResolution() override;

    double FOutputValueMin = 0;
    double FOutputValueMax = 0;
    bool FHasSymmetricalAmplitudeRange = false;
    double FLeadingEdgeTimeMin = 0;
    double FLeadingEdgeTimeMax = 0;
    double FTrailingEdgeTimeMin = 0;
    double FTrailingEdgeTimeMax = 0;
    double FWidthMin = 0;
    double FWidthMax = 0;

protected:
    // The identifier of IFGSettings is all zero: no query hands it out.
    bool GetInterface(const TGUID &iid, void **obj) noexcept override;
    TSettingMask SaveMask() const noexcept override;

private:
    std::int64_t ReadFixed(TSettingIndex setting);
    // The ordinal of the lowest set bit; 255 for no bit, 0 when the read fails.
    std::uint8_t ReadOrdinal(TSettingIndex setting);

    TGetSupports FNativeSupports;
};

// Generator settings that hold their own 64 values, to read single values out of a saved
// settings chunk: every read and write succeeds unchecked, everything is natively
// supported. Made for one load and freed after it.
class TFGSettingsVirtual final : public TFreeStandingSettings<TFGSettings>
{
public:
    KELVARA_CLASS_GUID("{9E2D4A70-1C83-4B5F-A6E9-0F7B3C58D214}")
};

} // namespace kelvara
