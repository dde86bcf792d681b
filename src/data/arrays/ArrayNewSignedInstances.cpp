// The typed array templates instantiated over signed integers.

#include "data/arrays/ArrayNew_p.h"

#include <cstdint>

namespace kelvara {

KELVARA_STORED_ARRAY(std::int8_t)
KELVARA_STORED_ARRAY(std::int16_t)
KELVARA_STORED_ARRAY(std::int32_t)
KELVARA_STORED_ARRAY(std::int64_t)

} // namespace kelvara
