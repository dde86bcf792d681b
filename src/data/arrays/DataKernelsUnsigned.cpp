// The data kernels instantiated over unsigned integers.

#include "data/arrays/DataKernels_p.h"

#include <cstdint>

namespace kelvara {

template class TDataKernels<std::uint8_t>;
template class TDataKernels<std::uint16_t>;
template class TDataKernels<std::uint32_t>;

} // namespace kelvara
