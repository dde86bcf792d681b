#pragma once

#include "foundation/TEnumSet.h"

#include <cstdint>

namespace kelvara {

// What the names of automatically saved files carry: a running number, the date and time.
enum class TFileNameOption : std::uint8_t { fnoNumber, fnoDateTime };
using TFileNameOptions = TEnumSet<TFileNameOption, 2>;

} // namespace kelvara
