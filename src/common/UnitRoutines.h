#pragma once

#include <string_view>

namespace kelvara {

// The unit text of dimensionless quantities: the empty text.
inline constexpr std::u16string_view NoUnitText = u"";

// The text of an unknown unit.
inline constexpr std::u16string_view UnknownUnitText = u"?";

// Unit texts compare exactly, case-sensitive.
inline bool SameUnit(std::u16string_view a, std::u16string_view b) noexcept
{
    return a == b;
}
inline bool DifferentUnit(std::u16string_view a, std::u16string_view b) noexcept
{
    return a != b;
}
inline bool IsUnknownUnit(std::u16string_view unit) noexcept
{
    return unit == UnknownUnitText;
}
inline bool IsKnownUnit(std::u16string_view unit) noexcept
{
    return !IsUnknownUnit(unit);
}
inline bool IsNoUnit(std::u16string_view unit) noexcept
{
    return SameUnit(unit, NoUnitText);
}

} // namespace kelvara
