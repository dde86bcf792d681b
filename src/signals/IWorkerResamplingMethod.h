#pragma once

#include "platform/rtl/TypeInfo.h"
#include "signals/IJXDataWorker.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// How a resampling method chooses its output grid.
enum TResampleMode : std::uint8_t {
    rmRatio,           // a ratio of the input sample frequency
    rmSampleFrequency, // a given output sample frequency
    rmLinearBase,      // the samples placed onto a regular grid
};

inline constexpr std::array<std::string_view, 3> ResampleModeNames{
    "rmRatio", "rmSampleFrequency", "rmLinearBase"};
// Its display texts are registered by RegisterSignals.
inline constexpr TTypeInfo TypeInfoResampleMode =
    EnumerationTypeInfo("TResampleMode", ResampleModeNames);

// A resampling worker: one input resampled by ratio or to an output sample frequency (Hz).
class IWorkerResamplingMethod : public virtual IJXDataWorkerSISO
{
public:
    static constexpr TGUID IID = TGUID::FromText("{DADD2C73-005A-4924-BC88-1EFA91D00308}");

    virtual double GetRatio() = 0;
    virtual double GetOutputSampleFrequency() = 0;
    virtual TResampleMode GetMode() = 0;
    virtual void SetRatio(double value) = 0;
    virtual void SetOutputSampleFrequency(double value) = 0;
    virtual void SetMode(TResampleMode value) = 0;

protected:
    ~IWorkerResamplingMethod() = default;
};

} // namespace kelvara
