#pragma once

#include "platform/rtl/TypeInfo.h"
#include "signals/TJXDataWorkerSISO.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// Where the gain/offset worker takes its gain from: the user's value, or the bin width of a
// spectrum (an amplitude spectrum becomes a density).
enum class TAutoGainSetting : std::uint8_t { agOff, agSpec2Dens };
inline constexpr std::array<std::string_view, 2> AutoGainSettingNames{"agOff", "agSpec2Dens"};
inline constexpr TTypeInfo TypeInfoAutoGainSetting =
    EnumerationTypeInfo("TAutoGainSetting", AutoGainSettingNames);

// Scales its input as a view without copying a sample: out = Gain·(in + InputOffset) +
// OutputOffset. The input offset can be taken from the mean of the coming blocks
// (AutoNeutralizeCount runs, counting down), and the gain from the bin width of a spectrum
// (agSpec2Dens, the unit then per hertz). Nested data is scaled as it is. Every setter
// reports its property when the value differs. One thread at a time, as every worker.
class TWorkerGainOffset : public TJXDataWorkerSISO
{
public:
    TWorkerGainOffset() noexcept;

    double GetInputOffset() const noexcept { return FInputOffset; }
    void SetInputOffset(double value) { ChangeProperty(FInputOffset, value, "InputOffset"); }
    double GetOutputOffset() const noexcept { return FOutputOffset; }
    void SetOutputOffset(double value) { ChangeProperty(FOutputOffset, value, "OutputOffset"); }
    double GetGain() const noexcept { return FGain; }
    void SetGain(double value) { ChangeProperty(FGain, value, "Gain"); }
    std::uint32_t GetAutoNeutralizeCount() const noexcept { return FAutoNeutralizeCount; }
    void SetAutoNeutralizeCount(std::uint32_t value);
    TAutoGainSetting GetAutoGain() const noexcept { return FAutoGain; }
    void SetAutoGain(TAutoGainSetting value) { ChangeProperty(FAutoGain, value, "AutoGain"); }
    // The output unit; "?" takes the unit from the input.
    const WideString &GetUnit_() const noexcept { return FUnit_; }
    void SetUnit_(WideString value) { FUnit_ = std::move(value); }

    // InputOffset := −(the mean of the whole of input), 0 when it has none.
    void NeutralizeInputOffset(IJXData *input);

    bool HasEmptyResult() override { return true; }
    // Numeric data without array in the output unit.
    TComPtr<IJXData> GetEmptyResult() override;

protected:
    void DoWork() override;

private:
    double FInputOffset = 0;
    double FOutputOffset = 0;
    double FGain = 1;
    std::uint32_t FAutoNeutralizeCount = 0;
    TAutoGainSetting FAutoGain = TAutoGainSetting::agOff;
    WideString FUnit_ = u"?";
};

} // namespace kelvara
