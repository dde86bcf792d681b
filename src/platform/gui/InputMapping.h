#pragma once

#include <cstdint>

namespace kelvara {

// The virtual-key code (the key codes of TShortCut, and 0x10 to 0x12 for Shift, Ctrl and
// Alt) of a Qt key number; 0 for keys without one.
std::uint8_t VirtualKeyFromQtKey(int qtKey) noexcept;

// Wheel steps in 120ths of a notch. Callers move by whole steps of 15, so smaller deltas
// (touchpads) are summed until the sum reaches 15 in size and then handed on whole.
class TWheelAccumulator
{
public:
    // The delta to hand on now, 0 while it is still being summed.
    std::int32_t Add(std::int32_t delta) noexcept;

private:
    std::int64_t FSum = 0;
};

} // namespace kelvara
