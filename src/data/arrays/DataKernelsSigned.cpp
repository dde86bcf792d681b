// The data kernels instantiated over signed integers.

#include "data/arrays/DataKernels_p.h"

#include <cstdint>

namespace kelvara {

template class TDataKernels<std::int8_t>;
template class TDataKernels<std::int16_t>;
template class TDataKernels<std::int32_t>;
template class TDataKernels<std::int64_t>;

} // namespace kelvara
