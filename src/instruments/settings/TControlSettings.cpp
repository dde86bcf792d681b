/*
 * Maps each typed control property to one indexed setting, with 0 as the answer to a failed read.
 * The setters report no failure.
 */
#include "instruments/settings/TControlSettings.h"

namespace kelvara {

namespace ctl = control_index;

std::uint32_t TControlSettings::GetInterval()
{
    // Only the low 32 bits of the stored number are returned. The setters widen an unsigned value,
    // so 4294967295 is passed on as that number and not as -1.
    return static_cast<std::uint32_t>(ReadSetting(ctl::Interval));
}

std::uint32_t TControlSettings::GetBufferCount()
{
    return static_cast<std::uint32_t>(ReadSetting(ctl::BufferCount));
}

std::uint32_t TControlSettings::GetUserCount()
{
    return static_cast<std::uint32_t>(ReadSetting(ctl::UserCount));
}

std::uint32_t TControlSettings::GetMaxUserCount()
{
    return static_cast<std::uint32_t>(ReadSetting(ctl::MaxUserCount));
}

void TControlSettings::Initialize(std::uint32_t value)
{
    WriteSetting(ctl::Initialize, value);
}

void TControlSettings::SetInterval(std::uint32_t value)
{
    WriteSetting(ctl::Interval, value);
}

void TControlSettings::SetBufferCount(std::uint32_t value)
{
    WriteSetting(ctl::BufferCount, value);
}

void TControlSettings::SetMaxUserCount(std::uint32_t value)
{
    WriteSetting(ctl::MaxUserCount, value);
}

} // namespace kelvara
