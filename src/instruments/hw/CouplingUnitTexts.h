#pragma once

#include "platform/rtl/WideString.h"

#include <cstdint>

namespace kelvara {

// The unit texts of channel couplings, from the global unit texts (filled at start-up):
// volt for the voltage couplings, ampere for the current couplings, ohm for resistance;
// "?" for anything else.

// `coupling` is the ordinal of a TCoupling: 0 and 1 volt, 2 and 3 ampere, 4 ohm.
WideString CouplingUnitText(std::int32_t coupling);
// `couplingBit` is a coupling as its setting value: 1 and 2 volt, 4 and 8 ampere, 16 ohm;
// 0 and combinations give "?".
WideString ValueKindUnitText(std::uint32_t couplingBit);
// The same texts in the user-interface language.
WideString CouplingDisplayUnitText(std::int32_t coupling);
WideString ValueKindDisplayUnitText(std::uint32_t couplingBit);

} // namespace kelvara
