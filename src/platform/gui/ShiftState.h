#pragma once

#include <cstdint>

namespace kelvara {

// Keys and mouse buttons held during an input event, one bit each (bits 0 to 6 in this
// order); ssDouble marks the second press of a double click.
enum class TShiftStateItem : std::uint8_t {
    ssShift,
    ssAlt,
    ssCtrl,
    ssLeft,
    ssRight,
    ssMiddle,
    ssDouble
};

class TShiftState
{
public:
    constexpr TShiftState() noexcept = default;
    static constexpr TShiftState FromBits(std::uint8_t bits) noexcept
    {
        TShiftState state;
        state.FBits = bits & 0x7F;
        return state;
    }

    constexpr std::uint8_t Bits() const noexcept { return FBits; }
    constexpr bool Contains(TShiftStateItem item) const noexcept
    {
        return (FBits & Bit(item)) != 0;
    }
    constexpr bool Empty() const noexcept { return FBits == 0; }
    constexpr TShiftState &Include(TShiftStateItem item) noexcept
    {
        FBits |= Bit(item);
        return *this;
    }
    constexpr TShiftState &Exclude(TShiftStateItem item) noexcept
    {
        FBits &= static_cast<std::uint8_t>(~Bit(item));
        return *this;
    }

    friend constexpr bool operator==(TShiftState, TShiftState) noexcept = default;

private:
    static constexpr std::uint8_t Bit(TShiftStateItem item) noexcept
    {
        return static_cast<std::uint8_t>(1u << static_cast<unsigned>(item));
    }

    std::uint8_t FBits = 0;
};

} // namespace kelvara
