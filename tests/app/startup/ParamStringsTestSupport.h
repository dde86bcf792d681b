#pragma once

#include "app/startup/TParamStrings.h"

#include <vector>

namespace kelvara::test {

// The parameters after the program's own path, as left by the switch handling.
inline std::vector<WideString> Rest(const TParamStrings &params)
{
    return {params.Items().begin() + 1, params.Items().end()};
}

} // namespace kelvara::test
