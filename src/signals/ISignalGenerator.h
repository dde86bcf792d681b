#pragma once

#include "platform/com/TComPtr.h"
#include "platform/rtl/TypeInfo.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace kelvara {

// The waveform of the software signal source; ssBlock is the square.
enum class TSignalTypeSoft : std::uint8_t { ssSine, ssTriangle, ssBlock, ssNoise };

inline constexpr std::array<std::string_view, 4> SignalTypeSoftNames{
    "ssSine", "ssTriangle", "ssBlock", "ssNoise"};
// Its display texts are registered by RegisterProcessingBlocks.
inline constexpr TTypeInfo TypeInfoSignalTypeSoft =
    EnumerationTypeInfo("TSignalTypeSoft", SignalTypeSoftNames);

// The software signal source as other parts of the program drive it (settings previews).
class ISignalGenerator : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{726E344B-C6B1-4B29-8BE0-CAB8EAEA7226}");

    virtual TSignalTypeSoft GetSignalType() = 0;
    virtual void SetSignalType(TSignalTypeSoft value) = 0;
    virtual void SetFrequency(double value) = 0;
    virtual void SetPhase(double value) = 0;
    virtual void SetAmplitude(double value) = 0;
    virtual void SetOffset(double value) = 0;
    virtual void SetSampleFrequency(double value) = 0;
    virtual void SetResolution(std::int32_t value) = 0;
    virtual void SetSymmetry(double value) = 0;
    virtual bool GetFixedRange() = 0;
    virtual void SetFixedRange(bool value) = 0;
    virtual std::int64_t GetDataLength() = 0;
    virtual void SetDataLength(std::int64_t value) = 0;

protected:
    ~ISignalGenerator() = default;
};

} // namespace kelvara
