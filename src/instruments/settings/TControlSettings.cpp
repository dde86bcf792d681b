#include "instruments/settings/TControlSettings.h"

namespace kelvara {

namespace idx = control_index;

std::uint32_t TControlSettings::GetInterval()
{
    return static_cast<std::uint32_t>(ReadSetting(idx::Interval));
}

std::uint32_t TControlSettings::GetBufferCount()
{
    return static_cast<std::uint32_t>(ReadSetting(idx::BufferCount));
}

std::uint32_t TControlSettings::GetUserCount()
{
    return static_cast<std::uint32_t>(ReadSetting(idx::UserCount));
}

std::uint32_t TControlSettings::GetMaxUserCount()
{
    return static_cast<std::uint32_t>(ReadSetting(idx::MaxUserCount));
}

void TControlSettings::Initialize(std::uint32_t value)
{
    WriteSetting(idx::Initialize, value);
}

void TControlSettings::SetInterval(std::uint32_t value)
{
    WriteSetting(idx::Interval, value);
}

void TControlSettings::SetBufferCount(std::uint32_t value)
{
    WriteSetting(idx::BufferCount, value);
}

void TControlSettings::SetMaxUserCount(std::uint32_t value)
{
    WriteSetting(idx::MaxUserCount, value);
}

} // namespace kelvara
