#pragma once

#include "platform/rtl/TypeInfo.h"
#include "signals/TJXDataWorkerSISO.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

class TWorkerDetectEdges;
class TWorkerEdgesToAngle;

// Whether the crankshaft angle counts after top dead centre (ATDC) or before it (BTDC).
enum class TTDC : std::uint8_t { ATDC, BTDC };
inline constexpr std::array<std::string_view, 2> TDCNames{"ATDC", "BTDC"};
inline constexpr TTypeInfo TypeInfoTDC = EnumerationTypeInfo("TTDC", TDCNames);

// The crankshaft angle at every sample of a toothed-wheel sensor signal: the signal's edges
// are found with the threshold band MidLevel ± Hysteresis / 2 (set on the edge detector for
// every block) and turned into angles by a TWorkerEdgesToAngle, whose settings are published
// under engine names: TDCOffset is the angle of the gap middle, TDC the counting direction
// (BTDC counts backwards). The edge detector carries the signal level across the blocks of a
// stream; the angle of each block starts afresh.
class TWorkerCrankshaftAngle : public TJXDataWorkerSISO
{
public:
    KELVARA_PUBLISHED_CLASS

    TWorkerCrankshaftAngle();
    ~TWorkerCrankshaftAngle() override;

    double GetMidLevel() const noexcept { return FMidLevel; }
    // A different value (NaN always counts) is stored and announced as "MidLevel".
    void SetMidLevel(double value);
    double GetHysteresis() const noexcept { return FHysteresis; }
    // Negative values are ignored; a different one is stored and announced as "Hysteresis".
    void SetHysteresis(double value);

    double GetPulsesPerRevolution() const noexcept;
    void SetPulsesPerRevolution(double value);
    std::int32_t GetPulsesPerGap() const noexcept;
    void SetPulsesPerGap(std::int32_t value);
    double GetTDCOffset() const noexcept;
    void SetTDCOffset(double value);
    TTDC GetTDC() const noexcept;
    void SetTDC(TTDC value);
    double GetAngleModulo() const noexcept;
    void SetAngleModulo(double value);

    // The edges-to-angle worker's announcements under this worker's names.
    void DoPropertyChanged(TObject *sender, std::string_view sName) override;

    bool HasEmptyResult() override { return true; }
    TComPtr<IJXData> GetEmptyResult() override;

    TWorkerDetectEdges *DetectEdges() const noexcept { return FWorkerDetectEdges.Get(); }
    TWorkerEdgesToAngle *EdgesToAngle() const noexcept { return FWorkerEdgesToAngle.Get(); }

protected:
    // Input that is not numeric data raises EJXDUnsupportedInputData (the edge detector).
    void DoWork() override;

private:
    TComPtr<TWorkerDetectEdges> FWorkerDetectEdges;
    TComPtr<TWorkerEdgesToAngle> FWorkerEdgesToAngle;
    double FMidLevel = 0;
    double FHysteresis = 2;
};

} // namespace kelvara
