#pragma once

#include "protocols/elements/TCustomElementFilterSimple.h"

#include <cstdint>

namespace kelvara {

// Base of the filters over decoded CAN frames (TCANMessage records).
class TCustomElementFilterCAN : public TCustomElementFilterSimple
{
public:
    // dwFlags and this mask is 0 for an error-free frame: the twelve error flags.
    static constexpr std::uint32_t CanErrorFlags = 0xC3FF;

protected:
    // Raises EJXDUnsupportedInputDataType for anything but TCANMessage records.
    void CheckInput() override;
};

} // namespace kelvara
