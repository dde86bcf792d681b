#pragma once

#include <atomic>
#include <cstdint>

namespace kelvara {

// Adds one to `counter` unless it has already reached `limit`: true when it added. Safe on
// any thread; a failing exchange retries with the value it found.
inline bool IncrementBelow(std::atomic<std::int32_t> &counter, std::int32_t limit) noexcept
{
    std::int32_t value = counter.load();
    while (value < limit) {
        if (counter.compare_exchange_weak(value, value + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace kelvara
