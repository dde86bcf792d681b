// The typed array templates instantiated over unsigned integers.

#include "data/arrays/ArrayNew_p.h"

#include <cstdint>

namespace kelvara {

KELVARA_STORED_ARRAY(std::uint8_t)
KELVARA_STORED_ARRAY(std::uint16_t)
KELVARA_STORED_ARRAY(std::uint32_t)
KELVARA_STORED_ARRAY(std::uint64_t)

} // namespace kelvara
