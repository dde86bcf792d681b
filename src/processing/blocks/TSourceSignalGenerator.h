#pragma once

#include "foundation/ArrayTypes.h"
#include "platform/com/TComPtr.h"
#include "platform/rtl/TypeInfo.h"
#include "signals/ISignalGenerator.h"
#include "signals/TCustomSource.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace kelvara {

// A source that computes one block of a sine, triangle, square or noise signal into 64-bit
// floats, without any instrument, and computes it again whenever a setting changes. Changes
// made between HoldChanges and ReleaseChanges are computed once at the last release and
// reach the sinks in one notification together with the other held changes.
//
// The data length is both the array's length and the base's data size: 2 … 67108864, so a
// reader of the size never reads past the samples (also for a loaded size). Noise draws from
// a random run of its own, seeded from the program clock at every computation (or from the
// seed source a caller installs), and leaves the program's shared sequence alone.
//
// Settings in "SOGE" (56 bytes: type, reserved, frequency, phase in degrees, amplitude,
// offset, symmetry, resolution, fixed range); a shorter record is ignored. The samples are
// never stored. Main thread only.
class TSourceSignalGenerator : public TInterfaced<TCustomSource, ISignalGenerator>
{
public:
    KELVARA_PUBLISHED_CLASS
    KELVARA_CLASS_GUID("{375C0499-7D10-4208-A2B6-E83C12B311AD}")

    static constexpr std::int64_t MinDataLength = 2;
    static constexpr std::int64_t MaxDataLength = 67108864;

    explicit TSourceSignalGenerator(IInterface *controller = nullptr);

    TSignalTypeSoft GetSignalType() override { return FSignalType; }
    void SetSignalType(TSignalTypeSoft value) override;
    double GetFrequency() const noexcept { return FFrequency; }
    void SetFrequency(double value) override;
    double GetPhase() const noexcept { return FPhase; }
    void SetPhase(double value) override;
    double GetAmplitude() const noexcept { return FAmplitude; }
    void SetAmplitude(double value) override;
    double GetOffset() const noexcept { return FOffset; }
    void SetOffset(double value) override;
    double GetSymmetry() const noexcept { return FSymmetry; }
    void SetSymmetry(double value) override;
    void SetSampleFrequency(double value) override;
    void SetResolution(std::int32_t value) override;
    bool GetFixedRange() override { return FRangeFixed; }
    void SetFixedRange(bool value) override { FRangeFixed = value; }
    std::int64_t GetDataLength() override { return static_cast<std::int64_t>(FData.size()); }
    void SetDataLength(std::int64_t value) override;
    // The base's size is the data length.
    void SetDataSize(std::int64_t value) override { SetDataLength(value); }

    void *GetDataPointer() override { return FData.empty() ? nullptr : FData.data(); }
    const TOwnFloatArray &Data() const noexcept { return FData; }

    void HoldChanges(bool bFireChanging) override;
    void ReleaseChanges() override;

    // Where noise takes its seeds; the program clock when empty.
    void SetNoiseSeedSource(std::function<std::uint32_t()> source)
    {
        FNoiseSeedSource = std::move(source);
    }

    // Readers for the published properties.
    TSignalTypeSoft SignalTypeValue() const noexcept { return FSignalType; }
    double SampleFrequencyValue() const noexcept;
    std::int32_t ResolutionValue() const noexcept;
    std::int64_t DataLengthValue() const noexcept { return static_cast<std::int64_t>(FData.size()); }
    bool FixedRangeValue() const noexcept { return FRangeFixed; }

protected:
    TCustomSignal *NewInstance() const override;
    void CreateSubObjects() override;
    KELVARA_JX_DATA_CHUNK_OVERRIDES;

private:
    // Computes the samples and announces `flags` with new data, or notes them while changes
    // are held.
    void Regenerate(std::uint32_t flags);
    void UpdateRange();
    // Amplitude or offset, clamped to ±1000; NaN and the current value are ignored.
    void SetLevel(double &field, double value, const char *item);
    void ComputeSineTriangle(bool bSine);
    void ComputeSquare();
    void ComputeNoise();
    std::uint32_t NextNoiseSeed() const;

    TOwnFloatArray FData;
    std::int32_t FUpdateCount = 0;
    std::uint32_t FHeldChanges = 0;
    bool FNewDataNeeded = false;
    TSignalTypeSoft FSignalType = TSignalTypeSoft::ssSine;
    double FFrequency = 10000;
    double FPhase = 0;
    double FAmplitude = 10;
    double FOffset = 0;
    double FSymmetry = 0.5;
    bool FRangeFixed = false;
    std::function<std::uint32_t()> FNoiseSeedSource;
};

} // namespace kelvara
