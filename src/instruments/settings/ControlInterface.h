#pragma once

#include "foundation/CommonInterfaces.h"

#include <cstdint>

namespace kelvara {

// Setting indices of the control settings of an instrument: how the program drives it.
namespace control_index {
inline constexpr TSettingIndex CanRead = TSettingIndex::si0;
inline constexpr TSettingIndex CanWrite = TSettingIndex::si1;
// Milliseconds between two measurements.
inline constexpr TSettingIndex Interval = TSettingIndex::si2;
inline constexpr TSettingIndex BufferCount = TSettingIndex::si3;
// Read only.
inline constexpr TSettingIndex UserCount = TSettingIndex::si4;
inline constexpr TSettingIndex MaxUserCount = TSettingIndex::si5;
// 1 while the instrument is being initialised from a saved setup, else 0.
inline constexpr TSettingIndex Initialize = TSettingIndex::si6;
} // namespace control_index

// The control settings of an instrument. The getters give the low 32 bits of their index
// whatever the read answers.
class IControlSettings : public ISettings
{
public:
    static constexpr TGUID IID = TGUID::FromText("{F286E90E-61B8-4553-B525-2880A5C55B4A}");

    virtual std::uint32_t GetInterval() = 0;
    virtual std::uint32_t GetBufferCount() = 0;
    virtual std::uint32_t GetUserCount() = 0;
    virtual std::uint32_t GetMaxUserCount() = 0;
    virtual void Initialize(std::uint32_t value) = 0;
    virtual void SetInterval(std::uint32_t value) = 0;
    virtual void SetBufferCount(std::uint32_t value) = 0;
    virtual void SetMaxUserCount(std::uint32_t value) = 0;

protected:
    ~IControlSettings() = default;
};

// An instrument with control settings.
class IControl : public IInterface
{
public:
    static constexpr TGUID IID = TGUID::FromText("{8109EA5F-46AC-4F50-BE8A-09B0ABDB2412}");

    // The instrument's current control settings.
    virtual TComPtr<IControlSettings> GetControlSettings() = 0;

protected:
    ~IControl() = default;
};

} // namespace kelvara
