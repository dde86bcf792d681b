#pragma once

#include "platform/rtl/TypeInfo.h"
#include "signals/TJXDataWorkerSISO.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kelvara {

// The counting direction of the angle.
enum class TAngleDirection : std::uint8_t { adNormal, adReverse };
inline constexpr std::array<std::string_view, 2> AngleDirectionNames{"adNormal", "adReverse"};
inline constexpr TTypeInfo TypeInfoAngleDirection =
    EnumerationTypeInfo("TAngleDirection", AngleDirectionNames);

// The settings of one angle computation.
struct TEdgesToAngleSettings
{
    double dPulsesPerRevolution = 60;
    std::int32_t nPulsesPerGap = 0;
    double dAngleOffset = 0;
    TAngleDirection Direction = TAngleDirection::adNormal;
    double dAngleModulo = 0;
};

// Writes the angle of every sample of out (whose first element is sample `low`) from the edge
// positions of a toothed-wheel signal; see TWorkerEdgesToAngle. Edges that do not lie after
// the edge before them are skipped, and nothing is written outside out, whatever the
// positions.
void EdgesToAngle(std::span<const std::int32_t> edges,
                  std::int64_t low,
                  std::span<double> out,
                  const TEdgesToAngleSettings &settings);
void EdgesToAngle(std::span<const std::int64_t> edges,
                  std::int64_t low,
                  std::span<double> out,
                  const TEdgesToAngleSettings &settings);

// The rotation angle at every sample of a toothed-wheel sensor signal, from its edge stream
// (vtBool16 edges over vtIndex32 or vtIndex64 positions, over a chain that leads to the
// signal's linear sample axis). Every edge advances the angle by half a tooth pitch
// (360 / (2 × PulsesPerRevolution) degrees); between edges the angle rises linearly sample by
// sample. With PulsesPerGap > 0 the gap of missing teeth is found as a tooth period deviating
// by 50 % or more from the mean of the three before it; the stretch across the gap counts
// 2 × PulsesPerGap + 3 edge steps, and the block's angles are shifted so that the middle of
// the first gap in the block lies at AngleOffset. The angles can be folded into [0,
// AngleModulo) and counted backwards (adReverse). Each block starts afresh at angle 0.
//
// The result is vtFloat64 in degrees over the signal's linear axis, one angle per sample,
// ranged 0 .. AngleModulo (0 .. 360 without folding). Input of another shape gives no result
// and raises nothing.
class TWorkerEdgesToAngle : public TJXDataWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerEdgesToAngle();

    // Each setter stores a different value (NaN always counts as different), resets the
    // worker and announces the property's name.
    double GetPulsesPerRevolution() const noexcept { return FSettings.dPulsesPerRevolution; }
    void SetPulsesPerRevolution(double value);
    std::int32_t GetPulsesPerGap() const noexcept { return FSettings.nPulsesPerGap; }
    void SetPulsesPerGap(std::int32_t value);
    double GetAngleOffset() const noexcept { return FSettings.dAngleOffset; }
    void SetAngleOffset(double value);
    TAngleDirection GetAngleDirection() const noexcept { return FSettings.Direction; }
    void SetAngleDirection(TAngleDirection value);
    double GetAngleModulo() const noexcept { return FSettings.dAngleModulo; }
    void SetAngleModulo(double value);

    const TEdgesToAngleSettings &Settings() const noexcept { return FSettings; }

    bool HasEmptyResult() override { return true; }
    // Empty ranged vtFloat64 degrees (0 .. 360, flags 4) over numeric data without array.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    void DoWork() override;

private:
    // A changed value of a setting is stored, clears the cache and is announced as sName.
    template <class T>
    void ChangeSetting(T &field, T value, std::string_view sName);

    TEdgesToAngleSettings FSettings;
};

} // namespace kelvara
