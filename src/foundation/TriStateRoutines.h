#pragma once

#include "foundation/UIEnumerations.h"

namespace kelvara {

// tsTrue for true, tsFalse for false.
inline TTriState BoolToTriState(bool value) noexcept
{
    return value ? TTriState::tsTrue : TTriState::tsFalse;
}

} // namespace kelvara
