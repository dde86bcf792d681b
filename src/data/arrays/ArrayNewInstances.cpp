// The one place where the typed array templates are instantiated.

#include "data/arrays/ArrayNew_p.h"

#include <cstdint>

namespace kelvara {

#define KELVARA_STORED_ARRAY(T)                                                                    \
    template class TCustomArrayNewOf<T>;                                                           \
    template class TArrayNewEnumerator<T>;                                                         \
    template class TArrayNew<T>;                                                                   \
    template class TArrayNewAccessor<T>;                                                           \
    template class TArrayShift<T>;

KELVARA_STORED_ARRAY(std::int8_t)
KELVARA_STORED_ARRAY(std::int16_t)
KELVARA_STORED_ARRAY(std::int32_t)
KELVARA_STORED_ARRAY(std::int64_t)
KELVARA_STORED_ARRAY(std::uint8_t)
KELVARA_STORED_ARRAY(std::uint16_t)
KELVARA_STORED_ARRAY(std::uint32_t)
KELVARA_STORED_ARRAY(std::uint64_t)
KELVARA_STORED_ARRAY(float)
KELVARA_STORED_ARRAY(double)

template class TCustomArrayImplicit<float>;
template class TCustomArrayImplicit<double>;

} // namespace kelvara
