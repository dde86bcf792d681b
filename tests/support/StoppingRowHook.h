#pragma once

#include "platform/rtl/Exception.h"

#include <cstdint>
#include <functional>

namespace kelvara::testing {

// A row hook of the picture writers that counts the rows in `rows` and raises EAbort at
// row `stop`, as the save's hook does when the program is to end.
inline std::function<void()> StoppingRowHook(std::int32_t &rows, std::int32_t stop)
{
    return [&rows, stop] {
        if (++rows == stop) {
            throw EAbort();
        }
    };
}

} // namespace kelvara::testing
