#pragma once

#include <cstdint>

namespace kelvara {

// Number of the message a timer delivers to its target; WParam holds the timer's id.
inline constexpr std::uint32_t WM_TIMER = 0x0113;
// First message number free for the program's own messages.
inline constexpr std::uint32_t WM_USER = 0x0400;

// Identifies a running timer; ids are never reused within one loop, 0 is no timer.
using TTimerId = std::uint64_t;

// One message as a target's handler receives it. The handler may set Result, which
// SendMessage returns to its caller; for posted messages Result is ignored.
struct TMessage
{
    std::uint32_t Msg = 0;
    std::uint64_t WParam = 0;
    std::int64_t LParam = 0;
    std::int64_t Result = 0;
};

} // namespace kelvara
